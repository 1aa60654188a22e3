#!/usr/bin/env python3
"""Builds the stand-in PC's ROM fonts (8 x 8, 8 x 14 and 8 x 16 glyphs of
code page 437) from Debian's console fonts, through each font's Unicode map.

    make_rom_fonts.py FONT_DIR OUTPUT.cpp

Every code is looked up by its Unicode character in a list of fonts of the
right height, first match wins.  A font that shows two codes with the
same glyph (some draw the double-line box characters as single lines) is not
taken for either of them.  A few characters that no font of 8 or 14
rows has are made from a taller glyph: 14 rows drop the top and bottom row
of the 16-row glyph (which VGA-style fonts keep blank), 8 rows keep two of
every three rows of the 14-row glyph's body.  "⌐" is the mirror image of "¬" where no
font has it.
"""
import gzip, os, struct, sys

FONTS = {
    8: ['FullGreek-VGA8', 'FullCyrSlav-VGA8', 'Uni2-VGA8', 'Lat15-VGA8', 'Uni1-VGA8'],
    14: ['FullGreek-VGA14', 'FullCyrSlav-VGA14', 'Uni2-VGA14', 'Lat15-VGA14', 'Uni1-VGA14'],
    16: ['FullGreek-VGA16', 'FullCyrSlav-VGA16', 'Uni2-VGA16', 'Lat15-VGA16', 'Uni1-VGA16'],
}
# Characters some fonts draw under a close relative's code point.
ALTERNATES = {0x25BA: [0x25B6, 0x25B8], 0x25C4: [0x25C0, 0x25C2]}

def cp437_unicode():
    low = '\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼'
    table = [ord(c) for c in low] + list(range(32, 127)) + [0x2302]
    table += [ord(c) for c in bytes(range(128, 256)).decode('cp437')]
    assert len(table) == 256
    return table

def read_psf(path):
    """(height, glyphs, {code point: glyph index}) of a PSF 1 or 2 font."""
    data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
    umap = {}
    if data[:2] == b'\x36\x04':
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        pos, glyph, in_sequence = 4 + count * height, 0, False
        if mode & 2:
            while pos + 1 < len(data) and glyph < count:
                u = struct.unpack_from('<H', data, pos)[0]
                pos += 2
                if u == 0xFFFF:
                    glyph, in_sequence = glyph + 1, False
                elif u == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    umap.setdefault(u, glyph)
        return height, glyphs, umap
    magic, _, header, flags, count, size, height, width = struct.unpack_from('<8I', data, 0)
    if magic != 0x864AB572 or width != 8:
        raise ValueError('%s: not an 8-pixel-wide PSF font' % path)
    glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
    if flags & 1:
        rest, glyph, i = data[header + count * size:], 0, 0
        while i < len(rest) and glyph < count:
            b = rest[i]
            if b == 0xFF:
                glyph, i = glyph + 1, i + 1
            elif b == 0xFE:
                while i < len(rest) and rest[i] != 0xFF:
                    i += 1
            else:
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                umap.setdefault(ord(rest[i:i + n].decode('utf-8')), glyph)
                i += n
    return height, glyphs, umap

def distinct(glyphs, umap, table):
    """The map without the glyphs that stand for more than one code of the
    table (blank glyphs may: space and no-break space)."""
    users = {}
    for u in set(table):
        if u in umap:
            users.setdefault(glyphs[umap[u]], set()).add(u)
    return {u: g for u, g in umap.items()
            if len(users.get(glyphs[g], ())) <= 1 or not any(glyphs[g])}

def build(font_dir, height, table):
    fonts = []
    for name in FONTS[height]:
        path = os.path.join(font_dir, name + '.psf.gz')
        if os.path.exists(path):
            h, glyphs, umap = read_psf(path)
            if h == height:
                fonts.append((glyphs, distinct(glyphs, umap, table)))
    if not fonts:
        sys.exit('make_rom_fonts: no %d-row console font in %s (install console-setup-linux)' % (height, font_dir))
    result = []
    for code, u in enumerate(table):
        glyph = bytes(height) if code == 0 else None
        for cand in [u] + ALTERNATES.get(u, []):
            for glyphs, umap in fonts:
                if glyph is None and cand in umap:
                    glyph = glyphs[umap[cand]]
        if glyph is None and u == 0x2310:
            not_sign = next((g[umap[0xAC]] for g, umap in fonts if 0xAC in umap), None)
            if not_sign:
                glyph = bytes(int('{:08b}'.format(r)[::-1], 2) for r in not_sign)
        result.append(glyph)
    return result

def main():
    font_dir, out = sys.argv[1], sys.argv[2]
    table = cp437_unicode()
    sets = {h: build(font_dir, h, table) for h in (8, 14, 16)}
    for code in range(256):
        g16 = sets[16][code]
        if g16 is None:
            sys.exit('make_rom_fonts: no glyph for code %02Xh (U+%04X)' % (code, table[code]))
        if sets[14][code] is None:
            sets[14][code] = g16[1:15]
        if sets[8][code] is None:
            sets[8][code] = bytes(sets[14][code][r] for r in (2, 3, 5, 6, 8, 9, 11, 12))
    lines = ['// Generated by tools/make_rom_fonts.py from Debian\'s console fonts; do not edit.',
             '#include "pc/rom_fonts.h"', '', 'namespace qel {', '']
    for h in (8, 14, 16):
        blob = b''.join(sets[h])
        lines.append('const uint8_t kRomFont8x%d[%d] = {' % (h, len(blob)))
        for i in range(0, len(blob), h):
            lines.append('    ' + ', '.join('0x%02X' % b for b in blob[i:i + h]) + ',  // %02Xh' % (i // h))
        lines.append('};')
        lines.append('')
    lines.append('}  // namespace qel')
    tmp = out + '.tmp'
    with open(tmp, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, out)

if __name__ == '__main__':
    main()
