#!/usr/bin/python3
"""What the program's hold on running backups costs beyond the share of time it takes from them.

Usage: bench/backup/throttle-benchmark.py [--build FOLDER] [--baseline FOLDER] [--work FOLDER]
                                          [--files N[,N...]] [--priorities LIST] [--repeat N]

Build the tool optimised first (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench
and run it on the cores to measure on. The hold is a share of wall time given to the run and its
helper threads together, so one core shows it most plainly: `taskset -c 7 bench/backup/throttle-benchmark.py`.

For each tree (made as bench/backup/backup-benchmark.py makes its tree, once, in the work folder) a
full backup runs unthrottled (backupbench --unthrottled) and at each program priority (backupbench
--priority), each in a new program home, the commands interleaved round after round so that each
ratio is taken between runs made side by side. The table gives the median seconds of the run alone
(backupbench's "seconds:" line: from the start to the end of the run, without the program's
start-up), the median of the paired ratios to the unthrottled run, the ideal ratio (100 / the run
percent of the priority) and what the hold costs beyond it (ratio / ideal), with the load average
before and after. With --baseline, another build's backupbench (today's main) runs each priority too,
in the same rounds, against the same unthrottled runs. The tables are printed in markdown.
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

# The run percent of each program priority, as the project manager sets it.
RUN_PERCENT = {'normal': 75, 'low': 50, 'lowest': 25, 'idle': 15}


def backup_benchmark():
    """bench/backup/backup-benchmark.py as a module, for its tree maker."""
    path = os.path.join(ROOT, 'bench/backup/backup-benchmark.py')
    spec = importlib.util.spec_from_file_location('backup_benchmark', path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--baseline', help='another build folder (today\'s main) to time beside --build')
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/throttle-benchmark'))
    parser.add_argument('--files', default='20000', help='comma-separated tree sizes')
    parser.add_argument('--priorities', default='normal,lowest', help='comma-separated: ' + ','.join(RUN_PERCENT))
    parser.add_argument('--repeat', type=int, default=5)
    args = parser.parse_args()
    backupbench = os.path.join(os.path.abspath(args.build), 'bench/backup/backupbench')
    tools = {'': backupbench}
    if args.baseline:
        tools['baseline '] = os.path.join(os.path.abspath(args.baseline), 'bench/backup/backupbench')
    for tool in tools.values():
        if not os.access(tool, os.X_OK):
            sys.exit('%s is not built (see the usage at the top of this script)' % tool)
    priorities = [p for p in args.priorities.split(',') if p]
    for p in priorities:
        if p not in RUN_PERCENT:
            sys.exit('unknown priority "%s"' % p)
    sizes = [int(n) for n in args.files.split(',') if n]
    bb = backup_benchmark()
    work = os.path.abspath(args.work)
    # The program's temporary folder is emptied when a program starts: other programs and tests on
    # this machine must not empty the one the measured runs use.
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    bb.empty_folder(os.environ['TMPDIR'])
    cores = ','.join(str(c) for c in sorted(os.sched_getaffinity(0)))

    for files in sizes:
        tree = os.path.join(work, 'tree-%d' % files)
        bb.make_tree(tree, files)
        count, total = bb.tree_size(tree)
        bb.warm(tree)
        home = os.path.join(work, 'home')
        targets = os.path.join(work, 'targets')

        def fresh():
            # Each run is a first full backup in a home of its own.
            shutil.rmtree(home, ignore_errors=True)
            bb.empty_folder(targets)

        run = ['run', '--home', home, '--root', tree, '--target', targets, '--type', 'full']
        labels = ['unthrottled']
        argvs = {'unthrottled': [backupbench] + run + ['--unthrottled']}
        for p in priorities:
            for name, tool in tools.items():
                labels.append(name + p)
                argvs[name + p] = [tool] + run + ['--priority', p]
        seconds = {label: [] for label in labels}
        load_before = benchtools.load_average()
        for _ in range(args.repeat):
            for label in labels:
                _, _, output = benchtools.measure_repeatedly(1, argvs[label], before=fresh)[0]
                seconds[label].append(bb.work_seconds(None, output))
        load_after = benchtools.load_average()

        print('### Full backup of %d files (%.0f MB)' % (count, total / 1e6))
        print()
        print('cores: %s; %d rounds; load average before %s, after %s' % (cores, args.repeat, load_before, load_after))
        print()
        print('| run | run percent | median s | / unthrottled (paired median) | ideal | cost of the hold |')
        print('|---|---:|---:|---:|---:|---:|')
        free = seconds['unthrottled']
        print('| unthrottled | 100 | %.3f | | | |' % statistics.median(free))
        for label in labels[1:]:
            percent = RUN_PERCENT[label.split()[-1]]
            ratio = statistics.median(a / b for a, b in zip(seconds[label], free))
            ideal = 100.0 / percent
            print('| %s | %d | %.3f | %.2fx | %.2fx | %+.1f %% |' % (
                label, percent, statistics.median(seconds[label]), ratio, ideal, 100.0 * (ratio / ideal - 1)))
        print()
        sys.stdout.flush()


if __name__ == '__main__':
    main()
