#!/usr/bin/env bash
# Starts the real program under Xvfb on a long log, starts a scan from the keyboard, sends SIGTERM
# once the progress dialog is up and expects a clean end. Usage: terminate_during_scan.sh BANKSIFT XVFB_RUN XDOTOOL
set -euo pipefail
banksift=$1 xvfbRun=${2:-} xdotool=${3:-}
if [ ! -x "$xvfbRun" ] || [ ! -x "$xdotool" ]; then
    echo "xvfb-run or xdotool is missing: skipped"
    exit 77
fi
# Holes are not read, so a long scan needs slow reads: strace holds each positioned read back.
strace=$(command -v strace || true)
if [ -z "$strace" ]; then
    echo "strace is missing: skipped"
    exit 77
fi

if [ -z "${BANKSIFT_IN_XVFB:-}" ]; then
    export BANKSIFT_IN_XVFB=1
    exec "$xvfbRun" -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

folder=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
head -c 64M /dev/zero >"$folder/long.cdl" # 256 reads of 0.2 s: over ten seconds to scan
cd "$folder"
QT_QPA_PLATFORM=xcb "$strace" -f -qq -o /dev/null -e trace=pread64 -e inject=pread64:delay_enter=200000 "$banksift" &
pid=$!

window=$("$xdotool" search --sync --onlyvisible --name '^BankSift$' | head -n 1)
"$xdotool" windowfocus --sync "$window"
"$xdotool" key --delay 100 Tab Tab Tab space
# The progress dialog bears the program's name too.
for _ in $(seq 100); do
    [ "$("$xdotool" search --onlyvisible --name '^BankSift$' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
if [ "$("$xdotool" search --onlyvisible --name '^BankSift$' | wc -l)" -lt 2 ]; then
    echo "no progress dialog appeared"
    exit 1
fi
# The signal goes to the program itself, the one child of strace.
kill -TERM "$(pgrep -P "$pid" | head -n 1)"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running 10 s after SIGTERM"
    exit 1
fi
status=0
wait "$pid" || status=$?
pid=
echo "ended with exit code $status"
[ "$status" -eq 0 ]
