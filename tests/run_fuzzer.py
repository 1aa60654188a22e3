#!/usr/bin/env python3
"""Runs the loader fuzzer: first on every input that once crashed it (kept
in the crashes folder as regression tests), then for a fixed time on a
corpus seeded with the assembled test programs.  A new crash is copied into
the crashes folder and fails the test."""
import argparse, glob, os, shutil, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--fuzzer', required=True)
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--seconds', type=int, default=30)
    ap.add_argument('--crashes', required=True)
    ap.add_argument('seeds')
    a = ap.parse_args()
    known = sorted(glob.glob(os.path.join(a.crashes, '*')))
    if known:
        r = subprocess.run([a.fuzzer] + known)
        if r.returncode != 0:
            print('a known crash input fails again'); return 1
    with tempfile.TemporaryDirectory() as tmp:
        corpus = os.path.join(tmp, 'corpus'); os.mkdir(corpus)
        n = 0
        for root, _, files in os.walk(a.seeds):
            for f in files:
                if f.endswith('.qas'):
                    n += 1
                    subprocess.run([a.qelasm, os.path.join(root, f), '-o', os.path.join(corpus, '%d.QEL' % n)],
                                   capture_output=True)
        artifacts = os.path.join(tmp, 'artifacts') + os.sep; os.mkdir(artifacts)
        r = subprocess.run([a.fuzzer, corpus, '-max_total_time=%d' % a.seconds, '-print_final_stats=1',
                            '-artifact_prefix=' + artifacts, '-max_len=70000', '-rss_limit_mb=4096'])
        found = glob.glob(artifacts + '*')
        for f in found:
            os.makedirs(a.crashes, exist_ok=True)
            shutil.copy(f, a.crashes)
            print('new crash input saved as', os.path.join(a.crashes, os.path.basename(f)))
        return 1 if r.returncode != 0 or found else 0

if __name__ == '__main__':
    sys.exit(main())
