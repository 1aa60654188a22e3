#!/usr/bin/env python3
"""Runs a fuzzer: first on every input that once crashed it (kept in the
crashes folder as regression tests), then for a fixed time on a corpus
seeded with the assembled test programs (and any further seed folders).  A new crash is copied into the
crashes folder and fails the test.  With --fork (the run fuzzer) each batch
runs in a child process, and an input that is only slow (a program may
legitimately run long inside one instruction) is noted, not a failure."""
import argparse, glob, os, shutil, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--fuzzer', required=True)
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--seconds', type=int, default=30)
    ap.add_argument('--crashes', required=True)
    ap.add_argument('--fork', action='store_true')
    ap.add_argument('seeds', nargs='+')
    a = ap.parse_args()
    known = sorted(glob.glob(os.path.join(a.crashes, '*')))
    if known:
        r = subprocess.run([a.fuzzer] + known)
        if r.returncode != 0:
            print('a known crash input fails again'); return 1
    with tempfile.TemporaryDirectory() as tmp:
        corpus = os.path.join(tmp, 'corpus'); os.mkdir(corpus)
        n = 0
        for root, _, files in (w for seeds in a.seeds for w in os.walk(seeds)):
            for f in files:
                if f.endswith('.qas'):
                    n += 1
                    subprocess.run([a.qelasm, os.path.join(root, f), '-o', os.path.join(corpus, '%d.QEL' % n)],
                                   capture_output=True)
        artifacts = os.path.join(tmp, 'artifacts') + os.sep; os.mkdir(artifacts)
        mode = ['-fork=1', '-ignore_timeouts=1', '-ignore_ooms=1', '-timeout=10'] if a.fork else []
        r = subprocess.run([a.fuzzer, corpus, '-max_total_time=%d' % a.seconds, '-print_final_stats=1',
                            '-artifact_prefix=' + artifacts, '-max_len=70000', '-rss_limit_mb=4096'] + mode)
        found = glob.glob(artifacts + '*')
        slow = []
        if a.fork:
            slow = [f for f in found if os.path.basename(f).startswith(('timeout-', 'oom-', 'slow-unit-'))]
            for f in slow:
                print('slow input (not a failure):', os.path.basename(f))
            found = [f for f in found if f not in slow]
        for f in found:
            os.makedirs(a.crashes, exist_ok=True)
            shutil.copy(f, a.crashes)
            print('new crash input saved as', os.path.join(a.crashes, os.path.basename(f)))
        # A fork run that met only slow inputs still ends with their exit code.
        return 1 if found or (r.returncode != 0 and not slow) else 0

if __name__ == '__main__':
    sys.exit(main())
