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
  ; signal: NAME T      send signal NAME (INT, TERM, ...) T seconds after
                        the start
  ; stdin-open          standard input stays open (no end of input) until
                        the program ends
  ; pipe-head: N        standard output is a pipe closed after its first N
                        bytes (as "| head -c N"); only those are compared
  ; end-by-signals: NAME ...  one run for each signal, sent 0.5 s after the
                        start: each must end the run with exit code 128 +
                        the signal's number, "ended by SIGNAME" on standard
                        error, and pass the file checks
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
  ; check-count: PATH   after the run the file holds the lines 1, 2, ... N
                        (CR LF each) and N is the last line of standard
                        output (the program writes each number to both;
                        with pipe-head only the lines are checked)
  ; sweep-ending: N TEXT  with --alloc-sweep, a run may also end with exit
                        code N and standard output ending in TEXT (any
                        output without TEXT)
  ; sweep-first: N      with --alloc-sweep, only the first N allocations are
                        refused (a program that makes thousands)
  ; second-run          the program runs once more in the same directory
                        with the same settings; the expect, expect-end,
                        expect-match, exit and stderr directives after this
                        line are that run's (the file checks come after both)
With --alloc-sweep the test is run again and again with the 1st, 2nd, 3rd,
... allocation from DOS refused (QEL_FAIL_ALLOC), until a run never comes
to the refused one; see sweep() for what each run must do.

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

class Test:
    """The directives of one test file.  `runs` holds each run's expected
    output, exit code and standard-error parts (more than one with
    second-run)."""
    def __init__(self, source):
        self.source = source
        self.runs = [([], [0], [])]
        self.args, self.env, self.stdin = [], {}, []
        self.output, self.command, self.truncate, self.patches, self.no_program = 'TEST.QEL', None, None, [], False
        self.screen_file, self.screenshot_file, self.any_output = None, None, False
        self.same_bytes, self.listing = None, None
        self.fixtures, self.checks = [], []
        self.break_signals = self.no_child_processes = self.host_clock_kept = False
        self.signals, self.stdin_open, self.pipe_head, self.end_by_signals = [], False, None, []
        # Out of memory, or the start-up's font block missing, which ends
        # the run at once with exit code 255 and nothing printed.
        self.sweep_endings = [(248, 'Out of memory'), (255, None)]
        self.sweep_first = None
        self.text = open(source, encoding='utf-8').read()
        for line in self.text.splitlines():
            self.directive(line)

    def here(self, name):
        return os.path.join(os.path.dirname(self.source), name)

    def directive(self, line):
        expect, exit_code, stderr_parts = self.runs[-1]
        m = re.match(r'\s*;\s*([a-z-]+):(?: (.*))?$', line)
        if not m:
            flags = {'no-program': 'no_program', 'any-output': 'any_output', 'break-signals': 'break_signals',
                     'no-child-processes': 'no_child_processes', 'host-clock-kept': 'host_clock_kept',
                     'stdin-open': 'stdin_open'}
            for name, attr in flags.items():
                if re.match(r'\s*;\s*%s\s*$' % name, line): setattr(self, attr, True)
            if re.match(r'\s*;\s*listing\s*$', line):
                self.listing = ''
            if re.match(r'\s*;\s*second-run\s*$', line):
                self.runs.append(([], [0], []))
            return
        key, val = m.group(1), m.group(2) or ''
        if key == 'expect': expect.append(val + '\n')
        elif key == 'expect-end': expect.append(val)
        elif key == 'expect-match': expect.append(re.compile(val))
        elif key == 'exit': exit_code[0] = int(val)
        elif key == 'stderr': stderr_parts.append(val)
        elif key == 'signal':
            name, _, after = val.partition(' '); self.signals.append((float(after), name))
        elif key == 'pipe-head': self.pipe_head = int(val)
        elif key == 'end-by-signals': self.end_by_signals = val.split()
        elif key == 'check-count': self.checks.append((key, val, None))
        elif key == 'sweep-ending':
            code, _, text = val.partition(' '); self.sweep_endings.append((int(code), text))
        elif key == 'sweep-first': self.sweep_first = int(val)
        elif key == 'args': self.args = val.split()
        elif key == 'env':
            k, _, v = val.partition('='); self.env[k] = v
        elif key == 'stdin': self.stdin.append(val.encode().decode('unicode_escape') + '\n')
        elif key == 'output': self.output = val
        elif key == 'screen': self.screen_file = self.here(val)
        elif key == 'screenshot': self.screenshot_file = self.here(val)
        elif key == 'command': self.command = val
        elif key == 'same-bytes': self.same_bytes = self.here(val)
        elif key == 'listing': self.listing = val
        elif key == 'truncate': self.truncate = int(val)
        elif key in ('file', 'check-file'):
            path, _, text = val.partition(' ')
            (self.fixtures if key == 'file' else self.checks).append((key, path, unescape(text)))
        elif key == 'fill':
            path, _, n = val.partition(' '); self.fixtures.append(('file', path, b'x' * int(n)))
        elif key == 'mtime':
            path, _, when = val.partition(' '); self.fixtures.append((key, path, when))
        elif key == 'check-size':
            path, _, n = val.partition(' '); self.checks.append((key, path, int(n)))
        elif key == 'check-file-as':
            path, _, name = val.partition(' ')
            self.checks.append(('check-file', path, open(self.here(name), 'rb').read()))
        elif key in ('dir', 'no-file'):
            (self.fixtures if key == 'dir' else self.checks).append((key, val, None))
        elif key == 'symlink':
            path, _, target = val.partition(' '); self.fixtures.append((key, path, target))
        elif key == 'assemble':
            path, _, name = val.partition(' '); self.fixtures.append((key, path, self.here(name)))
        elif key == 'patch':
            off, *hexes = val.split(); self.patches.append((int(off, 0), bytes(int(h, 16) for h in hexes)))

