#!/usr/bin/env python3
"""Writes the large simulated units of the benchmarks into a directory, one NAME.snmprec per
community: portmaster1000 (1,000 ports in use), pm40 (40), ascend300 (300 sessions with their
calls and interfaces).

    bench/make_units.py OUTDIR
"""

import os
import sys


def system(descr, name):
    return [
        '1.3.6.1.2.1.1.1.0|4|%s' % descr,
        '1.3.6.1.2.1.1.3.0|67|389880000',
        '1.3.6.1.2.1.1.4.0|4|bench@example.net',
        '1.3.6.1.2.1.1.5.0|4|%s' % name,
        '1.3.6.1.2.1.1.6.0|4|bench',
    ]


def key(line):
    return tuple(int(x) for x in line.split('|', 1)[0].split('.'))


def portmaster(ports):
    lines = system('Livingston PortMaster PM-3 ComOS 3.9.1', 'pm-bench')
    base = '1.3.6.1.4.1.307.3.2.1.1.1'
    for p in range(1, ports + 1):
        ip = '10.%d.%d.%d' % (p // 65536, (p // 256) % 256, p % 256)
        lines += [
            '%s.1.%d|2|%d' % (base, p, p),
            '%s.2.%d|4|S%d' % (base, p, p - 1),
            '%s.4.%d|4|user%04d' % (base, p, p),
            '%s.5.%d|2|%d' % (base, p, 1024000 + p),
            '%s.6.%d|2|1' % (base, p),
            '%s.9.%d|67|%d' % (base, p, 360000 + p * 97),
            '%s.10.%d|67|%d' % (base, p, p * 13),
            '%s.11.%d|2|26400' % (base, p),
            '%s.12.%d|2|28800' % (base, p),
            '%s.14.%d|64|%s' % (base, p, ip),
            '%s.16.%d|65|%d' % (base, p, 481233 + p),
            '%s.17.%d|65|%d' % (base, p, 2291847 + p),
        ]
    return lines


def versanet(sessions):
    lines = system('VersaNet ISP Accelerator VNA-2000 release 2.6.1', 'vna-bench')
    s = '1.3.6.1.4.1.2180.27.1.1'
    for i in range(1, sessions + 1):
        card, port = 1 + i // 64, i % 64
        ix = '%d.%d' % (card, port)
        lines += [
            '%s.1.%s|2|%d' % (s, ix, card),
            '%s.2.%s|2|%d' % (s, ix, port),
            '%s.3.%s|4|user%04d' % (s, ix, i),
            '%s.4.%s|2|%d' % (s, ix, 60 + i),
            '%s.5.%s|2|%d' % (s, ix, i % 30),
            '%s.6.%s|64|10.2.%d.%d' % (s, ix, i // 256, i % 256),
            '%s.7.%s|2|2' % (s, ix),
            '%s.8.%s|2|33600' % (s, ix),
            '%s.9.%s|2|31200' % (s, ix),
        ]
    return lines


def without_interfaces(lines):
    return [l for l in lines if not l.startswith('1.3.6.1.2.1.2.2.')]


def ascend(sessions):
    lines = system('Ascend MAX TNT 9.0.6', 'max-bench')
    lines.append('1.3.6.1.4.1.529.9.2.0|2|1047845')
    s = '1.3.6.1.4.1.529.12.3.1'
    c = '1.3.6.1.4.1.529.11.16.1'
    for i in range(1, sessions + 1):
        ref = 1000 + i
        lines += [
            '%s.1.%d|2|%d' % (s, i, ref),
            '%s.3.%d|2|2' % (s, i),
            '%s.4.%d|4|User%04d' % (s, i, i),
            '%s.5.%d|64|10.1.%d.%d' % (s, i, i // 256, i % 256),
            '%s.7.%d|2|3' % (s, i),
            '%s.1.%d|2|%d' % (c, i, ref),
            '%s.3.%d|2|2' % (c, i),
            '%s.4.%d|2|%d' % (c, i, 1047845 - i * 60),
            '%s.5.%d|2|26400' % (c, i),
            '%s.7.%d|2|1' % (c, i),
            '%s.8.%d|2|%d' % (c, i, i % 24),
            '%s.9.%d|2|%d' % (c, i, i // 48),
            '%s.10.%d|2|%d' % (c, i, i % 48),
            '%s.11.%d|2|%d' % (c, i, 100 + i),
            '%s.14.%d|2|28800' % (c, i),
            '1.3.6.1.2.1.2.2.1.4.%d|2|1500' % (100 + i),
            '1.3.6.1.2.1.2.2.1.10.%d|65|%d' % (100 + i, 5000 + i),
            '1.3.6.1.2.1.2.2.1.16.%d|65|%d' % (100 + i, 9000 + i),
        ]
    return lines


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, lines in (('portmaster1000', portmaster(1000)), ('pm40', portmaster(40)),
                        ('ascend300', ascend(300)),
                        ('ascend300r', without_interfaces(ascend(300))),
                        ('versanet300r', versanet(300))):
        with open(os.path.join(out, name + '.snmprec'), 'w') as f:
            f.write('\n'.join(sorted(lines, key=key)) + '\n')


if __name__ == '__main__':
    main()
