#!/usr/bin/env bash
# Starts the real program on an X server of its own, as a mount that stopped answering holds it
# (STALLED_READS, preloaded, holds the calls for good), sends the signal named once the program
# waits on the mount, and expects it to end by itself with 128 + the signal's number, as a shell
# expects. With "scan", the folder holds one log whose reads never return: a scan is started
# from the keyboard, and the signal comes once the read is under way and the progress dialog is
# up. With "argument", the program is given a log on the stalled mount, whose every look never
# returns: the window must still say that the log does not answer before the signal comes. With
# "start", the program starts in a folder on the stalled mount, whose every look never returns:
# the window must still come and say that its folder does not answer. With "rom", a scan as with
# "scan", but the log reads well and the ROM beside it never returns.
# Usage: terminate_during_scan.sh BANKSIFT STALLED_READS XVFB XDOTOOL TERM|INT|HUP
#        [scan|argument|start|rom]
set -euo pipefail
banksift=$1 stalledReads=$2 xvfb=${3:-} xdotool=${4:-} signal=${5:-TERM} mode=${6:-scan}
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

mkdir "$folder/home"
cd "$folder/home" # the start folder, listed; the mount beside it is not
if [ "$mode" = argument ] || [ "$mode" = start ]; then
    mkdir "$folder/mount"
    log="$folder/mount/stalled.cdl"
    head -c 1M /dev/zero >"$log"
    export BANKSIFT_STALLED_FOLDER="$folder/mount"
    reached="$folder/mount.reached"
    arguments=("$log")
    if [ "$mode" = start ]; then
        cd "$folder/mount"
        arguments=()
    fi
else
    log="$folder/home/stalled.cdl"
    head -c 1M /dev/zero >"$log"
    stalled=$log
    if [ "$mode" = rom ]; then
        stalled="$folder/home/stalled.bin"
        head -c 1M /dev/zero >"$stalled"
    fi
    export BANKSIFT_STALLED_LOG="$stalled"
    reached="$stalled.reached"
    arguments=()
fi
# A shell's wait gives 128 + n for an exit with that status and for a death by signal n alike; the
# waiter tells them apart, and says the program's pid first.
QT_QPA_PLATFORM=xcb python3 -c '
import os, sys
child = os.fork()
if child == 0:
    os.environ["LD_PRELOAD"] = sys.argv[2]
    os.execv(sys.argv[1], sys.argv[1:2] + sys.argv[3:])
print(child, flush=True)
_, status = os.waitpid(child, 0)
print(f"exited with {os.WEXITSTATUS(status)}" if os.WIFEXITED(status)
      else f"killed by signal {os.WTERMSIG(status)}", flush=True)
' "$banksift" "$stalledReads" "${arguments[@]}" >"$folder/waiter" &
waiter=$!
until [ -s "$folder/waiter" ]; do sleep 0.05; done
pid=$(head -n 1 "$folder/waiter")

if ! window=$(timeout 60 "$xdotool" search --sync --onlyvisible --name '^BankSift$' | head -n 1) ||
    [ -z "$window" ]; then
    echo "no window appeared"
    exit 1
fi
"$xdotool" windowfocus --sync "$window"
# The read never returns, so the progress dialog, which bears the program's name too, comes; the
# look at the log given, or at the start folder, never returns, so the box that says so, which
# bears it too, comes.
[ "$mode" = argument ] || [ "$mode" = start ] || "$xdotool" key --delay 100 Tab Tab Tab space
started=$SECONDS
until [ -e "$reached" ] && [ "$("$xdotool" search --onlyvisible --name '^BankSift$' | wc -l)" -ge 2 ]; do
    [ $((SECONDS - started)) -lt 60 ] || { echo "the program never waited on the mount and went on"; exit 1; }
    sleep 0.1
done

kill "-$signal" "$pid"
started=$SECONDS
# The call is held for good: an end that waited for it would never come.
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