class Outcome:
    """What the runs of a test gave: each run's result, and what the file
    checks and the screen files found."""
    def __init__(self, results, file_problems, screen_ok):
        self.results, self.file_problems, self.screen_ok = results, file_problems, screen_ok

def stdout_of(r): return decode(r.stdout)
def stderr_of(r): return r.stderr.decode('latin-1')

def run(t, qelasm, qelrun, extra_env=None):
    """Runs the test in a fresh directory; None if it did not assemble or
    timed out (after saying so).  With extra_env (the allocation sweep) the
    screen files are not compared."""
    with tempfile.TemporaryDirectory() as run_dir, tempfile.TemporaryDirectory() as state_dir:
        places = lambda text: text.replace('{dir}', run_dir).replace('{state}', state_dir)
        here = lambda path: os.path.join(run_dir, places(path))
        for key, path, data in t.fixtures:
            os.makedirs(os.path.dirname(here(path)), exist_ok=True)
            if key == 'file': open(here(path), 'wb').write(data)
            elif key == 'dir': os.makedirs(here(path), exist_ok=True)
            elif key == 'symlink': os.symlink(places(data), here(path))
            elif key == 'assemble':
                r = subprocess.run([qelasm, data, '-o', here(path)], capture_output=True, text=True)
                if r.returncode != 0:
                    print('assembly of %s failed:\n%s' % (data, r.stderr)); return None
        for key, path, when in t.fixtures:
            if key == 'mtime':
                w = time.mktime(time.strptime(when, '%Y-%m-%d %H:%M:%S')); os.utime(here(path), (w, w))
        env = {k: places(v) for k, v in t.env.items()}
        target = os.path.join(run_dir, t.output)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        listing_args = [] if t.listing is None else ['-l', here(t.listing) if t.listing else os.path.splitext(target)[0] + '.LST']
        r = subprocess.run([qelasm, t.source, '-o', target] + listing_args, capture_output=True, text=True)
        if r.returncode != 0:
            print('assembly failed:\n' + r.stderr); return None
        data = bytearray(open(target, 'rb').read())
        if t.same_bytes:
            twin = os.path.join(run_dir, 'twin.QEL')
            r = subprocess.run([qelasm, t.same_bytes, '-o', twin], capture_output=True, text=True)
            if r.returncode != 0 or open(twin, 'rb').read() != data:
                print('not the same program file as %s\n%s' % (t.same_bytes, r.stderr)); return None
            os.remove(twin)
        for off, b in t.patches: data[off:off + len(b)] = b
        if t.truncate is not None: data = data[:t.truncate]
        open(target, 'wb').write(data)
        run_env = dict(os.environ, QEL_DISPLAY='none', QEL_STATE_DIR=state_dir)
        run_env.update(env)
        run_env.update(extra_env or {})
        if t.screen_file: run_env['QEL_SCREEN_TEXT'] = os.path.join(run_dir, 'screen.txt')
        if t.screenshot_file: run_env['QEL_SCREENSHOT'] = os.path.join(run_dir, 'screen.png')
        argv = [qelrun] + ([] if t.no_program else [t.command or t.output] + t.args)
        wall_before, monotonic_before = time.time(), time.monotonic()
        results = []
        for _ in t.runs:
            try:
                if t.break_signals or t.signals or t.stdin_open or t.pipe_head is not None:
                    results.append(run_with_signals(t, argv, run_dir, run_env))
                else:
                    results.append(subprocess.run(argv, cwd=run_dir, env=run_env, input=''.join(t.stdin).encode(),
                                                  preexec_fn=forbid_child_processes if t.no_child_processes else None,
                                                  capture_output=True, timeout=60))
            except subprocess.TimeoutExpired:
                print('timed out'); return None
        file_problems = []
        if t.host_clock_kept and abs((time.time() - wall_before) - (time.monotonic() - monotonic_before)) > 2:
            file_problems.append("the host's clock moved")
        for key, path, data in t.checks:
            if key == 'no-file':
                if os.path.lexists(here(path)): file_problems.append('%s exists' % path)
            elif not os.path.isfile(here(path)):
                file_problems.append('%s is missing' % path)
            elif key == 'check-count':
                problem = count_problem(open(here(path), 'rb').read(), None if t.pipe_head is not None else results[-1].stdout)
                if problem: file_problems.append('%s %s' % (path, problem))
            elif key == 'check-size':
                if os.path.getsize(here(path)) != data:
                    file_problems.append('%s has %d bytes, expected %d' % (path, os.path.getsize(here(path)), data))
            elif open(here(path), 'rb').read() != data:
                file_problems.append('%s holds %r, expected %r' % (path, open(here(path), 'rb').read(), data))
        screen_ok = compare_screen_files(run_dir, t.screen_file, t.screenshot_file) if extra_env is None else True
        return Outcome(results, file_problems, screen_ok)

