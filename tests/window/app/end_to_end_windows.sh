#!/usr/bin/env bash
# Packs the zip for Windows users, unzips it into a fresh wine prefix with nothing else, runs its
# banksift-cli.exe on a log, starts
# BankSift.exe on an X server of its own in a folder of logs, presses "Get Unused Banks", copies the report with
# Ctrl+A, Ctrl+C and checks the text read back from the X clipboard. With BANKSIFT_SCREENSHOT set
# to a file, also saves the screen with the report up there (docs/windows.png).
# Usage: end_to_end_windows.sh BUILD_DIR WINE XVFB XDOTOOL XCLIP
set -euo pipefail
build=$1 wine=$2 xvfb=${3:-} xdotool=${4:-} xclip=${5:-}
for tool in "$wine" "$xvfb" "$xdotool" "$xclip" "$(command -v xauth || true)"; do
    if [ ! -x "$tool" ]; then
        echo "wine, Xvfb, xauth, xdotool or xclip is missing: skipped"
        exit 77
    fi
done

source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    WINEPREFIX="$work/prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    StopDisplay
    rm -rf "$work"
}
trap cleanup EXIT
StartDisplay "$xvfb" 800x600x24

(cd "$build" && cpack -G ZIP -B "$work/out" >/dev/null)
zip="$work/out/BankSift-1.00-win64.zip"
[ -f "$zip" ] || { echo "no BankSift-1.00-win64.zip was made"; exit 1; }
size=$(stat -c %s "$zip")
echo "BankSift-1.00-win64.zip: $size bytes"
[ "$size" -le $((12 * 1024 * 1024)) ] || { echo "the zip is over 12 MiB"; exit 1; }
(cd "$work" && unzip -q "$zip")
exe="$work/BankSift-1.00-win64/BankSift.exe"

# Four banks unused, three used: 00 02 03 06 unused; 01, 04 and 05 used.
logs="$work/logs"
mkdir -p "$logs"
for bank in 0 1 0 0 1 1 0; do
    head -c 4095 /dev/zero
    if [ "$bank" = 1 ]; then printf '\001'; else printf '\000'; fi
done >"$logs/game.cdl"
expected=$'Unused banks detected:\n00\n02\n03\n06\nUsed banks:\n01\n04\n05'

# A fresh prefix: nothing but what the zip holds, no WINEPATH to other DLLs.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset WINEPATH
"$wine" wineboot --init >"$work/wine.log" 2>&1
"$(dirname "$wine")/wineserver" -w

# The zip's banksift-cli.exe is a console program that runs with what the zip holds alone.
cli="$work/BankSift-1.00-win64/banksift-cli.exe"
subsystem=$(objdump -p "$cli" | grep '^Subsystem') || true
[[ $subsystem == *"(Windows CUI)"* ]] || { echo "banksift-cli.exe is no console program: $subsystem"; exit 1; }
printed=$(cd "$logs" && "$wine" "$cli" banks game.cdl 2>>"$work/wine.log" | od -An -c | tr -s ' \n' ' ')
wanted=$(while IFS= read -r line; do printf '%s\r\n' "$line"; done <<<"$expected" | od -An -c | tr -s ' \n' ' ')
[ "$printed" = "$wanted" ] || { echo "banksift-cli.exe printed:$printed"; exit 1; }
echo "banksift-cli.exe from the zip printed the report"
cd "$logs"
"$wine" "$exe" >>"$work/wine.log" 2>&1 &
pid=$!

# The first visible window named $1 within $2 seconds; windows that come and go meanwhile are
# no error.
WaitForWindow() {
    local found
    for _ in $(seq $(($2 * 4))); do
        found=$("$xdotool" search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.25
    done
    return 1
}

if ! window=$(WaitForWindow '^BankSift$' 120); then
    echo "no BankSift window appeared"
    cat "$work/wine.log"
    exit 1
fi
echo "window $window appeared"
# The button, by its place in the window (96, 312; 121 by 25).
"$xdotool" mousemove --window "$window" 156 324 click 1
if ! report=$(WaitForWindow '^Unused Banks$' 30); then
    echo "no report window appeared"
    exit 1
fi
echo "report window $report appeared"
"$xdotool" windowfocus --sync "$report"
sleep 1
"$xdotool" key --window "$report" --delay 200 ctrl+a ctrl+c
copied=
for _ in $(seq 50); do
    copied=$("$xclip" -o -selection clipboard 2>/dev/null | tr -d '\r') || true
    [ "$copied" = "$expected" ] && break
    sleep 0.2
done
if [ "$copied" != "$expected" ]; then
    echo "the copied report differs:"
    diff <(echo "$expected") <(echo "$copied") || true
    exit 1
fi
echo "the copied report is exact"

if [ -n "${BANKSIFT_SCREENSHOT:-}" ]; then
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmcrop 2>/dev/null | pnmtopng >"$BANKSIFT_SCREENSHOT"
    echo "screenshot in $BANKSIFT_SCREENSHOT"
fi
