#!/usr/bin/python3
"""Times the backup engine against the archive layer alone, its peers and a bare walk of the tree.

Usage: bench/backup/backup-benchmark.py [--build FOLDER] [--baseline FOLDER] [--work FOLDER]
                                        [--files N] [--sizes N[,N...]] [--repeat N] [--peers LIST]
                                        [--corpus-maker PROGRAM] [--no-corpus] [--no-restore]
       bench/backup/backup-benchmark.py --scaling N[,N...] [--build FOLDER] [--work FOLDER] [--repeat N]

One command gives every row of the engine against its peers: full backups of the tree, plain and
AES-256, and of the mixed corpus (with the archive layer alone, `zipbench create`, against
`7z a -tzip -mx=5`); the no-change run against `find`; full and no-change runs at each of --sizes
against `tar | pigz` and `find`; the run over one changed file; the restores of
bench/backup/restore-benchmark.py (of the --files tree: the full archive against `7z x`, `unzip` and
`restic restore`, a chain of six against `7z x` of each). Last comes one table of every goal, met or
not. A quick look: `--files 20000 --sizes 20000 --repeat 1`; the default is the full measurement.

Build both tools optimised first (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench zipbench
and run it confined to the cores to compare on, e.g. `taskset -c 4-7 bench/backup/backup-benchmark.py`:
every command it starts inherits those cores, and the peers that take a thread count (pigz, 7z) get
their number. The peers are `tar -c | pigz -p N`, restic, `borg create --compression lz4`,
`zip -r`, `7z a -tzip -mx=5 -mmt=N`, `find`, and for the restores `7z x`, `unzip` and
`restic restore` (scripts/packages.d/optional/bench.txt, 7z and unzip from the build's packages); a
peer that is not installed is listed as missing and left out.

Two inputs are made once in the work folder and reused: a tree (by default 200,000 small files of
0-4 KB in 2,000 folders and six large files, 96 MB for every 200,000 small files, so that trees of
every size hold the same mix) and a mixed corpus: the archive layer's (text, random, zeros and
8,000 small files; bench/zip/zip-benchmark.py), or the one --corpus-maker writes (a program run as
`PROGRAM FOLDER`, e.g. the shared bench's corpus.py). For each:
  - a full backup (backupbench run --type full: the program's start-up, the project, the catalogue,
    the archive placed), with AES-256 too on the tree, beside `zipbench create` of the same tree
    and every peer; with --baseline, the same full backup by another build (today's main), on all
    the cores and on one;
  - on the tree, an incremental run with nothing changed (the catalogue loaded, every file looked
    at, the catalogue kept) against `find TREE -printf '%s %T@\\n'`;
  - the peak memory (maximum RSS, by GNU time) of every run.
Then, for each size of --sizes (default 20,000, 200,000 and 1,000,000 files; trees of the same mix
as the tree above, as tree-N), a full backup against `tar | pigz` and a no-change run against `find`, and how
time and memory grow with the file count (below, --scaling); a run over a tree of one file, that
file changed before each round and each round started in a second of its own (the archives' names
hold the second: a run in the second of the one before waits for the next) (the whole process's
wall and CPU seconds: the program's start-up and shut-down are most of it); and the restores
(--no-restore leaves them out).
The program holds running backups part of every 200 ms (at most 75 % of the time goes to them, by
its priority setting); the engine rows run with --unthrottled, which takes that hold away, so that
they measure the engine's own work.

With --scaling, only the rows of each size: full backups (unthrottled) of trees of each size (made as
the tree above, in the work folder as tree-N, the names bench/backup/throttle-benchmark.py uses),
interleaved round after round with `tar | pigz` and, after them, no-change runs with `find`, and a
table of how their time and peak memory grow with the file count: seconds and
microseconds per file, peak RSS and bytes per file, and between each size and the one before it the
growth of each against the growth of the file count (at most 1.00x: it grows no faster) and what each
added file cost; beside each, `find TREE -printf '%s %T@\\n'` on the same tree, whose growth is what
the file system's own per-file work does at that size.

Neighbours on a shared machine make single runs noisy: the commands of one input run interleaved,
one after another in each of --repeat rounds, each round in an order turned one further than the
last (no command always runs first), so that each ratio is taken between runs made side by side in
one round; the tables give median seconds and, for each ratio, the median of the rounds' ratios
followed by every round's, with the load average before and after and at the start of each round.
Every limit of the goals table comes from one table, benchtools.GOALS. Seconds are each process's wall time, start-up included (for the engine
also the run alone, its "seconds:" line). The tables are printed in markdown.
"""

