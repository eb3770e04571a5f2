#!/usr/bin/python3
"""Times restores of small files into FUSE file systems against the same restore into the disk below.

Usage: bench/backup/fuse-restore-benchmark.py [--build FOLDER] [--baseline FOLDER] [--work FOLDER]
                                              [--files LIST] [--repeat N] [--cores LIST]
                                              [--targets LIST] [--baseline-targets LIST]

Needs root (loop devices and FUSE mounts), bindfs and ntfs-3g (`scripts/install-deps.sh bench`),
and backupbench built optimised (see bench/backup/restore-benchmark.py). For each count of --files (by
default 4000,20000) the tree of backup-benchmark.py (small files of 0-4 KB, 100 to a folder, and six
larger ones) is backed up once into a full archive, which `backupbench restore` then brings back,
into an empty folder each time, on each target of --targets:
  - ext4: a folder on an ext4 image of its own on a loop device (mounted nodiscard), the disk below;
  - bindfs: a bindfs mirror of another folder on that image (bindfs serves one request at a time);
  - bindfs-mt: the same with --multithreaded (a server that serves several at once);
  - ntfs-3g: an NTFS image (mkntfs) on a loop device mounted through ntfs-3g, as an NTFS USB disk
    usually is.
Each round runs every command once, in an order turned one further than the last (benchtools);
with --baseline (another build tree, e.g. of main in a worktree of its own) its restores into
--baseline-targets (ext4 by default: the FUSE restores of an old build may take minutes) run among
ours. A row gives the median seconds of its rounds and each round's; the ratios are medians of
each round's ratio: a FUSE target over ext4 for the same build in the same round, and ours over the
baseline's into the same target. Where a file system's flush (syncfs) may not reach the disk, as on
FUSE, every file is flushed before its name, so these ratios say what the file systems allow for
that guarantee; the limits are those of benchtools.GOALS.
"""

import argparse
import atexit
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

backup_benchmark = benchtools.load_script('bench/backup/backup-benchmark.py')
TARGETS = ('ext4', 'bindfs', 'bindfs-mt', 'ntfs-3g')


def run(argv):
    proc = subprocess.run(argv, capture_output=True, text=True)
    if proc.returncode != 0:
        sys.exit('failed: %s: %s' % (' '.join(argv), proc.stderr.strip()))
    return proc.stdout.strip()


class Disks:
    """The loop images and FUSE mounts of the targets, taken down at exit (last made, first down)."""

    def __init__(self, work):
        self.work = work
        self.downs = []
        atexit.register(self.take_down)

    def take_down(self):
        for down in reversed(self.downs):
            subprocess.run(down, capture_output=True)
        self.downs.clear()

    def loop_image(self, name, size, mkfs):
        image = os.path.join(self.work, name + '.img')
        if os.path.exists(image):
            os.remove(image)
        run(['truncate', '-s', size, image])
        run(mkfs + [image])
        device = run(['losetup', '--find', '--show', image])
        self.downs.append(['losetup', '-d', device])
        self.downs.append(['rm', '-f', image])
        return device

    def mount(self, argv, point):
        os.makedirs(point, exist_ok=True)
        run(argv + [point])
        self.downs.append(['umount', point])
        return point

    def folders(self, targets):
        """The folder restored into on each target, made empty."""
        folders = {}
        disk = self.mount(['mount', '-o', 'nodiscard', self.loop_image('ext4', '8G', [
            'mkfs.ext4', '-q', '-F', '-E', 'nodiscard'])], os.path.join(self.work, 'ext4'))
        for target in targets:
            if target in ('ext4', 'bindfs', 'bindfs-mt'):
                below = os.path.join(disk, target)
                os.makedirs(below)
                folders[target] = below
        for target, options in (('bindfs', []), ('bindfs-mt', ['--multithreaded'])):
            if target in targets:
                folders[target] = self.mount(['bindfs'] + options + [folders[target]],
                                             os.path.join(self.work, target))
        if 'ntfs-3g' in targets:
            device = self.loop_image('ntfs', '8G', ['mkntfs', '-q', '-F', '-f'])
            folders['ntfs-3g'] = self.mount(['ntfs-3g', device], os.path.join(self.work, 'ntfs-3g'))
        return folders


