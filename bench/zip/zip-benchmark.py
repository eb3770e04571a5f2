#!/usr/bin/python3
"""Times the archive layer against zip, 7z, unzip and raw zlib on a deterministic corpus.

Usage: bench/zip/zip-benchmark.py [--zipbench PATH] [--work FOLDER] [--size-mb N]

Build zipbench optimised first:
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target zipbench
The corpus (text-like, random, zeros, many small files; about 300 MB) is made once in the work
folder and reused, with a second one of 1,330 files of 5 KB for the cost of each entry. Every run
is timed by wall clock (the best of --repeat runs) with its peak memory (maximum RSS). Ours writes
with 1, 2, 4 and all usable cores (zipbench --threads), beside zip -r -q, 7z -mmt=1 and 7z with
all cores (-tzip -mx=5); extraction of our all-cores archive is timed against unzip -q and 7z x.
The table and the goals are printed at the end. Run it on an idle machine.
"""

import argparse
import os
import random
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

RAW_ZLIB = r'''
import os, sys, zlib
total = 0
for folder, _, files in os.walk(sys.argv[1]):
    for name in sorted(files):
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        with open(os.path.join(folder, name), 'rb') as f:
            while True:
                block = f.read(65536)
                if not block:
                    break
                total += len(c.compress(block))
        total += len(c.flush())
print(total)
'''


def make_corpus(folder, size_mb):
    marker = benchtools.begin_folder(folder, size_mb)
    if not marker:
        return
    rng = random.Random(20261212)
    mb = 1 << 20
    words = benchtools.words(rng, 5000)

    def text(n):
        parts, length = [], 0
        while length < n:
            line = ' '.join(rng.choice(words) for _ in range(12)) + '\n'
            parts.append(line)
            length += len(line)
        return ''.join(parts)[:n].encode()

    share = size_mb / 300.0
    os.makedirs(os.path.join(folder, 'text'))
    block = text(4 * mb)
    for i in range(int(30 * share)):  # 120 MB of text, 4 MB per file, each shuffled a little
        with open(os.path.join(folder, 'text', 'doc%03d.txt' % i), 'wb') as f:
            f.write(block[i * 997:] + block[:i * 997])
    os.makedirs(os.path.join(folder, 'random'))
    for i in range(int(4 * share)):  # 80 MB that does not compress
        with open(os.path.join(folder, 'random', 'blob%d.bin' % i), 'wb') as f:
            f.write(rng.randbytes(20 * mb))
    os.makedirs(os.path.join(folder, 'zeros'))
    with open(os.path.join(folder, 'zeros', 'zeros.img'), 'wb') as f:  # 60 MB of zeros
        f.write(bytes(int(60 * share) * mb))
    small = text(40 * mb)
    for i in range(int(8000 * share)):  # 40 MB in 8000 small files
        sub = os.path.join(folder, 'small', 'd%02d' % (i % 50))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, 'f%05d.txt' % i), 'wb') as f:
            f.write(small[i * 5000:(i + 1) * 5000])
    open(marker, 'w').close()


SMALL_FILES = 1330
SMALL_FILE_SIZE = 5000


