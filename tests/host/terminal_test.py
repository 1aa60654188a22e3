#!/usr/bin/env python3
"""Tests of the terminal back-end in tmux.

  box:    a program draws a framed box in colour and reads a line in it;
          the keys come through tmux send-keys, the screen is read with
          capture-pane: box characters in UTF-8, white on blue, the answer
          in yellow on red; the run ends with exit code 0 and the
          terminal's settings as they were.
  signal: the terminal is given back when the process is ended by SIGTERM.
  click:  an alert box is answered by a click the terminal reports in its
          SGR mouse mode (sent as raw bytes), on its second button.
Skipped (exit code 77) when tmux is missing."""
import argparse, os, shutil, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))

class Tmux:
    def __init__(self, socket):
        self.socket = socket

    def run(self, *args):
        return subprocess.run(['tmux', '-L', self.socket, '-f', '/dev/null'] + list(args),
                              capture_output=True, text=True, timeout=20)

    def screen(self, colours=False):
        return self.run('capture-pane', '-p', *(['-e'] if colours else []), '-t', 'qel').stdout

    def wait_for(self, text, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            s = self.screen()
            if text in s: return s
            time.sleep(0.05)
        return None

def start(tmux, work, command):
    # The shell notes the terminal's settings before and after the run.
    script = os.path.join(work, 'run.sh')
    open(script, 'w').write('stty -g > before; %s; echo "EXIT=$?"; stty -g > after; sleep 60\n' % command)
    tmux.run('kill-session', '-t', 'qel')
    # A tmux server that is still going down from the previous session can
    # refuse the new one for a moment.
    for _ in range(50):
        r = tmux.run('new-session', '-d', '-s', 'qel', '-x', '80', '-y', '25', '-c', work,
                     'env TERM=xterm-256color sh ' + script)
        if r.returncode == 0:
            return True
        time.sleep(0.1)
    print('tmux would not start: ' + r.stderr)
    return False

def test_box(tmux, qelrun, program, work):
    if not start(tmux, work, 'QEL_DISPLAY=terminal %s %s' % (qelrun, program)):
        return False
    ok = True
    if not tmux.wait_for('Name?'):
        print('no prompt:\n' + tmux.screen()); return False
    tmux.run('send-keys', '-t', 'qel', 'Bob', 'Enter')
    s = tmux.wait_for('Hello, Bob!')
    if not s:
        print('no answer:\n' + tmux.screen()); return False
    lines = s.split('\n')
    want_top = ' ' * 9 + '\u2554' + '\u2550' * 39 + '\u2557'
    if lines[3] != want_top or lines[9] != ' ' * 9 + '\u255a' + '\u2550' * 39 + '\u255d':
        print('frame wrong:\n' + s); ok = False
    if '\u2551  Name? Bob' not in lines[6]:
        print('input line wrong: %r' % lines[6]); ok = False
    coloured = tmux.screen(colours=True).split('\n')
    if '44m' not in coloured[3] or '97m' not in coloured[3]:
        print('frame not white on blue: %r' % coloured[3]); ok = False
    if '41m' not in coloured[8] or '93m' not in coloured[8]:
        print('answer not yellow on red: %r' % coloured[8]); ok = False
    tmux.run('send-keys', '-t', 'qel', 'x')
    if not tmux.wait_for('EXIT=0'):
        print('the run did not end with exit code 0:\n' + tmux.screen()); ok = False
    return ok and same_settings(work)

def same_settings(work):
    deadline, after_file = time.time() + 10, os.path.join(work, 'after')
    while not (os.path.exists(after_file) and open(after_file).read().endswith('\n')) and time.time() < deadline:
        time.sleep(0.05)
    before = open(os.path.join(work, 'before')).read()
    after = open(os.path.join(work, 'after')).read() if os.path.exists(os.path.join(work, 'after')) else ''
    if before != after:
        print('terminal settings not given back:\n%s\n%s' % (before, after)); return False
    return True

def test_signal(tmux, qelrun, program, work):
    for name in ('before', 'after'):
        if os.path.exists(os.path.join(work, name)): os.remove(os.path.join(work, name))
    if not start(tmux, work, "sh -c 'echo $$ > pid; QEL_DISPLAY=terminal exec %s %s'" % (qelrun, program)):
        return False
    if not tmux.wait_for('Name?'):
        print('no prompt:\n' + tmux.screen()); return False
    pid = int(open(os.path.join(work, 'pid')).read())
    os.kill(pid, 15)
    if not tmux.wait_for('EXIT=143'):
        print('no end after SIGTERM:\n' + tmux.screen()); return False
    return same_settings(work)

def test_click(tmux, qelrun, program, work):
    if not start(tmux, work, 'QEL_DISPLAY=terminal %s %s' % (qelrun, program)):
        return False
    if not tmux.wait_for('Three'):
        print('no alert box:\n' + tmux.screen()); return False
    # The second button's frame spans columns 37-43 of rows 13-15.
    for final in ('M', 'm'):
        tmux.run('send-keys', '-t', 'qel', '-H', *['%02x' % b for b in ('\x1b[<0;40;14' + final).encode()])
    if not tmux.wait_for('chose 2'):
        print('the click did not answer the box:\n' + tmux.screen()); return False
    tmux.run('send-keys', '-t', 'qel', 'x')
    if not tmux.wait_for('EXIT=0'):
        print('the run did not end with exit code 0:\n' + tmux.screen()); return False
    return same_settings(work)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('--qelasm', required=True)
    a = ap.parse_args()
    if not shutil.which('tmux'):
        print('tmux is not installed'); return 77
    tmux = Tmux('qeltest%d' % os.getpid())
    try:
        with tempfile.TemporaryDirectory() as work:
            program = os.path.join(work, 'BOX.QEL')
            subprocess.run([a.qelasm, os.path.join(HERE, 'framed_box.qas'), '-o', program], check=True)
            results = [test_box(tmux, a.qelrun, program, work), test_signal(tmux, a.qelrun, program, work)]
            alert = os.path.join(work, 'CLICK.QEL')
            subprocess.run([a.qelasm, os.path.join(HERE, 'alert_click.qas'), '-o', alert], check=True)
            for name in ('before', 'after'):
                if os.path.exists(os.path.join(work, name)): os.remove(os.path.join(work, name))
            results.append(test_click(tmux, a.qelrun, alert, work))
    finally:
        tmux.run('kill-server')
    return 0 if all(results) else 1

if __name__ == '__main__':
    sys.exit(main())
