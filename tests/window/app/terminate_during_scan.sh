#!/usr/bin/env bash
# Starts the real program on an X server of its own in a folder with one log whose reads never
# return (STALLED_READS, preloaded, holds them, as a mount that stopped answering would); starts a
# scan from the keyboard, sends the signal named once the read is under way and the progress dialog
# is up, and expects the program to end by itself with 128 + the signal's number, as a shell
# expects. Usage: terminate_during_scan.sh BANKSIFT STALLED_READS XVFB XDOTOOL TERM|INT|HUP
set -euo pipefail
banksift=$1 stalledReads=$2 xvfb=${3:-} xdotool=${4:-} signal=${5:-TERM}
if [ ! -x "$xvfb" ] || [ ! -x "$xdotool" ] || ! command -v xauth >/dev/null ||
    ! command -v python3 >/dev/null; then
    echo "Xvfb, xauth, xdotool or python3 is missing: skipped"
    exit 77
fi
number=$(kill -l "$signal")

source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"
folder=$(mktemp -d)
pid= waiter=
cleanup() {
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    if [ -n "$waiter" ]; then wait "$waiter" 2>/dev/null || true; fi
    StopDisplay
    rm -rf "$folder"
}
trap cleanup EXIT
StartDisplay "$xvfb" 1024x768x24

log="$folder/stalled.cdl"
head -c 1M /dev/zero >"$log"
cd "$folder"
# A shell's wait gives 128 + n for an exit with that status and for a death by signal n alike; the
# waiter tells them apart, and says the program's pid first.
QT_QPA_PLATFORM=xcb BANKSIFT_STALLED_LOG="$log" python3 -c '
import os, sys
child = os.fork()
if child == 0:
    os.environ["LD_PRELOAD"] = sys.argv[2]
    os.execv(sys.argv[1], sys.argv[1:2])
print(child, flush=True)
_, status = os.waitpid(child, 0)
print(f"exited with {os.WEXITSTATUS(status)}" if os.WIFEXITED(status)
      else f"killed by signal {os.WTERMSIG(status)}", flush=True)
' "$banksift" "$stalledReads" >"$folder/waiter" &
waiter=$!
until [ -s "$folder/waiter" ]; do sleep 0.05; done
pid=$(head -n 1 "$folder/waiter")

if ! window=$(timeout 60 "$xdotool" search --sync --onlyvisible --name '^BankSift$' | head -n 1) ||
    [ -z "$window" ]; then
    echo "no window appeared"
    exit 1
fi
"$xdotool" windowfocus --sync "$window"
"$xdotool" key --delay 100 Tab Tab Tab space
# The read never returns, so the progress dialog, which bears the program's name too, comes.
started=$SECONDS
until [ -e "$log.reached" ] && [ "$("$xdotool" search --onlyvisible --name '^BankSift$' | wc -l)" -ge 2 ]; do
    [ $((SECONDS - started)) -lt 60 ] || { echo "no scan of the log and its progress came"; exit 1; }
    sleep 0.1
done

kill "-$signal" "$pid"
started=$SECONDS
# The read is held for good: an end that waited for it would never come.
while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - started)) -lt 30 ]; do
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running 30 s after SIG$signal"
    exit 1
fi
wait "$waiter"
pid= waiter=
ending=$(sed -n 2p "$folder/waiter")
echo "ended within $((SECONDS - started)) s of SIG$signal: $ending"
[ "$ending" = "exited with $((128 + number))" ]
