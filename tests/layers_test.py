#!/usr/bin/env python3
"""Checks every `#include "folder/..."` under src/ against the layer table
of docs/ARCHITECTURE.md (section "Layers"): a file may include headers of
its own folder, of the folders its layer or a lower one may include, and
the headers a layer at or below its own names.

    tests/layers_test.py ROOT
"""
import os, re, sys

def read_table(doc):
    """{folder: (layer, [folders of its row], shares_row, [headers])} from the Layers table."""
    text = open(doc, encoding='utf-8').read()
    section = text.split('\n## Layers\n', 1)[1].split('\n## ', 1)[0]
    rows = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 3 or not cells[0].isdigit():
            continue
        layer, folders = int(cells[0]), re.findall(r'`([a-z_]+)`', cells[1])
        extras = re.findall(r'`([a-z_]+/[a-z_.]+)`', cells[2])
        for f in folders:
            rows[f] = (layer, folders, 'each other' in cells[2], extras)
    return rows

def allowed(rows, folder):
    layer, row, shares, _ = rows[folder]
    folders = {f for f, (n, _, _, _) in rows.items() if n < layer} | {folder}
    if shares:
        folders |= set(row)
    headers = {h for f, (n, _, _, extras) in rows.items() if n <= layer for h in extras}
    return folders, headers

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    rows = read_table(os.path.join(root, 'docs', 'ARCHITECTURE.md'))
    if not rows:
        sys.exit('no layer table found in docs/ARCHITECTURE.md')
    src = os.path.join(root, 'src')
    faults = []
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in rows:
            faults.append('src/%s/ has no row in the layer table' % folder)
            continue
        folders, headers = allowed(rows, folder)
        for dirpath, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                for number, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
                    m = re.match(r'\s*#\s*include\s+"([a-z_]+)/([^"]+)"', line)
                    if not m:
                        continue
                    target, header = m.group(1), m.group(1) + '/' + m.group(2)
                    if target in folders or header in headers:
                        continue
                    why = 'not a folder of the layer table' if target not in rows else \
                          'layer %d may not include layer %d' % (rows[folder][0], rows[target][0])
                    faults.append('%s:%d: includes %s (%s)' % (os.path.relpath(path, root), number, header, why))
    for f in faults:
        print(f)
    print('%d include(s) against the layer table' % len(faults) if faults else 'every include keeps to its layer')
    return 1 if faults else 0

if __name__ == '__main__':
    sys.exit(main())
