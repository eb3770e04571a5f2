#!/usr/bin/python3
"""Times the archive layer against zip, 7z, unzip and raw zlib on a deterministic corpus.

Usage: bench/zip/zip-benchmark.py [--zipbench PATH] [--work FOLDER] [--size-mb N] [--repeat N]

Build zipbench optimised first:
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target zipbench
The corpus (text-like, random, zeros, many small files; about 300 MB) is made once in the work
folder and reused, with a second one of 1,330 files of 5 KB for the cost of each entry. Ours writes
with 1, 2, 4 and all usable cores (zipbench --threads), beside zip -r -q, 7z -mmt=1 and 7z with
all cores (-tzip -mx=5); extraction of our all-cores archive is timed against unzip -q and 7z x.
Each group of commands (writing, extracting, the small files written, the small files extracted)
runs in --repeat rounds, each round in an order turned one further than the last, so that ours and
the peers' meet the same neighbours; a row gives the median wall time of its rounds with every
round's seconds and the median peak memory (maximum RSS), a ratio the median of the rounds' ratios
(ours over the peer's of the same round) and every round's, beside the load average at the start of
each round. The tables and the goals (their limits are those of benchtools.GOALS) are printed in
markdown at the end. A quick run: --size-mb 30 --repeat 2.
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


def removing(path):
    """Takes away what an earlier run of a writer left, before it runs again."""
    return lambda: os.path.exists(path) and os.unlink(path)


def timed(rounds, commands, before):
    """The commands measured in turned rounds: ({name: (median s, median peak MB, [s of each
    round])}, [load at each round])."""
    results, loads = benchtools.measure_interleaved(rounds, commands, before)
    return {name: result[:3] for name, result in results.items()}, loads


def write_rows(zipbench, corpus, out, cores, rounds):
    """The writers of the corpus: ({label: (median s, median MB, [s of each round], archive bytes)},
    label of ours with one thread, label of ours with all cores, loads)."""
    def ours_label(n):
        return 'ours, %d thread%s%s' % (n, '' if n == 1 else 's', ' (all cores)' if n == cores and n > 1 else '')

    commands, archives = [], {}
    for n in sorted(set(n for n in (1, 2, 4, cores) if n <= cores)):
        archives[ours_label(n)] = os.path.join(out, 'ours.zip' if n == cores else 'ours%d.zip' % n)
        commands.append((ours_label(n), [zipbench, 'create', archives[ours_label(n)], corpus, '--threads', str(n)]))
    peers = [
        ('ours, 1 thread + AES-256', 'aes1.zip', lambda a: [zipbench, 'create', a, corpus, '--threads', '1',
                                                            '--password', 'benchmark', '--aes']),
        ('ours, all cores + AES-256', 'aes.zip', lambda a: [zipbench, 'create', a, corpus,
                                                            '--password', 'benchmark', '--aes']),
        ('zip -r -q (level 6)', 'zip.zip', lambda a: ['zip', '-r', '-q', a, '.']),
        ('7z -tzip -mx=5 -mmt=1', '7z1.zip', lambda a: ['7z', 'a', '-tzip', '-mx=5', '-mmt=1', a, '.']),
        ('7z -tzip -mx=5 (all cores)', '7zn.zip', lambda a: ['7z', 'a', '-tzip', '-mx=5', a, '.']),
    ]
    for label, name, make in peers:
        archives[label] = os.path.join(out, name)
        commands.append((label, make(archives[label])))
    commands = [(label, argv, corpus) for label, argv in commands]
    commands.append(('raw zlib deflate 6 (Python)', ['/usr/bin/python3', '-c', RAW_ZLIB, corpus], corpus))
    results, loads = timed(rounds, commands, {label: removing(path) for label, path in archives.items()})
    rows = {label: result + (os.path.getsize(archives[label]) if label in archives else 0,)
            for label, result in results.items()}
    return rows, ours_label(1), ours_label(cores), loads


def extract_rows(zipbench, ours, out, rounds):
    """Our all-cores archive extracted by ours and by the peers: ({label: (median s, median MB,
    [s of each round])}, loads)."""
    dest = os.path.join(out, 'x')
    commands = [
        ('ours, extract', [zipbench, 'extract', ours, dest]),
        ('ours, extract, 1 thread', [zipbench, 'extract', ours, dest, '--threads', '1']),
        ('unzip -q', ['unzip', '-q', ours, '-d', dest]),
        ('7z x', ['7z', 'x', '-y', '-o' + dest, ours]),
    ]
    results = timed(rounds, commands, lambda: shutil.rmtree(dest, ignore_errors=True))
    shutil.rmtree(dest, ignore_errors=True)
    return results


def per_entry(results, label):
    """The cost of each small file in each round: the run over all of them less the run over the
    first alone, spread over the others."""
    return [(a - b) / (SMALL_FILES - 1) for a, b in zip(results[label][2], results[label + ', one file'][2])]


def small_rows(zipbench, small, out, cores, rounds):
    """The many small files, written and extracted again: the cost of each entry, against zip's
    and 7z's. Each tool also handles the first of the files alone; the difference, spread over the
    other files, is the cost of an entry without the cost of starting the program (loading
    libcrypto alone takes some 30 ms here). Returns ({label: (median s, median MB, [s of each
    round], archive bytes, [cost of an entry in each round])}, loads)."""
    writers = [('ours, %d thread%s' % (n, '' if n == 1 else 's'),
                lambda a, src, n=n: [zipbench, 'create', a, src, '--threads', str(n)]) for n in sorted({1, cores})]
    writers.append(('zip -r -q (level 6)', lambda a, src: ['zip', '-r', '-q', a, '.']))
    commands, archives = [], {}
    for i, (label, make) in enumerate(writers):
        for k, (suffix, src) in enumerate((('', small), (', one file', small + '-one'))):
            archives[label + suffix] = os.path.join(out, 'small%d-%d.zip' % (i, k))
            commands.append((label + suffix, make(archives[label + suffix], src), src))
    written, loads = timed(rounds, commands, {label: removing(path) for label, path in archives.items()})
    # extracting them again (ours with one thread, as written), ours against 7z's
    dest = os.path.join(out, 'x')
    extractors = []
    for k, suffix in enumerate(('', ', one file')):
        archive = archives[writers[0][0] + suffix]
        extractors += [('ours, extract' + suffix, [zipbench, 'extract', archive, dest]),
                       ('7z x' + suffix, ['7z', 'x', '-y', '-o' + dest, archive])]
    extracted, more_loads = timed(rounds, extractors, lambda: shutil.rmtree(dest, ignore_errors=True))
    shutil.rmtree(dest, ignore_errors=True)
    rows = {}
    for label, _ in writers:
        rows[label] = written[label] + (os.path.getsize(archives[label]), per_entry(written, label))
    for label in ('ours, extract', '7z x'):
        rows[label] = extracted[label] + (0, per_entry(extracted, label))
    return rows, loads + more_loads


def each_round(seconds):
    return ' '.join('%.2f' % x for x in seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--zipbench', default=os.path.join(ROOT, 'build/release/bench/zip/zipbench'))
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/zip-benchmark'))
    parser.add_argument('--size-mb', type=int, default=300)
    parser.add_argument('--repeat', type=int, default=3, help='rounds of every group of commands')
    args = parser.parse_args()
    zipbench = os.path.abspath(args.zipbench)
    if not os.access(zipbench, os.X_OK):
        sys.exit('%s is not built (see the usage at the top of this script)' % zipbench)
    if not os.access('/usr/bin/time', os.X_OK):
        sys.exit('GNU time (/usr/bin/time) is needed to measure the peak memory')
    work = os.path.abspath(args.work)
    corpus = os.path.join(work, 'corpus')
    make_corpus(corpus, args.size_mb)
    total = corpus_bytes(corpus)
    small = os.path.join(work, 'small-files')
    make_small_files(small)
    benchtools.warm(corpus)
    out = os.path.join(work, 'out')
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cores = len(os.sched_getaffinity(0)) or 1

    load = [benchtools.load_average()]
    rows, one, all_cores, loads = write_rows(zipbench, corpus, out, cores, args.repeat)
    extracted, more_loads = extract_rows(zipbench, os.path.join(out, 'ours.zip'), out, args.repeat)
    rows.update({label: result + (0,) for label, result in extracted.items()})
    small_table, small_loads = small_rows(zipbench, small, out, cores, args.repeat)
    load.append(benchtools.load_average())

    t = {label: row[2] for label, row in rows.items()}
    seven, zip_ = '7z -tzip -mx=5 (all cores)', 'zip -r -q (level 6)'
    paired = lambda ours, peer: benchtools.ratios(t[ours], t[peer])  # noqa: E731
    print('corpus: %.0f MB in %s; %d usable cores; %d rounds a group, order turned each round'
          % (total / 1e6, corpus, cores, args.repeat))
    print('load average: %s; %s' % (' -> '.join(load), benchtools.loads_text(loads + more_loads + small_loads)))
    print()
    print('| run | median s | MB/s | peak RSS MB | archive MB | each round, s |')
    print('|---|---:|---:|---:|---:|---|')
    for label, (seconds, rss, each, size) in rows.items():
        print('| %s | %.2f | %.0f | %.1f | %s | %s |' % (label, seconds, total / 1e6 / seconds, rss,
                                                       '%.1f' % (size / 1e6) if size else '', each_round(each)))
    print()
    print('%d small files of %d bytes in %s' % (SMALL_FILES, SMALL_FILE_SIZE, small))
    print('| run | median s | microseconds per entry (without start-up), median | peak RSS MB | archive MB | '
          'each round, s |')
    print('|---|---:|---:|---:|---:|---|')
    for label, (seconds, rss, each, size, entry) in small_table.items():
        print('| %s | %.3f | %.0f | %.1f | %s | %s |' % (label, seconds, benchtools.median(entry) * 1e6, rss,
                                                       '%.2f' % (size / 1e6) if size else '', each_round(each)))
    print()
    entry = lambda label: small_table[label][4]  # noqa: E731
    compared = [
        ('ours with all cores / 7z with all cores', paired(all_cores, seven)),
        ('ours with one thread / zip', paired(one, zip_)),
        ('ours with one thread / raw zlib', paired(one, 'raw zlib deflate 6 (Python)')),
        ('ours with one thread, AES-256 / plain', paired('ours, 1 thread + AES-256', one)),
        ('extraction, ours / unzip', paired('ours, extract', 'unzip -q')),
        ('extraction, ours / 7z x', paired('ours, extract', '7z x')),
        ('extraction with one thread, ours / 7z x', paired('ours, extract, 1 thread', '7z x')),
        ('each small file written, ours / zip', benchtools.ratios(entry(one), entry(zip_))),
        ('each small file extracted, ours / 7z x', benchtools.ratios(entry('ours, extract'), entry('7z x'))),
    ]
    print('| ratio | median of the rounds (each round) |')
    print('|---|---:|')
    for what, each in compared:
        print('| %s | %s |' % (what, benchtools.ratio_text(each)))
    print()
    print('peak memory while writing: about base + threads * (0.75 MiB + 2 * 2 * block), '
          'block = 256 KiB: base + 1.75 MiB per thread')
    print()
    r = {what: benchtools.median(each) for what, each in compared}
    m = {label: row[1] for label, row in rows.items()}
    benchtools.print_goals([
        benchtools.goal('zipbench / 7z', r['ours with all cores / 7z with all cores'], 'corpus, all cores'),
        benchtools.goal('zip sizes / one thread', rows[all_cores][3] / rows[one][3]),
        benchtools.goal('zip one thread / zip', r['ours with one thread / zip']),
        benchtools.goal('zip entry / zip', r['each small file written, ours / zip']),
        benchtools.goal('zip one thread / zlib', r['ours with one thread / raw zlib']),
        benchtools.goal('zip aes / plain', r['ours with one thread, AES-256 / plain']),
        benchtools.goal('zip extract / peer', r['extraction, ours / unzip'], ('', 'unzip')),
        benchtools.goal('zip extract / peer', r['extraction, ours / 7z x'], ('', '7z x')),
        benchtools.goal('zip extract / peer', r['each small file extracted, ours / 7z x'],
                        (' of each small file', '7z x')),
        benchtools.goal('zip memory', max(m[one], m['ours, extract'])),
        benchtools.goal('zip memory, all cores', max(m[all_cores], m['ours, all cores + AES-256'])),
    ])


if __name__ == '__main__':
    main()
