#!/usr/bin/python3
"""Times the restore worker against 7z x and unzip on the same archives and the same cores.

Usage: bench/backup/restore-benchmark.py [--build FOLDER] [--work FOLDER] [--files N] [--repeat N]
                                         [--cores LIST] [--only full|chain]

Build backupbench optimised first (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench
and run on an idle machine. The tree of backup-benchmark.py (by default 200,000 small files in 2,000
folders and a few large ones, made once in the work folder) is backed up by the engine into a full
archive, then changed five times (1,000 files rewritten each time) with an incremental run after
each. Rows, each the best wall time of --repeat runs into an empty folder, every command pinned to
--cores with taskset:
  - the full archive: `backupbench restore` against `7z x` and `unzip`: the restore may take 1.1x 7z;
  - the chain full + 5 incrementals: `backupbench restore` of the newest archive (the worker takes
    each file from the archive that holds its newest copy) against `7z x` and `unzip -o` of the six
    archives in turn, oldest first (which writes every file that changed once per version);
  - the peak memory (maximum RSS, by GNU time) of the restores, which must stay below 120 MB.
Ours and the peers' commands run in turn, round after round (--repeat rounds), so that they meet the
same neighbours on shared cores; each row is the median of its rounds, and the load average is
printed with the tables. The tables are printed in markdown.
"""

import argparse
import importlib.util
import os
import random
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

_spec = importlib.util.spec_from_file_location('backup_benchmark', os.path.join(ROOT, 'bench/backup/backup-benchmark.py'))
backup_benchmark = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(backup_benchmark)


empty_folder = backup_benchmark.empty_folder


def archives_in(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.zip'))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/restore-benchmark'))
    parser.add_argument('--files', type=int, default=200000)
    parser.add_argument('--repeat', type=int, default=3)
    parser.add_argument('--cores', default='0-5')
    parser.add_argument('--only', choices=('full', 'chain'))
    args = parser.parse_args()
    backupbench = os.path.join(os.path.abspath(args.build), 'bench/backup/backupbench')
    if not os.access(backupbench, os.X_OK):
        sys.exit('%s is not built (see the usage at the top of this script)' % backupbench)
    for tool in ('/usr/bin/time', shutil.which('7z'), shutil.which('unzip')):
        if not tool or not os.access(tool, os.X_OK):
            sys.exit('GNU time, 7z and unzip are needed')
    pin = ['taskset', '-c', args.cores]
    work = os.path.abspath(args.work)
    tree = os.path.join(work, 'tree')
    backup_benchmark.make_tree(tree, args.files)
    count, total = backup_benchmark.tree_size(tree)
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    empty_folder(os.environ['TMPDIR'])

    # The chain: a full run, then five incremental runs, each after 1,000 files were rewritten. Made
    # once per tree: a later measurement takes the archives an earlier one left.
    home = os.path.join(work, 'home')
    full_target = os.path.join(work, 'full')
    chain_target = os.path.join(work, 'chain')
    made = os.path.join(work, '.complete-archives-%d' % args.files)
    if not os.path.exists(made):
        for folder in (home, full_target, chain_target):
            empty_folder(folder)
        engine = pin + [backupbench, 'run', '--home', home, '--root', tree, '--unthrottled']
        benchtools.measure(engine + ['--type', 'full', '--target', full_target])
        benchtools.measure(engine + ['--type', 'full', '--target', chain_target])
        files = [os.path.join(d, n) for d, _, names in os.walk(tree) for n in names if n.endswith('.txt')]
        rng = random.Random(5)
        for step in range(5):
            for path in rng.sample(files, 1000):
                with open(path, 'ab') as f:
                    f.write(b' changed in step %d' % step)
            benchtools.measure(engine + ['--type', 'incremental', '--target', chain_target])
        open(made, 'w').close()
    full = archives_in(full_target)[-1]
    chain = archives_in(chain_target)
    if len(chain) != 6:
        sys.exit('the chain has %d archives, not 6' % len(chain))

    out = os.path.join(work, 'out')
    restore_home = os.path.join(work, 'restore-home')
    clean = lambda: (empty_folder(out), empty_folder(restore_home))  # noqa: E731
    restore = lambda archive: pin + [backupbench, 'restore', '--home', restore_home,  # noqa: E731
                                     '--archive', archive, '--to', out]
    seven_chain = pin + ['sh', '-c', ' && '.join("7z x -y -bd -aoa -o'%s' '%s' >/dev/null" % (out, a) for a in chain)]
    unzip_chain = pin + ['sh', '-c', ' && '.join("unzip -q -o '%s' -d '%s'" % (a, out) for a in chain)]
    groups = {
        'full': [('full: backupbench restore', restore(full)),
                 ('full: 7z x', pin + ['7z', 'x', '-y', '-bd', '-o' + out, full]),
                 ('full: unzip', pin + ['unzip', '-q', '-o', full, '-d', out])],
        'chain': [('chain of 6: backupbench restore', restore(chain[-1])),
                  ('chain of 6: 7z x each, oldest first', seven_chain),
                  ('chain of 6: unzip each, oldest first', unzip_chain)],
    }
    rows = []
    loads = [benchtools.load_average()]
    for group in ('full', 'chain'):
        if args.only and group != args.only:
            continue
        results = benchtools.measure_interleaved(args.repeat, groups[group], before=clean)
        loads.append(benchtools.load_average())
        rows += [(name, results[name][0], results[name][1], results[name][2]) for name, _ in groups[group]]

    t = {row[0]: row[1] for row in rows}
    m = {row[0]: row[2] for row in rows}
    print('tree: %d files, %.0f MB; cores %s; full archive %.0f MB; %d rounds interleaved, medians'
          % (count, total / 1e6, args.cores, os.path.getsize(full) / 1e6, args.repeat))
    print('load average: %s' % ' -> '.join(loads))
    print()
    print('| restore | seconds | peak RSS MB | each round, s |')
    print('|---|---:|---:|---|')
    for label, seconds, rss, each in rows:
        print('| %s | %.2f | %.1f | %s |' % (label, seconds, rss, ' '.join('%.2f' % x for x in each)))
    print()
    print('"seconds" is the whole process (backupbench also brings the program home up, as the program does).')
    print()
    goals = []
    if 'full: 7z x' in t:
        ratio = t['full: backupbench restore'] / t['full: 7z x']
        goals += [('full restore / 7z x', '%.2fx' % ratio, '1.10x', ratio <= 1.10),
                  ('peak memory, full', '%.1f MB' % m['full: backupbench restore'], '120 MB',
                   m['full: backupbench restore'] < 120)]
    if 'chain of 6: 7z x each, oldest first' in t:
        ratio = t['chain of 6: backupbench restore'] / t['chain of 6: 7z x each, oldest first']
        goals += [('chain restore / 7z x of each', '%.2fx' % ratio, '1.10x', ratio <= 1.10),
                  ('peak memory, chain', '%.1f MB' % m['chain of 6: backupbench restore'], '120 MB',
                   m['chain of 6: backupbench restore'] < 120)]
    print('| goal | measured | limit | |')
    print('|---|---:|---:|---|')
    for goal, measured, limit, met in goals:
        print('| %s | %s | %s | %s |' % (goal, measured, limit, 'met' if met else 'NOT MET'))


if __name__ == '__main__':
    main()