def archive_of(backupbench, work, files, pin):
    """The full archive of the tree of `files` small files, made once."""
    tree = os.path.join(work, 'tree-%d' % files)
    backup_benchmark.make_tree(tree, files)
    target = os.path.join(work, 'archive-%d' % files)
    made = os.path.join(work, '.complete-archive-%d' % files)
    if not os.path.exists(made):
        home = os.path.join(work, 'home')
        for folder in (home, target):
            backup_benchmark.empty_folder(folder)
        benchtools.measure(pin + [backupbench, 'run', '--home', home, '--root', tree, '--unthrottled',
                                  '--type', 'full', '--target', target])
        open(made, 'w').close()
    archives = sorted(n for n in os.listdir(target) if n.endswith('.zip'))
    return os.path.join(target, archives[-1]), backup_benchmark.tree_size(tree)


def empty(folder):
    """Removes what a restore left in the folder (through the FUSE server where it is one)."""
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def rows_for(files, builds, folders, baseline_targets, repeat, pin, work):
    """Times each build's restore into each target; prints the table and returns the goal rows."""
    archive, (count, total) = archive_of(builds['ours'], work, files, pin)
    home = os.path.join(work, 'restore-home')
    commands = []
    for build, backupbench in builds.items():
        for target, folder in folders.items():
            if build == 'ours' or target in baseline_targets:
                out = os.path.join(folder, 'out')
                commands.append(('%s: %s' % (build, target),
                                 pin + [backupbench, 'restore', '--home', home, '--archive', archive, '--to', out]))

    def clean():
        backup_benchmark.empty_folder(home)
        for folder in folders.values():
            empty(folder)

    results, loads = benchtools.measure_interleaved(repeat, commands, before=clean)
    each = {name: results[name][2] for name, _ in commands}
    print('### Restores of %s files (%.0f MB) into FUSE file systems and the disk below'
          % ('{:,}'.format(count), total / 1e6))
    print()
    print('cores %s; %d rounds interleaved, order turned each round; %s' % (pin[2], repeat, benchtools.loads_text(loads)))
    print()
    print('| restore | median s | peak RSS MB | / ext4, same build: median (each round) '
          '| ours / baseline, same target | each round, s |')
    print('|---|---:|---:|---:|---:|---|')
    goals = []
    for name, _ in commands:
        build, target = name.split(': ')
        below = '%s: ext4' % build
        over_disk = benchtools.ratios(each[name], each[below]) if target != 'ext4' and below in each else None
        against = 'baseline: %s' % target
        over_base = benchtools.ratios(each[name], each[against]) if build == 'ours' and against in each else None
        print('| %s | %.2f | %.1f | %s | %s | %s |' % (
            name, results[name][0], results[name][1], benchtools.ratio_text(over_disk) if over_disk else '',
            benchtools.ratio_text(over_base) if over_base else '', ' '.join('%.2f' % s for s in each[name])))
        if build == 'ours' and over_disk:
            goals.append(benchtools.goal('fuse restore / disk below', benchtools.median(over_disk),
                                         ('{:,}'.format(count), target)))
        if target == 'ext4' and over_base:
            goals.append(benchtools.goal('disk restore / baseline', benchtools.median(over_base), '{:,}'.format(count)))
    print()
    return goals


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--baseline', help='another build tree whose restores run among ours')
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/fuse-restore-benchmark'))
    parser.add_argument('--files', default='4000,20000')
    parser.add_argument('--repeat', type=int, default=3)
    parser.add_argument('--cores', default='0-5')
    parser.add_argument('--targets', default=','.join(TARGETS))
    parser.add_argument('--baseline-targets', default='ext4')
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit('loop devices and FUSE mounts need root')
    targets = args.targets.split(',')
    unknown = [t for t in targets if t not in TARGETS]
    if unknown or 'ext4' not in targets:
        sys.exit('--targets takes ext4 and any of %s' % ', '.join(TARGETS[1:]))
    for program, wanted in (('bindfs', 'bindfs' in args.targets), ('ntfs-3g', 'ntfs-3g' in targets)):
        if wanted and not shutil.which(program):
            sys.exit('%s is not installed (scripts/install-deps.sh bench)' % program)
    builds = {'ours': os.path.join(os.path.abspath(args.build), 'bench/backup/backupbench')}
    if args.baseline:
        builds['baseline'] = os.path.join(os.path.abspath(args.baseline), 'bench/backup/backupbench')
    for backupbench in builds.values():
        if not os.access(backupbench, os.X_OK):
            sys.exit('%s is not built (see the usage at the top of bench/backup/restore-benchmark.py)' % backupbench)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    backup_benchmark.empty_folder(os.environ['TMPDIR'])
    folders = Disks(work).folders(targets)
    pin = ['taskset', '-c', args.cores]
    goals = []
    for files in (int(n) for n in args.files.split(',')):
        goals += rows_for(files, builds, folders, args.baseline_targets.split(','), args.repeat, pin, work)
    benchtools.print_goals(goals)


if __name__ == '__main__':
    main()
