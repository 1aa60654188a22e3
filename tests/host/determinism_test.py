#!/usr/bin/env python3
"""Two runs of the same program with the same input script and
QEL_CLOCK=virtual give byte-identical output and screenshots, even when
the host is slowed between them; a run with the host clock shows other
TIMER values, so the test would see a clock that is not virtual."""
import argparse, os, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))

def run(qelrun, program, work, n, env_extra):
    shot = os.path.join(work, 'shot%d.png' % n)
    env = dict(os.environ, QEL_DISPLAY='none', QEL_INPUT=os.path.join(work, 'script.txt'),
               QEL_SCREENSHOT=shot, **env_extra)
    r = subprocess.run([qelrun, program], cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=60)
    return r.returncode, r.stdout, open(shot, 'rb').read() if os.path.exists(shot) else b''

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('--qelasm', required=True)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, 'CLOCK.QEL')
        subprocess.run([a.qelasm, os.path.join(HERE, 'clock_picture.qas'), '-o', program], check=True)
        open(os.path.join(work, 'script.txt'), 'w').write('wait 3\nkey a\nwait 10\nkey Enter\n')
        virtual = {'QEL_CLOCK': 'virtual', 'QEL_CLOCK_START': '500'}
        first = run(a.qelrun, program, work, 1, virtual)
        # The second run is held to 20000 statements a second: slower on
        # the host, the same for the program.
        started = time.time()
        second = run(a.qelrun, program, work, 2, dict(virtual, QEL_SPEED='20000'))
        slowed = time.time() - started
        host = run(a.qelrun, program, work, 3, {'QEL_CLOCK_START': '500'})
    ok = True
    if first[0] != 0 or not first[2]:
        print('the run failed: exit code %d' % first[0]); return 1
    if first != second:
        print('two virtual-clock runs differ:\n%r\n%r' % (first[1], second[1])); ok = False
    if slowed < 0.25:  # more than 5000 statements at 20000 a second
        print('QEL_SPEED=20000 did not slow the run: %.2f s' % slowed); ok = False
    if host[1] == first[1]:
        print('the host clock gave the same TIMER values as the virtual one'); ok = False
    return 0 if ok else 1

if __name__ == '__main__':
    sys.exit(main())
