#!/usr/bin/python3
"""Full backups of a tree of small files beside a file that another program keeps saving by rename
(a new file written beside it and renamed over it, as most editors save), to see that the file is in
every run's archive: the version that stood at its name when the run read it, whole.

Usage: bench/renames/saved-by-rename.py [--build FOLDER] [--work FOLDER] [--files N] [--runs N]
                                        [--interval SECONDS] [--unthrottled]

The tree is the backup benchmark's (bench/backup/backup-benchmark.py: N small files of 0-4 KB, 100
to a folder, and six large ones), made once in the work folder; the saved file lies in the tree's
last folder of small files by name, among the last the run reads. A thread saves it every --interval seconds
(default 1) while each run goes on; every run is a full backup into a program home of its own.
For each run it prints whether the archive holds the file, whether what it holds is one whole
version that was saved, and whether the log names the file with its note; then "in K of N runs".
Exit status 0 when the file is whole in every run.

Build backupbench first, optimised (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench
These machines' root file system may be mounted with `discard`: put --work on a file system of its
own when the tree is to be made and removed often.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import threading
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchtools  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAVED = 'saved-by-rename.txt'


class Saver:
    """Saves the file by rename every `interval` seconds until stopped; each version names itself
    in its first line and ends with a line that says it is whole."""

    def __init__(self, path, interval):
        self.path = path
        self.interval = interval
        self.saves = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.work)

    def version(self, n):
        return ('version %d\n' % n + 'text of the version %d\n' % n * 200 + 'end of version %d\n' % n).encode()

    def save(self):
        self.saves += 1
        new = self.path + '.new'
        with open(new, 'wb') as f:
            f.write(self.version(self.saves))
        os.rename(new, self.path)

    def work(self):
        while not self.stop.wait(self.interval):
            self.save()

    def __enter__(self):
        self.save()
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stop.set()
        self.thread.join()


def whole_version(data):
    """The version number the bytes are, when they are one whole version; else None."""
    first = data.split(b'\n', 1)[0]
    if not first.startswith(b'version '):
        return None
    n = int(first.split()[1])
    return n if data == Saver('', 0).version(n) else None


def one_run(backupbench, work, tree, index, unthrottled):
    home = os.path.join(work, 'home-%d' % index)
    target = os.path.join(work, 'target-%d' % index)
    shutil.rmtree(home, ignore_errors=True)
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, 'runtime'), QUENTOBACKUP_HOME=home)
    os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700, exist_ok=True)
    argv = [backupbench, 'run', '--home', home, '--root', tree, '--type', 'full', '--target', target]
    if unthrottled:
        argv.append('--unthrottled')
    began = time.monotonic()
    done = subprocess.run(argv, env=env, capture_output=True, text=True)
    seconds = time.monotonic() - began
    archives = glob.glob(os.path.join(target, '**', '*.zip'), recursive=True)
    stored = None
    if len(archives) == 1:
        with zipfile.ZipFile(archives[0]) as archive:
            names = [n for n in archive.namelist() if n.endswith('/' + SAVED)]
            if names:
                stored = archive.read(names[0])
    log = ''
    for path in glob.glob(os.path.join(home, '**', 'backup.log'), recursive=True):
        with open(path, encoding='utf-8', errors='replace') as f:
            log += f.read()
    named = [line.split('#', 4)[-1] for line in log.splitlines() if SAVED + ']' in line]
    shutil.rmtree(home, ignore_errors=True)
    shutil.rmtree(target, ignore_errors=True)
    return done.returncode, seconds, stored, named


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/saved-by-rename'))
    parser.add_argument('--files', type=int, default=20000)
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--interval', type=float, default=1.0)
    parser.add_argument('--unthrottled', action='store_true', help="runs not held by the program's priority")
    args = parser.parse_args()
    backupbench = os.path.join(args.build, 'bench/backup/backupbench')
    if not os.access(backupbench, os.X_OK):
        sys.exit('%s is not built (see the usage at the top of this script)' % backupbench)
    maker = benchtools.load_script('bench/backup/backup-benchmark.py')
    tree = os.path.join(args.work, 'tree-%d' % args.files)
    maker.make_tree(tree, args.files)
    folders = sorted(d for d, _, names in os.walk(tree) if any(n.startswith('f') for n in names))
    saved = os.path.join(folders[-1], SAVED)

    whole = 0
    with Saver(saved, args.interval) as saver:
        for i in range(args.runs):
            status, seconds, stored, named = one_run(backupbench, args.work, tree, i, args.unthrottled)
            version = whole_version(stored) if stored is not None else None
            whole += version is not None
            print('run %d: status %d, %.1f s, %s; log: %s' %
                  (i + 1, status, seconds,
                   'missing' if stored is None else 'version %s' % version if version else 'TORN',
                   ' | '.join(named) if named else 'nothing'), flush=True)
        saves = saver.saves
    os.remove(saved)
    print('the file saved by rename %d times was whole in %d of %d runs' % (saves, whole, args.runs))
    return 0 if whole == args.runs else 1


if __name__ == '__main__':
    sys.exit(main())
