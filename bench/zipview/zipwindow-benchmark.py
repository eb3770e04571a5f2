#!/usr/bin/env python3
"""The ZIP viewer's window sorting a large archive by each column, on three archives of the same
size: names stored in name order, the same names shuffled, and random names in 8 types and 1,000
folders. Prints, per archive, the window thread's CPU time and the wall time of each sort (the
worst over the selections zipwindowbench tries) and of type-to-find's keys beside them (find_a: a
letter most names begin with; find_zzzz: a word no name begins with; find_name: the first letters
of a name in the middle of the list; the worst key of each, in archive and in name order).

Usage: bench/zipview/zipwindow-benchmark.py BUILD_DIR [ENTRIES] [WORK_DIR]
  BUILD_DIR  a Release build tree with the targets zipviewbench and zipwindowbench built
  ENTRIES    entries of each archive (default 1000000), made once in WORK_DIR (default
             /tmp/zipwindowbench)
Environment: QB_BENCH_CORES (default 0-1), the cores the window is pinned to with taskset."""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import benchtools  # noqa: E402

PIN = ['taskset', '-c', os.environ.get('QB_BENCH_CORES', '0-1')]
KINDS = ['sorted', 'shuffled', 'random']
KEYS = ['name', 'type', 'path', 'date', 'size', 'compressed', 'crc', 'attributes', 'reversed',
        'find_a', 'find_zzzz', 'find_name']


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = os.path.join(sys.argv[1], 'bench', 'zipview')
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    work = sys.argv[3] if len(sys.argv) > 3 else '/tmp/zipwindowbench'
    marker = benchtools.begin_folder(work, 'entries-%d' % entries)
    archives = {kind: os.path.join(work, 'entries-%d-%s.zip' % (entries, kind)) for kind in KINDS}
    if marker:
        for kind, archive in archives.items():
            subprocess.run(PIN + [os.path.join(folder, 'zipviewbench'), 'make', archive, str(entries), kind], check=True)
        open(marker, 'w').close()
    loads = [benchtools.load_average()]
    print('| archive | ' + ' | '.join(KEYS) + ' |')
    print('|---' * (len(KEYS) + 1) + '|')
    with tempfile.TemporaryDirectory(prefix='zipwindowbench-') as home:
        env = dict(os.environ, QUENTOBACKUP_HOME=home, XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM='offscreen')
        for kind in KINDS:
            out = subprocess.run(PIN + [os.path.join(folder, 'zipwindowbench'), archives[kind]], env=env,
                                 check=True, stdout=subprocess.PIPE).stdout.decode()
            worst = {}
            for line in out.splitlines():
                for key, cpu, wall in re.findall(r'(\w+) ([0-9.]+)/([0-9.]+) s', line):
                    if key in KEYS:
                        old = worst.get(key, (0.0, 0.0))
                        worst[key] = (max(old[0], float(cpu)), max(old[1], float(wall)))
            print('| %s | %s |' % (kind, ' | '.join('%.3f/%.3f' % worst.get(k, (0, 0)) for k in KEYS)))
    loads.append(benchtools.load_average())
    print('seconds: window thread CPU/wall, the worst over the selections; cores %s; load average before %s, '
          'after %s' % (PIN[2], loads[0], loads[1]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
