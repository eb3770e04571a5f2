#!/usr/bin/python3
"""Times the restore worker against 7z x and unzip on the same archives and the same cores.

Usage: bench/backup/restore-benchmark.py [--build FOLDER] [--work FOLDER] [--files N] [--repeat N]
                                         [--cores LIST] [--only full|chain|replace] [--baseline FOLDER]
(bench/backup/backup-benchmark.py runs the same rows among its own.)

Build backupbench optimised first (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench
and run it on cores of its own. The tree of backup-benchmark.py (by default 200,000 small files in
2,000 folders and the large files of the same mix, made once in the work folder) is backed up by the
engine into a full archive, then changed five times (1,000 files rewritten each time) with an
incremental run after each. Rows, each timed in --repeat rounds into an empty folder, every command
pinned to --cores with taskset:
  - the full archive: `backupbench restore` against `7z x`, `7z x && sync` (ours flushes what it
    wrote before it says it is done; 7z flushes nothing), `unzip` and `restic restore` of the same
    tree (its repository made once beside the archives);
  - the chain full + 5 incrementals: `backupbench restore` of the newest archive (the worker takes
    each file from the archive that holds its newest copy) against `7z x` and `unzip -o` of the six
    archives in turn, oldest first (which writes every file that changed once per version);
  - replacing: `backupbench restore` of the full archive again over the tree it restored (every
    file replaced, named in batches once its data are on the disk) against `7z x -aoa` and
    `7z x -aoa && sync` over the same tree (the tree restored, untimed, before each command), and
    against `backupbench restore` of the same archive into an empty folder in the same rounds;
  - the peak memory (maximum RSS, by GNU time) of the restores, which must stay below 120 MB;
  - with --baseline (another build tree, e.g. of main), its `backupbench restore` of the full
    archive among ours in the same rounds.
As root, the folder restored into lies on an ext4 image of its own on a loop device, mounted
nodiscard (a root file system mounted with discard makes every removal wait for the disk), for ours
and the peers' alike; otherwise in the work folder.
Ours and the peers' commands run in turn, round after round (--repeat rounds), each round in an
order turned one further than the last, so that they meet the same neighbours on shared cores; a
row gives the median of its rounds and every round's seconds, a ratio the median of the rounds'
ratios (ours over the peer's of the same round) and every round's, beside the load average at the
start of each round. The limits are those of benchtools.GOALS. The tables are printed in markdown. A peer that is not installed (7z,
unzip, restic) is listed as missing and its rows are left out.
"""

import argparse
import atexit
import os
import random
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

backup_benchmark = benchtools.load_script('bench/backup/backup-benchmark.py')


empty_folder = backup_benchmark.empty_folder


