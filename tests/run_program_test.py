#!/usr/bin/env python3
"""Runs one program test: assembles the .qas file, runs it headless and
compares standard output and exit code with what its comments expect.

Directives, each in a comment line of its own:
  ; expect: TEXT        a line of standard output (TEXT and a line end)
  ; expect-end: TEXT    the last output, with no line end after it
  ; exit: N             the exit code (default 0)
  ; stderr: TEXT        standard error must contain TEXT
  ; args: A B ...       arguments after the program name
  ; env: NAME=VALUE     an environment setting for the run
  ; stdin: TEXT         a line of standard input (escapes as in Python)
  ; output: PATH        where the program file is written, relative to the
                        run's directory (default TEST.QEL)
  ; command: NAME       the program name given to qelrun (default: output)
  ; truncate: N         cut the program file to N bytes
  ; patch: OFFSET BYTES overwrite bytes of the program file (hex)
  ; same-bytes: PATH    the program file is byte for byte the one assembled
                        from PATH (relative to the test's folder): the same
                        program written with names and with numbers
  ; listing: [PATH]     qelasm also writes a listing, to PATH relative to the
                        run's directory (default: beside the program, TEST.LST)
  ; no-program          run qelrun with no argument at all
  ; any-output          standard output is not compared (the screen files are)
  ; screen: FILE        the text screen at the end (QEL_SCREEN_TEXT) must equal
                        FILE, relative to the test's folder
  ; screenshot: FILE    the screen image at the end (QEL_SCREENSHOT) must have
                        the pixels of the PNG file FILE
  ; break-signals       send SIGINT (Ctrl-Break) every 0.1 s from 0.3 s
                        after the start until the program ends
  ; file: PATH TEXT      a file made before the run (escapes as in Python;
                        directories on the way are made too)
  ; fill: PATH N        a file of N bytes "x" made before the run
  ; dir: PATH           a directory made before the run
  ; mtime: PATH Y-M-D H:M:S  the local modification time of a fixture
                        (set after all fixtures are made)
  ; symlink: PATH TARGET  a symbolic link made before the run
  ; check-file: PATH TEXT  after the run the file holds exactly TEXT
  ; check-size: PATH N  after the run the file holds N bytes
  ; no-file: PATH       after the run the path does not exist
In env values, file paths and link targets, {dir} is the run's directory
(the current directory of the run, which is drive C: unless QEL_DRIVE_C
says otherwise).
With QEL_UPDATE_EXPECTED=1 in the environment, the screen files of a run are
written to FILE instead of compared.
"""
import argparse, os, re, shutil, signal, subprocess, sys, tempfile, time
from png_pixels import read_png

def unescape(text):
    return text.encode('latin-1').decode('unicode_escape').encode('latin-1')

