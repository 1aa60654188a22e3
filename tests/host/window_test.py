#!/usr/bin/env python3
"""Tests of the window back-end under Xvfb.

  picture: a mode 13h program runs in the window (integer scaling, a
           window of exactly 3 x 4 times 320 x 200); the X window's pixels,
           one from the middle of each scaled pixel, equal the PNG
           screenshot of the same run; closing the window ends the run as
           a confirmed break ("Stopped", exit code 128).  The screenshot
           key (Print Screen) writes the same picture next to the program,
           with the pixel aspect 6:5 in its pHYs chunk.
  keys:    keys of an input script reach the program through the window.
  typing:  keys pressed on the X keyboard reach the program as BIOS key
           codes: typed text with its scan codes, function and cursor keys,
           Shift, Ctrl and Alt; holding Left Shift, Ctrl and Alt asks
           "Stop ?", and Enter stops the run.
  sound:   on this machine, which has no sound device, a program that
           sounds the speaker gets at most one line on standard error about
           it and none of the audio library's own; one that never sounds
           gets none, for audio is opened only when a program first sounds.
  hold:    a program that ends at once: without a terminal on standard
           input its window closes at once; run from a terminal (a tmux
           pane) the window stays with the last screen and a title saying
           the program has ended, until a key is pressed in it.
  mouse:   the X pointer over the window moves the PC's mouse: the driver
           draws its arrow into the mode 13h picture at the pixel under the
           pointer, and a click there reads that pixel's position.
Skipped (exit code 77) when Xvfb is missing; the terminal half of hold when
tmux is."""
import argparse, os, shutil, struct, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import x11
from png_pixels import read_png

# SDL and the X and D-Bus libraries it loads keep memory to the end of the
# process, some in libraries already unloaded then; under the sanitizers the
# leak check would fail every window run.  The headless tests check qelrun's
# own memory.
NO_LEAK_CHECK = {'ASAN_OPTIONS': os.environ.get('ASAN_OPTIONS', '') + ':detect_leaks=0'}

class Skip(Exception):
    pass

def start_xvfb():
    """Starts Xvfb on a free display; (process, display name)."""
    r, w = os.pipe()
    p = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b''
    deadline = time.time() + 20
    while not number.endswith(b'\n') and time.time() < deadline:
        chunk = os.read(r, 16)
        if not chunk: break
        number += chunk
    os.close(r)
    if not number.strip():
        p.kill(); raise RuntimeError('Xvfb did not start')
    return p, ':' + number.decode().strip()

def pixel_aspect(path):
    """The pixels per unit across and down of a PNG's pHYs chunk."""
    data = open(path, 'rb').read()
    at = data.find(b'pHYs')
    return struct.unpack('>II', data[at + 4:at + 12]) if at > 0 else None

def assemble(qelasm, name, directory):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + '.qas')
    target = os.path.join(directory, name.upper() + '.QEL')
    subprocess.run([qelasm, source, '-o', target], check=True)
    return target

