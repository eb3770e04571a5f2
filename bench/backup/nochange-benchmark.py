#!/usr/bin/python3
"""Incremental runs of two builds side by side: nothing changed, and 1 % of the files changed.

Usage: bench/backup/nochange-benchmark.py --build FOLDER [--reference FOLDER] [--work FOLDER]
           [--trees FOLDER] [--files N[,N...]] [--repeat N] [--cpus LIST] [--changed]

Both builds optimised (see backup-benchmark.py). For each file count a tree of one-byte files, 100
to a folder, is made once in the work folder (what a run costs when nothing changed does not depend
on the files' sizes); each build gets a program home of its own and one full backup of it. Then
--repeat rounds, each running `find TREE -printf '%s %T@\\n'` and a no-change incremental of every
build, in an order that turns from round to round (neighbours on this machine change speed over
minutes: each round is a set measured side by side). The table gives the medians, the median of the
rounds' ratios of the whole process to the first row's with every round's, and the peak memory per
catalogue entry, with the load average when the rows were measured and at each round's start. With --changed each round first
rewrites 1 % of the files (other ones every round), then times an incremental of every build and a
`restic backup` of the same tree into a repository that holds its first snapshot.
Every command runs under `taskset -c LIST` (default 6,7). The File lines of the catalogues the
builds saved must be byte for byte the same: the script says so when they are not. Last comes one
table of every row against the file count (time per file, memory per entry), to show how each grows.
--trees names a folder that already holds the trees (tree-N, made by an earlier run of this script):
they are only read, and the program homes stay in the work folder (not with --changed, which rewrites
files of the tree).
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

PER_FOLDER = 100


def file_path(tree, i):
    return os.path.join(tree, 'd%03d' % (i // (PER_FOLDER * 100)), 's%02d' % (i // PER_FOLDER % 100),
                        'f%07d.txt' % i)


def make_tree(tree, files):
    marker = benchtools.begin_folder(tree, 'nochange-%d' % files)
    if not marker:
        return
    for i in range(files):
        path = file_path(tree, i)
        if i % PER_FOLDER == 0:
            os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(b'x')
    open(marker, 'w').close()


def file_lines(catalogue):
    # The archives' names hold the second each build's full backup ran in: only the files compare.
    with open(catalogue, 'rb') as f:
        return [line for line in f if line.startswith(b'File_')]


def load_average():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


class Build:
    def __init__(self, name, folder, work, tree):
        self.name = name
        self.tool = os.path.join(os.path.abspath(folder), 'bench/backup/backupbench')
        if not os.access(self.tool, os.X_OK):
            sys.exit('%s is not built' % self.tool)
        self.home = os.path.join(work, 'home-' + name)
        self.targets = os.path.join(work, 'targets-' + name)
        self.tree = tree

    def command(self, kind):
        return ['backupbench', 'run', '--home', self.home, '--root', self.tree, '--target', self.targets,
                '--unthrottled', '--type', kind]

    def catalogue(self):
        return os.path.join(self.home, 'Projects/Bench/LastFilesList.lst')


def work_seconds(elapsed, output):
    # backupbench reports the run's own seconds (catalogue load and save included, start-up not)
    for line in output.splitlines():
        if line.startswith('seconds: '):
            return float(line.split()[1])
    return elapsed


def run(cpus, argv, tool=None):
    argv = list(argv)
    if tool:
        argv[0] = tool
    elapsed, rss, output = benchtools.measure(['taskset', '-c', cpus] + argv)
    return work_seconds(elapsed, output), elapsed, rss


def scaling_table(scaling):
    # Each build's no-change run against the file count: time and memory should grow no faster.
    print('### Scaling of the no-change run')
    print()
    print('| run | files | median s | us per file | peak RSS MB | bytes per entry |')
    print('|---|---:|---:|---:|---:|---:|')
    for label, files, results in scaling:
        t = statistics.median(r[0] for r in results)
        m = max(r[2] for r in results)
        print('| %s | %d | %.3f | %.2f | %.1f | %.0f |' % (label, files, t, t * 1e6 / files, m, m * (1 << 20) / files))
    print()


def table(title, rows, entries):
    print('### %s' % title)
    print()
    print('| run | median s | process s | process / first row: median (each round) | peak RSS MB | bytes per entry |')
    print('|---|---:|---:|---:|---:|---:|')
    base = [r[1] for r in rows[0][1]]
    for label, results in rows:
        t = statistics.median(r[0] for r in results)
        p = statistics.median(r[1] for r in results)
        m = max(r[2] for r in results)
        ratio = benchtools.ratio_text(benchtools.ratios([r[1] for r in results], base))
        print('| %s | %.3f | %.3f | %s | %.1f | %.0f |' % (label, t, p, ratio, m, m * (1 << 20) / entries))
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--reference')
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/nochange-benchmark'))
    parser.add_argument('--trees')
    parser.add_argument('--files', default='200000')
    parser.add_argument('--repeat', type=int, default=5)
    parser.add_argument('--cpus', default='6,7')
    parser.add_argument('--changed', action='store_true')
    args = parser.parse_args()
    if args.trees and args.changed:
        sys.exit('--changed rewrites files of the tree: it cannot use the trees of --trees')
    if not os.access('/usr/bin/time', os.X_OK):
        sys.exit('GNU time (/usr/bin/time) is needed to measure the peak memory')
    work = os.path.abspath(args.work)
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    os.makedirs(os.environ['TMPDIR'], exist_ok=True)
    scaling = []
    for files in (int(n) for n in args.files.split(',')):
        if args.trees:
            tree = os.path.join(os.path.abspath(args.trees), 'tree-%d' % files)
            if not os.path.exists(os.path.join(tree, '.complete-nochange-%d' % files)):
                sys.exit('%s is not a finished tree of %d files' % (tree, files))
        else:
            tree = os.path.join(work, 'tree-%d' % files)
            make_tree(tree, files)
        builds = [Build('ours', args.build, work, tree)]
        if args.reference:
            builds.append(Build('reference', args.reference, work, tree))
        for b in builds:
            for folder in (b.home, b.targets):
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
            run(args.cpus, b.command('full'), b.tool)
        find = ['find', tree, '-printf', '%s %T@\\n']
        results = {'find': []}
        restic_repo = os.path.join(work, 'restic-%d' % files)
        if args.changed:
            os.environ['RESTIC_PASSWORD'] = 'bench'
            shutil.rmtree(restic_repo, ignore_errors=True)
            subprocess.run(['restic', '-q', '-r', restic_repo, 'init'], check=True)
            subprocess.run(['taskset', '-c', args.cpus, 'restic', '-q', '-r', restic_repo, 'backup', tree],
                           check=True)
            results = {'restic backup': []}
        for b in builds:
            results[b.name] = []
        loads = [load_average()]
        round_loads = []
        rng = random.Random(files)
        base = 'restic backup' if args.changed else 'find'
        base_argv = ['restic', '-q', '-r', restic_repo, 'backup', tree] if args.changed else find
        runs = [(base, base_argv, None)] + [(b.name, b.command('incremental'), b.tool) for b in builds]
        for round_ in range(args.repeat):
            if args.changed:
                for i in rng.sample(range(files), files // 100):
                    with open(file_path(tree, i), 'wb') as f:
                        f.write(b'changed %d' % round_)
            round_loads.append(benchtools.round_load())
            for name, argv, tool in benchtools.rotated(runs, round_):
                results[name].append(run(args.cpus, argv, tool))
        loads.append(load_average())
        rows = [(base, results[base])] + [('backupbench incremental (%s)' % b.name, results[b.name])
                                          for b in builds]
        what = '1 % changed' if args.changed else 'nothing changed'
        table('%d files, %s; cores %s; load %s -> %s; %s; %d rounds, order turned each round' % (
            files, what, args.cpus, loads[0], loads[1], benchtools.loads_text(round_loads), args.repeat), rows, files)
        if len(builds) == 2 and file_lines(builds[0].catalogue()) != file_lines(builds[1].catalogue()):
            print('THE CATALOGUES DIFFER')
        scaling += [(label, files, results) for label, results in rows]
    scaling.sort(key=lambda row: row[0])
    scaling_table(scaling)


if __name__ == '__main__':
    main()
