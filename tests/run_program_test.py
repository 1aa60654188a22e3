#!/usr/bin/env python3
"""Runs one program test: assembles the .qas file, runs it headless and
compares standard output and exit code with what its comments expect.

Directives, each in a comment line of its own:
  ; expect: TEXT        a line of standard output (TEXT and a line end)
  ; expect-end: TEXT    the last output, with no line end after it
  ; expect-match: REGEX a line of standard output that REGEX matches whole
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
  ; host-clock-kept     the host's clock is where it was (the program may set
                        its own date and time)
  ; no-child-processes  the run may start no host process: one that tries
                        is killed (SIGSYS, exit code -31; Linux on x86-64)
  ; assemble: PATH FILE.qas  a program file assembled from FILE (relative to
                        the test's folder) before the run
  ; file: PATH TEXT      a file made before the run (escapes as in Python;
                        directories on the way are made too)
  ; fill: PATH N        a file of N bytes "x" made before the run
  ; dir: PATH           a directory made before the run
  ; mtime: PATH Y-M-D H:M:S  the local modification time of a fixture
                        (set after all fixtures are made)
  ; symlink: PATH TARGET  a symbolic link made before the run
  ; check-file: PATH TEXT  after the run the file holds exactly TEXT
  ; check-file-as: PATH FILE  after the run the file holds exactly what FILE
                        (relative to the test's folder) holds
  ; check-size: PATH N  after the run the file holds N bytes
  ; no-file: PATH       after the run the path does not exist
  ; second-run          the program runs once more in the same directory
                        with the same settings; the expect, expect-end,
                        expect-match, exit and stderr directives after this
                        line are that run's (the file checks come after both)
In env values, file paths and link targets, {dir} is the run's directory
(the current directory of the run, which is drive C: unless QEL_DRIVE_C
says otherwise) and {state} the machine-state directory of the run's
expanded memory (QEL_STATE_DIR), which lies outside every drive.
With QEL_UPDATE_EXPECTED=1 in the environment, the screen files of a run are
written to FILE instead of compared.
"""
import argparse, ctypes, os, platform, re, shutil, signal, struct, subprocess, sys, tempfile, time
from png_pixels import read_png