def run_as_expected(t, n, r):
    """The run's output and exit code are those the test expects of run n."""
    expect, exit_code, _ = t.runs[n]
    return r.returncode == exit_code[0] and (t.any_output or output_matches(stdout_of(r), expect))

def check(t, o):
    """Compares the runs with what the test expects; True if they pass."""
    ok = True
    for problem in o.file_problems:
        print(problem); ok = False
    for n, (r, (expect, exit_code, stderr_parts)) in enumerate(zip(o.results, t.runs)):
        which = '' if len(t.runs) == 1 else 'run %d: ' % (n + 1)
        out, err = stdout_of(r), stderr_of(r)
        run_ok = True
        if not t.any_output and not output_matches(out, expect):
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
    return ok and o.screen_ok

SANITIZER_REPORTS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:', 'ERROR: UndefinedBehavior')
REFUSED = 'QEL_FAIL_ALLOC refuses this allocation'

def sweep(t, qelasm, qelrun):
    """Runs the test again with the 1st, 2nd, 3rd, ... allocation from DOS
    refused, until a run never comes to the refused one.  Each run must end
    cleanly: with "Out of memory" (exit code 248) or an ending the test names
    (sweep-ending), as the normal run does (a refusal the run time works
    around), or, when the program arms an error trap, however the trap goes
    on; never with a crash, a hang or a sanitizer report.  The last run is
    the normal one and must pass."""
    traps = 'OP_SET_HANDLER_ERROR' in t.text
    if t.end_by_signals: expect_end_by(t, t.end_by_signals[0])
    if 'QEL_FAIL_ALLOC' in t.env:  # a test of one refusal of its own
        o = run(t, qelasm, qelrun)
        return o is not None and check(t, o)
    for n in range(1, 10000):
        if t.sweep_first is not None and n > t.sweep_first:
            o = run(t, qelasm, qelrun)
            return o is not None and check(t, o)
        o = run(t, qelasm, qelrun, {'QEL_FAIL_ALLOC': str(n)})
        if o is None:
            print('allocation %d refused: no clean end' % n); return False
        refused = False
        for k, r in enumerate(o.results):
            err = stderr_of(r)
            problem = next((s for s in SANITIZER_REPORTS if s in err), None)
            if problem or (r.returncode < 0 and not run_as_expected(t, k, r)):
                print('allocation %d refused: %s\n--- standard error\n%s' % (n, problem or 'signal %d' % -r.returncode, err))
                return False
            if REFUSED not in err: continue
            refused = True
            out = stdout_of(r)
            ending = any(r.returncode == code and (out.endswith(text) if text is not None else not out)
                         for code, text in t.sweep_endings)
            if not (run_as_expected(t, k, r) or ending or traps):
                print('allocation %d refused: exit code %d, standard output ends %r\n--- standard error\n%s'
                      % (n, r.returncode, out[-80:], err))
                return False
        if not refused:
            return check(t, o)
    return False

