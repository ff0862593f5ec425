#!/usr/bin/env bash
# Starts the real program on an X server of its own from a folder without logs, given a log
# elsewhere as a file manager gives it: the button must scan that log, not the first of its folder.
# With "dashes", the log is "-z.cdl" beside "-a.cdl" in the current folder, given after "--".
# Usage: open_from_argument.sh BANKSIFT XVFB XDOTOOL [dashes]
set -euo pipefail
banksift=$1 xvfb=${2:-} xdotool=${3:-} mode=${4:-plain}
if [ ! -x "$xvfb" ] || [ ! -x "$xdotool" ] || ! command -v xauth >/dev/null; then
    echo "Xvfb, xauth or xdotool is missing: skipped"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    StopDisplay
    rm -rf "$work"
}
trap cleanup EXIT
StartDisplay "$xvfb" 1024x768x24

mkdir "$work/elsewhere" "$work/logs"
printf '\1' >"$work/logs/a.cdl"                 # one bank, used: "No Unused Banks"
head -c 4096 /dev/zero >"$work/logs/b.cdl"      # one bank, unused: "Unused Banks"
if [ "$mode" = dashes ]; then
    mv "$work/logs/a.cdl" "$work/logs/-a.cdl"
    mv "$work/logs/b.cdl" "$work/logs/-z.cdl"
    cd "$work/logs"
    QT_QPA_PLATFORM=xcb "$banksift" -- -z.cdl &
else
    cd "$work/elsewhere"
    QT_QPA_PLATFORM=xcb "$banksift" "$work/logs/b.cdl" extra-argument &
fi
pid=$!

if ! window=$(timeout 60 "$xdotool" search --sync --onlyvisible --name '^BankSift$' | head -n 1) ||
    [ -z "$window" ]; then
    echo "no window appeared"
    exit 1
fi
"$xdotool" windowfocus --sync "$window"
"$xdotool" key --delay 100 Tab Tab Tab space
if report=$(timeout 60 "$xdotool" search --sync --onlyvisible --name '^Unused Banks$' | head -n 1) &&
    [ -n "$report" ]; then
    echo "the log given was scanned"
    exit 0
fi
echo "no report of the log given appeared"
exit 1
