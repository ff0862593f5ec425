#!/bin/sh
# Usage: rerun-silent-start.sh COMMAND [ARGUMENT...]
# Runs COMMAND; when it fails having written nothing at all to stdout and stderr, says so in one
# line on stderr and runs it once more. Now and then wine ends a program at its start like that,
# before any of the program runs, and every test program writes a line before its first test, so
# a silent failure is wine's and any failure with output is the program's. The output streams to
# stdout and stderr as the program writes it, each through a watcher that notes its first byte.
# Only pipes are watched: a program writing to a file or device (a full disk, a terminal) meets
# that file itself, and is started once, as it is.
set -u

if [ "$#" -eq 0 ]; then
    echo "rerun-silent-start.sh: no command" >&2
    exit 2
fi
if [ ! -p /dev/stdout ] || [ ! -p /dev/stderr ]; then
    exec "$@"
fi

folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# watch NAME: copies the FIFO NAME to stdout, its first byte alone first (dd's "records out" line,
# in the C locale's words, tells whether there was one), then the rest.
watch() {
    {
        LC_ALL=C dd bs=1 count=1 2>"$folder/$1.first" && cat
    } <"$folder/$1"
}

# attempt COMMAND...: runs it with both streams watched; sets status, and silent when it wrote
# nothing.
attempt() {
    rm -f "$folder/out" "$folder/err" "$folder/out.first" "$folder/err.first"
    mkfifo "$folder/out" "$folder/err" || exit 1
    watch out &
    outWatcher=$!
    watch err >&2 &
    errWatcher=$!
    "$@" >"$folder/out" 2>"$folder/err"
    status=$?
    wait "$outWatcher"
    wait "$errWatcher"
    silent=yes
    for stream in out err; do
        grep -q '^0+0 records out' "$folder/$stream.first" || silent=no
    done
}

attempt "$@"
if [ "$status" -ne 0 ] && [ "$silent" = yes ]; then
    echo "rerun-silent-start.sh: $* ended with status $status before writing anything; started once more" >&2
    attempt "$@"
fi
exit "$status"
