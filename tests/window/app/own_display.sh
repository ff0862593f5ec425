# Sourced by the end-to-end scripts: an X server of their own. Xvfb takes a free display number
# itself and says which (-displayfd), so two runs never race for one, and it admits only clients
# that hold this run's cookie.
#   StartDisplay XVFB WIDTHxHEIGHTxDEPTH   sets DISPLAY and XAUTHORITY; false when no server came up
#   StopDisplay                            ends the server and removes its cookie (safe to repeat)
# The caller sets its EXIT trap, calling StopDisplay, before StartDisplay.

displayFolder=
displayServer=

StartDisplay() {
    local xvfb=$1 screen=$2 cookie number
    displayFolder=$(mktemp -d)
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    # The server takes every cookie of its file, whatever display the entry names; the clients
    # look for their display's, known once the server runs.
    : >"$displayFolder/server"
    xauth -q -f "$displayFolder/server" add :0 . "$cookie"
    mkfifo "$displayFolder/number"
    "$xvfb" -displayfd 3 -auth "$displayFolder/server" -nolisten tcp -screen 0 "$screen" \
        3>"$displayFolder/number" 2>"$displayFolder/server.log" &
    displayServer=$!
    # The server writes the number once it takes connections; a server that fails closes the pipe.
    read -r number <"$displayFolder/number" || true
    if [ -z "$number" ]; then
        echo "Xvfb did not start:"
        cat "$displayFolder/server.log"
        return 1
    fi
    export DISPLAY=":$number" XAUTHORITY="$displayFolder/clients"
    : >"$XAUTHORITY"
    xauth -q add "$DISPLAY" . "$cookie"
}

StopDisplay() {
    if [ -n "$displayServer" ]; then
        kill "$displayServer" 2>/dev/null || true
        wait "$displayServer" 2>/dev/null || true
        displayServer=
    fi
    if [ -n "$displayFolder" ]; then
        rm -rf "$displayFolder"
        displayFolder=
    fi
}
