#!/usr/bin/env bash
# banksift-cli as scripts meet it, a fresh process each time: what it prints, where, and its exit
# status, for good and bad arguments, unreadable logs, a closed pipe and a full disk.
# Usage: cli_test.sh PROGRAM [RUNNER]; under wine RUNNER starts the .exe, and the checks that need
# what wine cannot give (a FIFO, another user) are left out.
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runner=${2:-}
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
checks=0

cli() {
    if [ -n "$runner" ]; then "$runner" "$program" "$@"; else "$program" "$@"; fi
}

# run ARGS...: the command's stdout in out, stderr in err, status in status.
run() {
    cli "$@" >out 2>err
    status=$?
}

fail() {
    echo "FAIL: $*"
    echo "  stdout: $(head -c 300 out | od -c | head -5)"
    echo "  stderr: $(head -c 300 err)"
    failures=$((failures + 1))
}

# expect STATUS DESCRIPTION: the status, and for 2 and 3 nothing on stdout and a message on stderr.
expect() {
    checks=$((checks + 1))
    [ "$status" -eq "$1" ] || { fail "$2: status $status, not $1"; return; }
    case $1 in
    2)
        [ ! -s out ] || fail "$2: something on stdout"
        grep -q "^banksift-cli: " err && grep -qx "Try 'banksift-cli --help' for more information." err ||
            fail "$2: no message and hint on stderr"
        ;;
    3)
        [ ! -s out ] || fail "$2: something on stdout"
        grep -q "^banksift-cli: " err || fail "$2: no message on stderr"
        ;;
    *) [ ! -s err ] || fail "$2: something on stderr" ;;
    esac
}

# expect_out TEXT DESCRIPTION: stdout is exactly TEXT (printf escapes allowed).
expect_out() {
    checks=$((checks + 1))
    printf "$1" >want
    cmp -s out want || fail "$2: stdout is not what was wanted"
}

