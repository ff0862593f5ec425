#!/usr/bin/env bash
# combined_figures.sh BUILD ROUNDS LOG...: the report of several cached logs (banks and free
# space) against dd of the first, each in a fresh process, taking turns. Prints the median seconds
# of dd bs=1M of the first log (as dd times itself), of the report from one read of every log
# (combined_once), the same on views of the logs (combined_once --views), the combined report
# alone read only where it depends on each log (combined_once --combined) and the report made as
# logs are added one by one (combined_once --apart), with their ratios to dd.
set -euo pipefail
build=$1 rounds=$2
shift 2
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cat "$@" >/dev/null
: >/tmp/combined_dd.$$ >/tmp/combined_one.$$ >/tmp/combined_views.$$ >/tmp/combined_only.$$ \
    >/tmp/combined_apart.$$
for _ in $(seq "$rounds"); do
    LC_ALL=C dd if="$1" of=/dev/null bs=1M 2>&1 | awk '/copied/ { for (i = 1; i <= NF; i++) if ($(i + 1) ~ /^s/) { print $i; exit } }' >>/tmp/combined_dd.$$
    "$build/bench/combined_once" "$@" | awk '{ print $1 }' >>/tmp/combined_one.$$
    "$build/bench/combined_once" --views "$@" | awk '{ print $1 }' >>/tmp/combined_views.$$
    "$build/bench/combined_once" --combined "$@" | awk '{ print $1 }' >>/tmp/combined_only.$$
    "$build/bench/combined_once" --apart "$@" | awk '{ print $1 }' >>/tmp/combined_apart.$$
done
dd=$(median </tmp/combined_dd.$$)
one=$(median </tmp/combined_one.$$)
views=$(median </tmp/combined_views.$$)
only=$(median </tmp/combined_only.$$)
apart=$(median </tmp/combined_apart.$$)
printf '%-6s %10s %10s %10s %10s %10s %9s %9s %11s %9s\n' logs dd_s report_s views_s combined_s \
    apart_s report/dd views/dd combined/dd apart/dd
awk -v n="$#" -v d="$dd" -v o="$one" -v v="$views" -v c="$only" -v a="$apart" \
    'BEGIN { printf "%-6d %10.4f %10.4f %10.4f %10.4f %10.4f %9.2f %9.2f %11.2f %9.2f\n", n, d, o, v, c, a, o / d, v / d, c / d, a / d }'
rm -f /tmp/combined_dd.$$ /tmp/combined_one.$$ /tmp/combined_views.$$ /tmp/combined_only.$$ \
    /tmp/combined_apart.$$
