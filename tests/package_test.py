#!/usr/bin/env python3
"""The Debian package: cpack -G DEB builds it; it holds the three programs
and their manual pages, and depends on the libraries they are linked with
and those qelrun opens when first wanted (libx86emu, libpng; SDL2, opened
only for a window, is recommended).  Skipped (77) without dpkg-deb."""
import argparse, os, shutil, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cpack', required=True)
    ap.add_argument('--build', required=True)
    a = ap.parse_args()
    if not shutil.which('dpkg-deb') or not shutil.which('dpkg-shlibdeps'):
        print('dpkg-deb or dpkg-shlibdeps is not installed'); return 77
    with tempfile.TemporaryDirectory() as out:
        r = subprocess.run([a.cpack, '--config', os.path.join(a.build, 'CPackConfig.cmake'), '-G', 'DEB', '-B', out],
                           capture_output=True, text=True, timeout=600)
        debs = [f for f in os.listdir(out) if f.endswith('.deb')]
        if r.returncode != 0 or len(debs) != 1:
            print('cpack failed:\n' + r.stdout + r.stderr); return 1
        deb = os.path.join(out, debs[0])
        listing = subprocess.run(['dpkg-deb', '-c', deb], capture_output=True, text=True).stdout
        paths = {line.split()[-1] for line in listing.splitlines() if line.split()}
        want = ['./usr/bin/qelrun', './usr/bin/qelasm', './usr/bin/qeldis', './usr/share/man/man1/qelrun.1.gz',
                './usr/share/man/man1/qelasm.1.gz', './usr/share/man/man1/qeldis.1.gz',
                './usr/share/doc/qelrun/README.md', './usr/share/doc/qelrun/examples/hello.QEL']
        failures = ['the package lacks ' + p for p in want if p not in paths]
        field = lambda name: subprocess.run(['dpkg-deb', '-f', deb, name], capture_output=True, text=True).stdout
        depends, recommends = field('Depends'), field('Recommends')
        for lib in ('libc6', 'libpng16-16', 'libx86emu3'):
            if lib not in depends: failures.append('Depends lacks %s: %r' % (lib, depends))
        if 'libsdl2-2.0-0' not in recommends: failures.append('Recommends lacks libsdl2-2.0-0: %r' % recommends)
        if field('Package').strip() != 'qelrun': failures.append('package name %r' % field('Package'))
    print('\n'.join(failures))
    return 1 if failures else 0

if __name__ == '__main__':
    sys.exit(main())