def expect_end_by(t, name):
    """The test as a run that the signal NAME ends."""
    t.signals = [(0.5, name)]
    t.runs = [(t.runs[0][0], [128 + getattr(signal, 'SIG' + name)], ['ended by SIG' + name])]

def end_by_signal(t, name, qelasm, qelrun):
    expect_end_by(t, name)
    o = run(t, qelasm, qelrun)
    if o and check(t, o): return True
    print('(ended by SIG%s)' % name)
    return False

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('--alloc-sweep', action='store_true', help='refuse each allocation in turn (see sweep)')
    ap.add_argument('source')
    a = ap.parse_args()
    t = Test(a.source)
    if a.alloc_sweep:
        return 0 if sweep(t, a.qelasm, a.qelrun) else 1
    if t.end_by_signals:
        return 0 if all(end_by_signal(t, name, a.qelasm, a.qelrun) for name in t.end_by_signals) else 1
    o = run(t, a.qelasm, a.qelrun)
    return 0 if o and check(t, o) else 1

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

def run_with_signals(t, argv, cwd, env):
    """Runs the program, sending it signals: SIGINT (Ctrl-Break) again and
    again for break-signals, or the signals of `signal:` lines at their
    times; standard input stays open while it runs for stdin-open, and
    standard output is closed after pipe-head bytes."""
    schedule = sorted((after, getattr(signal, 'SIG' + name)) for after, name in t.signals)
    if t.break_signals:
        schedule = [(0.3 + 0.1 * i, signal.SIGINT) for i in range(600)]
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as inp:
        inp.write(''.join(t.stdin).encode()); inp.seek(0)
        p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE if t.stdin_open else inp,
                             stdout=subprocess.PIPE if t.pipe_head is not None else out, stderr=err)
        if t.stdin_open:
            p.stdin.write(''.join(t.stdin).encode()); p.stdin.flush()
        head = b''
        if t.pipe_head is not None:
            while len(head) < t.pipe_head:
                chunk = p.stdout.read1(t.pipe_head - len(head)) if hasattr(p.stdout, 'read1') else p.stdout.read(1)
                if not chunk: break
                head += chunk
            p.stdout.close()
        start = time.time()
        while p.poll() is None:
            now = time.time() - start
            if now > 60:
                p.kill(); p.wait(); raise subprocess.TimeoutExpired(argv, 60)
            while schedule and schedule[0][0] <= now:
                p.send_signal(schedule.pop(0)[1])
            time.sleep(0.02)
        if t.stdin_open: p.stdin.close()
        out.seek(0); err.seek(0)
        return subprocess.CompletedProcess(argv, p.returncode, head if t.pipe_head is not None else out.read(), err.read())

def count_problem(data, stdout):
    """What is wrong with a file that should hold the lines 1 ... N, N the
    last line of the program's standard output (unless that was cut short,
    stdout None); None if nothing."""
    lines = data.split(b'\r\n')
    if lines[-1] != b'': return 'ends inside a line: %r' % data[-20:]
    numbers = lines[:-1]
    if numbers != [str(i).encode() for i in range(1, len(numbers) + 1)]: return 'does not count 1 ... N'
    if stdout is None: return None if numbers else 'is empty'
    shown = decode(stdout).split()
    if not numbers or not shown or shown[-1].encode() != numbers[-1]:
        return 'ends at %s, standard output at %s' % (numbers[-1:] or None, shown[-1:] or None)
    return None

if __name__ == '__main__':
    sys.exit(main())
