#!/usr/bin/env python3
"""cmake --install into a temporary prefix: the programs, manual pages,
documents and examples are where they belong, and the installed qelrun runs
the installed example (and a program the installed qelasm makes)."""
import argparse, os, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cmake', required=True)
    ap.add_argument('--build', required=True)
    ap.add_argument('--man', action='store_true', help='the manual pages were built')
    a = ap.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as prefix:
        r = subprocess.run([a.cmake, '--install', a.build, '--prefix', prefix], capture_output=True, text=True)
        if r.returncode != 0:
            print('cmake --install failed:\n' + r.stdout + r.stderr); return 1
        doc = os.path.join(prefix, 'share', 'doc', 'qelrun')
        want = [os.path.join(prefix, 'bin', p) for p in ('qelrun', 'qelasm', 'qeldis')]
        want += [os.path.join(doc, f) for f in ('README.md', 'assembly.md', 'opcodes.md', 'examples/hello.qas',
                                                 'examples/hello.QEL', 'examples/primes.qas')]
        if a.man:
            want += [os.path.join(prefix, 'share', 'man', 'man1', p + '.1.gz') for p in ('qelrun', 'qelasm', 'qeldis')]
        failures += ['not installed: ' + os.path.relpath(p, prefix) for p in want if not os.path.isfile(p)]
        if failures:
            print('\n'.join(failures)); return 1
        env = dict(os.environ, QEL_DISPLAY='none')
        qelrun = os.path.join(prefix, 'bin', 'qelrun')
        r = subprocess.run([qelrun, os.path.join(doc, 'examples', 'hello.QEL')], capture_output=True, text=True,
                           env=env, timeout=60)
        if r.returncode != 0 or not r.stdout.startswith('Hello from QEL-BASIC!\n'):
            failures.append('the installed example gave %d %r %r' % (r.returncode, r.stdout, r.stderr))
        with tempfile.TemporaryDirectory() as work:
            program = os.path.join(work, 'PRIMES.QEL')
            r = subprocess.run([os.path.join(prefix, 'bin', 'qelasm'), os.path.join(doc, 'examples', 'primes.qas'),
                                '-o', program], capture_output=True, text=True)
            r = subprocess.run([qelrun, program], capture_output=True, text=True, env=env, cwd=work, timeout=60)
            if r.returncode != 0 or 'That makes 25 of them.' not in r.stdout:
                failures.append('primes assembled and run installed gave %d %r' % (r.returncode, r.stdout))
    print('\n'.join(failures))
    return 1 if failures else 0

if __name__ == '__main__':
    sys.exit(main())
