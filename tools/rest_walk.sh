#!/bin/bash
# What a pointer resting on a selected object costs the program, as a user
# leaves it there:
#
#   tools/rest_walk.sh [PROGRAM...]
#
# Each program (by default the release build, `make release`; several are
# walked in turn, round after round, so that a change and its reference are
# measured in the same run) is started on an X server of its own (Xvfb,
# 1280 x 1024) under openbox, in a scratch home, the zoom typed (100 %
# unless REST_ZOOMS says otherwise, "100 110" for both), and with the
# palette's tools, by xdotool, draws a circle 640 pixels across and, once
# the circle is undone, a regular polygon reaching 200 pixels from its
# centre; each is selected and the pointer left on its outline. Then the
# processor ticks (utime + stime, /proc/PID/stat, 10 ms) the program and
# the X server spend over 10 s are read, REST_RUNS times (3 unless told),
# with the program's processor time to the millisecond (its threads'
# /proc/PID/task/*/schedstat).
# REST_CASES names what is walked ("shapes deep" unless told):
#   shapes  the circle and the polygon above, at each zoom;
#   deep    an object larger than the view at the deepest zoom: a
#           rectangle 400 x 300 pixels drawn around the view's middle at
#           100 %, selected (deep-selected) or only hovered (deep-hovered,
#           the selection dropped by a click on empty page), the zoom
#           typed 3527 % (the view's middle stays: the view lies inside
#           the rectangle, its frame beyond every edge) and the pointer
#           left inside it;
#   dense   the page of REST_DENSE rectangles (64000 unless told) seen
#           whole ("Loupe sur page"), all selected by a band, the pointer
#           left on them (dense-selected). The page is written by
#           `pageview_motion_bench` (REST_BENCH, by default this tree's
#           build/bench) or taken from the folder REST_PAGES names when it
#           holds dense_N.lumbra already.
#   held    (also after the shapes at each zoom unless REST_HELD=0) a
#           regular polygon dragged at 100 % from the middle of the view to
#           past its left edge and held there: the view scrolls to its end,
#           and the ticks over 10 s with the button still held are read the
#           same way ("held" rests), before the button is let go and the
#           polygon undone.
# A bare program that only wakes 20 times a second (the view's tick) is
# measured over the same 10 s in each round, beside them.
# With REST_SHOTS naming a folder, a grab of the screen at each rest is put
# there (program-zoom-shape.png); with REST_PERF naming one, each rest is
# recorded once more under `perf record` (call graphs through DWARF) there
# (program-zoom-shape.data).
# Needs Xvfb, openbox, xdotool, xprop (x11-utils), a C compiler and, for
# the grabs, ImageMagick's import.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
programs=()
for p in "${@:-$here/build/release/lumbra}"; do
    p=$(realpath "$p")
    if [ ! -x "$p" ]; then
        echo "rest_walk: no program at $p (make release)" >&2
        exit 1
    fi
    programs+=("$p")
done
runs=${REST_RUNS:-3}
zooms=${REST_ZOOMS:-100}
cases=" ${REST_CASES:-shapes deep} "
dense=${REST_DENSE:-64000}
for tool in Xvfb openbox xdotool xprop cc; do
    command -v "$tool" > /dev/null || {
        echo "rest_walk: $tool is missing" >&2
        exit 1
    }
done

name=rest_walk
. "$here/tools/xscreen.sh"
scratch_folder

# The bare program: it sleeps to the next twentieth of a second, again and
# again.
cat > "$work/bare.c" << 'EOF'
#include <time.h>
int main(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    for (;;) {
        t.tv_nsec += 50000000;
        if (t.tv_nsec >= 1000000000) {
            t.tv_nsec -= 1000000000;
            ++t.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, 0);
    }
}
EOF
cc -O2 -o "$work/bare" "$work/bare.c"

drawing=
case $cases in
*" dense "*)
    if [ -f "${REST_PAGES:-/nonexistent}/dense_$dense.lumbra" ]; then
        drawing="$REST_PAGES/dense_$dense.lumbra"
    else
        bench=${REST_BENCH:-$here/build/bench/bench/pageview_motion_bench}
        [ -x "$bench" ] || {
            echo "rest_walk: no benchmark at $bench (make bench)" >&2
            exit 1
        }
        ZUVI_MOTION_PAGES="$work" "$bench" --benchmark_filter="^BM_Status/$dense/" \
            > "$work/bench.log" 2>&1 || {
            cat "$work/bench.log" >&2
            exit 1
        }
        drawing="$work/dense_$dense.lumbra"
        [ -f "$drawing" ] || {
            echo "rest_walk: no page of $dense rectangles written" >&2
            exit 1
        }
    fi
    ;;
