#!/usr/bin/env python3
"""The ZIP viewer's open of a large archive against `7z l` and `unzip -l` of the same file, on the
same cores: wall time and peak memory of each, and the viewer's sorts of the rows.

Usage: bench/zipview/zipview-benchmark.py BUILD_DIR [ENTRIES] [WORK_DIR]
  BUILD_DIR  a Release build tree with the target zipviewbench built
  ENTRIES    entries of the archive (default 1000000), made once in WORK_DIR (default /tmp/zipviewbench)
Every command runs pinned with `taskset -c 0-5`."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import benchtools  # noqa: E402

PIN = ['taskset', '-c', '0-5']


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bench = os.path.join(sys.argv[1], 'bench', 'zipview', 'zipviewbench')
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    work = sys.argv[3] if len(sys.argv) > 3 else '/tmp/zipviewbench'
    archive = os.path.join(work, 'entries-%d.zip' % entries)
    marker = benchtools.begin_folder(work, 'entries-%d' % entries)
    if marker:
        subprocess.run(PIN + [bench, 'make', archive, str(entries)], check=True)
        open(marker, 'w').close()
    rows = []
    for name, argv in (('viewer open', [bench, 'open', archive]), ('7z l', ['7z', 'l', archive]),
                       ('unzip -l', ['unzip', '-l', archive])):
        seconds, rss_mb, output = benchtools.measure(PIN + argv)
        rows.append((name, seconds, rss_mb))
        if name == 'viewer open':
            print(output.strip())
    print('| command | seconds | peak MB | bytes per entry |')
    print('|---|---|---|---|')
    for name, seconds, rss_mb in rows:
        print('| %s | %.2f | %.0f | %.0f |' % (name, seconds, rss_mb, rss_mb * 1048576 / entries))
    return 0


if __name__ == '__main__':
    sys.exit(main())
