#!/usr/bin/env python3
"""Runs the examples of a Markdown page: every ```qas block that says what
it prints (; expect: lines) is a program test, run by run_program_test.py."""
import argparse, os, re, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qelasm', required=True)
    ap.add_argument('--qelrun', required=True)
    ap.add_argument('page')
    a = ap.parse_args()
    text = open(a.page, encoding='utf-8').read()
    blocks = [b for b in re.findall(r'```qas\n(.*?)```', text, re.S) if '; expect' in b]
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'run_program_test.py')
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for i, block in enumerate(blocks, 1):
            source = os.path.join(work, 'example%d.qas' % i)
            open(source, 'w', encoding='utf-8').write(block)
            r = subprocess.run([sys.executable, runner, '--qelasm', a.qelasm, '--qelrun', a.qelrun, source],
                               capture_output=True, text=True)
            if r.returncode != 0:
                failures += 1
                print('example %d of %s:\n%s%s' % (i, a.page, block.split('\n')[0], '\n' + r.stdout))
    print('%d examples, %d failures' % (len(blocks), failures))
    return 1 if failures or not blocks else 0

if __name__ == '__main__':
    sys.exit(main())