esac

start_xvfb
mkdir -p "$work/home"
export HOME="$work/home"
start_wm

# The processor ticks a process spent so far.
ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
# The processor time its threads have spent so far, in microseconds
# (/proc/PID/task/*/schedstat, to the nanosecond: a tick is 10 ms, about
# what a rest costs in 10 s).
runtime() {
    cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%d", s / 1000 }'
}
# Waits until, for 0.4 s, the program has spent at most a tick; 20 s at
# most.
settle() {
    local a b i
    a=$(ticks $app)
    for i in $(seq 50); do
        sleep 0.4
        b=$(ticks $app)
        [ $((b - a)) -le 1 ] && return
        a=$b
    done
}

# Where things are: the main window's working area at (40, 40), its tool
# bar's buttons 23 pixels apart from x = 51 at y = 70 (groups 4 pixels
# apart), the zoom field at the bottom left; the palette's buttons from its
# corner.
button() { xdotool mousemove $((51 + 23 * $1 + 4 * $2)) 70 click 1; }
undo_button() { button 8 3; }
zoom_field() { xdotool mousemove 83 994 click 1; }
place() {
    local w
    w=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^X=/WX=/p; s/^Y=/WY=/p')"
}
click() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.6
}
drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    sleep 0.2
    xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
    sleep 0.2
    xdotool mousemove "$3" "$4"
    sleep 0.2
    xdotool mouseup 1
    sleep 0.8
}
palette() {
    case $1 in
    dessiner) click $((PX + 21)) $((PY + 32)) ;;
    modifier) click $((PX + 55)) $((PY + 32)) ;;
    rectangle) click $((PX + 61)) $((PY + 66)) ;;
    regulier) click $((PX + 61)) $((PY + 86)) ;;
    arc) click $((PX + 15)) $((PY + 108)) ;;
    selection) click $((PX + 15)) $((PY + 66)) ;;
    esac
}

# The shapes, centred on the view (727 x 880 pixels from (60, 103)).
cx=424 cy=543

# One rest, the pointer left where it is: the program's, the server's and
# the bare program's ticks over 10 s. (The pointer is not put back for each
# run: a motion to where it already is still comes as an event, handled as
# input, which a pointer left alone never sends.)
rest() {
    sleep 1
    local p0 s0 b0 p1 s1 b1 u0 u1 v0 v1
    p0=$(ticks $app) s0=$(ticks $xvfb) b0=$(ticks $bare)
    u0=$(runtime $app) v0=$(runtime $bare)
    sleep 10
    p1=$(ticks $app) s1=$(ticks $xvfb) b1=$(ticks $bare)
    u1=$(runtime $app) v1=$(runtime $bare)
    echo "program $((p1 - p0)) server $((s1 - s0)) bare $((b1 - b0))" \
        "(ms: program $(((u1 - u0) / 1000)) bare $(((v1 - v0) / 1000)))"
}
# The rests taken once the scene is set: a grab, the rounds, a profile.
rests() {
    local label=$1 x=$2 y=$3 r
    xdotool mousemove "$x" "$y"
    settle
    [ -n "${REST_SHOTS:-}" ] && import -window root "$REST_SHOTS/$tag-$label.png"
    for r in $(seq 1 "$runs"); do
        echo "$tag $label run $r: $(rest)"
    done
    if [ -n "${REST_PERF:-}" ] && command -v perf > /dev/null; then
        perf record -q --call-graph dwarf -F ${REST_PERF_HZ:-2000} -p $app -o "$REST_PERF/$tag-$label.data" \
            -- sleep 10 > /dev/null 2>&1 || true
    fi
}
# A shape drawn (by the drag given), selected by a click at (x, y) and
# rested on there.
shape() {
    local label=$1 tool=$2 x=$5 y=$6
    palette dessiner
    palette "$tool"
    drag $cx $cy "$3" "$4"
    palette modifier
    palette selection
    click "$x" "$y"
    rests "$label" "$x" "$y"
    # The shape goes again: selected and drawn are undone.
    undo_button
    sleep 0.6
    settle
}

