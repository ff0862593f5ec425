#!/usr/bin/env bash
# Starts the real program under Xvfb in a folder with one log, presses the button from the
# keyboard and waits for the report window. Usage: end_to_end.sh BANKSIFT XVFB_RUN XDOTOOL
set -euo pipefail
banksift=$1 xvfbRun=${2:-} xdotool=${3:-}
if [ ! -x "$xvfbRun" ] || [ ! -x "$xdotool" ]; then
    echo "xvfb-run or xdotool is missing: skipped"
    exit 77
fi

if [ -z "${BANKSIFT_IN_XVFB:-}" ]; then
    export BANKSIFT_IN_XVFB=1
    exec "$xvfbRun" -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

folder=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$folder"' EXIT
head -c 8192 /dev/zero >"$folder/game.cdl"
cd "$folder"
QT_QPA_PLATFORM=xcb "$banksift" &
pid=$!

window=$("$xdotool" search --sync --onlyvisible --name '^BankSift$' | head -n 1)
"$xdotool" windowfocus --sync "$window"
# The log list has the focus; Tab passes the volume selector and the folder list to the button.
"$xdotool" key --delay 100 Tab Tab Tab space
if ! report=$(timeout 20 "$xdotool" search --sync --onlyvisible --name '^Unused Banks$' | head -n 1) ||
    [ -z "$report" ]; then
    echo "no report window appeared"
    exit 1
fi
echo "report window $report appeared"
"$xdotool" windowfocus --sync "$report"
"$xdotool" key Return
for _ in $(seq 50); do
    "$xdotool" search --onlyvisible --name '^Unused Banks$' >/dev/null || { echo "report closed"; exit 0; }
    sleep 0.1
done
echo "report did not close"
exit 1
