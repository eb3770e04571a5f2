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


def measure_interleaved(rounds, commands, before=None):
    """Each command of the (name, argv) list run once per round, the rounds one after another, so
    that ours and the peers' meet the same neighbours; returns {name: (median seconds, median peak
    MB, [seconds of each round], [output of each round])}."""
    runs = {name: [] for name, _ in commands}
    for _ in range(rounds):
        for name, argv in commands:
            if before:
                before()
            os.sync()
            runs[name].append(measure(argv))
    return {name: (median([r[0] for r in results]), median([r[1] for r in results]),
                   [r[0] for r in results], [r[2] for r in results])
            for name, results in runs.items()}


def print_goals(goals):
    """The goals table: rows of (goal, measured, limit, met)."""
    print('| goal | measured | limit | |')
    print('|---|---:|---:|---|')
    for goal, measured, limit, met in goals:
        print('| %s | %s | %s | %s |' % (goal, measured, limit, 'met' if met else 'NOT MET'))
    print()
