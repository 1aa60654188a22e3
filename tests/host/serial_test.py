#!/usr/bin/env python3
"""The serial ports' host ends, with the peer held by the test: a TCP
connection the run makes, one it accepts, and a pseudo-terminal it makes
(its name on standard error).  Bytes go both ways and items are read from
the port; a connection refused times out with error 58; a read waiting
for a byte is ended by a break."""
import argparse, os, pty, re, signal, socket, subprocess, sys, tempfile, termios, time, tty

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 20

def start(qelrun, program, work, env):
    return subprocess.Popen([qelrun, program], cwd=work, env=dict(os.environ, QEL_DISPLAY='none', **env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

def read_until(read, end):
    data, deadline = b'', time.time() + TIMEOUT
    while not data.endswith(end) and time.time() < deadline:
        chunk = read()
        if not chunk: break
        data += chunk
    return data

def finish(p):
    try:
        out, err = p.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        p.kill(); out, err = p.communicate()
    return p.returncode, out.decode(), err.decode()

def talk(read, write):
    """The peer's side of serial_echo: what came before and after the reply."""
    first = read_until(read, b'hello\r\n')
    write(b'12\nabc,')
    last = read_until(read, b'bye\r\n')
    write(b'end\n')
    return first, last

def check(name, problems, got, want):
    if got != want:
        problems.append('%s: got %r, expected %r' % (name, got, want))

def echo_checks(name, problems, talked, result):
    check(name + ' sent', problems, talked, (b'hello\r\n', b'bye\r\n'))
    check(name + ' run', problems, result[:2], (0, 'got 12 [abc]\n'))

def tcp_client(qelrun, program, work, problems):
    with socket.socket() as server:
        server.bind(('127.0.0.1', 0)); server.listen(1); server.settimeout(TIMEOUT)
        p = start(qelrun, program, work, {'QEL_COM1': 'tcp:127.0.0.1:%d' % server.getsockname()[1]})
        conn, _ = server.accept()
        with conn:
            conn.settimeout(TIMEOUT)
            talked = talk(lambda: conn.recv(100), conn.sendall)
    echo_checks('tcp', problems, talked, finish(p))

def tcp_listener(qelrun, program, work, problems):
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0)); port = probe.getsockname()[1]
    p = start(qelrun, program, work, {'QEL_COM1': 'listen:%d' % port})
    deadline = time.time() + TIMEOUT
    while True:
        try:
            conn = socket.create_connection(('127.0.0.1', port), timeout=TIMEOUT); break
        except ConnectionRefusedError:
            if time.time() > deadline: raise
            time.sleep(0.05)
    with conn:
        talked = talk(lambda: conn.recv(100), conn.sendall)
    echo_checks('listen', problems, talked, finish(p))

def pseudo_terminal(qelrun, program, work, problems):
    p = start(qelrun, program, work, {'QEL_COM1': 'pty'})
    line = p.stderr.readline().decode()
    m = re.match(r'qelrun: COM1 is (\S+)$', line.strip())
    if not m:
        problems.append('pty: no name on standard error: %r' % line); p.kill(); return
    fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
    try:
        talked = talk(lambda: os.read(fd, 100), lambda b: os.write(fd, b))
    finally:
        os.close(fd)
    echo_checks('pty', problems, talked, finish(p))

def refused(qelrun, program, work, problems):
    with socket.socket() as closed:  # bound, not listening: connections are refused
        closed.bind(('127.0.0.1', 0))
        p = start(qelrun, program, work, {'QEL_COM1': 'tcp:127.0.0.1:%d' % closed.getsockname()[1]})
        check('refused', problems, finish(p)[:2], (58, 'COM error'))

def broken_read(qelrun, program, work, problems):
    with socket.socket() as server:
        server.bind(('127.0.0.1', 0)); server.listen(1); server.settimeout(TIMEOUT)
        p = start(qelrun, program, work, {'QEL_COM1': 'tcp:127.0.0.1:%d' % server.getsockname()[1]})
        conn, _ = server.accept()
        with conn:
            if p.stdout.readline() != b'waiting\n':
                problems.append('break: the program did not start its read')
            time.sleep(0.3)
            p.send_signal(signal.SIGINT)
            result = finish(p)
    check('break', problems, result[:2], (0, 'item []\n'))

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('--qelasm', required=True)
    a = ap.parse_args()
    problems = []
    with tempfile.TemporaryDirectory() as work:
        programs = {}
        for name in ('serial_echo', 'serial_break'):
            programs[name] = os.path.join(work, name.upper() + '.QEL')
            subprocess.run([a.qelasm, os.path.join(HERE, name + '.qas'), '-o', programs[name]], check=True)
        for case in (tcp_client, tcp_listener, pseudo_terminal):
            case(a.qelrun, programs['serial_echo'], work, problems)
        refused(a.qelrun, programs['serial_echo'], work, problems)
        broken_read(a.qelrun, programs['serial_break'], work, problems)
    for problem in problems: print(problem)
    return 1 if problems else 0

if __name__ == '__main__':
    sys.exit(main())
