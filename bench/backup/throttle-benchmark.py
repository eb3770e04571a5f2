#!/usr/bin/python3
"""What the program's hold on running backups costs beyond the share of time it takes from them.

Usage: bench/backup/throttle-benchmark.py [--build FOLDER] [--baseline FOLDER] [--work FOLDER]
                                          [--files N[,N...]] [--priorities LIST] [--repeat N]
                                          [--timeline]

Build the tool optimised first (not the sanitizer trees):
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF
    cmake --build build/release --target backupbench
and run it on the cores to measure on. The hold is a share of wall time given to the run and its
helper threads together, so one core shows it most plainly: `taskset -c 7 bench/backup/throttle-benchmark.py`.

For each tree (made as bench/backup/backup-benchmark.py makes its tree, once, in the work folder) a
full backup runs unthrottled (backupbench --unthrottled) and at each program priority (backupbench
--priority), each in a new program home, the commands interleaved round after round so that each
ratio is taken between runs made side by side. The table gives the median seconds of the run alone
(backupbench's "seconds:" line: from the start to the end of the run, without the program's
start-up), the median of the paired ratios to the unthrottled run, the ideal ratio (100 / the run
percent of the priority) and what the hold costs beyond it (ratio / ideal), with the load average
before and after. Beside them, the median processor seconds of each run (a hold that costs more than
its share of time costs it here too, or else in waiting) and the share of the measured cores that
other processes took while it ran (from /proc/stat, less the run's own seconds): a throttled run
meets that load in each of its run phases, so a busy machine raises its ratio. With --baseline,
another build's backupbench (today's main) runs each priority too, in the same rounds, against the
same unthrottled runs. The tables are printed in markdown.

With --timeline, one more run at each priority is recorded with `perf record` (the scheduler's
switches and wake-ups on the measured cores; perf must be installed and allowed to trace) and cut
into the periods of the hold, at the wake-ups of the run-control thread: how long the run phases and
the pause phases were, which share of the cores the run's threads, other processes and nothing had
in the run phases, which share the run's threads still had in the pause phases, and how long after a
run phase began the first of the run's threads was on a core.
"""

import argparse
import bisect
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
import benchtools  # noqa: E402

# The run percent of each program priority, as the project manager sets it.
RUN_PERCENT = {'normal': 75, 'low': 50, 'lowest': 25, 'idle': 15}


def backup_benchmark():
    """bench/backup/backup-benchmark.py as a module, for its tree maker."""
    return benchtools.load_script('bench/backup/backup-benchmark.py')


def busy_core_seconds(cores):
    """Seconds the cores have been busy (user, nice, system, irq, softirq, steal) since boot."""
    ticks = os.sysconf('SC_CLK_TCK')
    busy = 0
    with open('/proc/stat') as f:
        for line in f:
            fields = line.split()
            if fields[0].startswith('cpu') and fields[0][3:].isdigit() and int(fields[0][3:]) in cores:
                user, nice, system, _idle, _iowait, irq, softirq, steal = (int(x) for x in fields[1:9])
                busy += user + nice + system + irq + softirq + steal
    return busy / ticks


def measure_run(bb, argv, before, cores):
    """One run after before(): its seconds (its "seconds:" line), the processor seconds it used, and
    the share of the cores that other processes took meanwhile."""
    before()
    os.sync()
    busy0, own0 = busy_core_seconds(cores), os.times()
    elapsed, _, output = benchtools.measure(argv)
    busy1, own1 = busy_core_seconds(cores), os.times()
    cpu = (own1.children_user - own0.children_user) + (own1.children_system - own0.children_system)
    other = max(0.0, (busy1 - busy0) - cpu) / (elapsed * len(cores))
    return bb.work_seconds(None, output), cpu, other


SWITCH = re.compile(r'\s*\[(\d+)\]\s+([\d.]+):\s+sched:sched_switch:\s+prev_comm=(.*) prev_pid=(\d+) .*'
                    r'==> next_comm=(.*) next_pid=(\d+)')
WAKEUP = re.compile(r'\s*\[(\d+)\]\s+([\d.]+):\s+sched:sched_wakeup:\s+comm=(.*) pid=(\d+) ')
PERIOD = 0.2  # seconds, the program's


