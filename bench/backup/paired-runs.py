#!/usr/bin/python3
"""Tells whether a change to the engine made a full backup faster: two builds' backupbench, run in
pairs over one tree.

Usage: bench/backup/paired-runs.py [--tree FOLDER] [--pairs N] [--cores LIST] [--gap SECONDS]
                                   BACKUPBENCH_A BACKUPBENCH_B

Each pair runs a full backup (the whole process, in a home of its own, timed as
bench/backup/backup-benchmark.py times it) with A and with B, one right after the other, the order
turned every pair; the tree is read again every fourth pair, so that the page cache holds it. It
prints the median of the pairs' B/A ratios with a 95 % interval (a bootstrap of the pairs), beside
the medians of each build's seconds.

This machine's speed drifts by up to 10 % within minutes, and a run over 20,006 files spreads by
5-10 % round to round: a change of 1-2 % shows only in many pairs side by side. 60 pairs of
20,006 files (about a minute) tell 1.5 % apart; the same build against itself gives an interval of
about +-1.2 % around 1.00. Nothing else may run meanwhile.

--gap waits before each run (untimed). Back to back, a run takes the memory its predecessor just
freed; a few seconds later this virtual machine has given it back to its host, which then makes
each page again as it is first written, as it does for a user's runs. Judge a change of how memory
is taken with --gap 2.5 as well.
"""
import argparse
import os
import random
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchtools  # noqa: E402

backup_benchmark = benchtools.load_script('bench/backup/backup-benchmark.py')


def full_backup(backupbench, tree, cores, work, gap):
    """The seconds of one full backup, timed as the benchmark times its own."""
    home = os.path.join(work, 'home')
    target = os.path.join(work, 'target')

    def fresh():
        backup_benchmark.empty_folder(home)
        backup_benchmark.empty_folder(target)
        time.sleep(gap)

    argv = ['taskset', '-c', cores, backupbench, 'run', '--home', home, '--root', tree, '--target', target,
            '--unthrottled', '--type', 'full']
    return benchtools.measure_repeatedly(1, argv, before=fresh)[0][0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--tree', default='build/backup-benchmark/tree-20000')
    parser.add_argument('--pairs', type=int, default=60)
    parser.add_argument('--cores', default='4,5,6,7')
    parser.add_argument('--gap', type=float, default=0.0)
    parser.add_argument('a')
    parser.add_argument('b')
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    seconds = {'a': [], 'b': []}
    ratios = []
    with tempfile.TemporaryDirectory(prefix='paired-runs-') as work:
        for i in range(args.pairs):
            if i % 4 == 0:
                backup_benchmark.warm(tree)
            order = ('a', 'b') if i % 2 == 0 else ('b', 'a')
            pair = {}
            for which in order:
                pair[which] = full_backup(getattr(args, which), tree, args.cores, work, args.gap)
                seconds[which].append(pair[which])
            ratios.append(pair['b'] / pair['a'])
    rng = random.Random(1)
    boots = sorted(statistics.median(rng.choices(ratios, k=len(ratios))) for _ in range(2000))
    print('A median %.4f s, B median %.4f s; B/A: median of %d pairs %.4f (95 %%: %.4f-%.4f)' % (
        statistics.median(seconds['a']), statistics.median(seconds['b']), len(ratios), statistics.median(ratios),
        boots[50], boots[1949]))


if __name__ == '__main__':
    main()
