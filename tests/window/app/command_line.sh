#!/usr/bin/env bash
# The window program's own options, with no display at all: --help and --version print and exit
# 0, any other option is refused with the usage and status 2, and no window is tried.
# Usage: command_line.sh BANKSIFT
set -uo pipefail
banksift=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check DESCRIPTION STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...: '' for an empty stream.
check() {
    local description=$1 want=$2 out=$3 err=$4 status
    shift 4
    # xcb without a display fails at once, should the program try a window.
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$banksift" "$@" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq "$want" ] || { echo "FAIL $description: status $status, not $want"; failures=$((failures + 1)); }
    for stream in out err; do
        local pattern=$out
        [ $stream = err ] && pattern=$err
        if [ -z "$pattern" ]; then
            [ ! -s "$work/$stream" ] || { echo "FAIL $description: std$stream: $(cat "$work/$stream")"; failures=$((failures + 1)); }
        else
            grep -qx -- "$pattern" "$work/$stream" || { echo "FAIL $description: std$stream lacks $pattern: $(cat "$work/$stream")"; failures=$((failures + 1)); }
        fi
    done
}

check "--help" 0 'Usage: banksift \[LOG | FOLDER\] \[LOG...\]' '' --help
check "-h after a path" 0 'Usage: banksift \[LOG | FOLDER\] \[LOG...\]' '' game.cdl -h
check "--version" 0 'banksift 1.00' '' --version
check "an unknown option" 2 '' "banksift: unknown option '-odd.cdl'" -odd.cdl
check "a toolkit's option" 2 '' 'Usage: banksift \[LOG | FOLDER\] \[LOG...\]' -style fusion
echo "$failures failed"
[ "$failures" -eq 0 ]