def forbid_child_processes():
    """A seccomp filter, set in the child before it runs qelrun: fork, vfork
    and a clone that makes a new process (one that shares no memory, or
    one that shares it until it runs another program, as posix_spawn and
    system do) kill the process; clone3 is refused, so that the C library
    falls back to clone.  Threads, helpers that share the memory (the
    sanitizers' own) and exec stay allowed."""
    if platform.system() != 'Linux' or platform.machine() != 'x86_64':
        return
    ld_w_abs, jeq, jset, ret = 0x20, 0x15, 0x45, 0x06
    kill, allow, enosys = 0x80000000, 0x7fff0000, 0x00050000 | 38
    fork, vfork, clone, clone3 = 57, 58, 56, 435
    clone_thread, clone_vfork, clone_vm = 0x10000, 0x4000, 0x100
    prog = [
        (ld_w_abs, 0, 0, 4),                 # 0: the architecture
        (jeq, 1, 0, 0xC000003E),             # 1: x86-64 on to 3
        (ret, 0, 0, allow),                  # 2
        (ld_w_abs, 0, 0, 0),                 # 3: the system call's number
        (jeq, 9, 0, fork),                   # 4: to 14
        (jeq, 8, 0, vfork),                  # 5: to 14
        (jeq, 2, 0, clone3),                 # 6: to 9
        (jeq, 2, 0, clone),                  # 7: to 10
        (ret, 0, 0, allow),                  # 8
        (ret, 0, 0, enosys),                 # 9
        (ld_w_abs, 0, 0, 16),                # 10: clone's flags
        (jset, 3, 0, clone_thread),          # 11: a thread: to 15
        (jset, 1, 0, clone_vfork),           # 12: to 14
        (jset, 1, 0, clone_vm),              # 13: a helper in the same memory: to 15
        (ret, 0, 0, kill),                   # 14
        (ret, 0, 0, allow),                  # 15
    ]
    code = b''.join(struct.pack('HBBI', *insn) for insn in prog)
    buf = ctypes.create_string_buffer(code)
    fprog = struct.pack('HxxxxxxP', len(prog), ctypes.addressof(buf))
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl.argtypes = [ctypes.c_int] + [ctypes.c_ulong] * 4
    fbuf = ctypes.create_string_buffer(fprog)
    if libc.prctl(38, 1, 0, 0, 0) != 0 or libc.prctl(22, 2, ctypes.addressof(fbuf), 0, 0) != 0:
        os._exit(99)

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
    # Each run's expected output, exit code and standard-error parts.
    runs = [([], [0], [])]
    expect, exit_code, stderr_parts = runs[0]
    args, env, stdin = [], {}, []
    output, command, truncate, patches, no_program = 'TEST.QEL', None, None, [], False
    screen_file, screenshot_file, any_output = None, None, False
    same_bytes, listing = None, None
    fixtures, checks = [], []
    break_signals = no_child_processes = host_clock_kept = False
    for line in open(a.source, encoding='utf-8'):
        m = re.match(r'\s*;\s*([a-z-]+):(?: (.*))?$', line.rstrip('\n'))
        if not m:
            if re.match(r'\s*;\s*no-program\s*$', line):
                no_program = True
            if re.match(r'\s*;\s*any-output\s*$', line):
                any_output = True
            if re.match(r'\s*;\s*break-signals\s*$', line):
                break_signals = True
            if re.match(r'\s*;\s*no-child-processes\s*$', line):
                no_child_processes = True
            if re.match(r'\s*;\s*host-clock-kept\s*$', line):
                host_clock_kept = True
            if re.match(r'\s*;\s*listing\s*$', line):
                listing = ''
            if re.match(r'\s*;\s*second-run\s*$', line):
                runs.append(([], [0], []))
                expect, exit_code, stderr_parts = runs[-1]
            continue
        key, val = m.group(1), m.group(2) or ''
        if key == 'expect': expect.append(val + '\n')
        elif key == 'expect-end': expect.append(val)
        elif key == 'expect-match': expect.append(re.compile(val))
        elif key == 'exit': exit_code[0] = int(val)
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
        elif key == 'check-file-as':
            path, _, name = val.partition(' ')
            checks.append(('check-file', path, open(os.path.join(os.path.dirname(a.source), name), 'rb').read()))
        elif key in ('dir', 'no-file'):
            (fixtures if key == 'dir' else checks).append((key, val, None))
        elif key == 'symlink':
            path, _, target = val.partition(' '); fixtures.append((key, path, target))
        elif key == 'assemble':
            path, _, name = val.partition(' ')
            fixtures.append((key, path, os.path.join(os.path.dirname(a.source), name)))
        elif key == 'patch':
            off, *hexes = val.split(); patches.append((int(off, 0), bytes(int(h, 16) for h in hexes)))
    with tempfile.TemporaryDirectory() as run_dir, tempfile.TemporaryDirectory() as state_dir:
        places = lambda text: text.replace('{dir}', run_dir).replace('{state}', state_dir)
        here = lambda path: os.path.join(run_dir, places(path))
        for key, path, data in fixtures:
            os.makedirs(os.path.dirname(here(path)), exist_ok=True)
            if key == 'file': open(here(path), 'wb').write(data)
            elif key == 'dir': os.makedirs(here(path), exist_ok=True)
            elif key == 'symlink': os.symlink(places(data), here(path))
            elif key == 'assemble':
                r = subprocess.run([a.qelasm, data, '-o', here(path)], capture_output=True, text=True)
                if r.returncode != 0:
                    print('assembly of %s failed:\n%s' % (data, r.stderr)); return 1
        for key, path, when in fixtures:
            if key == 'mtime':
                t = time.mktime(time.strptime(when, '%Y-%m-%d %H:%M:%S')); os.utime(here(path), (t, t))
        env = {k: places(v) for k, v in env.items()}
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
        run_env = dict(os.environ, QEL_DISPLAY='none', QEL_STATE_DIR=state_dir)
        run_env.update(env)
        if screen_file: run_env['QEL_SCREEN_TEXT'] = os.path.join(run_dir, 'screen.txt')
        if screenshot_file: run_env['QEL_SCREENSHOT'] = os.path.join(run_dir, 'screen.png')
        argv = [a.qelrun] + ([] if no_program else [command or output] + args)
        wall_before, monotonic_before = time.time(), time.monotonic()
        results = []
        for _ in runs:
            try:
                if break_signals:
                    results.append(run_with_breaks(argv, run_dir, run_env, ''.join(stdin).encode()))
                else:
                    results.append(subprocess.run(argv, cwd=run_dir, env=run_env, input=''.join(stdin).encode(),
                                                  preexec_fn=forbid_child_processes if no_child_processes else None,
                                                  capture_output=True, timeout=60))
            except subprocess.TimeoutExpired:
                print('timed out'); return 1
        file_problems = []
        if host_clock_kept and abs((time.time() - wall_before) - (time.monotonic() - monotonic_before)) > 2:
            file_problems.append("the host's clock moved")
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
    ok = True
    for problem in file_problems:
        print(problem); ok = False
    for n, (r, (expect, exit_code, stderr_parts)) in enumerate(zip(results, runs)):
        which = '' if len(runs) == 1 else 'run %d: ' % (n + 1)
        out = decode(r.stdout)
        err = r.stderr.decode('latin-1')
        run_ok = True
        if not any_output and not output_matches(out, expect):
            want = ''.join(e if isinstance(e, str) else '/%s/\n' % e.pattern for e in expect)
            print('%sstandard output differs\n--- expected\n%r\n--- got\n%r' % (which, want, out)); run_ok = False
        if r.returncode != exit_code[0]:
            print('%sexit code %d, expected %d' % (which, r.returncode, exit_code[0])); run_ok = False
        for part in stderr_parts:
            if part not in err:
                print('%sstandard error lacks %r' % (which, part)); run_ok = False
        if not run_ok and err:
            print('--- standard error\n' + err)
        ok = ok and run_ok
    return 0 if ok and screen_ok else 1

def output_matches(out, expect):
    """Texts compare as they are; a pattern matches a whole line."""
    if all(isinstance(e, str) for e in expect):
        return out == ''.join(expect)
    lines = out.splitlines(keepends=True)
    if len(lines) != len(expect):
        return False
    return all(line == e if isinstance(e, str) else line.endswith('\n') and e.fullmatch(line[:-1])
               for line, e in zip(lines, expect))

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
