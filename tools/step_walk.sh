#!/bin/bash
# What each step a user takes on a big drawing seen whole costs, as a user
# takes it:
#
#   tools/step_walk.sh [PROGRAM [DRAWING [RUNS]]]
#
# The program (by default the release build, `make release`) is started on
# an X server of its own (Xvfb, 1280 x 1024) under openbox, in a scratch
# home, opens DRAWING ("dense:N", the dense page of N rectangles the
# benchmarks write, 16000 by default; or a file) through "Fichier" >
# "Ouvrir...", and is walked with xdotool, the page seen whole: "Sélection",
# a band over the whole page, a drag of everything, "Annuler" and
# "Refaire" of the move, Delete and its undo, Ctrl+C, Ctrl+X, Ctrl+V,
# "Enregistrer" (the tool bar's button, the document keeping its name),
# "Ouvrir" of the saved file and a band again, "Loupe sur page" from 800 %
# and the zoom typed from 800 % to 100 %. RUNS times (1 unless told).
# Each step prints its wall time, from the event sent to the last
# processor tick the program spent on it (read from /proc/PID/stat every
# 5 ms until the program has been idle for 1.5 s), and the program's
# processor time (utime + stime, in ticks of 10 ms). With WALK_SHOTS naming
# a folder, a grab of the screen after each step is put there
# (RUN-STEP.png).
# Needs Xvfb, openbox, xdotool, xprop (x11-utils), python3 and, for the
# grabs, ImageMagick's import.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/release/lumbra}")
dense=
case "${2:-dense:16000}" in
dense:*) dense=${2#dense:} drawing= ;;
*) drawing=$(realpath "$2") ;;
esac
[ -z "${2:-}" ] && dense=16000
runs=${3:-1}
if [ ! -x "$program" ]; then
    echo "step_walk: no program at $program (make release)" >&2
    exit 1
fi
for tool in Xvfb openbox xdotool xprop python3; do
    command -v "$tool" > /dev/null || {
        echo "step_walk: $tool is missing" >&2
        exit 1
    }
done

name=step_walk
. "$here/tools/xscreen.sh"
scratch_folder

if [ -n "$dense" ]; then
    bench=${WALK_BENCH:-$here/build/bench/bench/pageview_motion_bench}
    [ -x "$bench" ] || {
        echo "step_walk: no benchmark at $bench (make bench)" >&2
        exit 1
    }
    ZUVI_MOTION_PAGES="$work" "$bench" --benchmark_filter="^BM_Status/$dense/" \
        > "$work/bench.log" 2>&1 || {
        cat "$work/bench.log" >&2
        exit 1
    }
    drawing="$work/dense_$dense.lumbra"
    [ -f "$drawing" ] || {
        echo "step_walk: no page of $dense rectangles written" >&2
        exit 1
    }
fi

# A page of 64,000 rectangles takes a while to open: waits of 120 s.
wait_tries=600
start_xvfb
mkdir -p "$work/home"
export HOME="$work/home"
start_wm
cd "$HOME"

# The watcher: sends the step's event (the arguments, an xdotool command
# line), then reads the program's ticks every 5 ms until it has spent
# nothing for 1.5 s; prints the wall time to its last tick and the ticks.
cat > "$work/step.py" << 'EOF'
import subprocess, sys, time
pid = sys.argv[1]
def ticks():
    with open("/proc/%s/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])
# Idle first, so that the step's ticks are its own.
last, seen = ticks(), time.monotonic()
while time.monotonic() - seen < 1.0:
    time.sleep(0.005)
    now = ticks()
    if now != last:
        last, seen = now, time.monotonic()
start_ticks = ticks()
t0 = time.monotonic()
subprocess.run(["xdotool"] + sys.argv[2:], check=True)
last, last_change = ticks(), time.monotonic()
while time.monotonic() - last_change < 1.5:
    time.sleep(0.005)
    now = ticks()
    if now != last:
        last, last_change = now, time.monotonic()
print("%.2f %d" % (last_change - t0, last - start_ticks))
EOF

shot() {
    if [ -n "${WALK_SHOTS:-}" ] && command -v import > /dev/null; then
        import -window root "$WALK_SHOTS/$1.png"
    fi
}
# One step: its label, then the xdotool arguments.
step() {
    label=$1
    shift
    set -- $(python3 "$work/step.py" "$app" "$@")
    printf '| %-34s | %6s s | %5s |\n' "$label" "$1" "$(awk -v t="$2" 'BEGIN { printf "%.2f", t / 100 }')"
    shot "$run-$(echo "$label" | tr -c 'a-zA-Z0-9\n' _)"
}

# Where things are: the main window's working area at (40, 40), the
# palette's at (20, 100) (the program places them so); the toolbar's
# buttons on the row y = 70, the zoom field at the bottom left.
save_button="mousemove 98 70 click 1"
page_zoom="mousemove 466 70 click 1"
select_mode() { xdotool mousemove 72 112 click 1; }
# Where the pointer rests between steps: off the program's windows, so
# that no object under it has its frame marching (a tick every 50 ms, which
# puts the collector's pass after an edit off for minutes).
away="mousemove 1000 500"
# A band from the page view's top left corner to its bottom right one.
band="mousemove 100 104 mousedown 1 mousemove 400 500 mousemove 748 978 sleep 0.1 mouseup 1 $away"

open_file() {
    xdotool mousemove 74 70 click 1
    until_ok xdotool search --onlyvisible --name '^Ouvrir$'
    sleep 0.5
    xdotool key Home shift+End
    xdotool type "$1"
    sleep 0.3
}
typed_zoom() {
    echo "mousemove 81 994 click --repeat 3 1 key Home shift+End type $1 key Return $away"
}

[ -n "${WALK_SHOTS:-}" ] && mkdir -p "$WALK_SHOTS"
cp "$drawing" "$HOME/walk.lumbra"
for run in $(seq 1 "$runs"); do
    cp "$HOME/walk.lumbra" "$HOME/walk-$run.lumbra"
    "$program" > "$work/lumbra-$run.log" 2>&1 &
    app=$!
    until_ok xdotool search --onlyvisible --name '^Outils$'
    sleep 2
    echo "== run $run, $(basename "$drawing")"
    echo "| step | wall | program |"
    echo "|---|---|---|"
    open_file "walk-$run.lumbra"
    step "open" key Return
    select_mode
    step "band selecting all" $band
    step "drag (move all)" mousemove 420 540 mousedown 1 mousemove 425 545 mousemove 430 550 mousemove 440 560 sleep 0.1 mouseup 1 $away
    step "undo of the move" key ctrl+z
    step "redo of the move" key ctrl+a
    step "delete" key Delete
    step "undo of the delete" key ctrl+z
    step "copy" key ctrl+c
    step "cut" key ctrl+x
    step "paste" key ctrl+v
    # The document has its name: the tool bar's button saves it there.
    step "save" $save_button
    open_file "walk-$run.lumbra"
    step "open the saved file" key Return
    select_mode
    step "band selecting all again" $band
    xdotool $(typed_zoom 800)
    sleep 3
    step "\"Loupe sur page\" from 800 %" $page_zoom $away
    xdotool $(typed_zoom 800)
    sleep 3
    step "zoom typed 800 % to 100 %" $(typed_zoom 100)
    kill $app
    wait $app 2> /dev/null || true
done
