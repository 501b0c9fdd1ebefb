#!/usr/bin/env python3
"""Resident memory of a long `quorvia-cli watch`: starts the simulated network, runs a watch of
a group for RUNS runs and prints the watcher's resident memory (VmRSS) after run 10, 100, 1,000
(and the last). Three cases: a clean group; the same with the automatic hang-up pass, whose
rules file is full of malformed lines; a groups file with a syntax error (every run stops
there).

The watch is asked for its shortest interval (one second); bench/fastclock.c, preloaded, makes
its wall clock run FACTOR times faster, so the runs follow each other and a thousand take a few
minutes. Time-outs and timers run on the monotonic clock and are not affected.

    bench/watch_rss.py [--cli PATH] [--runs N] [--factor F] [--base-port N] [--case TEXT]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GROUPS = """[ZivavUzoz]\r
[Group]\r
Groupname=bench\r
Alias=pm\r
Host={portmaster}\r
Community=portmaster\r
Portmaster=\r
Alias=patton\r
Host={patton}\r
Community=patton\r
Portmaster=\r
\r
[EndZivavUzoz]\r
"""

# The group section stops at the empty group name.
BROKEN_GROUPS = """[ZivavUzoz]\r
[Group]\r
Groupname=bench\r
Alias=pm\r
Host={portmaster}\r
Community=portmaster\r
[Group]\r
Groupname=\r
Alias=patton\r
Host=\r
[EndZivavUzoz]\r
"""

# Malformed lines of every kind; the last all-users rule, which counts, hangs nobody up.
BAD_RULES = """# limits
nobody-at-all
;;;
*;abc
someone;;
other:1
x;1;bad time
;5;00:01:00
\u00e9l\u00e8ve;2;00:0x:00
*;999;99:23:59
"""

SETTINGS = """[QuorviaSettings]
Timeout=1000
Retries=1
[Refresh]
AutoHangup={autohangup}
SesLimit=0
[AutoHangup]
LogDebug={autohangup}
"""


def rss_kb(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def run_case(cli, factor, runs, home, settings, fastclock):
    env = dict(os.environ, FASTCLOCK=str(factor), LD_PRELOAD=fastclock)
    cmd = [cli, '--home', home, '--settings', settings, 'watch', '--group', 'bench',
           '--every', '1', '--count', str(runs + 1), '--format', 'raw']
    started = time.time()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, errors='replace')
    marks = {10, 100, 1000, runs}
    got = {}
    other = set()
    run_line = re.compile(r' run (\d+):')
    for line in p.stderr:
        m = run_line.search(line)
        if not m:
            other.add(line.strip()[:100])
            continue
        run = int(m.group(1))
        if run in marks:
            got[run] = rss_kb(p.pid)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return got, usage.ru_maxrss, time.time() - started, p.returncode, sorted(other)[:3]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cli', default=os.path.join(SOURCE, 'build/src/cli/quorvia-cli'))
    ap.add_argument('--runs', type=int, default=1000)
    ap.add_argument('--factor', type=float, default=40)
    ap.add_argument('--base-port', type=int, default=16700)
    ap.add_argument('--case', default='')
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix='watch-rss-') as tmp:
        fastclock = os.path.join(tmp, 'fastclock.so')
        subprocess.run(['cc', '-shared', '-fPIC', '-O2', '-o', fastclock,
                        os.path.join(SOURCE, 'bench/fastclock.c'), '-ldl'], check=True)
        state = os.path.join(tmp, 'state')
        out = subprocess.run([os.path.join(SOURCE, 'testbed/network'), 'start', '--state', state,
                              '--base-port', str(args.base_port)],
                             check=True, capture_output=True, text=True).stdout
        units = {}
        for line in out.splitlines():
            parts = line.split('\t')
            if len(parts) == 3:
                units[parts[0]] = parts[1]
        try:
            cases = [
                ('group of 2 units', GROUPS, None, 0),
                ('the same, automatic hang-up, rules file with errors', GROUPS, BAD_RULES, 1),
                ('groups file with a syntax error', BROKEN_GROUPS, None, 0),
            ]
            print('%-54s %10s %10s %10s %10s %10s  %s' %
                  ('case', 'run 10', 'run 100', 'run 1000', 'run %d' % args.runs, 'peak',
                   'seconds, exit status'))
            for name, groups, rules, autohangup in cases:
                if args.case not in name:
                    continue
                home = os.path.join(tmp, 'home-%d' % len(os.listdir(tmp)))
                os.makedirs(home)
                with open(os.path.join(home, 'Quorvia.cfg'), 'w', newline='') as f:
                    f.write(groups.format(**units))
                if rules is not None:
                    with open(os.path.join(home, 'Hangup.cfg'), 'w', encoding='utf-8') as f:
                        f.write(rules)
                settings = os.path.join(home, 'settings.ini')
                with open(settings, 'w') as f:
                    f.write(SETTINGS.format(autohangup=autohangup))
                got, peak, secs, rc, other = run_case(args.cli, args.factor, args.runs, home,
                                                      settings, fastclock)
                cell = lambda n: '%.1f MB' % (got[n] / 1024.0) if n in got else '-'
                print('%-54s %10s %10s %10s %10s %10s  %.0f s, exit %d' %
                      (name, cell(10), cell(100), cell(1000), cell(args.runs),
                       '%.1f MB' % (peak / 1024.0), secs, rc))
                debug = os.path.join(home, 'AHErr.log')
                if os.path.exists(debug):
                    with open(debug, errors='replace') as f:
                        reads = sum(1 for line in f if '*** Hangup.cfg ***' in line)
                    print('    the pass read the rules file %d times' % reads)
                for line in other:
                    print('    stderr: ' + line)
                sys.stdout.flush()
        finally:
            subprocess.run([os.path.join(SOURCE, 'testbed/network'), 'stop', '--state', state])


if __name__ == '__main__':
    main()