import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402


# The large files of a tree, for every 200,000 small ones: 64 MB that compresses, 32 MB that does
# not. Trees of every size take the same mix: the large files grow with the count of small ones.
LARGE_PER_SMALL = 200000
LARGE_TEXT = 4
LARGE_RANDOM = 2
LARGE_SIZE = 16 << 20


def make_tree(folder, files):
    """files small files (0-4 KB of text, 100 to a folder) and six large ones, that together hold
    the bytes of the tree in the same shares at every file count."""
    marker = benchtools.begin_folder(folder, 'mix-%d' % files)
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
    size = LARGE_SIZE * files // LARGE_PER_SMALL
    long_text = text * (1 + 5 * files // LARGE_PER_SMALL)
    for i in range(LARGE_TEXT):
        with open(os.path.join(big, 'text%d.txt' % i), 'wb') as f:
            f.write(long_text[i * 1000:i * 1000 + size])
    for i in range(LARGE_RANDOM):
        with open(os.path.join(big, 'random%d.bin' % i), 'wb') as f:
            f.write(rng.randbytes(size))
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


def empty_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


warm = benchtools.warm


def mixed_corpus(folder, maker=None):
    """The archive layer's benchmark corpus, made by that benchmark's own maker, or the one the
    program `maker` writes into the folder it is given."""
    if maker:
        marker = benchtools.begin_folder(folder, 'maker-' + os.path.basename(maker))
        if marker:
            argv = [sys.executable, maker] if maker.endswith('.py') else [maker]
            subprocess.run(argv + [folder], check=True)
            open(marker, 'w').close()
        return
    benchtools.load_script('bench/zip/zip-benchmark.py').make_corpus(folder, 300)


class Command:
    """One row: a command, what to do before each run (untimed), and the cores it runs on (None: the
    script's own)."""

    def __init__(self, label, argv, before=None, cores=None, cwd=None):
        self.label = label
        self.argv = argv
        self.before = before
        self.cores = cores
        self.cwd = cwd
        self.seconds = []  # process wall time of each round
        self.work = []     # the "seconds:" line where the command prints one
        self.rss = []


class Loads:
    """The load average before and after a set of rounds, and at the start of each round."""

    def __init__(self):
        self.before = os.getloadavg()
        self.rounds = []
        self.after = None

    def text(self):
        return 'load average before %s, after %s; %s' % (
            ' '.join('%.2f' % x for x in self.before), ' '.join('%.2f' % x for x in self.after),
            benchtools.loads_text(self.rounds))


def run_rounds(commands, rounds):
    """Runs the commands one after another, round after round, each round in an order turned one
    further than the last; returns the loads."""
    loads = Loads()
    for round_ in range(rounds):
        loads.rounds.append(benchtools.round_load())
        for c in benchtools.rotated(commands, round_):
            argv = c.argv if c.cores is None else ['taskset', '-c', c.cores] + c.argv
            elapsed, rss, output = benchtools.measure_repeatedly(1, argv, c.cwd, c.before)[0]
            c.seconds.append(elapsed)
            c.work.append(work_seconds(elapsed, output))
            c.rss.append(rss)
    loads.after = os.getloadavg()
    return loads


def round_ratios(ours, peer):
    """ours' time over the peer's, round by round (each pair ran in the same round)."""
    return benchtools.ratios(ours.seconds, peer.seconds)


def paired_ratio(ours, peer):
    return statistics.median(round_ratios(ours, peer))


def print_table(title, commands, ours, loads, cores, missing=()):
    print('### %s' % title)
    print()
    print('cores: %s (%d); %d rounds; %s' % (cores, len(os.sched_getaffinity(0)), len(ours.seconds), loads.text()))
    print()
    print('| run | median s | run alone s | peak RSS MB | %s / this: median of the rounds (each round) |' % ours.label)
    print('|---|---:|---:|---:|---:|')
    for c in commands:
        ratio = '' if c is ours else benchtools.ratio_text(round_ratios(ours, c))
        alone = '%.2f' % statistics.median(c.work) if c.work != c.seconds else ''
        print('| %s | %.2f | %s | %.1f | %s |' % (c.label, statistics.median(c.seconds), alone, max(c.rss), ratio))
    for label in missing:
        print('| %s | missing | | | |' % label)
    print()


def peer_commands(peers, source, out, threads, work):
    """The peers that are installed, each writing a new archive of source in out; and the labels of
    those asked for that are not installed."""
    parent, name = os.path.split(source)
    os.environ['RESTIC_PASSWORD'] = 'benchmark'
    os.environ['RESTIC_CACHE_DIR'] = os.path.join(work, 'restic-cache')
    os.environ['BORG_UNKNOWN_UNENCRYPTED_REPO_ACCESS_IS_OK'] = 'yes'
    os.environ['BORG_BASE_DIR'] = os.path.join(work, 'borg-base')
    restic = os.path.join(out, 'restic')
    borg = os.path.join(out, 'borg')
    tarball = os.path.join(out, 'peer.tar.gz')
    peer_zip = os.path.join(out, 'peer.zip')
    seven_zip = os.path.join(out, 'peer-7z.zip')

    def fresh(repository, init):
        """Before each run: the repository made anew (untimed), so that every run is a first backup."""
        def make():
            shutil.rmtree(repository, ignore_errors=True)
            benchtools.measure(init + [repository])
        return make

    def removed(path):
        return lambda: os.path.exists(path) and os.unlink(path)

    # (name in --peers, label, programs it needs, argv, before each run, folder it runs in)
    table = [
        ('tar', 'tar -c piped to pigz -p%d' % threads, ('tar', 'pigz'),
         ['sh', '-c', 'tar -cf - -C "$1" "$2" | pigz -p %d > "$3"' % threads, 'sh', parent, name, tarball],
         removed(tarball), None),
        ('restic', 'restic backup (new repository)', ('restic',),
         ['restic', 'backup', '--repo', restic, '-q', source], fresh(restic, ['restic', 'init', '-q', '--repo']), None),
        ('borg', 'borg create lz4 (new repository)', ('borg',),
         ['borg', 'create', '--compression', 'lz4', borg + '::a', source],
         fresh(borg, ['borg', 'init', '--encryption=none']), None),
        ('zip', 'zip -r -q', ('zip',), ['zip', '-r', '-q', peer_zip, name], removed(peer_zip), parent),
        ('7z', '7z a -tzip -mx=5 -mmt=%d' % threads, ('7z',),
         ['7z', 'a', '-bd', '-tzip', '-mx=5', '-mmt=%d' % threads, seven_zip, name], removed(seven_zip), parent),
    ]
    commands = []
    missing = []
    for key, label, programs, argv, before, cwd in table:
        if key not in peers:
            continue
        if all(shutil.which(program) for program in programs):
            commands.append(Command(label, argv, before=before, cwd=cwd))
        else:
            missing.append(label)
    return commands, missing


def scaling(backupbench, work, sizes, rounds, cores, threads, peers):
    """Full backups of trees of each size beside `tar | pigz`, then no-change runs beside `find`: how
    time and memory grow with the file count. Returns the goal rows."""
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    empty_folder(os.environ['TMPDIR'])
    commands = []
    tars = []
    finds = []
    nochange = []
    counts = []
    missing = []
    for files in sizes:
        tree = os.path.join(work, 'tree-%d' % files)
        make_tree(tree, files)
        count, total = tree_size(tree)
        warm(tree)
        home = os.path.join(work, 'home-scaling-%d' % files)
        targets = os.path.join(work, 'targets-scaling-%d' % files)
        # each size's tarball of its own, whose size the table gives beside the archive's
        out = os.path.join(work, 'out-scaling-%d' % files)
        empty_folder(out)

        def fresh(home=home, targets=targets):
            # each run is a first full backup in a home of its own
            shutil.rmtree(home, ignore_errors=True)
            empty_folder(targets)

        engine = [backupbench, 'run', '--home', home, '--root', tree, '--target', targets, '--unthrottled']
        commands.append(Command('%d files' % count, engine + ['--type', 'full'], before=fresh))
        tar, missing = peer_commands(['tar'] if 'tar' in peers else [], tree, out, threads, work)
        tars.append(tar[0] if tar else None)
        nochange.append(Command('no-change %d' % count, engine + ['--type', 'incremental']))
        finds.append(Command('find %d' % count, ['find', tree, '-printf', '%s %T@\\n']))
        counts.append((count, total, targets, out))
    loads = run_rounds(commands + [t for t in tars if t], rounds)
    # The no-change runs take the catalogue the last full backup of each tree left.
    nochange_loads = run_rounds(nochange + finds, rounds)
    print('### Full backups by file count')
    print()
    print('cores: %s (%d); %d rounds; %s' % (cores, len(os.sched_getaffinity(0)), rounds, loads.text()))
    print()
    print('| files | MB | run alone s | process s | us per file | peak RSS MB | bytes per file | archive MB '
          '| tar piped to pigz s | tar.gz MB | backup / tar: median (each round) | files grew '
          '| time grew / files grew | RSS grew / files grew | us per added file | bytes per added file |')
    print('|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|')
    goals = []
    previous = None
    for c, tar, (count, total, targets, out) in zip(commands, tars, counts):
        work_s = statistics.median(c.work)
        rss = statistics.median(c.rss)
        archive = sum(os.path.getsize(os.path.join(targets, n)) for n in os.listdir(targets))
        row = '| %d | %.0f | %.2f | %.2f | %.1f | %.1f | %.0f | %.1f |' % (
            count, total / 1e6, work_s, statistics.median(c.seconds), 1e6 * work_s / count, rss,
            rss * (1 << 20) / count, archive / 1e6)
        if tar:
            tarball = os.path.getsize(os.path.join(out, 'peer.tar.gz'))
            row += ' %.2f | %.1f | %s |' % (statistics.median(tar.seconds), tarball / 1e6,
                                            benchtools.ratio_text(round_ratios(c, tar)))
            goals.append(benchtools.goal('small files / tar', paired_ratio(c, tar), '{:,}'.format(count)))
        else:
            row += ' missing | | |'
        if previous:
            p_count, p_work, p_rss = previous
            grew = count / p_count
            row += ' %.1fx | %.2fx | %.2fx | %.1f | %.0f |' % (
                grew, work_s / p_work / grew, rss / p_rss / grew,
                1e6 * (work_s - p_work) / (count - p_count), (rss - p_rss) * (1 << 20) / (count - p_count))
            goals.append(benchtools.goal('time per file', work_s / p_work / grew,
                                         '%d against %d files' % (count, p_count)))
        else:
            row += ' | | | | |'
        print(row)
        previous = (count, work_s, rss)
    print()
    print('### No-change runs by file count')
    print()
    print('cores: %s (%d); %d rounds; %s' % (cores, len(os.sched_getaffinity(0)), rounds, nochange_loads.text()))
    print()
    print('| files | no-change process s | run alone s | outside the run s | us per file | peak RSS MB '
          '| find s | no-change / find: median (each round) |')
    print('|---:|---:|---:|---:|---:|---:|---:|---:|')
    for c, find, (count, _, _, _) in zip(nochange, finds, counts):
        process = statistics.median(c.seconds)
        alone = statistics.median(c.work)
        outside = statistics.median(a - b for a, b in zip(c.seconds, c.work))
        print('| %d | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f | %s |' % (
            count, process, alone, outside, 1e6 * alone / count, max(c.rss), statistics.median(find.seconds),
            benchtools.ratio_text(round_ratios(c, find))))
        goals.append(benchtools.goal('no-change / find', paired_ratio(c, find), '{:,}'.format(count)))
    print()
    return goals


def timed_with_cpu(argv):
    """Wall and CPU seconds (user and system, the process and its children) of one command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    proc = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        sys.exit('failed: %s: %s' % (' '.join(argv), proc.stderr.decode(errors='replace')))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, work_seconds(wall, proc.stdout.decode(errors='replace'))


def one_file_run(backupbench, work, rounds, cores):
    """A run over a tree of one file, changed before each round: what the program costs around the
    least work a run can do. Returns the goal rows."""
    tree = os.path.join(work, 'tree-one')
    home = os.path.join(work, 'home-one')
    targets = os.path.join(work, 'targets-one')
    for folder in (tree, home, targets):
        empty_folder(folder)
    path = os.path.join(tree, 'notes.txt')
    with open(path, 'w') as f:
        f.write('the one file\n')
    engine = [backupbench, 'run', '--home', home, '--root', tree, '--target', targets, '--unthrottled']
    timed_with_cpu(engine + ['--type', 'full'])
    loads = Loads()
    walls, cpus, alone = [], [], []
    for round_ in range(rounds):
        loads.rounds.append(benchtools.round_load())
        with open(path, 'a') as f:
            f.write('changed in round %d\n' % round_)
        os.sync()
        # The archives' names hold the second they are made in: a run that starts in the second of
        # the last one waits for the next, which is the naming rule, not the program's cost.
        # Untimed, each round starts in a second of its own.
        time.sleep(1.0 - time.time() % 1.0)
        wall, cpu, work_s = timed_with_cpu(engine + ['--type', 'incremental'])
        walls.append(wall)
        cpus.append(cpu)
        alone.append(work_s)
    loads.after = os.getloadavg()
    print('### A run over one changed file')
    print()
    print('cores: %s; %d rounds; %s' % (cores, rounds, loads.text()))
    print()
    print('| run | wall s | CPU s | run alone s | each round, wall s |')
    print('|---|---:|---:|---:|---|')
    print('| incremental, one file changed | %.3f | %.3f | %.3f | %s |' % (
        statistics.median(walls), statistics.median(cpus), statistics.median(alone),
        ' '.join('%.3f' % w for w in walls)))
    print()
    wall = statistics.median(walls)
    return [benchtools.goal('one-file run', wall)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--baseline', help='another build folder (today\'s main) to time beside --build')
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/backup-benchmark'))
    parser.add_argument('--files', type=int, default=200000)
    parser.add_argument('--sizes', default='20000,200000,1000000',
                        help='comma-separated tree sizes for the rows by file count; "" for none')
    parser.add_argument('--repeat', type=int, default=3)
    parser.add_argument('--peers', default='tar,restic,borg,zip,7z', help='comma-separated; "" for none')
    parser.add_argument('--corpus-maker', help='a program that writes the mixed corpus into the folder it is given')
    parser.add_argument('--no-corpus', action='store_true', help='the tree alone')
    parser.add_argument('--no-restore', action='store_true', help='leave the restores out')
    parser.add_argument('--scaling', help='comma-separated tree sizes: only the rows by file count')
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    backupbench = os.path.join(build, 'bench/backup/backupbench')
    peers = [p for p in args.peers.split(',') if p]
    allowed = sorted(os.sched_getaffinity(0))
    cores = ','.join(str(c) for c in allowed)
    threads = len(allowed)
    if args.scaling:
        if not os.access(backupbench, os.X_OK):
            sys.exit('%s is not built (see the usage at the top of this script)' % backupbench)
        goals = scaling(backupbench, os.path.abspath(args.work), [int(n) for n in args.scaling.split(',') if n],
                        args.repeat, cores, threads, peers)
        benchtools.print_goals(goals)
        return
    zipbench = os.path.join(build, 'bench/zip/zipbench')
    tools = [backupbench, zipbench]
    baseline = os.path.join(os.path.abspath(args.baseline), 'bench/backup/backupbench') if args.baseline else None
    if baseline:
        tools.append(baseline)
    for tool in tools:
        if not os.access(tool, os.X_OK):
            sys.exit('%s is not built (see the usage at the top of this script)' % tool)
    if not os.access('/usr/bin/time', os.X_OK):
        sys.exit('GNU time (/usr/bin/time) is needed to measure the peak memory')
    # the last one: on a shared machine the first cores of a set carry the builds (taskset -c 0-5)
    one_core = str(allowed[-1])

    work = os.path.abspath(args.work)
    tree = os.path.join(work, 'tree')
    make_tree(tree, args.files)
    inputs = [('tree', tree)]
    if not args.no_corpus:
        corpus = os.path.join(work, 'corpus-' + os.path.basename(args.corpus_maker) if args.corpus_maker else 'corpus')
        mixed_corpus(corpus, args.corpus_maker)
        inputs.append(('mixed corpus', corpus))

    out = os.path.join(work, 'out')
    # The program's temporary folder is emptied when a program starts: runs of other programs and
    # tests on this machine must not empty the one the measured runs use.
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    empty_folder(os.environ['TMPDIR'])
    password_file = os.path.join(work, 'password')
    with open(password_file, 'w') as f:
        f.write('benchmark password')

    full_ratios = []
    for name, source in inputs:
        count, total = tree_size(source)
        empty_folder(out)
        warm(source)

        def engine_full(label, tool, home_name, extra=(), cores_=None):
            home = os.path.join(work, 'home-%s-%s' % (name.split()[-1], home_name))
            targets = os.path.join(work, 'targets-%s-%s' % (name.split()[-1], home_name))
            empty_folder(home)
            argv = [tool, 'run', '--home', home, '--root', source, '--target', targets, '--unthrottled',
                    '--type', 'full'] + list(extra)
            # Each full run makes an archive of its own: the earlier ones are removed first.
            return Command(label, argv, before=lambda: empty_folder(targets), cores=cores_)

        ours = engine_full('backupbench full backup', backupbench, 'full')
        commands = [ours]
        if name == 'tree':
            commands.append(engine_full('backupbench full backup, AES-256', backupbench, 'aes',
                                        ['--password-file', password_file, '--aes']))
        if baseline:
            commands.append(engine_full('baseline full backup', baseline, 'baseline'))
            commands.append(engine_full('backupbench full backup, 1 core', backupbench, 'one', cores_=one_core))
            commands.append(engine_full('baseline full backup, 1 core', baseline, 'baseline-one',
                                        cores_=one_core))
        zip_path = os.path.join(out, 'ours.zip')
        commands.append(Command('zipbench create (archive layer alone)', [zipbench, 'create', zip_path, source],
                                before=lambda: os.path.exists(zip_path) and os.unlink(zip_path)))
        peer_rows, missing = peer_commands(peers, source, out, threads, work)
        commands += peer_rows
        if name == 'tree':
            commands.append(Command("find TREE -printf '%s %T@\\n'", ['find', source, '-printf', '%s %T@\\n']))
        loads = run_rounds(commands, args.repeat)
        print('%s: %d files, %.0f MB in %s' % (name, count, total / 1e6, source))
        print()
        print_table('Full backup of the %s' % name, commands, ours, loads, cores, missing)
        full_ratios.append((name, commands))

    # The no-change incremental, after the full backup above left its catalogue.
    home = os.path.join(work, 'home-tree-full')
    find = Command("find TREE -printf '%s %T@\\n'", ['find', tree, '-printf', '%s %T@\\n'])
    incremental = Command('backupbench incremental, nothing changed',
                          [backupbench, 'run', '--home', home, '--root', tree, '--target',
                           os.path.join(work, 'targets-tree-full'), '--unthrottled', '--type', 'incremental'])
    loads = run_rounds([incremental, find], args.repeat)
    print_table('No-change incremental of the tree', [incremental, find], incremental, loads, cores)
    catalogue = os.path.getsize(os.path.join(home, 'Projects/Bench/LastFilesList.lst')) / (1 << 20)

    goals = []
    for name, commands in full_ratios:
        by = {c.label: c for c in commands}
        ours = by['backupbench full backup']
        for c in commands:
            if c.label.startswith('tar') and name == 'tree':
                # the tree is the small files' mix at --files: the small files' goal
                goals.append(benchtools.goal('small files / tar', paired_ratio(ours, c), '{:,}'.format(args.files)))
            elif c.label.split()[0] in ('tar', 'restic', 'borg'):
                goals.append(benchtools.goal('small files / peer' if name == 'tree' else 'corpus / peer',
                                             paired_ratio(ours, c), c.label))
            if c.label.startswith('7z a'):
                goals.append(benchtools.goal('zipbench / 7z', paired_ratio(by['zipbench create (archive layer alone)'], c),
                                             name))
        if 'backupbench full backup, AES-256' in by:
            goals.append(benchtools.goal('aes / plain', paired_ratio(by['backupbench full backup, AES-256'], ours),
                                         name))
        if 'baseline full backup' in by:
            goals.append(benchtools.goal('full / baseline', paired_ratio(ours, by['baseline full backup']), name))
            goals.append(benchtools.goal('one core / baseline', paired_ratio(
                by['backupbench full backup, 1 core'], by['baseline full backup, 1 core']), name))
    goals.append(benchtools.goal('no-change / find', paired_ratio(incremental, find), '{:,}'.format(args.files)))
    goals.append(benchtools.goal('backup memory', max(full_ratios[0][1][0].rss), 'full backup', add=catalogue))
    goals.append(benchtools.goal('backup memory', max(incremental.rss), 'no-change incremental', add=catalogue))

    sizes = [int(n) for n in args.sizes.split(',') if n]
    if sizes:
        goals += scaling(backupbench, work, sizes, args.repeat, cores, threads, peers)
    goals += one_file_run(backupbench, work, max(args.repeat, 5), cores)
    if not args.no_restore:
        restore = benchtools.load_script('bench/backup/restore-benchmark.py')
        goals += restore.restore_rows(backupbench, os.path.join(work, 'restore'), args.files, args.repeat, cores)
    print('### Goals')
    print()
    benchtools.print_goals(goals)


if __name__ == '__main__':
    main()