def decode(data):
    """Output in UTF-8 (the screen echo), or else byte for byte."""
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return data.decode('latin-1')

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('source')
    a = ap.parse_args()
    expect, exit_code, stderr_parts, args, env, stdin = [], 0, [], [], {}, []
    output, command, truncate, patches, no_program = 'TEST.QEL', None, None, [], False
    screen_file, screenshot_file, any_output = None, None, False
    same_bytes, listing = None, None
    fixtures, checks = [], []
    break_signals = False
    for line in open(a.source, encoding='utf-8'):
        m = re.match(r'\s*;\s*([a-z-]+):(?: (.*))?$', line.rstrip('\n'))
        if not m:
            if re.match(r'\s*;\s*no-program\s*$', line):
                no_program = True
            if re.match(r'\s*;\s*any-output\s*$', line):
                any_output = True
            if re.match(r'\s*;\s*break-signals\s*$', line):
                break_signals = True
            if re.match(r'\s*;\s*listing\s*$', line):
                listing = ''
            continue
        key, val = m.group(1), m.group(2) or ''
        if key == 'expect': expect.append(val + '\n')
        elif key == 'expect-end': expect.append(val)
        elif key == 'exit': exit_code = int(val)
        elif key == 'stderr': stderr_parts.append(val)
        elif key == 'args': args = val.split()
        elif key == 'env':
            k, _, v = val.partition('='); env[k] = v
        elif key == 'stdin': stdin.append(val.encode().decode('unicode_escape') + '\n')
        elif key == 'output': output = val
        elif key == 'screen': screen_file = os.path.join(os.path.dirname(a.source), val)
        elif key == 'screenshot': screenshot_file = os.path.join(os.path.dirname(a.source), val)
        elif key == 'command': command = val
        elif key == 'same-bytes': same_bytes = os.path.join(os.path.dirname(a.source), val)
        elif key == 'listing': listing = val
        elif key == 'truncate': truncate = int(val)
        elif key in ('file', 'check-file'):
            path, _, text = val.partition(' ')
            (fixtures if key == 'file' else checks).append((key, path, unescape(text)))
        elif key == 'fill':
            path, _, n = val.partition(' '); fixtures.append(('file', path, b'x' * int(n)))
        elif key == 'mtime':
            path, _, when = val.partition(' '); fixtures.append((key, path, when))
        elif key == 'check-size':
            path, _, n = val.partition(' '); checks.append((key, path, int(n)))
        elif key in ('dir', 'no-file'):
            (fixtures if key == 'dir' else checks).append((key, val, None))
        elif key == 'symlink':
            path, _, target = val.partition(' '); fixtures.append((key, path, target))
        elif key == 'patch':
            off, *hexes = val.split(); patches.append((int(off, 0), bytes(int(h, 16) for h in hexes)))
    with tempfile.TemporaryDirectory() as run_dir:
        here = lambda path: os.path.join(run_dir, path.replace('{dir}', run_dir))
        for key, path, data in fixtures:
            os.makedirs(os.path.dirname(here(path)), exist_ok=True)
            if key == 'file': open(here(path), 'wb').write(data)
            elif key == 'dir': os.makedirs(here(path), exist_ok=True)
            elif key == 'symlink': os.symlink(data.replace('{dir}', run_dir), here(path))
        for key, path, when in fixtures:
            if key == 'mtime':
                t = time.mktime(time.strptime(when, '%Y-%m-%d %H:%M:%S')); os.utime(here(path), (t, t))
        env = {k: v.replace('{dir}', run_dir) for k, v in env.items()}
        target = os.path.join(run_dir, output)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        listing_args = [] if listing is None else ['-l', here(listing) if listing else os.path.splitext(target)[0] + '.LST']
        r = subprocess.run([a.qelasm, a.source, '-o', target] + listing_args, capture_output=True, text=True)
        if r.returncode != 0:
            print('assembly failed:\n' + r.stderr); return 1
        data = bytearray(open(target, 'rb').read())
        if same_bytes:
            twin = os.path.join(run_dir, 'twin.QEL')
            r = subprocess.run([a.qelasm, same_bytes, '-o', twin], capture_output=True, text=True)
            if r.returncode != 0 or open(twin, 'rb').read() != data:
                print('not the same program file as %s\n%s' % (same_bytes, r.stderr)); return 1
            os.remove(twin)
        for off, b in patches: data[off:off + len(b)] = b
        if truncate is not None: data = data[:truncate]
        open(target, 'wb').write(data)
        run_env = dict(os.environ, QEL_DISPLAY='none', **env)
        if screen_file: run_env['QEL_SCREEN_TEXT'] = os.path.join(run_dir, 'screen.txt')
        if screenshot_file: run_env['QEL_SCREENSHOT'] = os.path.join(run_dir, 'screen.png')
        argv = [a.qelrun] + ([] if no_program else [command or output] + args)
        try:
            if break_signals:
                r = run_with_breaks(argv, run_dir, run_env, ''.join(stdin).encode())
            else:
                r = subprocess.run(argv, cwd=run_dir, env=run_env, input=''.join(stdin).encode(),
                                   capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            print('timed out'); return 1
        file_problems = []
        for key, path, data in checks:
            if key == 'no-file':
                if os.path.lexists(here(path)): file_problems.append('%s exists' % path)
            elif not os.path.isfile(here(path)):
                file_problems.append('%s is missing' % path)
            elif key == 'check-size':
                if os.path.getsize(here(path)) != data:
                    file_problems.append('%s has %d bytes, expected %d' % (path, os.path.getsize(here(path)), data))
            elif open(here(path), 'rb').read() != data:
                file_problems.append('%s holds %r, expected %r' % (path, open(here(path), 'rb').read(), data))
        screen_ok = compare_screen_files(run_dir, screen_file, screenshot_file)
    out = decode(r.stdout)
    err = r.stderr.decode('latin-1')
    want = ''.join(expect)
    ok = True
    for problem in file_problems:
        print(problem); ok = False
    if out != want and not any_output:
        print('standard output differs\n--- expected\n%r\n--- got\n%r' % (want, out)); ok = False
    if r.returncode != exit_code:
        print('exit code %d, expected %d' % (r.returncode, exit_code)); ok = False
    for part in stderr_parts:
        if part not in err:
            print('standard error lacks %r' % part); ok = False
    if not ok and err:
        print('--- standard error\n' + err)
    return 0 if ok and screen_ok else 1

def compare_screen_files(run_dir, screen_file, screenshot_file):
    update = os.environ.get('QEL_UPDATE_EXPECTED') == '1'
    ok = True
    if screen_file:
        got = os.path.join(run_dir, 'screen.txt')
        if not os.path.exists(got):
            print('no screen text written'); return False
        if update:
            shutil.copyfile(got, screen_file)
        elif open(got, encoding='utf-8').read() != open(screen_file, encoding='utf-8').read():
            print('screen text differs\n--- expected\n%s--- got\n%s' % (
                open(screen_file, encoding='utf-8').read(), open(got, encoding='utf-8').read()))
            ok = False
    if screenshot_file:
        got = os.path.join(run_dir, 'screen.png')
        if not os.path.exists(got):
            print('no screenshot written'); return False
        if update:
            shutil.copyfile(got, screenshot_file)
        else:
            gw, gh, grows = read_png(got)
            ew, eh, erows = read_png(screenshot_file)
            if (gw, gh) != (ew, eh):
                print('screenshot is %dx%d, expected %dx%d' % (gw, gh, ew, eh)); ok = False
            else:
                bad = [(x, y) for y in range(eh) for x in range(ew) if grows[y][x] != erows[y][x]]
                if bad:
                    x, y = bad[0]
                    print('screenshot differs in %d pixels, first at (%d, %d): %s, expected %s' % (
                        len(bad), x, y, grows[y][x], erows[y][x]))
                    ok = False
    return ok

def run_with_breaks(argv, cwd, env, stdin):
    """Runs the program, pressing Ctrl-Break (SIGINT) again and again."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as inp:
        inp.write(stdin); inp.seek(0)
        p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=inp, stdout=out, stderr=err)
        time.sleep(0.3)
        deadline = time.time() + 60
        while p.poll() is None:
            if time.time() > deadline:
                p.kill(); p.wait(); raise subprocess.TimeoutExpired(argv, 60)
            p.send_signal(signal.SIGINT)
            time.sleep(0.1)
        out.seek(0); err.seek(0)
        return subprocess.CompletedProcess(argv, p.returncode, out.read(), err.read())

if __name__ == '__main__':
    sys.exit(main())