typed_zoom() {
    zoom_field
    xdotool key Home shift+End $(echo "$1" | sed 's/./& /g') Return
    sleep 0.5
    settle
}
# A shape drawn at 100 % with the tool, by a drag from (x1, y1) to
# (x2, y2), selected by a click at (x, y) or left alone, the zoom typed
# 3527 % (the view's middle stays where it was on the page) and rested on
# inside, near the view's middle; then undone at 100 %.
deep() {
    local label=$1 selected=$2 tool=$3
    palette dessiner
    palette "$tool"
    drag "$4" "$5" "$6" "$7"
    palette modifier
    palette selection
    if [ "$selected" = 1 ]; then
        click "$8" "$9"
    else
        click $((cx + 300)) $((cy + 300))
    fi
    typed_zoom 3527
    rests "$label" $((cx - 60)) $((cy - 40))
    typed_zoom 100
    undo_button
    sleep 0.6
    settle
}
# A drag held past the view's left edge until the scroll has reached its
# end (at 100 %, some 150 steps of the view's tick), then rested on there
# with the button held.
held() {
    palette dessiner
    palette regulier
    xdotool mousemove $cx $cy mousedown 1
    sleep 0.2
    xdotool mousemove 200 $cy
    sleep 0.2
    xdotool mousemove 20 $cy
    sleep ${REST_HELD_WAIT:-15}
    [ -n "${REST_SHOTS:-}" ] && import -window root "$REST_SHOTS/$tag-held.png"
    local r p0 s0 b0 p1 s1 b1 u0 u1 v0 v1
    for r in $(seq 1 "$runs"); do
        p0=$(ticks $app) s0=$(ticks $xvfb) b0=$(ticks $bare)
        u0=$(runtime $app) v0=$(runtime $bare)
        sleep 10
        p1=$(ticks $app) s1=$(ticks $xvfb) b1=$(ticks $bare)
        u1=$(runtime $app) v1=$(runtime $bare)
        echo "$tag held run $r: program $((p1 - p0)) server $((s1 - s0)) bare $((b1 - b0))" \
            "(ms: program $(((u1 - u0) / 1000)) bare $(((v1 - v0) / 1000)))"
    done
    xdotool mouseup 1
    sleep 0.8
    undo_button
    sleep 0.6
    settle
}
# The page of rectangles opened through "Ouvrir", seen whole, all selected
# by a band and rested on.
dense_page() {
    cp "$drawing" "$HOME/p$n/walk.lumbra"
    button 1 0
    until_ok xdotool search --onlyvisible --name '^Ouvrir$'
    sleep 0.5
    xdotool key Home shift+End
    xdotool type walk.lumbra
    xdotool key Return
    until_ok sh -c 'xdotool search --onlyvisible --name "walk.lumbra" | grep -q .'
    settle
    # "Loupe sur page", the selection tool, a band over the whole view.
    button 17 6
    settle
    palette modifier
    palette selection
    xdotool mousemove 777 113 mousedown 1 mousemove 600 300 mousemove 400 600 \
        mousemove 70 973 mouseup 1
    settle
    rests dense-selected $cx $cy
}

start_program() {
    "$program" >> "$work/lumbra$n.log" 2>&1 &
    app=$!
    until_ok xdotool search --onlyvisible --name '^Outils$'
    sleep 2
    place Outils
    PX=$WX PY=$WY
}

[ -n "${REST_SHOTS:-}" ] && mkdir -p "$REST_SHOTS"
[ -n "${REST_PERF:-}" ] && mkdir -p "$REST_PERF"
"$work/bare" &
bare=$!
n=0
for program in "${programs[@]}"; do
    n=$((n + 1))
    echo "program $n: $program"
    mkdir -p "$HOME/p$n"
    cd "$HOME/p$n"
    start_program
    case $cases in
    *" shapes "*)
        for zoom in $zooms; do
            tag=p$n-$zoom
            typed_zoom "$zoom"
            # A point on each outline, off its handles: 45 degrees round
            # the circle; the middle of the polygon's first side (from its
            # first corner at the drag's end).
            shape circle arc $((cx + 320)) $cy $((cx + 226)) $((cy + 226))
            shape polygon regulier $((cx + 200)) $cy $((cx + 150)) $((cy + 87))
            [ "${REST_HELD:-1}" = 0 ] || held
        done
        ;;
    esac
    case $cases in
    *" held "*)
        tag=p$n-100
        typed_zoom 100
        held
        ;;
    esac
    case $cases in
    *" deep "*)
        tag=p$n-3527
        typed_zoom 100
        deep deep-selected 1 rectangle $((cx - 200)) $((cy - 150)) $((cx + 200)) $((cy + 150)) \
            $((cx - 200)) $cy
        deep deep-hovered 0 rectangle $((cx - 200)) $((cy - 150)) $((cx + 200)) $((cy + 150))
        ;;
    esac
    case $cases in
    *" dense "*)
        tag=p$n-dense$dense
        # In a program of its own: the shapes drawn and undone leave a
        # document that asks to be saved before another opens.
        kill $app
        wait $app 2> /dev/null || true
        start_program
        dense_page
        ;;
    esac
    kill $app
    wait $app 2> /dev/null || true
    app=
done
kill $bare
wait $bare 2> /dev/null || true
