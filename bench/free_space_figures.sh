#!/usr/bin/env bash
# free_space_figures.sh BUILD ROUNDS LOG...: the free-space pass against the bank scan and dd,
# each in a fresh process, taking turns, the log in the page cache. Prints, per log, the median
# seconds of dd bs=1M (as dd times itself), the bank scan and the pass, their ratios, and the
# pass's peak resident memory.
set -euo pipefail
build=$1 rounds=$2
shift 2
once="$build/bench/scan_once"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-16s %10s %10s %10s %9s %9s %10s\n' log dd_s scan_s free_s free/scan free/dd free_KiB
for log in "$@"; do
    cat "$log" >/dev/null
    : >/tmp/free_dd.$$ >/tmp/free_scan.$$ >/tmp/free_pass.$$
    for _ in $(seq "$rounds"); do
        LC_ALL=C dd if="$log" of=/dev/null bs=1M 2>&1 | awk '/copied/ { for (i = 1; i <= NF; i++) if ($(i + 1) ~ /^s/) { print $i; exit } }' >>/tmp/free_dd.$$
        "$once" scan "$log" | awk '{ print $1 }' >>/tmp/free_scan.$$
        "$once" free "$log" >>/tmp/free_pass.$$
    done
    dd=$(median </tmp/free_dd.$$)
    scan=$(median </tmp/free_scan.$$)
    pass=$(awk '{ print $1 }' /tmp/free_pass.$$ | median)
    kib=$(awk '{ print $3 }' /tmp/free_pass.$$ | sort -n | tail -1)
    awk -v l="$(basename "$log")" -v d="$dd" -v s="$scan" -v p="$pass" -v k="$kib" \
        'BEGIN { printf "%-16s %10.4f %10.4f %10.4f %9.2f %9.2f %10d\n", l, d, s, p, p / s, (d > 0 ? p / d : 0), k }'
done
rm -f /tmp/free_dd.$$ /tmp/free_scan.$$ /tmp/free_pass.$$
