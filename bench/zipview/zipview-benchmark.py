#!/usr/bin/env python3
"""The ZIP viewer's open of a large archive against `7z l` and `unzip -l` of the same file, on the
same cores: wall time and peak memory of each, and the viewer's sorts of the rows.

Usage: bench/zipview/zipview-benchmark.py BUILD_DIR [ENTRIES] [WORK_DIR]
  BUILD_DIR  a Release build tree with the target zipviewbench built
  ENTRIES    entries of the archive (default 1000000), made once in WORK_DIR (default /tmp/zipviewbench)
Environment: QB_BENCH_CORES (default 0-5), the cores every command is pinned to with taskset;
QB_BENCH_ROUNDS (default 5), rounds of the three commands in turn. The table gives the medians
and the load average of the machine when it was measured."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import benchtools  # noqa: E402

PIN = ['taskset', '-c', os.environ.get('QB_BENCH_CORES', '0-5')]
ROUNDS = int(os.environ.get('QB_BENCH_ROUNDS', '5'))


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
    commands = [('viewer open', PIN + [bench, 'open', archive]), ('7z l', PIN + ['7z', 'l', archive]),
                ('unzip -l', PIN + ['unzip', '-l', archive])]
    loads = [benchtools.load_average()]
    results, round_loads = benchtools.measure_interleaved(ROUNDS, commands)
    loads.append(benchtools.load_average())
    print(results['viewer open'][3][-1].strip())
    # the sorts' times of each round: "sort name 0.645 s, name reversed 0.606 s, ..."
    sorts = {}
    for output in results['viewer open'][3]:
        line = next(l for l in output.splitlines() if l.startswith('sort '))
        for part in line[len('sort '):].split(', '):
            key, seconds, _ = part.rsplit(' ', 2)
            sorts.setdefault(key, []).append(float(seconds))
    print('sorts of the million rows, median of %d rounds: %s' % (ROUNDS, ', '.join(
        '%s %.3f s' % (key, benchtools.median(times)) for key, times in sorts.items())))
    print('cores %s, %d rounds interleaved, medians; load average before %s, after %s; %s'
          % (PIN[2], ROUNDS, loads[0], loads[1], benchtools.loads_text(round_loads)))
    print('| command | seconds | peak MB | bytes per entry | each round, s |')
    print('|---|---|---|---|---|')
    for name, _ in commands:
        seconds, rss_mb, each, _ = results[name]
        print('| %s | %.2f | %.0f | %.0f | %s |' % (name, seconds, rss_mb, rss_mb * 1048576 / entries,
                                                  ' '.join('%.2f' % t for t in each)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
