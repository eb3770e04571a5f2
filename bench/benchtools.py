"""What the benchmark scripts share: generated inputs made once, and one command measured."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time


def load_script(path):
    """Another benchmark script of this tree (path from the tree's top) as a module, for its makers
    and measurements; its main() does not run."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    name = os.path.splitext(os.path.basename(path))[0].replace('-', '_')
    spec = importlib.util.spec_from_file_location(name, os.path.join(root, path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def begin_folder(folder, tag):
    """Empties folder for a generated input and returns its completion marker, or returns None when
    an earlier run finished making the same input there (the caller writes the marker when done)."""
    marker = os.path.join(folder, '.complete-%s' % tag)
    if os.path.exists(marker):
        return None
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return marker


def warm(folder):
    """Reads every file once, so that every run starts from a warm page cache."""
    for d, _, names in os.walk(folder):
        for n in names:
            with open(os.path.join(d, n), 'rb') as f:
                while f.read(1 << 20):
                    pass


def words(rng, count):
    """Random lowercase words of 2 to 10 letters, to make text that compresses as prose does."""
    return [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 10)))
            for _ in range(count)]


def measure(argv, cwd=None):
    """Wall time in seconds, peak RSS in MB and standard output of one command; fails loudly on a
    non-zero exit.

    GNU time measures the memory: a child forked from the script would count the script's own pages
    (the input makers are large) as its peak."""
    fd, rss_file = tempfile.mkstemp(prefix='benchmark-rss-')
    os.close(fd)
    start = time.monotonic()
    proc = subprocess.run(['/usr/bin/time', '-f', '%M', '-o', rss_file] + argv, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit('failed: %s: %s' % (' '.join(argv), proc.stderr.decode(errors='replace')))
    with open(rss_file) as f:
        rss_kb = int(f.read().split()[-1])
    os.unlink(rss_file)
    return elapsed, rss_kb / 1024.0, proc.stdout.decode(errors='replace')


def measure_repeatedly(times, argv, cwd=None, before=None):
    """measure() of several runs of one command (this machine's neighbours make single runs
    noisy), each after before() and with the previous run's dirty pages written out first."""
    results = []
    for _ in range(times):
        if before:
            before()
        os.sync()
        results.append(measure(argv, cwd))
    return results


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def load_average():
    """The machine's load average (1, 5, 15 minutes), printed beside each table: the cores pinned
    may be shared with other work."""
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def rotated(items, round_):
    """The items in the order of round round_: each round starts one further along, so that no
    command always runs first (after an idle spell, or on caches its predecessor warmed)."""
    if not items:
        return []
    shift = round_ % len(items)
    return items[shift:] + items[:shift]


def round_load():
    """The 1-minute load average as a round starts."""
    return os.getloadavg()[0]


def ratios(ours, peer):
    """The ratio of each round (ours over the peer's run of the same round)."""
    return [a / b for a, b in zip(ours, peer)]


def ratio_text(each):
    """A paired ratio as the tables print it: the median of the rounds' ratios, then each round's."""
    return '%.2fx (%s)' % (median(each), ' '.join('%.2f' % r for r in each))


def loads_text(loads):
    """The load average at the start of each round."""
    return 'load at each round: %s' % ' '.join('%.1f' % x for x in loads)


def measure_interleaved(rounds, commands, before=None):
    """Each command of the (name, argv) or (name, argv, cwd) list run once per round, in an order
    that turns from round to round, so that ours and the peers' meet the same neighbours; before()
    runs before each command (or, a dict, before[name]() before that command, when it has one).
    Returns ({name: (median seconds, median peak MB, [seconds of each round], [output of each
    round])}, [load at each round])."""
    runs = {command[0]: [] for command in commands}
    loads = []
    for round_ in range(rounds):
        loads.append(round_load())
        for name, argv, *cwd in rotated(commands, round_):
            prepare = before.get(name) if isinstance(before, dict) else before
            if prepare:
                prepare()
            os.sync()
            runs[name].append(measure(argv, *cwd))
    return {name: (median([r[0] for r in results]), median([r[1] for r in results]),
                   [r[0] for r in results], [r[2] for r in results])
            for name, results in runs.items()}, loads


# Every goal the issues set, in one table: key -> (what is compared, limit, unit). The scripts take
# each limit from here and from nowhere else.
GOALS = {
    'small files / tar': ('full backup of %s small files / tar piped to pigz', 0.5, 'x'),
    'corpus / peer': ('mixed corpus full backup / %s', 1.0, 'x'),
    'small files / peer': ('full backup of the tree / %s', 1.0, 'x'),
    'zipbench / 7z': ('%s: zipbench create / 7z a', 1.0, 'x'),
    'aes / plain': ('%s AES-256 / plain full backup', 1.15, 'x'),
    'full / baseline': ('%s full backup / baseline', 0.5, 'x'),
    'one core / baseline': ('%s full backup on 1 core / baseline', 1.0, 'x'),
    'time per file': ('time per file, full backup, %s', 1.0, 'x'),
    'no-change / find': ('no-change run of %s files / find, whole process', 1.0, 'x'),
    'backup memory': ('peak memory of the %s (64 MB plus the catalogue)', 64.0, 'MB'),
    'one-file run': ('one-file run, wall (goal on a quiet machine)', 0.15, 's'),
    'restore / 7z': ('full restore of %s files / 7z x', 0.4, 'x'),
    'restore / peer': ('full restore / %s', 1.0, 'x'),
    'chain / 7z': ('chain restore of 6 archives / 7z x of each', 0.5, 'x'),
    # no slower than the build before (--baseline): in each round, the ratio to 7z x && sync over
    # the same ratio of that build, which is the ratio of the two restores
    'restore / baseline': ('full restore of %s files, its ratio to 7z x && sync / the baseline build\'s', 1.0, 'x'),
    'replace / new': ('restore of %s files over themselves / into an empty folder', 1.5, 'x'),
    'replace / 7z sync': ('restore of %s files over themselves / 7z x -aoa && sync', 0.5, 'x'),
    'restore memory': ('peak memory, %s restore', 120.0, 'MB'),
    # each file flushed before its name where syncfs may not reach the disk (FUSE), many at once
    'fuse restore / disk below': ('restore of %s small files into %s / into the ext4 image below', 5.0, 'x'),
    'disk restore / baseline': ('restore of %s small files into an ext4 image / the baseline build\'s', 1.0, 'x'),
    'zip sizes / one thread': ('archive written with all cores / with one thread', 1.01, 'x'),
    'zip one thread / zip': ('archive layer, one thread / zip -r', 1.0, 'x'),
    'zip entry / zip': ('archive layer, cost of each small file / zip -r', 1.0, 'x'),
    'zip one thread / zlib': ('archive layer, one thread / raw zlib deflate', 1.15, 'x'),
    'zip aes / plain': ('archive layer, one thread: AES-256 / plain', 1.10, 'x'),
    'zip extract / peer': ('archive layer, extraction%s / %s', 1.0, 'x'),
    'zip memory': ('peak memory of the archive layer with one thread, writing or extracting', 64.0, 'MB'),
    'zip memory, all cores': ('peak memory of the archive layer with all cores, plain or AES-256', 256.0, 'MB'),
}


def goal(key, measured, what=(), add=0.0):
    """One row of the goals table: the goal of GOALS[key] (its text filled with what, its limit
    raised by add) against the measured value."""
    text, limit, unit = GOALS[key]
    limit += add
    shown = {'x': '%.2fx', 's': '%.3f s', 'MB': '%.1f MB'}[unit]
    return (text % what if what != () else text, shown % measured, shown % limit, measured <= limit)


def print_goals(goals):
    """The goals table: rows of (goal, measured, limit, met)."""
    print('| goal | measured | limit | |')
    print('|---|---:|---:|---|')
    for text, measured, limit, met in goals:
        print('| %s | %s | %s | %s |' % (text, measured, limit, 'met' if met else 'NOT MET'))
    print()
