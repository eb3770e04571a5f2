#!/usr/bin/python3
"""Where a program's memory is at its peak: the resident set split by what holds it.

Usage: bench/backup/memory-breakdown.py [--every MS] [--all] -- COMMAND [ARG...]

Runs COMMAND (say `backupbench run --home H --root R --unthrottled --type incremental`), reads its
/proc/PID/smaps every MS milliseconds (default 3) and keeps the reading with the largest resident
set. It prints the command's own output, the peak as GNU time reports it (VmHWM) and the peak
reading split into: each shared library's (and the program's) code and its other pages (symbol
tables, relocated data), the heap, the main thread's stack, and anonymous maps by size (large
blocks, thread stacks, malloc's mmapped blocks and the libraries' zeroed data). With --all every
kind is listed, and every mapping of at least 64 KiB. A sample misses a peak shorter than MS:
VmHWM is the figure to quote, the split tells what it is made of.
"""

import argparse
import collections
import re
import subprocess
import sys
import time

MAP_LINE = re.compile(r'^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$')


def reading(pid):
    try:
        with open('/proc/%d/smaps' % pid) as f:
            smaps = f.read()
        with open('/proc/%d/status' % pid) as f:
            status = f.read()
    except OSError:
        return None
    if 'VmHWM' not in status:  # the process is ending
        return None
    maps = []
    for line in smaps.splitlines():
        m = MAP_LINE.match(line)
        if m:
            maps.append({'size': (int(m.group(2), 16) - int(m.group(1), 16)) // 1024, 'perms': m.group(3),
                         'name': m.group(4), 'rss': 0})
        elif line.startswith('Rss:') and maps:
            maps[-1]['rss'] = int(line.split()[1])
    field = lambda name: int(re.search(name + r':\s+(\d+)', status).group(1))
    return {'rss': field('VmRSS'), 'hwm': field('VmHWM'), 'threads': field('Threads'), 'maps': maps}


def kind(mapping):
    name = mapping['name']
    if name.startswith('/'):
        return name.rsplit('/', 1)[-1] + (' code' if 'x' in mapping['perms'] else ' other')
    if name:
        return name
    size = mapping['size']
    if size >= 1024:
        return 'anonymous, 1 MiB or more'
    return 'anonymous, under 1 MiB'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--every', type=float, default=3, help='milliseconds between readings')
    parser.add_argument('--all', action='store_true', help='list every mapping of 64 KiB or more')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ['--'] else args.command
    if not command:
        parser.error('give the command after --')
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    peak, hwm = None, 0
    while process.poll() is None:
        now = reading(process.pid)
        if now:
            hwm = max(hwm, now['hwm'])
            if peak is None or now['rss'] > peak['rss']:
                peak = now
        time.sleep(args.every / 1000)
    sys.stdout.write(process.stdout.read().decode(errors='replace'))
    if peak is None:
        sys.exit('memory-breakdown: the command ended before its first reading')
    print('peak resident (VmHWM): %d KiB; largest reading %d KiB, %d threads' % (hwm, peak['rss'], peak['threads']))
    by_kind, maps_of = collections.Counter(), collections.Counter()
    totals = collections.Counter()
    for mapping in peak['maps']:
        k = kind(mapping)
        by_kind[k] += mapping['rss']
        maps_of[k] += 1
        total = ('libraries: code' if k.endswith(' code') else 'libraries: other pages' if k.endswith(' other')
                 else 'anonymous' if k.startswith('anonymous') else k)
        totals[total] += mapping['rss']
    for name, kib in totals.most_common():
        if kib:
            print('  %-28s %8d KiB' % (name, kib))
    print('by mapping kind (64 KiB or more; every one with --all):')
    for name, kib in by_kind.most_common():
        if kib >= 64 or (args.all and kib):
            print('  %8d KiB %4d maps  %s' % (kib, maps_of[name], name))
    if args.all:
        print('mappings of 64 KiB or more:')
        for mapping in peak['maps']:
            if mapping['rss'] >= 64:
                print('  %8d KiB of %8d KiB %s %s' % (mapping['rss'], mapping['size'], mapping['perms'],
                                                     mapping['name'] or '(anonymous)'))


if __name__ == '__main__':
    main()