def record_timeline(argv, before, cores, data):
    """One run recorded by perf: the scheduler's switches and wake-ups on the cores."""
    before()
    os.sync()
    subprocess.run(['perf', 'record', '-q', '-e', 'sched:sched_switch', '-e', 'sched:sched_wakeup',
                    '-C', ','.join(str(c) for c in sorted(cores)), '-o', data, '--'] + argv,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    script = subprocess.run(['perf', 'script', '-i', data, '-F', 'cpu,time,event,trace'],
                            check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return script.stdout.decode(errors='replace').splitlines()


def timeline(lines, program, percent):
    """The periods of one recorded run of `program` (its threads' name), cut at the run-control
    thread's wake-ups; None when that thread cannot be told apart."""
    ours = set()
    switches = collections.defaultdict(list)  # cpu -> [(time, next tid)]
    wake_times = collections.defaultdict(list)
    for line in lines:
        m = SWITCH.match(line)
        if m:
            for comm, tid in ((m.group(3), m.group(4)), (m.group(5), m.group(6))):
                if comm == program:
                    ours.add(int(tid))
            switches[int(m.group(1))].append((float(m.group(2)), int(m.group(6))))
            continue
        m = WAKEUP.match(line)
        if m:
            wake_times[int(m.group(4))].append(float(m.group(2)))
    intervals = sorted((start, end, tid) for events in switches.values()
                       for (start, tid), (end, _) in zip(events, events[1:]))
    on_cpu = collections.Counter()
    for start, end, tid in intervals:
        on_cpu[tid] += end - start
    total = sum(on_cpu[t] for t in ours)
    # the run-control thread: woken twice a period, on a core for a sliver of the run's time
    quiet = [t for t in ours if on_cpu[t] < 0.02 * total]
    if not quiet:
        return None
    control = max(quiet, key=lambda t: len(wake_times[t]))
    workers = ours - {control}
    phases = []
    for t in wake_times[control]:
        if not phases or t - phases[-1] > 0.02:  # a retry a moment later is the same phase change
            phases.append(t)
    starts = [i[0] for i in intervals]

    def use(a, b):
        used = collections.Counter()
        i = max(0, bisect.bisect_right(starts, a) - 1)
        while i < len(intervals) and intervals[i][0] < b:
            s, e, tid = intervals[i]
            if min(e, b) > max(s, a):
                used['idle' if tid == 0 else 'ours' if tid in workers else
                     'control' if tid == control else 'other'] += min(e, b) - max(s, a)
            i += 1
        return used

    def first_on(a, b):
        i = bisect.bisect_left(starts, a)
        while i < len(intervals) and intervals[i][0] < b:
            if intervals[i][2] in workers:
                return intervals[i][0] - a
            i += 1
        return None

    run_length, pause_length = PERIOD * percent / 100, PERIOD * (100 - percent) / 100
    runs, pauses = [], []
    for a, b in zip(phases, phases[1:]):
        if b - a > 2 * PERIOD:
            continue  # the start or the end of the run
        used = use(a, b)
        if run_length == pause_length:
            is_run = used['ours'] > 0.5 * (b - a)
        else:
            is_run = abs((b - a) - run_length) < abs((b - a) - pause_length)
        (runs if is_run else pauses).append((a, b, used))
    if not runs or not pauses:
        return None
    cores = len(switches)
    run_time = cores * sum(b - a for a, b, _ in runs)
    pause_time = cores * sum(b - a for a, b, _ in pauses)
    delays = sorted(d for d in (first_on(a, b) for a, b, _ in runs) if d is not None)
    return {
        'periods': len(runs),
        'run ms': 1000 * statistics.median(b - a for a, b, _ in runs),
        'pause ms': 1000 * statistics.median(b - a for a, b, _ in pauses),
        'ours': sum(u['ours'] for _, _, u in runs) / run_time,
        'other': sum(u['other'] for _, _, u in runs) / run_time,
        'idle': sum(u['idle'] for _, _, u in runs) / run_time,
        'ours in pauses': sum(u['ours'] for _, _, u in pauses) / pause_time,
        'delay': delays or [float('nan')],
    }


def print_timelines(rows):
    print('| run | periods | run phase ms | pause phase ms | run phases: the run\'s threads | other processes '
          '| idle | pause phases: the run\'s threads | first thread on a core after a run phase began, ms: '
          'median / 90th / most |')
    print('|---|---:|---:|---:|---:|---:|---:|---:|---:|')
    for label, t in rows:
        if t is None:
            print('| %s | the run-control thread was not found in the record |' % label)
            continue
        d = t['delay']
        print('| %s | %d | %.1f | %.1f | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.2f / %.2f / %.2f |' % (
            label, t['periods'], t['run ms'], t['pause ms'], 100 * t['ours'], 100 * t['other'], 100 * t['idle'],
            100 * t['ours in pauses'], 1000 * d[len(d) // 2], 1000 * d[int(0.9 * len(d))], 1000 * d[-1]))
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build/release'))
    parser.add_argument('--baseline', help='another build folder (today\'s main) to time beside --build')
    parser.add_argument('--work', default=os.path.join(ROOT, 'build/throttle-benchmark'))
    parser.add_argument('--files', default='20000', help='comma-separated tree sizes')
    parser.add_argument('--priorities', default='normal,lowest', help='comma-separated: ' + ','.join(RUN_PERCENT))
    parser.add_argument('--repeat', type=int, default=5)
    parser.add_argument('--timeline', action='store_true', help='one more run at each priority, recorded by perf')
    args = parser.parse_args()
    if args.timeline and not shutil.which('perf'):
        sys.exit('--timeline records with perf, which is not installed')
    backupbench = os.path.join(os.path.abspath(args.build), 'bench/backup/backupbench')
    tools = {'': backupbench}
    if args.baseline:
        tools['baseline '] = os.path.join(os.path.abspath(args.baseline), 'bench/backup/backupbench')
    for tool in tools.values():
        if not os.access(tool, os.X_OK):
            sys.exit('%s is not built (see the usage at the top of this script)' % tool)
    priorities = [p for p in args.priorities.split(',') if p]
    for p in priorities:
        if p not in RUN_PERCENT:
            sys.exit('unknown priority "%s"' % p)
    sizes = [int(n) for n in args.files.split(',') if n]
    bb = backup_benchmark()
    work = os.path.abspath(args.work)
    # The program's temporary folder is emptied when a program starts: other programs and tests on
    # this machine must not empty the one the measured runs use.
    os.environ['TMPDIR'] = os.path.join(work, 'tmp')
    bb.empty_folder(os.environ['TMPDIR'])
    allowed = os.sched_getaffinity(0)
    cores = ','.join(str(c) for c in sorted(allowed))

    for files in sizes:
        tree = os.path.join(work, 'tree-%d' % files)
        bb.make_tree(tree, files)
        count, total = bb.tree_size(tree)
        bb.warm(tree)
        home = os.path.join(work, 'home')
        targets = os.path.join(work, 'targets')

        def fresh():
            # Each run is a first full backup in a home of its own.
            shutil.rmtree(home, ignore_errors=True)
            bb.empty_folder(targets)

        run = ['run', '--home', home, '--root', tree, '--target', targets, '--type', 'full']
        labels = ['unthrottled']
        argvs = {'unthrottled': [backupbench] + run + ['--unthrottled']}
        for p in priorities:
            for name, tool in tools.items():
                labels.append(name + p)
                argvs[name + p] = [tool] + run + ['--priority', p]
        seconds = {label: [] for label in labels}
        cpu = {label: [] for label in labels}
        other = {label: [] for label in labels}
        load_before = benchtools.load_average()
        for _ in range(args.repeat):
            for label in labels:
                run_seconds, run_cpu, run_other = measure_run(bb, argvs[label], fresh, allowed)
                seconds[label].append(run_seconds)
                cpu[label].append(run_cpu)
                other[label].append(run_other)
        load_after = benchtools.load_average()

        print('### Full backup of %d files (%.0f MB)' % (count, total / 1e6))
        print()
        print('cores: %s; %d rounds; load average before %s, after %s' % (cores, args.repeat, load_before, load_after))
        print()
        print('| run | run percent | median s | / unthrottled (paired median) | ideal | cost of the hold '
              '| processor s | cores taken by others |')
        print('|---|---:|---:|---:|---:|---:|---:|---:|')
        free = seconds['unthrottled']

        def used(label):
            return '%.2f | %.0f %%' % (statistics.median(cpu[label]), 100.0 * statistics.median(other[label]))

        print('| unthrottled | 100 | %.3f | | | | %s |' % (statistics.median(free), used('unthrottled')))
        for label in labels[1:]:
            percent = RUN_PERCENT[label.split()[-1]]
            ratio = statistics.median(a / b for a, b in zip(seconds[label], free))
            ideal = 100.0 / percent
            print('| %s | %d | %.3f | %.2fx | %.2fx | %+.1f %% | %s |' % (
                label, percent, statistics.median(seconds[label]), ratio, ideal, 100.0 * (ratio / ideal - 1),
                used(label)))
        print()
        if args.timeline:
            rows = []
            with tempfile.TemporaryDirectory(prefix='throttle-timeline-') as folder:
                for label in labels[1:]:
                    lines = record_timeline(argvs[label], fresh, allowed, os.path.join(folder, 'perf.data'))
                    rows.append((label, timeline(lines, 'backupbench', RUN_PERCENT[label.split()[-1]])))
            print('Periods of one run at each priority (perf record of the scheduler on the cores):')
            print()
            print_timelines(rows)
        sys.stdout.flush()


if __name__ == '__main__':
    main()
