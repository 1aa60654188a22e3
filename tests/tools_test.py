#!/usr/bin/env python3
"""The three programs from the outside: --help and --version as the only
argument, qelasm's block-structure check and listing, qeldis --offsets."""
import argparse, os, subprocess, sys, tempfile

def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=60, **kw)

class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, ok, what):
        if not ok:
            print('FAILED: ' + what)
            self.failures += 1

def help_and_version(c, programs, version):
    for name, path in programs.items():
        r = run([path, '--help'])
        c.expect(r.returncode == 0 and r.stdout.startswith(name + ':') and r.stderr == '',
                 '%s --help: %d %r' % (name, r.returncode, r.stdout[:60]))
        r = run([path, '--version'])
        c.expect(r.returncode == 0 and r.stdout == '%s %s\n' % (name, version), '%s --version: %r' % (name, r.stdout))
    # Only as the only argument: with more, --help is qelrun's program name.
    r = run([programs['qelrun'], '--help', 'x'])
    c.expect(r.returncode == 255 and r.stdout == 'No QEL-BASIC-Program\n', 'qelrun --help x: %r' % r.stdout)

def structure_check(c, qelasm, work):
    broken = os.path.join(work, 'broken.qas')
    open(broken, 'w').write('OP_STATEMENT\nOP_PUSH_1\nOP_IF\nPrintLiteral "x"\n')
    out = os.path.join(work, 'BROKEN.QEL')
    r = run([qelasm, broken, '-o', out])
    c.expect(r.returncode == 1 and r.stderr == broken + ':3: link error 2: IF without ENDIF, or ENDIF without IF\n'
             and not os.path.exists(out), 'structure check: %d %r' % (r.returncode, r.stderr))
    open(broken, 'a').write('.unchecked\n')
    r = run([qelasm, broken, '-o', out])
    c.expect(r.returncode == 0 and os.path.exists(out), '.unchecked: %d %r' % (r.returncode, r.stderr))
    big = os.path.join(work, 'big.qas')
    open(big, 'w').write('.table A 4096\nOP_END\n')
    r = run([qelasm, big, '-o', out])
    c.expect(r.returncode == 1 and 'too large to be loaded (error 122)' in r.stderr, 'a table too large: %r' % r.stderr)
    twice = os.path.join(work, 'twice.qas')
    open(twice, 'w').write('.label here\nOP_LABEL here\nOP_STATEMENT\nOP_LABEL here\n')
    r = run([qelasm, twice, '-o', out])
    c.expect(r.returncode == 1 and r.stderr.startswith(twice + ':4: link error 17: '), 'label twice: %r' % r.stderr)

def listing_and_offsets(c, qelasm, qeldis, work):
    source = os.path.join(work, 'list.qas')
    open(source, 'w').write('.var B n\n; a comment\n  OP_STATEMENT   ; n = 1\n  OP_STORE_LIT_INT_VAR long(1) n\n'
                            '.module PS\n  OP_STATEMENT\n')
    program, listing = os.path.join(work, 'LIST.QEL'), os.path.join(work, 'LIST.LST')
    r = run([qelasm, source, '-o', program, '-l', listing])
    c.expect(r.returncode == 0, 'listing: %r' % r.stderr)
    lines = open(listing).read().split('\n') if os.path.exists(listing) else []
    c.expect(lines[:1] == ['; qelasm listing of ' + source] and
             lines[2:5] == ['1 0 3\t  OP_STATEMENT   ; n = 1', '1 2 4\t  OP_STORE_LIT_INT_VAR long(1) n', '2 0 6\t  OP_STATEMENT'],
             'listing lines: %r' % lines)
    r = run([qeldis, '--offsets', program])
    c.expect(r.returncode == 0 and '; 2\n' in r.stdout, 'qeldis --offsets: %r' % r.stdout)
    again = os.path.join(work, 'AGAIN.QEL')
    a = run([qelasm, '-', '-o', again], input=r.stdout)
    c.expect(a.returncode == 0 and open(again, 'rb').read() == open(program, 'rb').read(),
             'qeldis --offsets does not give the same file back: %r' % a.stderr)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--qeldis', required=True)
    ap.add_argument('--version', required=True)
    a = ap.parse_args()
    c = Checks()
    with tempfile.TemporaryDirectory() as work:
        help_and_version(c, {'qelrun': a.qelrun, 'qelasm': a.qelasm, 'qeldis': a.qeldis}, a.version)
        structure_check(c, a.qelasm, work)
        listing_and_offsets(c, a.qelasm, a.qeldis, work)
    return 1 if c.failures else 0

if __name__ == '__main__':
    sys.exit(main())
