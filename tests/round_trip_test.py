#!/usr/bin/env python3
"""Assembles every .qas file below the given folders, disassembles the result
and assembles that text again: both program files must be the same bytes."""
import argparse, os, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--qeldis', required=True)
    ap.add_argument('folders', nargs='+')
    a = ap.parse_args()
    failures = count = 0
    with tempfile.TemporaryDirectory() as tmp:
        for folder in a.folders:
            for root, _, files in os.walk(folder):
                for f in sorted(files):
                    if not f.endswith('.qas'):
                        continue
                    src = os.path.join(root, f)
                    first, second, text = (os.path.join(tmp, n) for n in ('a.QEL', 'b.QEL', 'b.qas'))
                    if subprocess.run([a.qelasm, src, '-o', first], capture_output=True).returncode != 0:
                        continue  # sources that are meant not to assemble
                    count += 1
                    d = subprocess.run([a.qeldis, first], capture_output=True)
                    if d.returncode != 0:
                        print('%s: qeldis failed: %s' % (src, d.stderr.decode())); failures += 1; continue
                    # (sources that break the block structure on purpose say .unchecked)
                    open(text, 'wb').write(b'.unchecked\n' + d.stdout)
                    r = subprocess.run([a.qelasm, text, '-o', second], capture_output=True)
                    if r.returncode != 0:
                        print('%s: disassembly does not assemble: %s' % (src, r.stderr.decode())); failures += 1; continue
                    if open(first, 'rb').read() != open(second, 'rb').read():
                        print('%s: round trip changed the file' % src); failures += 1
    print('%d files, %d failures' % (count, failures))
    return 1 if failures or count == 0 else 0

if __name__ == '__main__':
    sys.exit(main())