def make_small_files(folder):
    marker = benchtools.begin_folder(folder, 2)
    if not marker:
        return
    rng = random.Random(1330)
    words = benchtools.words(rng, 3000)
    shutil.rmtree(folder + '-one', ignore_errors=True)
    os.makedirs(folder + '-one')
    for i in range(SMALL_FILES):
        text = ' '.join(rng.choice(words) for _ in range(SMALL_FILE_SIZE // 4)).encode()[:SMALL_FILE_SIZE]
        # the first file also alone in a folder of its own, for the cost of starting each tool
        for path in [os.path.join(folder, 'f%04d.txt' % i)] + ([folder + '-one/f0000.txt'] if i == 0 else []):
            with open(path, 'wb') as f:
                f.write(text)
    open(marker, 'w').close()


def corpus_bytes(folder):
    return sum(os.path.getsize(os.path.join(d, n)) for d, _, files in os.walk(folder) for n in files
               if not n.startswith('.complete'))


def best_of(times, argv, cwd=None, before=None):
    """The fastest wall time of several runs and the largest peak RSS in MB."""
    results = benchtools.measure_repeatedly(times, argv, cwd, before)
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--zipbench', default=os.path.join(ROOT, 'build/release/bench/zip/zipbench'))
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/zip-benchmark'))
    parser.add_argument('--size-mb', type=int, default=300)
    parser.add_argument('--repeat', type=int, default=3)
    args = parser.parse_args()
    zipbench = os.path.abspath(args.zipbench)
    work = os.path.abspath(args.work)
    corpus = os.path.join(work, 'corpus')
    make_corpus(corpus, args.size_mb)
    total = corpus_bytes(corpus)
    for d, _, files in os.walk(corpus):  # every run starts from a warm page cache
        for n in files:
            with open(os.path.join(d, n), 'rb') as f:
                while f.read(1 << 20):
                    pass

    out = os.path.join(work, 'out')
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cores = len(os.sched_getaffinity(0)) or 1
    ours = os.path.join(out, 'ours.zip')
    thread_counts = sorted(set(n for n in (1, 2, 4, cores) if n <= cores))

    def ours_label(n):
        return 'ours, %d thread%s%s' % (n, '' if n == 1 else 's', ' (all cores)' if n == cores and n > 1 else '')

    writers = []
    for n in thread_counts:
        path = ours if n == cores else os.path.join(out, 'ours%d.zip' % n)
        writers.append((ours_label(n), [zipbench, 'create', path, corpus, '--threads', str(n)], path))
    writers += [
        ('ours, 1 thread + AES-256', [zipbench, 'create', os.path.join(out, 'aes1.zip'), corpus, '--threads', '1',
                                      '--password', 'benchmark', '--aes'], os.path.join(out, 'aes1.zip')),
        ('ours, all cores + AES-256', [zipbench, 'create', os.path.join(out, 'aes.zip'), corpus,
                                       '--password', 'benchmark', '--aes'], os.path.join(out, 'aes.zip')),
        ('zip -r -q (level 6)', ['zip', '-r', '-q', os.path.join(out, 'zip.zip'), '.'], os.path.join(out, 'zip.zip')),
        ('7z -tzip -mx=5 -mmt=1', ['7z', 'a', '-tzip', '-mx=5', '-mmt=1', os.path.join(out, '7z1.zip'), '.'],
         os.path.join(out, '7z1.zip')),
        ('7z -tzip -mx=5 (all cores)', ['7z', 'a', '-tzip', '-mx=5', os.path.join(out, '7zn.zip'), '.'],
         os.path.join(out, '7zn.zip')),
        ('raw zlib deflate 6 (Python)', ['/usr/bin/python3', '-c', RAW_ZLIB, corpus], None),
    ]
    rows = []
    for label, argv, archive in writers:
        remove = (lambda a=archive: os.path.exists(a) and os.unlink(a)) if archive else None
        seconds, rss = best_of(args.repeat, argv, corpus, remove)
        size = os.path.getsize(archive) if archive else 0
        rows.append((label, seconds, rss, size))
    extractors = [
        ('ours, extract', lambda dest: [zipbench, 'extract', ours, dest]),
        ('ours, extract, 1 thread', lambda dest: [zipbench, 'extract', ours, dest, '--threads', '1']),
        ('unzip -q', lambda dest: ['unzip', '-q', ours, '-d', dest]),
        ('7z x', lambda dest: ['7z', 'x', '-y', '-o' + dest, ours]),
    ]
    for label, make in extractors:
        dest = os.path.join(out, 'x')
        seconds, rss = best_of(args.repeat, make(dest), before=lambda: shutil.rmtree(dest, ignore_errors=True))
        rows.append((label, seconds, rss, 0))
        shutil.rmtree(dest, ignore_errors=True)

    # many small files: the cost of each entry, against zip's. Each tool also archives the first
    # of the files alone; the difference, spread over the other files, is the cost of an entry
    # without the cost of starting the program (loading libcrypto alone takes some 30 ms here).
    small = os.path.join(work, 'small-files')
    make_small_files(small)
    small_rows = []
    small_writers = [(ours_label(n), lambda a, src, n=n: [zipbench, 'create', a, src, '--threads', str(n)])
                     for n in sorted({1, cores})]
    small_writers.append(('zip -r -q (level 6)', lambda a, src: ['zip', '-r', '-q', a, '.']))
    for i, (label, make) in enumerate(small_writers):
        measured = []
        for src in (small, small + '-one'):
            archive = os.path.join(out, 'small%d-%d.zip' % (i, len(measured)))
            measured.append(best_of(args.repeat, make(archive, src), src,
                                    lambda a=archive: os.path.exists(a) and os.unlink(a)) + (os.path.getsize(archive),))
        (seconds, rss, size), (one_seconds, _, _) = measured
        small_rows.append((label, seconds, rss, size, (seconds - one_seconds) / (SMALL_FILES - 1)))
    # extracting them again (ours with one thread, as written): the cost of each file created,
    # without start-up as above, ours against 7z's
    for label, make in [('ours, extract', lambda a, dest: [zipbench, 'extract', a, dest]),
                        ('7z x', lambda a, dest: ['7z', 'x', '-y', '-o' + dest, a])]:
        dest = os.path.join(out, 'x')
        (seconds, rss), (one_seconds, _) = [
            best_of(args.repeat, make(os.path.join(out, 'small0-%d.zip' % k), dest),
                    before=lambda: shutil.rmtree(dest, ignore_errors=True)) for k in (0, 1)]
        small_rows.append((label, seconds, rss, 0, (seconds - one_seconds) / (SMALL_FILES - 1)))
        shutil.rmtree(dest, ignore_errors=True)

    print('corpus: %.0f MB in %s; %d usable cores' % (total / 1e6, corpus, cores))
    print('| run | seconds | MB/s | peak RSS MB | archive MB |')
    print('|---|---:|---:|---:|---:|')
    for label, seconds, rss, size in rows:
        print('| %s | %.2f | %.0f | %.1f | %s |' % (label, seconds, total / 1e6 / seconds, rss,
                                                  '%.1f' % (size / 1e6) if size else ''))
    print()
    print('%d small files of %d bytes in %s' % (SMALL_FILES, SMALL_FILE_SIZE, small))
    print('| run | seconds | microseconds per entry (without start-up) | peak RSS MB | archive MB |')
    print('|---|---:|---:|---:|---:|')
    for label, seconds, rss, size, per_entry in small_rows:
        print('| %s | %.3f | %.0f | %.1f | %.2f |' % (label, seconds, per_entry * 1e6, rss, size / 1e6))
    print()

    t = {label: seconds for label, seconds, _, _ in rows}
    m = {label: rss for label, _, rss, _ in rows}
    z = {label: size for label, _, _, size in rows}
    st = {row[0]: row[4] for row in small_rows}
    one, all_cores = ours_label(1), ours_label(cores)
    seven = '7z -tzip -mx=5 (all cores)'
    print('ours with all cores / 7z with all cores: %.2f' % (t[all_cores] / t[seven]))
    print('extraction, ours / 7z x: %.2f (one thread: %.2f); small files: %.2f'
          % (t['ours, extract'] / t['7z x'], t['ours, extract, 1 thread'] / t['7z x'],
             st['ours, extract'] / st['7z x']))
    print('archive with all cores / archive with one thread: %.4f' % (z[all_cores] / z[one]))
    print('peak memory while writing: about base + threads * (0.75 MiB + 2 * 2 * block), '
          'block = 256 KiB: base + 1.75 MiB per thread')
    goals = [
        ('writing with all cores at least as fast as 7z -mx=5 with all cores', t[all_cores] <= t[seven]),
        ('archive with all cores at most 1 % larger than with one thread', z[all_cores] <= 1.01 * z[one]),
        ('writing with one thread at least as fast as zip', t[one] <= t['zip -r -q (level 6)']),
        ('per small file no slower than zip', st[one] <= st['zip -r -q (level 6)']),
        ('writing with one thread within 15 % of raw zlib', t[one] <= 1.15 * t['raw zlib deflate 6 (Python)']),
        ('AES-256 adds at most 10 % (one thread)', t['ours, 1 thread + AES-256'] <= 1.10 * t[one]),
        ('extraction at least as fast as unzip', t['ours, extract'] <= t['unzip -q']),
        ('extraction at least as fast as 7z x', t['ours, extract'] <= t['7z x']),
        ('extraction of small files at least as fast as 7z x', st['ours, extract'] <= st['7z x']),
        ('peak memory with one thread below 64 MB', max(m[one], m['ours, extract']) < 64),
        ('peak memory with all cores below 256 MB', max(m[all_cores], m['ours, all cores + AES-256']) < 256),
    ]
    for goal, met in goals:
        print('%s: %s' % (goal, 'met' if met else 'NOT MET'))


if __name__ == '__main__':
    main()
