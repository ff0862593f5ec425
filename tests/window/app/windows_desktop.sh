# What the tests of the Windows program share, sourced: a display of their own, a fresh wine
# prefix, and waiting for a window. The caller sets `work` (a folder that it removes) and `wine`.

# StartDisplay: an Xvfb of the test's own, on the first free display it finds itself.
StartDisplay() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfbPid=$!
    for _ in $(seq 300); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfbPid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start"
        cat "$work/xvfb.log"
        return 1
    fi
    export DISPLAY=":$(cat "$work/display")"
}

# FreshPrefix: a wine prefix with nothing in it but wine's own, and no menu entries copied to the
# host's desktop.
FreshPrefix() {
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset WINEPATH
    "$wine" wineboot --init >"$work/wine.log" 2>&1
    WaitForWine
}

# WaitForWine: every program of the prefix has ended.
WaitForWine() {
    "$(dirname "$wine")/wineserver" -w
}

StopWine() {
    [ -n "${WINEPREFIX:-}" ] && "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    [ -n "${xvfbPid:-}" ] && kill "$xvfbPid" 2>/dev/null || true
}

# WaitForWindow NAME SECONDS: the first visible window whose name matches NAME; windows that come
# and go meanwhile are no error.
WaitForWindow() {
    local found
    for _ in $(seq $(($2 * 4))); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.25
    done
    return 1
}

# CopiedText EXPECTED: the clipboard's text once it equals EXPECTED (line ends as LF), or what it
# held last.
CopiedText() {
    local copied=
    for _ in $(seq 50); do
        copied=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || true
        [ "$copied" = "$1" ] && break
        sleep 0.2
    done
    echo "$copied"
}

# WriteSevenBankLog FILE: four banks unused, three used (00 02 03 06 unused; 01, 04 and 05 used);
# SevenBankReport is what the report of it copies.
WriteSevenBankLog() {
    local bank
    for bank in 0 1 0 0 1 1 0; do
        head -c 4095 /dev/zero
        if [ "$bank" = 1 ]; then printf '\001'; else printf '\000'; fi
    done >"$1"
}
SevenBankReport=$'Unused banks detected:\n00\n02\n03\n06\nUsed banks:\n01\n04\n05'
