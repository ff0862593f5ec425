#!/usr/bin/env bash
# Starts the real program on an X server of its own in a folder with one log, presses the button
# from the keyboard and waits for the report window. Usage: end_to_end.sh BANKSIFT XVFB XDOTOOL
set -euo pipefail
banksift=$1 xvfb=${2:-} xdotool=${3:-}
if [ ! -x "$xvfb" ] || [ ! -x "$xdotool" ] || ! command -v xauth >/dev/null; then
    echo "Xvfb, xauth or xdotool is missing: skipped"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"
folder=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    StopDisplay
    rm -rf "$folder"
}
trap cleanup EXIT
StartDisplay "$xvfb" 1024x768x24

head -c 8192 /dev/zero >"$folder/game.cdl"
cd "$folder"
QT_QPA_PLATFORM=xcb "$banksift" &
pid=$!

if ! window=$(timeout 60 "$xdotool" search --sync --onlyvisible --name '^BankSift$' | head -n 1) ||
    [ -z "$window" ]; then
    echo "no window appeared"
    exit 1
fi
"$xdotool" windowfocus --sync "$window"
# The log list has the focus; Tab passes the volume selector and the folder list to the button.
"$xdotool" key --delay 100 Tab Tab Tab space
if ! report=$(timeout 60 "$xdotool" search --sync --onlyvisible --name '^Unused Banks$' | head -n 1) ||
    [ -z "$report" ]; then
    echo "no report window appeared"
    exit 1
fi
echo "report window $report appeared"
"$xdotool" windowfocus --sync "$report"
"$xdotool" key Return
for _ in $(seq 600); do
    "$xdotool" search --onlyvisible --name '^Unused Banks$' >/dev/null || { echo "report closed"; exit 0; }
    sleep 0.1
done
echo "report did not close within a minute"
exit 1