def wait_for_window(xd, title, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        w = xd.find_window(title)
        if w: return w
        time.sleep(0.05)
    return None

def test_picture(qelrun, qelasm, display, work):
    program = assemble(qelasm, 'mode13_picture', work)
    shot = os.path.join(work, 'end.png')
    env = dict(os.environ, DISPLAY=display, QEL_DISPLAY='window', QEL_SCALE='integer',
               QEL_WINDOW_SIZE='960x800', QEL_SCREENSHOT=shot, SDL_AUDIODRIVER='dummy',
               SDL_RENDER_DRIVER='software', **NO_LEAK_CHECK)
    p = subprocess.Popen([qelrun, program], cwd=work, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    xd = x11.Display(display)
    try:
        w = wait_for_window(xd, 'qelrun ')
        if not w:
            p.kill()
            err = p.communicate()[1].decode(errors='replace')
            if 'no window can be opened' in err:
                raise Skip('qelrun was built without its window')
            print('no window\n' + err); return False
        # The picture is drawn once the program has run: wait until the
        # capture shows the text's yellow and stays the same.
        last, deadline = None, time.time() + 20
        while time.time() < deadline:
            cap = xd.capture(w)
            if cap and cap == last and any((255, 255, 85) in row for row in cap[2]): break
            last = cap
            time.sleep(0.2)
        # The screenshot key writes the picture next to the program.
        x11.press_keys(xd, w, ['Print'])
        key_shot = os.path.join(work, 'MODE13_PICTURE-1.png')
        deadline = time.time() + 10
        while not os.path.exists(key_shot) and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
        xd.ask_to_close(w)
        out, err = p.communicate(timeout=20)
    finally:
        if p.poll() is None: p.kill()
        xd.close()
    ok = True
    if p.returncode != 128 or out != b'Stopped':
        print('closing the window gave exit code %d and %r, expected 128 and Stopped' % (p.returncode, out))
        ok = False
    width, height, rows = cap
    sw, sh, srows = read_png(shot)
    if (width, height) != (960, 800) or (sw, sh) != (320, 200):
        print('window %dx%d, screenshot %dx%d' % (width, height, sw, sh)); return False
    if not os.path.exists(key_shot) or read_png(key_shot) != (sw, sh, srows):
        print('the screenshot key wrote no picture, or another one'); ok = False
    elif pixel_aspect(key_shot) != (6, 5):
        print('the screenshot says pixels are %r, expected 6:5 (320 x 200 shown 4:3)' % (pixel_aspect(key_shot),))
        ok = False
    bad = [(x, y) for y in range(200) for x in range(320) if rows[y * 4 + 2][x * 3 + 1] != srows[y][x]]
    if bad:
        x, y = bad[0]
        print('%d pixels differ, first (%d, %d): window %s, screenshot %s' % (
            len(bad), x, y, rows[y * 4 + 2][x * 3 + 1], srows[y][x]))
        ok = False
    return ok

def test_keys(qelrun, qelasm, display, work):
    program = assemble(qelasm, 'key_echo', work)
    script = os.path.join(work, 'keys.txt')
    open(script, 'w').write('wait 2\ntype aZ\nkey F1 Ctrl+C Alt+X Up\nkey Esc\n')
    screen = os.path.join(work, 'keys.screen')
    env = dict(os.environ, DISPLAY=display, QEL_DISPLAY='window', QEL_INPUT=script, QEL_SCREEN_TEXT=screen,
               SDL_AUDIODRIVER='dummy', SDL_RENDER_DRIVER='software', **NO_LEAK_CHECK)
    r = subprocess.run([qelrun, program], cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)
    want = ['7777', '11354', '15104', '11779', '11520', '18432', '283']
    got = open(screen).read().split() if os.path.exists(screen) else []
    if r.returncode != 0 or got != want:
        print('keys: exit code %d, screen %r, expected %r' % (r.returncode, got, want))
        print(r.stderr.decode(errors='replace'))
        return False
    return True

# Every run the tests start, so that none outlives the test whatever fails.
children = []

def run_window(qelrun, program, display, work, **env_extra):
    env = dict(os.environ, DISPLAY=display, QEL_DISPLAY='window', SDL_AUDIODRIVER='dummy',
               SDL_RENDER_DRIVER='software', **NO_LEAK_CHECK)
    env.update(env_extra)
    p = subprocess.Popen([qelrun, program], cwd=work, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    children.append(p)
    return p

def finish(p, seconds=20):
    """The run's output once it has ended; a run still going after `seconds`
    is killed and reported with exit code None."""
    try:
        out, err = p.communicate(timeout=seconds)
        return p.returncode, out, err
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        return None, out, err

def press_in_window(display, chords, hold=0.0):
    xd = x11.Display(display)
    try:
        w = wait_for_window(xd, 'qelrun ')
        if not w:
            return False
        time.sleep(0.2)
        x11.press_keys(xd, w, chords, hold)
        return True
    finally:
        xd.close()

def test_typing(qelrun, qelasm, display, work):
    screen = os.path.join(work, 'typed.screen')
    p = run_window(qelrun, assemble(qelasm, 'key_echo', work), display, work, QEL_SCREEN_TEXT=screen)
    pressed = press_in_window(display, ['a', 'Shift_L+z', 'F1', 'Control_L+Left', 'Shift_L+Tab', 'Alt_L+x',
                                           'KP_Enter', 'Escape'])
    code, out, err = finish(p)
    want = ['7777', '11354', '15104', '29440', '3840', '11520', '57357', '283']
    got = open(screen).read().split() if os.path.exists(screen) else []
    ok = True
    if not pressed or code != 0 or got != want:
        print('typing: exit code %s, screen %r, expected %r\n%s' % (code, got, want, err.decode()))
        ok = False
    # Left Shift + Ctrl + Alt held: the break question, answered with Enter.
    p = run_window(qelrun, assemble(qelasm, 'busy_loop', work), display, work)
    pressed = press_in_window(display, ['Shift_L+Control_L+Alt_L'], hold=1.0) and press_in_window(display, ['Return'])
    code, out, err = finish(p)
    if not pressed or code != 128 or out != b'Stopped':
        print('Shift+Ctrl+Alt: exit code %s, output %r, expected 128 and Stopped' % (code, out))
        ok = False
    return ok

def test_mouse(qelrun, qelasm, display, work):
    screen = os.path.join(work, 'mouse.screen')
    p = run_window(qelrun, assemble(qelasm, 'mouse_click', work), display, work, QEL_SCALE='integer',
                   QEL_WINDOW_SIZE='960x800', QEL_SCREEN_TEXT=screen)
    xd = x11.Display(display)
    try:
        w = wait_for_window(xd, 'qelrun ')
        if not w:
            print('mouse: no window'); return False
        time.sleep(0.5)
        x, y = xd.origin(w)
        # Pixel (100, 50) of 320 x 200 shown 3 x 4 times larger.
        x11.move_pointer(xd, x + 3 * 100 + 1, y + 4 * 50 + 2)
        arrow, deadline = None, time.time() + 10
        while time.time() < deadline:
            cap = xd.capture(w)
            # The arrow's second row has a white pixel right of the hot spot.
            if cap and cap[2][4 * 51 + 2][3 * 101 + 1] == (255, 255, 255):
                arrow = cap
                break
            time.sleep(0.1)
        x11.click(xd, 1)
    finally:
        xd.close()
    code, out, err = finish(p)
    got = open(screen).read().split() if os.path.exists(screen) else []
    ok = True
    if not arrow:
        print('mouse: no arrow drawn under the pointer'); ok = False
    if code != 0 or got != ['100', '50', '1']:
        print('mouse: exit code %s, screen %r, expected 100 50 1\n%s' % (code, got, err.decode())); ok = False
    return ok

def test_sound(qelrun, qelasm, display, work):
    ok = True
    for name, most in (('beep', 1), ('ends_at_once', 0)):
        p = run_window(qelrun, assemble(qelasm, name, work), display, work, SDL_AUDIODRIVER='alsa')
        code, out, err = finish(p, 20)
        lines = err.decode(errors='replace').splitlines()
        if code != 0 or len(lines) > most or any('qelrun:' not in l for l in lines):
            print('sound: %s gave exit code %s and on standard error %r' % (name, code, lines))
            ok = False
    return ok

YELLOW = (255, 255, 85)

def test_hold(qelrun, qelasm, display, work):
    program = assemble(qelasm, 'ends_at_once', work)
    code, out, err = finish(run_window(qelrun, program, display, work), 15)
    if code != 0:
        print('hold: without a terminal the run gave %s, %r, expected 0 at once\n%s' % (code, out, err.decode()))
        return False
    if not shutil.which('tmux'):
        print('hold: tmux is not installed; the terminal half is skipped')
        return True
    socket, done = 'qelhold%d' % os.getpid(), os.path.join(work, 'hold-exit')
    env = ' '.join('%s=%s' % kv for kv in dict(DISPLAY=display, QEL_DISPLAY='window', SDL_AUDIODRIVER='dummy',
                                                 SDL_RENDER_DRIVER='software', **NO_LEAK_CHECK).items())
    script = os.path.join(work, 'hold.sh')
    open(script, 'w').write('env %s %s %s > /dev/null; echo $? > %s; sleep 60\n' % (env, qelrun, program, done))
    tmux = ['tmux', '-L', socket, '-f', '/dev/null']
    subprocess.run(tmux + ['new-session', '-d', '-s', 'hold', '-x', '80', '-y', '25', 'sh ' + script],
                   capture_output=True, timeout=20)
    xd = x11.Display(display)
    try:
        w = wait_for_window(xd, 'qelrun ')
        deadline = time.time() + 20
        while w and '(ended' not in xd.title(w) and time.time() < deadline:
            time.sleep(0.05)
        title = xd.title(w) if w else ''
        time.sleep(1.0)
        cap = xd.capture(w) if w else None
        held = not os.path.exists(done)
        shown = bool(cap) and any(YELLOW in row for row in cap[2])
        if w: x11.press_keys(xd, w, ['space'])
        deadline = time.time() + 20
        while not (os.path.exists(done) and open(done).read().endswith('\n')) and time.time() < deadline:
            time.sleep(0.05)
        code = open(done).read().strip() if os.path.exists(done) else None
    finally:
        xd.close()
        subprocess.run(tmux + ['kill-server'], capture_output=True, timeout=20)
    if not (title.startswith('qelrun ') and 'ended' in title and held and shown and code == '0'):
        print('hold: title %r, held %s, last screen shown %s, exit code after a key %s' % (title, held, shown, code))
        return False
    return True

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('--qelasm', required=True)
    a = ap.parse_args()
    if not shutil.which('Xvfb'):
        print('Xvfb is not installed'); return 77
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as work:
            results = [test_picture(a.qelrun, a.qelasm, display, work),
                       test_keys(a.qelrun, a.qelasm, display, work),
                       test_typing(a.qelrun, a.qelasm, display, work),
                       test_mouse(a.qelrun, a.qelasm, display, work),
                       test_sound(a.qelrun, a.qelasm, display, work),
                       test_hold(a.qelrun, a.qelasm, display, work)]
    except Skip as s:
        print(s); return 77
    finally:
        for p in children:
            if p.poll() is None: p.kill(); p.wait()
        xvfb.kill(); xvfb.wait()
    return 0 if all(results) else 1

if __name__ == '__main__':
    sys.exit(main())
