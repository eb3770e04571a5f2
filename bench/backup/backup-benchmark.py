#!/usr/bin/python3
"""Times the backup engine against the archive layer alone and against a bare walk of the tree.

Usage: bench/backup/backup-benchmark.py [--build FOLDER] [--work FOLDER] [--files N] [--repeat N]

Build both tools optimised first (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench zipbench
and run on an idle machine. One generated tree (by default 200,000 small files in 2,000 folders, a
few large ones; made once in the work folder and reused) is used for every row:
  - a full backup (backupbench run --type full: the program's start-up, the project, the catalogue,
    the archive placed) against `zipbench create` of the same tree: the engine may add 10 %;
  - an incremental run with nothing changed (the catalogue loaded, every file looked at, the
    catalogue kept) against `find TREE -printf '%s %T@\\n'`: at most twice its time;
  - the peak memory (maximum RSS, by GNU time) of both runs, which must stay below 64 MB plus the
    size of the catalogue file.
The program holds running backups part of every 200 ms (at most 75 % of the time goes to them, by
its priority setting); the engine rows run with --unthrottled, which takes that hold away, so that
they measure the engine's own work. Each row is the best wall time of --repeat runs; the tables
are printed in markdown.
"""

import argparse
import os
import random
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402


def make_tree(folder, files):
    marker = benchtools.begin_folder(folder, files)
    if not marker:
        return
    rng = random.Random(20261213)
    words = benchtools.words(rng, 5000)
    text = ' '.join(rng.choice(words) for _ in range(600000)).encode()  # about 3.5 MB to cut from
    per_folder = 100
    for i in range(files):
        sub = os.path.join(folder, 'd%03d' % (i // (per_folder * 50)), 's%02d' % (i // per_folder % 50))
        if i % per_folder == 0:
            os.makedirs(sub, exist_ok=True)
        size = rng.randint(0, 4096)
        at = rng.randint(0, len(text) - size)
        with open(os.path.join(sub, 'f%06d.txt' % i), 'wb') as f:
            f.write(text[at:at + size])
    big = os.path.join(folder, 'big')
    os.makedirs(big)
    for i in range(4):  # 64 MB that compresses, 32 MB that does not
        with open(os.path.join(big, 'text%d.txt' % i), 'wb') as f:
            f.write((text * 5)[i * 1000:i * 1000 + (16 << 20)])
    for i in range(2):
        with open(os.path.join(big, 'random%d.bin' % i), 'wb') as f:
            f.write(rng.randbytes(16 << 20))
    open(marker, 'w').close()


def tree_size(folder):
    count = total = 0
    for d, _, names in os.walk(folder):
        for n in names:
            if not n.startswith('.complete'):
                count += 1
                total += os.path.getsize(os.path.join(d, n))
    return count, total


def work_seconds(elapsed, output):
    """The seconds of the work: those the command reports on a "seconds:" line (backupbench: the run
    from its start to its end, catalogue load and save included, without the program's start-up),
    else the process's."""
    for line in output.splitlines():
        if line.startswith('seconds: '):
            return float(line.split()[1])
    return elapsed


def best_of(times, argv, before=None):
    """The fastest of several runs (work and process seconds) and the largest peak memory in MB."""
    results = benchtools.measure_repeatedly(times, argv, before=before)
    return (min(work_seconds(elapsed, output) for elapsed, _, output in results),
            min(r[0] for r in results), max(r[1] for r in results))


def empty_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/backup-benchmark'))
    parser.add_argument('--files', type=int, default=200000)
    parser.add_argument('--repeat', type=int, default=3)
    args = parser.parse_args()
    backupbench = os.path.join(os.path.abspath(args.build), 'bench/backup/backupbench')
    zipbench = os.path.join(os.path.abspath(args.build), 'bench/zip/zipbench')
    for tool in (backupbench, zipbench):
        if not os.access(tool, os.X_OK):
            sys.exit('%s is not built (see the usage at the top of this script)' % tool)
    if not os.access('/usr/bin/time', os.X_OK):
        sys.exit('GNU time (/usr/bin/time) is needed to measure the peak memory')
    work = os.path.abspath(args.work)
    tree = os.path.join(work, 'tree')
    make_tree(tree, args.files)
    count, total = tree_size(tree)
    for d, _, names in os.walk(tree):  # every run starts from a warm page cache
        for n in names:
            with open(os.path.join(d, n), 'rb') as f:
                while f.read(1 << 20):
                    pass

    out = os.path.join(work, 'out')
    home = os.path.join(work, 'home')
    targets = os.path.join(work, 'targets')
    empty_folder(out)
    empty_folder(home)
    empty_folder(targets)
    # The program's temporary folder is emptied when a program starts: runs of other programs and
    # tests on this machine must not empty the one the measured runs use.
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    empty_folder(os.environ['TMPDIR'])
    engine = [backupbench, 'run', '--home', home, '--root', tree, '--target', targets, '--unthrottled']
    zip_path = os.path.join(out, 'tree.zip')

    rows = []
    rows.append(('zipbench create (archive layer alone)',)
                + best_of(args.repeat, [zipbench, 'create', zip_path, tree],
                          before=lambda: os.path.exists(zip_path) and os.unlink(zip_path)))
    # Each full run makes an archive of its own: the earlier ones are removed first.
    rows.append(('backupbench full backup',)
                + best_of(args.repeat, engine + ['--type', 'full'], before=lambda: empty_folder(targets)))
    rows.append(("find TREE -printf '%s %T@\\n'",) + best_of(args.repeat, ['find', tree, '-printf', '%s %T@\\n']))
    rows.append(('backupbench incremental, nothing changed',)
                + best_of(args.repeat, engine + ['--type', 'incremental']))
    catalogue = os.path.getsize(os.path.join(home, 'Projects/Bench/LastFilesList.lst')) / (1 << 20)

    t = {row[0]: row[1] for row in rows}
    m = {row[0]: row[3] for row in rows}
    full_ratio = t['backupbench full backup'] / t['zipbench create (archive layer alone)']
    inc_ratio = t['backupbench incremental, nothing changed'] / t["find TREE -printf '%s %T@\\n'"]
    limit = 64 + catalogue
    print('tree: %d files, %.0f MB in %s; catalogue %.1f MB' % (count, total / 1e6, tree, catalogue))
    print()
    print('| run | seconds | process seconds | peak RSS MB |')
    print('|---|---:|---:|---:|')
    for label, work, elapsed, rss in rows:
        print('| %s | %.2f | %.2f | %.1f |' % (label, work, elapsed, rss))
    print()
    print('"seconds" of a backupbench row is the run alone (catalogue load and save included); its')
    print('process also reads the configuration (with the MIME database) as the program does at start-up.')
    print('The archive layer\'s own peak memory (the zipbench row) is part of the full backup\'s.')
    print()
    print('| goal | measured | limit | |')
    print('|---|---:|---:|---|')
    goals = [
        ('full backup / archive layer alone', '%.2fx' % full_ratio, '1.10x', full_ratio <= 1.10),
        ('no-change incremental / find', '%.2fx' % inc_ratio, '2.00x', inc_ratio <= 2.0),
        ('peak memory of the full backup', '%.1f MB' % m['backupbench full backup'], '%.1f MB' % limit,
         m['backupbench full backup'] < limit),
        ('peak memory of the no-change incremental', '%.1f MB' % m['backupbench incremental, nothing changed'],
         '%.1f MB' % limit, m['backupbench incremental, nothing changed'] < limit),
    ]
    for goal, measured, limit, met in goals:
        print('| %s | %s | %s | %s |' % (goal, measured, limit, 'met' if met else 'NOT MET'))


if __name__ == '__main__':
    main()