# Logs: banks whose first flag is set where the pattern says #.
log() {
    local name=$1 pattern=$2 i
    : >"$name"
    for ((i = 0; i < ${#pattern}; i++)); do
        if [ "${pattern:i:1}" = "#" ]; then printf '\001' >>"$name"; else printf '\000' >>"$name"; fi
        head -c 4095 /dev/zero >>"$name"
    done
}
log three.cdl '#.#'
log used.cdl '###'
log other.cdl '..##'
log -odd.cdl '.'
head -c $((64 << 20)) /dev/zero >big.cdl

run --version
expect 0 "--version"
expect_out 'banksift-cli 1.00\n' "--version"
run banks three.cdl --help
expect 0 "--help"
head -1 out | grep -q '^Usage: banksift-cli' || fail "--help prints no usage"

# The report's own text, CR LF and all; the title on a line of its own first.
run banks three.cdl
expect 0 "banks"
expect_out 'Unused banks detected:\r\n01\r\nUsed banks:\r\n00\r\n02\r\n' "banks"
run banks --title used.cdl
expect 0 "banks --title"
expect_out 'No Unused Banks\r\nNo unused banks detected' "banks --title, none unused"
# Two logs: a bank counts as unused only when both call it unused; the longer sets the length.
run banks three.cdl other.cdl
expect 0 "banks of two logs"
expect_out 'Unused banks detected:\r\n01\r\nUsed banks:\r\n00\r\n02\r\n03\r\n' "banks of two logs"
run ranges three.cdl
expect 0 "ranges"
run ranges --format=csv -- -odd.cdl
expect 0 "ranges of -odd.cdl after --"
expect_out 'first,last,size,bank,bank_size\nlog,-odd.cdl\n0x000000,0x000FFF,4096,00,4096\n' "ranges csv"

# free: runs of never-accessed bytes, within banks; of two logs, bytes zero in both.
run free three.cdl
expect 0 "free"
expect_out '00, 0x000001-0x000FFF, 4095 bytes\n01, 0x001000-0x001FFF, 4096 bytes (4 KiB)\n02, 0x002001-0x002FFF, 4095 bytes\n' "free"
run free --min 4K three.cdl other.cdl
expect 0 "free of two logs"
expect_out '01, 0x001000-0x001FFF, 4096 bytes (4 KiB)\n' "free of two logs, runs of 4 KiB"
run free --min 300 --bank-size 8K --format csv three.cdl
expect 0 "free in 8 KiB banks as CSV"
expect_out 'first,last,size,bank,bank_size\nlog,three.cdl\n0x000001,0x001FFF,8191,00,8192\n0x002001,0x002FFF,4095,01,8192\n' "free csv"

# A ROM beside the logs: each run's ROM offsets and what the ROM holds there.
head -c $((3 * 4096)) /dev/zero | tr '\0' '\377' >game.bin
run ranges --rom game.bin --format csv three.cdl
expect 0 "ranges with a ROM"
expect_out 'first,last,size,bank,bank_size,rom_first,rom_last,rom_bytes\nlog,three.cdl\nrom,game.bin\n0x001000,0x001FFF,4096,01,4096,0x001000,0x001FFF,padding FF\n' "ranges with a ROM"

# An iNES ROM as long as the log: the text in its PRG and CHR parts, as the window shows them, each
# part's banks and offsets its own; CSV keeps the log's offsets, which check takes, with no run
# across the parts; the parts' text is refused there.
log program.cdl '#....#'
{ printf 'NES\032\001\001' && head -c 10 /dev/zero && head -c $((24 << 10)) /dev/zero | tr '\0' '\377'; } >program.nes
run banks --rom program.nes program.cdl
expect 0 "banks in parts"
expect_out 'PRG (program), 16 KiB\r\nUnused banks detected:\r\n01\r\n02\r\n03\r\nUsed banks:\r\n00\r\nCHR (graphics), 8 KiB\r\nUnused banks detected:\r\n00\r\nUsed banks:\r\n01\r\n' "banks in parts"
run ranges --rom program.nes program.cdl
expect 0 "ranges in parts"
expect_out 'PRG (program), 16 KiB\n01-03, 0x001000-0x003FFF, 12 KiB, ROM 0x001010-0x00400F, padding FF\nCHR (graphics), 8 KiB\n00, 0x000000-0x000FFF, 4 KiB, ROM 0x004010-0x00500F, padding FF\n' "ranges in parts"
run ranges --rom program.nes --format csv program.cdl
expect 0 "ranges in parts as CSV"
expect_out 'first,last,size,bank,bank_size,rom_first,rom_last,rom_bytes,part\nlog,program.cdl\nrom,program.nes\n0x001000,0x003FFF,12288,01-03,4096,0x001010,0x00400F,padding FF,PRG\n0x004000,0x004FFF,4096,04,4096,0x004010,0x00500F,padding FF,CHR\n' "ranges in parts as CSV"
cli ranges --rom program.nes program.cdl | cli check program.cdl --ranges-from - >out 2>err
status=$?
expect 2 "check of the ranges of parts"
cli ranges --rom program.nes --format csv program.cdl | cli check program.cdl --ranges-from - >out 2>err
status=$?
expect 0 "check of the CSV of ranges with a ROM"
run free --rom program.nes --min 4K program.cdl
expect 0 "free with a ROM in parts"
expect_out '01, 0x001000-0x001FFF, 4096 bytes (4 KiB), in PRG, ROM 0x001010-0x00200F, padding FF\n02, 0x002000-0x002FFF, 4096 bytes (4 KiB), in PRG, ROM 0x002010-0x00300F, padding FF\n03, 0x003000-0x003FFF, 4096 bytes (4 KiB), in PRG, ROM 0x003010-0x00400F, padding FF\n04, 0x004000-0x004FFF, 4096 bytes (4 KiB), in CHR, ROM 0x004010-0x00500F, padding FF\n' "free with a ROM in parts"
# In 32 KiB banks the run from PRG's bank 0 on ends where CHR starts.
run free --rom program.nes --bank-size 32K --min 4K program.cdl
expect 0 "free with a ROM in 32 KiB banks"
expect_out '00, 0x000001-0x003FFF, 16383 bytes, in PRG, ROM 0x000011-0x00400F, padding FF\n00, 0x004000-0x004FFF, 4096 bytes (4 KiB), in CHR, ROM 0x004010-0x00500F, padding FF\n' "no run of free across the parts"
# Its JSON ends with the view's summary, the free total split by what the ROM holds there.
run free --rom program.nes --format json program.cdl
expect 0 "free with a ROM in JSON"
grep -q '"summary":\["Runs of at least 256 bytes in 4 KiB banks: 6 runs, 23.9 KiB, of which 7.9 KiB in used banks","PRG: 4 runs, 15.9 KiB; CHR: 2 runs, 7.9 KiB","Free 23.9 KiB: 23.9 KiB padding, 0 bytes holding data"\]}$' out ||
    fail "free's JSON has no summary that splits the free total"
cli free --rom program.nes --format csv program.cdl | cli check program.cdl --ranges-from - >out 2>err
status=$?
expect 0 "check of the CSV of free with a ROM"
run ranges --rom program.nes --format json program.cdl
expect 0 "ranges in JSON with parts"
grep -q '"rom":"program.nes".*"parts":\[{"name":"PRG","heading":"PRG (program), 16 KiB","first_bank":0,"banks":4},{"name":"CHR".*"last_bank":3,.*"part":"PRG"},{"first_bank":4,' out ||
    fail "JSON names no ROM or parts, or a run crosses them"

# check: 0 when nothing in the ranges was accessed, 1 and a line a run when something was.
run check three.cdl --range 0x1000-0x1FFF --range 0x2001-8200
expect 0 "check of unread bytes"
run check three.cdl other.cdl --range 0x1FFF-0x2000 --range 0-0
expect 1 "check of read bytes"
expect_out '0x000000-0x000000, 1 byte, accessed in three.cdl\n0x002000-0x002000, 1 byte, accessed in three.cdl\n0x002000-0x002000, 1 byte, accessed in other.cdl\n' "check's lines"
cli ranges three.cdl | cli check three.cdl --ranges-from - >out 2>err
status=$?
expect 0 "check of the ranges that ranges printed"
cli free --format csv three.cdl | cli check three.cdl --ranges-from - >out 2>err
status=$?
expect 0 "check of the CSV that free wrote"
cli free other.cdl | cli check three.cdl other.cdl --ranges-from - >out 2>err
status=$?
expect 1 "check of one log's free space against two logs"
expect_out '0x000000-0x000000, 1 byte, accessed in three.cdl\n' "free space of one log read in the other"

# Bad arguments: status 2, the message and the hint on stderr, nothing on stdout.
printf '' >empty.txt
printf '0x1000-0x1FFF\nnot a range\n' >badline.txt
while IFS='|' read -r description arguments; do
    eval "run $arguments"
    expect 2 "$description"
done <<'CASES'
no arguments|
no command|three.cdl
an unknown command|bank three.cdl
no log|banks
an unknown option|banks --frobnicate three.cdl
a missing value|check three.cdl --range
an option of another command|banks --min 16 three.cdl
a ROM for a check|check --rom game.bin --range 0-1 three.cdl
--min 0|free --min 0 three.cdl
--min -1|free --min -1 three.cdl
--bank-size 3K|free --bank-size 3K three.cdl
--format given twice|banks --format csv --format json three.cdl
an unknown format|banks --format xml three.cdl
a range reversed|check three.cdl --range 0x2000-0x1000
ranges overlapping|check three.cdl --range 0-0x1000 --range 0x1000-0x1FFF
a range past the end|check three.cdl --range 0x2000-0x3000
a range that is no range|check three.cdl --range 0x2000
no range|check three.cdl
an empty --ranges-from file|check three.cdl --ranges-from empty.txt
a --ranges-from file with a bad line|check three.cdl --ranges-from badline.txt
CASES

# Logs that cannot be read: status 3, "banksift-cli: PATH: reason", and nothing on stdout, even
# when another log could be read.
mkdir folder.cdl
while IFS='|' read -r description arguments; do
    eval "run $arguments"
    expect 3 "$description"
done <<'CASES'
a missing log|banks missing.cdl
a missing log after a good one|banks three.cdl missing.cdl
a log that is a folder|ranges folder.cdl
a missing --ranges-from file|check three.cdl --ranges-from missing.txt
a missing ROM|ranges --rom missing.bin three.cdl
a ROM that is a folder|ranges --rom folder.cdl three.cdl
CASES
grep -q '^banksift-cli: folder.cdl: ' err || run ranges folder.cdl
grep -q '^banksift-cli: folder.cdl: ' err || fail "a folder: the message does not name it"

# A name with a newline: on stdout as it is, on stderr escaped. Windows has no such names.
if [ -z "$runner" ]; then
    log "$(printf 'new\nline.cdl')" '#'
    run check "$(printf 'new\nline.cdl')" --range 0-0
    expect 1 "check of a log with a newline in its name"
    expect_out '0x000000-0x000000, 1 byte, accessed in new\nline.cdl\n' "a newline's name on stdout"
fi
run banks "$(printf 'gone\n.cdl')"
expect 3 "a missing log with a newline in its name"
grep -q '^banksift-cli: gone\\u000A\.cdl: ' err || fail "the name is not escaped on stderr"
# A name that spells an escape reads back one way: its backslash doubled. On Windows a backslash
# separates folders.
if [ -z "$runner" ]; then
    run banks 'gone\u000A.cdl'
    expect 3 "a missing log whose name spells an escape"
    grep -q '^banksift-cli: gone\\\\u000A\.cdl: ' err || fail "the look-alike escape is not told apart"
fi

# A closed pipe ends the program quietly, as SIGPIPE ends it, also where SIGPIPE is ignored; a
# full disk is an error.
cli banks big.cdl 2>err | head -c 10 >/dev/null
statuses=("${PIPESTATUS[@]}")
checks=$((checks + 1))
[ "${statuses[0]}" -eq 141 ] && [ ! -s err ] || fail "closed pipe: status ${statuses[0]}, stderr $(cat err)"
(trap '' PIPE && cli banks big.cdl 2>err | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}")
status=$?
checks=$((checks + 1))
[ "$status" -eq 141 ] && [ ! -s err ] || fail "closed pipe, SIGPIPE ignored: status $status"
if [ -w /dev/full ]; then
    cli banks three.cdl >/dev/full 2>err
    status=$?
    : >out
    expect 3 "a full disk"
    grep -q '^banksift-cli: standard output: ' err || fail "a full disk: no message naming the output"
fi

if [ -z "$runner" ]; then
    mkfifo fifo.cdl
    run banks fifo.cdl
    expect 3 "a log that is a FIFO"
    run banks /dev/zero
    expect 3 "a log that is a device"
    log secret.cdl '.'
    chmod 000 secret.cdl
    # Root reads every file: the check runs as nobody where it can.
    if [ "$(id -u)" -ne 0 ]; then
        run banks secret.cdl
        expect 3 "an unreadable log"
    elif command -v setpriv >/dev/null; then
        chmod o+rx "$work" "$(dirname "$program")"
        setpriv --reuid=65534 --regid=65534 --clear-groups "$program" banks secret.cdl >out 2>err
        status=$?
        expect 3 "an unreadable log"
        grep -q '^banksift-cli: secret.cdl: Permission denied$' err || fail "unreadable: $(cat err)"
    fi
fi

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
