#!/bin/sh
# cmake/rerun-silent-start.sh with a program that fails or passes, silently or not, run by run:
# only a failure that wrote nothing is started once more, with one line that says so, and the
# output, the streams and the exit status come through as the program gave them.
# Usage: rerun_silent_start_test.sh RERUN_SCRIPT
set -u
rerun=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
failures=0
checks=0

# The program: its Nth start does the Nth word of its plan. silentN: exit N with no output;
# outN and errN: a line on stdout or stderr, then exit N; pass: a line on stdout, then exit 0.
cat >"$work/program" <<'PROGRAM'
#!/bin/sh
count=$1
shift
echo start >>"$count"
runs=$(wc -l <"$count")
shift $((runs - 1))
case $1 in
silent*) exit "${1#silent}" ;;
out*) echo "out of run $runs"; exit "${1#out}" ;;
err*) echo "err of run $runs" >&2; exit "${1#err}" ;;
pass) echo "passed in run $runs" ;;
esac
PROGRAM
chmod +x "$work/program"

# run PLAN...: the wrapper and the program with stdout and stderr on pipes of their own, as CTest
# gives; sets out, err, status and runs.
run() {
    : >"$work/count"
    {
        {
            sh "$rerun" "$work/program" "$work/count" "$@"
            echo $? >"$work/status"
        } 2>&1 1>&3 3>&- | cat >"$work/err"
    } 3>&1 | cat >"$work/out"
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    status=$(cat "$work/status")
    runs=$(wc -l <"$work/count")
}

# expect WHAT STATUS RUNS OUT ERR: what run gave.
expect() {
    checks=$((checks + 1))
    if [ "$status" != "$2" ] || [ "$runs" -ne "$3" ] || [ "$out" != "$4" ] || [ "$err" != "$5" ]; then
        failures=$((failures + 1))
        echo "FAIL: $1: status $status, $runs runs, stdout '$out', stderr '$err'"
    fi
}

line="rerun-silent-start.sh: $work/program $work/count"
run silent1 pass
expect "a silent failure, then a pass" 0 2 "passed in run 2" "$line silent1 pass ended with status 1 before writing anything; started once more"
run silent3 silent4
expect "two silent failures" 4 2 "" "$line silent3 silent4 ended with status 3 before writing anything; started once more"
run out1 pass
expect "a failure with a line on stdout" 1 1 "out of run 1" ""
run err5 pass
expect "a failure with a line on stderr" 5 1 "" "err of run 1"
run silent0 pass
expect "a silent pass" 0 1 "" ""
run pass pass
expect "a pass" 0 1 "passed in run 1" ""

# A program writing to a file is started once, as it is: its stdout is no pipe to watch.
: >"$work/count"
sh "$rerun" "$work/program" "$work/count" silent2 pass >"$work/out" 2>"$work/err"
status=$?
out=$(cat "$work/out")
err=$(cat "$work/err")
runs=$(wc -l <"$work/count")
expect "a silent failure into a file" 2 1 "" ""

# Arguments come through as they were, stdin too, and a line reaches the reader while the program
# still runs: it ends only once the reader has seen it.
cat >"$work/echo" <<'PROGRAM'
#!/bin/sh
printf '[%s]\n' "$@"
cat
echo waiting
until [ -e "$0.seen" ]; do sleep 0.05; done
PROGRAM
chmod +x "$work/echo"
checks=$((checks + 1))
printf 'from stdin\n' | sh "$rerun" "$work/echo" 'a b' '*' '$HOME' '' "it's" 2>&1 | {
    while IFS= read -r got && [ "$got" != waiting ]; do
        echo "$got"
    done
    touch "$work/echo.seen"
    cat
} >"$work/out"
printf '[a b]\n[*]\n[$HOME]\n[]\n[it'\''s]\nfrom stdin\n' >"$work/want"
cmp -s "$work/out" "$work/want" || {
    failures=$((failures + 1))
    echo "FAIL: arguments and stdin: $(cat "$work/out")"
}

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
