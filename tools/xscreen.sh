# The X server of their own that docs_pictures.sh and pointer_walk.sh drive
# the program on, sourced by both. The script sets $name (for its messages)
# and, where a wait may take longer than 30 s, $wait_tries (tries 0.2 s
# apart, 150 unless told), and calls scratch_folder first.

# $work, a scratch folder for the servers' logs and the script's files, and
# what ends the script: the processes it started ($app, $wm, $xvfb) are
# stopped and the folder goes.
scratch_folder() {
    work=$(mktemp -d)
    xvfb=
    wm=
    app=
    trap finish EXIT
    trap 'exit 1' INT TERM
}
finish() {
    # Each process this script started, by its pid.
    for pid in $app $wm $xvfb; do
        kill "$pid" 2> /dev/null || true
    done
    wait 2> /dev/null || true
    rm -rf "$work"
}

# Runs a command until it succeeds, every 0.2 s, $wait_tries times at most.
until_ok() {
    i=0
    until "$@" > /dev/null 2>&1; do
        i=$((i + 1))
        if [ $i -ge "${wait_tries:-150}" ]; then
            echo "$name: gave up waiting for: $*" >&2
            exit 1
        fi
        sleep 0.2
    done
}

# Xvfb (1280 x 1024) on a display number of its own, DISPLAY pointed at it
# and its pid in $xvfb; returns once it answers. The server takes the first
# number free and tells it (-displayfd): a number looked for here, free
# when looked at, could be taken by another script started in the same
# moment before its server took it, and both would share one server.
start_xvfb() {
    local number="$work/xvfb.display"
    : > "$number"
    # -noreset: a program started as the one before it left is not
    # refused while the server would start itself again.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3> "$number" > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    until_ok grep -q '^[0-9][0-9]*$' "$number"
    export DISPLAY=":$(head -n 1 "$number")"
    until_ok xdotool getdisplaygeometry
}

# openbox on that server, its pid in $wm; returns once it manages the
# screen. Started after the script has set HOME, where openbox looks.
start_wm() {
    openbox > "$work/openbox.log" 2>&1 &
    wm=$!
    until_ok sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}