def archives_in(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.zip'))


def loop_mounted(work, size='8G'):
    """A folder on an ext4 image of its own (sparse, in work), mounted nodiscard on a loop device
    and taken down at exit; None when not root or the image cannot be mounted."""
    if os.geteuid() != 0:
        return None
    image = os.path.join(work, 'out-ext4.img')
    point = os.path.join(work, 'out-mount')
    if os.path.exists(image):
        os.remove(image)
    subprocess.run(['truncate', '-s', size, image], check=True)
    if subprocess.run(['mkfs.ext4', '-q', '-F', '-E', 'nodiscard', image]).returncode != 0:
        return None
    device = subprocess.run(['losetup', '--find', '--show', image], capture_output=True, text=True).stdout.strip()
    if not device:
        return None
    os.makedirs(point, exist_ok=True)
    if subprocess.run(['mount', '-o', 'nodiscard', device, point]).returncode != 0:
        subprocess.run(['losetup', '-d', device])
        return None

    def take_down():
        subprocess.run(['umount', point])
        subprocess.run(['losetup', '-d', device])
        os.remove(image)
    atexit.register(take_down)
    return point


def restore_rows(backupbench, work, files, repeat, cores, only=None, baseline=None):
    """Makes the archives (once) and times the restores beside the peers; prints the tables and
    returns the goal rows (goal, measured, limit, met)."""
    pin = ['taskset', '-c', cores]
    tree = os.path.join(work, 'tree')
    backup_benchmark.make_tree(tree, files)
    count, total = backup_benchmark.tree_size(tree)
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    empty_folder(os.environ['TMPDIR'])

    # The chain: a full run, then five incremental runs, each after 1,000 files were rewritten. Made
    # once per tree: a later measurement takes the archives an earlier one left.
    home = os.path.join(work, 'home')
    full_target = os.path.join(work, 'full')
    chain_target = os.path.join(work, 'chain')
    restic_repo = os.path.join(work, 'restic')
    os.environ['RESTIC_PASSWORD'] = 'benchmark'
    os.environ['RESTIC_CACHE_DIR'] = os.path.join(work, 'restic-cache')
    made = os.path.join(work, '.complete-archives-%d' % files)
    if not os.path.exists(made):
        for folder in (home, full_target, chain_target):
            empty_folder(folder)
        engine = pin + [backupbench, 'run', '--home', home, '--root', tree, '--unthrottled']
        benchtools.measure(engine + ['--type', 'full', '--target', full_target])
        shutil.rmtree(restic_repo, ignore_errors=True)
        if shutil.which('restic'):
            benchtools.measure(['restic', 'init', '-q', '--repo', restic_repo])
            benchtools.measure(pin + ['restic', 'backup', '-q', '--repo', restic_repo, tree])
        benchtools.measure(engine + ['--type', 'full', '--target', chain_target])
        paths = [os.path.join(d, n) for d, _, names in os.walk(tree) for n in names if n.endswith('.txt')]
        rng = random.Random(5)
        for step in range(5):
            for path in rng.sample(paths, 1000):
                with open(path, 'ab') as f:
                    f.write(b' changed in step %d' % step)
            benchtools.measure(engine + ['--type', 'incremental', '--target', chain_target])
        open(made, 'w').close()
    full = archives_in(full_target)[-1]
    chain = archives_in(chain_target)
    if len(chain) != 6:
        sys.exit('the chain has %d archives, not 6' % len(chain))

    out = os.path.join(loop_mounted(work) or work, 'out')
    restore_home = os.path.join(work, 'restore-home')
    clean = lambda: (empty_folder(out), empty_folder(restore_home))  # noqa: E731
    restore = lambda archive: pin + [backupbench, 'restore', '--home', restore_home,  # noqa: E731
                                     '--archive', archive, '--to', out]
    have = {tool: shutil.which(tool) is not None for tool in ('7z', 'unzip', 'restic')}
    have['restic'] = have['restic'] and os.path.isdir(restic_repo)
    seven_chain = pin + ['sh', '-c', ' && '.join("7z x -y -bd -aoa -o'%s' '%s' >/dev/null" % (out, a) for a in chain)]
    unzip_chain = pin + ['sh', '-c', ' && '.join("unzip -q -o '%s' -d '%s'" % (a, out) for a in chain)]
    seven_sync = lambda *options: pin + ['sh', '-c', "7z x -y -bd %s -o'%s' '%s' >/dev/null && sync"  # noqa: E731
                                         % (' '.join(options), out, full)]
    peers = {
        'full': [('7z', 'full: 7z x', pin + ['7z', 'x', '-y', '-bd', '-o' + out, full]),
                 ('7z', 'full: 7z x && sync', seven_sync()),
                 ('unzip', 'full: unzip', pin + ['unzip', '-q', '-o', full, '-d', out]),
                 ('restic', 'full: restic restore', pin + ['restic', 'restore', '-q', '--repo', restic_repo,
                                                          'latest', '--target', out])],
        'chain': [('7z', 'chain of 6: 7z x each, oldest first', seven_chain),
                  ('unzip', 'chain of 6: unzip each, oldest first', unzip_chain)],
    }
    groups = {
        'full': [('full: backupbench restore', restore(full))],
        'chain': [('chain of 6: backupbench restore', restore(chain[-1]))],
        'replace': [('replace: backupbench restore', restore(full))],
    }
    groups['replace'].append(('replace: backupbench restore into an empty folder', restore(full)))
    if baseline:
        base = lambda archive: [baseline if arg == backupbench else arg for arg in restore(archive)]  # noqa: E731
        groups['full'].append(('full: baseline backupbench restore', base(full)))
    if have['7z']:
        groups['replace'].append(('replace: 7z x -aoa', pin + ['7z', 'x', '-y', '-bd', '-aoa', '-o' + out, full]))
        groups['replace'].append(('replace: 7z x -aoa && sync', seven_sync('-aoa')))
    # the tree restored before each command that replaces it (an empty folder for the new files)
    restored = lambda: (clean(), benchtools.measure(restore(full)))  # noqa: E731
    before_replace = {name: clean if 'empty folder' in name else restored for name, _ in groups['replace']}
    missing = []
    for group, commands in peers.items():
        for tool, name, argv in commands:
            if have[tool]:
                groups[group].append((name, argv))
            else:
                missing.append(name)
    rows = []
    loads = [benchtools.load_average()]
    round_loads = []
    for group in ('full', 'chain', 'replace'):
        if only and group != only:
            continue
        results, group_loads = benchtools.measure_interleaved(repeat, groups[group],
                                                              before=before_replace if group == 'replace' else clean)
        loads.append(benchtools.load_average())
        round_loads += group_loads
        rows += [(name, results[name][0], results[name][1], results[name][2]) for name, _ in groups[group]]

    each_round = {row[0]: row[3] for row in rows}
    m = {row[0]: row[2] for row in rows}
    ours_of = lambda label: {'full': 'full: backupbench restore', 'chain': 'chain of 6: backupbench restore',  # noqa: E731
                             'replace': 'replace: backupbench restore'}[label.split(':')[0].split(' ')[0]]
    per_round = {label: benchtools.ratios(each_round[ours_of(label)], each) for label, each in each_round.items()}
    print('### Restores')
    print()
    print('tree: %d files, %.0f MB; cores %s; full archive %.0f MB; %d rounds interleaved, order turned each round'
          % (count, total / 1e6, cores, os.path.getsize(full) / 1e6, repeat))
    print('load average: %s; %s' % (' -> '.join(loads), benchtools.loads_text(round_loads)))
    print()
    print('| restore | median s | peak RSS MB | backupbench / this: median of the rounds (each round) | each round, s |')
    print('|---|---:|---:|---:|---|')
    for label, seconds, rss, each in rows:
        ratio = '' if label == ours_of(label) else benchtools.ratio_text(per_round[label])
        print('| %s | %.2f | %.1f | %s | %s |' % (label, seconds, rss, ratio, ' '.join('%.2f' % x for x in each)))
    for name in missing:
        print('| %s | missing | | | |' % name)
    print()
    print('"seconds" is the whole process (backupbench also brings the program home up, as the program does).')
    print()
    goals = []
    if 'full: backupbench restore' in m:
        for peer in ('full: 7z x', 'full: unzip', 'full: restic restore'):
            if peer in m:
                ratio = benchtools.median(per_round[peer])
                goals.append(benchtools.goal('restore / 7z', ratio, '{:,}'.format(count)) if peer == 'full: 7z x'
                             else benchtools.goal('restore / peer', ratio, peer[6:]))
        goals.append(benchtools.goal('restore memory', m['full: backupbench restore'], 'full'))
    if 'full: baseline backupbench restore' in m:
        goals.append(benchtools.goal('restore / baseline', benchtools.median(
            per_round['full: baseline backupbench restore']), '{:,}'.format(count)))
    if 'replace: backupbench restore' in m:
        goals.append(benchtools.goal('replace / new', benchtools.median(
            per_round['replace: backupbench restore into an empty folder']), '{:,}'.format(count)))
        if 'replace: 7z x -aoa && sync' in m:
            goals.append(benchtools.goal('replace / 7z sync', benchtools.median(
                per_round['replace: 7z x -aoa && sync']), '{:,}'.format(count)))
        goals.append(benchtools.goal('restore memory', m['replace: backupbench restore'], 'replacing'))
    if 'chain of 6: 7z x each, oldest first' in m:
        goals += [benchtools.goal('chain / 7z', benchtools.median(per_round['chain of 6: 7z x each, oldest first'])),
                  benchtools.goal('restore memory', m['chain of 6: backupbench restore'], 'chain')]
    return goals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/restore-benchmark'))
    parser.add_argument('--files', type=int, default=200000)
    parser.add_argument('--repeat', type=int, default=3)
    parser.add_argument('--cores', default='0-5')
    parser.add_argument('--only', choices=('full', 'chain', 'replace'))
    parser.add_argument('--baseline', help='another build tree whose restores run among ours')
    args = parser.parse_args()
    backupbench = os.path.join(os.path.abspath(args.build), 'bench/backup/backupbench')
    if not os.access(backupbench, os.X_OK):
        sys.exit('%s is not built (see the usage at the top of this script)' % backupbench)
    if not os.access('/usr/bin/time', os.X_OK):
        sys.exit('GNU time (/usr/bin/time) is needed to measure the peak memory')
    baseline = os.path.join(os.path.abspath(args.baseline), 'bench/backup/backupbench') if args.baseline else None
    if baseline and not os.access(baseline, os.X_OK):
        sys.exit('%s is not built' % baseline)
    benchtools.print_goals(restore_rows(backupbench, os.path.abspath(args.work), args.files, args.repeat, args.cores,
                                        args.only, baseline))


if __name__ == '__main__':
    main()
