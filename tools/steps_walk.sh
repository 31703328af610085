#!/bin/bash
# Every step on a big drawing seen whole with everything selected, as a
# user takes it on the X screen:
#
#   tools/steps_walk.sh [PROGRAM [DRAWINGS [RUNS]]]
#
# The program (by default the release build, `make release`) is started on
# an X server of its own (Xvfb, 1280 x 1024) under openbox, in a scratch
# home, and opens the drawing ("dense:64000" unless told: the dense page of
# that many rectangles the benchmarks use, written for the walk by
# `pageview_motion_bench`, WALK_BENCH naming another build's, or taken
# from the folder WALK_PAGES names when it holds dense_N.lumbra already)
# through "Fichier" > "Ouvrir..."; the page is shown whole ("Loupe sur
# page"). DRAWINGS may name several, apart by spaces ("dense:16000
# dense:64000", or "dense" for those two): each is walked in turn, by a
# program of its own, with a table of its own. Then each step is taken by
# XTest (xdotool), RUNS times (3 unless told): a band around the page with
# the selection tool, a drag of every object, undo and redo of the move,
# "Supprimer" and its undo, copy, cut (and its undo), paste (and its
# undo), save, open, "Loupe sur page" from 800 % and the zoom typed from
# 800 % to 100 %; everything is selected again by a band before each step
# that needs it (not timed).
#
# A step's time is what the user pays for it: from the event that asks for
# the step to the last change of the program's processor time (utime +
# stime, /proc/PID/stat, read every 10 ms) before it stays still for
# 0.6 s: the wall time to the screen settled. What only leads to that event
# is taken before the clock starts, and the program left to settle after
# it: for "Supprimer", the click that opens the "Edition" menu (the click
# on its row is timed); for an opening, the tool bar's click, the wait for
# the "Ouvrir" dialog and the typing of the name (its Return is timed).
# The other steps are timed from their first event (a gesture goes in one
# xdotool, so what xdotool's start costs comes before that event, inside
# the time). With the time: the program's and the X server's processor
# time over it, and how long the program's main thread waited for a
# processor meanwhile (on a loaded machine most of what the wall time has
# over the processor time).
# The opening that brings the drawing in, the program just started, is
# timed too, as the opening's first run: each step's first run is the
# first time the program takes it (the first opening, save, paste...),
# which may pay what the runs after it do not.
# Printed: one row a step, the first run's wall time and the median of the
# runs after it, and each run's wall time. With WALK_SHOTS naming a folder, a grab of the screen after each
# step's last run is put there (step.png; with several drawings, in a
# folder a drawing). With WALK_LOG naming a file, the program's output goes
# there (ZUVI_DEBUG_OUTPUT=1 adds its traces). WALK_STEPS names the steps
# to take when not all ("copy cut").
# Needs Xvfb, openbox, xdotool, xprop (x11-utils) and, for the grabs,
# ImageMagick's import.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/release/lumbra}")
dense=
drawing_arg=${2:-dense:64000}
[ "$drawing_arg" = dense ] && drawing_arg="dense:16000 dense:64000"
case "$drawing_arg" in
*" "*)
    # Several drawings: one walk each, one after the other.
    for one in $drawing_arg; do
        echo "== $one"
        WALK_SHOTS=${WALK_SHOTS:+$WALK_SHOTS/${one//[:\/]/_}} "$0" "$program" "$one" "${3:-3}"
    done
    exit
    ;;
esac
case "$drawing_arg" in
dense:*) dense=${drawing_arg#dense:} drawing= ;;
*) drawing=$(realpath "$drawing_arg") ;;
esac
runs=${3:-3}
if [ ! -x "$program" ]; then
    echo "steps_walk: no program at $program (make release)" >&2
    exit 1
fi
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" > /dev/null || {
        echo "steps_walk: $tool is missing" >&2
        exit 1
    }
done

name=steps_walk
. "$here/tools/xscreen.sh"
scratch_folder

if [ -n "$dense" ] && [ -f "${WALK_PAGES:-/nonexistent}/dense_$dense.lumbra" ]; then
    drawing="$WALK_PAGES/dense_$dense.lumbra"
elif [ -n "$dense" ]; then
    bench=${WALK_BENCH:-$here/build/bench/bench/pageview_motion_bench}
    [ -x "$bench" ] || {
        echo "steps_walk: no benchmark at $bench (make bench)" >&2
        exit 1
    }
    ZUVI_MOTION_PAGES="$work" "$bench" --benchmark_filter="^BM_Status/$dense/" \
        > "$work/bench.log" 2>&1 || {
        cat "$work/bench.log" >&2
        exit 1
    }
    drawing="$work/dense_$dense.lumbra"
    [ -f "$drawing" ] || {
        echo "steps_walk: no page of $dense rectangles written" >&2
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
cp "$drawing" "$HOME/walk.lumbra"
"$program" > "${WALK_LOG:-$work/lumbra.log}" 2>&1 &
app=$!
until_ok xdotool search --onlyvisible --name '^Outils$'
sleep 2

# The clock is read, and the program's processor time polled, without
# starting a process: a poller that starts two every 10 ms (awk, date, and
# sleep's own) slows the program it watches by a third and more on this
# machine (a page's reading, 140 ms alone, takes 210 beside such a loop),
# and the walk would time its own noise.
exec {nap_fd}<> <(:)
nap() {
    read -r -t "$1" -u "$nap_fd" _ || :
}
# Sets $tick to the processor time (ticks) of the process $1: utime and
# stime, the 14th and 15th fields of its stat, counted after the name's
# closing parenthesis (a name may hold spaces).
tick_of() {
    local line fields
    read -r line < "/proc/$1/stat"
    read -r -a fields <<< "${line##*) }"
    tick=$((fields[11] + fields[12]))
}
ticks() {
    tick_of "$1"
    echo "$tick"
}
# Sets $now to the time since the epoch, in ms.
now_of() {
    now=${EPOCHREALTIME/[.,]/}
    now=$((10#${now:0:${#now}-3}))
}
now_ms() {
    now_of
    echo "$now"
}
# Waits until the program's processor time has not changed for 0.6 s by the
# clock (60 s at most); sets $last to the time of its last change (ms). The
# stillness is timed, not counted in reads: on a loaded machine a read
# takes far longer than its 10 ms, and 60 reads would stretch the window
# in which anything else the program does (a collector's pass, which no
# step waits for) is taken for the step.
# A change of one tick alone, after the step's work and 0.3 s of stillness,
# followed by none within 0.1 s, is not the step's: the kernel charges a whole
# tick to a process that happens to run when the tick falls, and a caret
# that blinks every 0.5 s (the zoom field's, after a typed zoom; a few
# microseconds of work) is so charged now and then. Each such tick made
# the step half a second longer, or kept the window from closing while
# the caret blinked. A change that is followed within 0.1 s by another is
# work, and counts from its own time.
settle() {
    local a b t start blip=0
    local tick now
    tick_of $app
    a=$tick
    now_of
    last=$now
    start=$last
    while :; do
        nap 0.01
        tick_of $app
        b=$tick
        now_of
        t=$now
        if [ "$b" != "$a" ]; then
            if [ "$blip" != 0 ] && [ $((t - blip)) -le 100 ]; then
                last=$t
                blip=0
            elif [ $((b - a)) = 1 ] && [ "$last" != "$start" ] && [ $((t - last)) -ge 300 ]; then
                blip=$t
            else
                last=$t
                blip=0
            fi
            a=$b
        elif [ "$blip" != 0 ] && [ $((t - blip)) -gt 100 ]; then
            blip=0
        fi
        if [ "$b" = "$a" ] && { [ $((t - last)) -ge 600 ] || [ $((t - start)) -ge 60000 ]; }; then
            [ "$blip" = 0 ] && return
        fi
    done
}

# Where things are: the main window's working area at (40, 40), its tool
# bar's buttons 23 pixels apart from x = 51 at y = 70 (groups 4 pixels
# apart), the zoom field at the bottom left, the palette at (20, 100).
button() {
    # Button of index $1 after $2 gaps.
    xdotool mousemove $((51 + 23 * $1 + 4 * $2)) 70 click 1
}
open_button() { button 1 0; }
save_button() { button 2 0; }
cut_button() { button 5 2; }
copy_button() { button 6 2; }
paste_button() { button 7 2; }
undo_button() { button 8 3; }
redo_button() { button 9 3; }
glass_page_button() { button 17 6; }
select_mode() { xdotool mousemove 72 112 click 1; }

# The view's corners and the zoom field, where the program lays them out
# in its main window (at (40, 40), 768 pixels across, as high as the screen
# lets it be).
view_left=60 view_top=103 view_right=787 view_bottom=983
zoom_field() { xdotool mousemove 83 994 click 1; }
# "Edition" > "Supprimer": the menu opened, then its row clicked.
edit_menu() {
    xdotool mousemove 117 48 click 1
    sleep 0.5
}
delete_row_click() { xdotool mousemove 146 245 click 1; }
delete_row() {
    edit_menu
    delete_row_click
}
# Each gesture goes in one xdotool (what its start costs comes before the
# first event).
band() {
    local args=(mousemove $((view_right - 10)) $((view_top + 10)) mousedown 1) i
    for i in 1 2 3 4; do
        args+=(mousemove $((view_right - 10 - (view_right - view_left - 20) * i / 4))
            $((view_top + 10 + (view_bottom - view_top - 20) * i / 4)))
    done
    xdotool "${args[@]}" mouseup 1
}
drag() {
    local x=$(((view_left + view_right) / 2)) y=$(((view_top + view_bottom) / 2))
    xdotool mousemove $x $y mousedown 1 mousemove $((x + 8)) $((y + 4)) \
        mousemove $((x + 16)) $((y + 8)) mousemove $((x + 24)) $((y + 12)) mouseup 1
}
zoom_800() {
    zoom_field
    xdotool key Home shift+End 8 0 0 Return
}
typed_zoom() {
    xdotool key Home shift+End 1 0 0 Return
}
# "Ouvrir...": the dialog with the name typed in it, then its Return.
open_dialog() {
    open_button
    until_ok xdotool search --onlyvisible --name '^Ouvrir$'
    sleep 0.5
    xdotool key Home shift+End
    xdotool type walk.lumbra
}
open_return() { xdotool key Return; }
open_file() {
    open_dialog
    open_return
}

# How long the program's main thread waited for a processor so far (ms,
# /proc/PID/schedstat): on a loaded machine, what its wall time has over
# its processor time.
queued() {
    awk '{ printf "%d", $2 / 1000000 }' "/proc/$app/schedstat"
}
# One step: what comes before it (not timed), the step, what puts the page
# back (not timed); prints "wall program server queued start" (ms, ticks,
# ticks, ms, and when the clock started: ms since the epoch, to find the
# step in a profile taken with a clock of that kind).
# With WALK_PERF naming a folder, each run of a step is profiled there
# (perf record over the program from before the step's event to its
# settling: label.run.data, open.first.data for the first opening), the
# profiler started, and given a second to
# take hold, before the clock. The program and its libraries are read
# again when the profile is: leave the build alone until then.
measure() {
    local p0 s0 q0 t0 profiler=
    settle
    if [ -n "${WALK_PERF:-}" ]; then
        mkdir -p "$WALK_PERF"
        perf record -F 499 --call-graph dwarf,16384 -p $app \
            -o "$WALK_PERF/$label.$r.data" > /dev/null 2>&1 &
        profiler=$!
        sleep 1
    fi
    p0=$(ticks $app) s0=$(ticks $xvfb) q0=$(queued) t0=$(now_ms)
    "$@"
    # The pointer off the program's windows: resting on an object, it
    # would keep the frame around it marching.
    xdotool mousemove 1000 900
    settle
    if [ -n "$profiler" ]; then
        kill -INT $profiler
        wait $profiler || true
    fi
    echo "$((last - t0)) $(($(ticks $app) - p0)) $(($(ticks $xvfb) - s0)) $(($(queued) - q0)) $t0"
}
all_selected() {
    glass_page_button
    settle
    band
    # The server takes a test button's release after moves asked of it
    # later when it is busy: moved away at once, the band could end there
    # and pick a corner of the page, not all of it.
    sleep 0.3
    xdotool mousemove 1000 900
    settle
}

results=$work/results
: > "$results"
# The first opening, timed as the open step's runs are (WALK_STEPS
# without "open" leaves it untimed).
open_dialog
settle
case " ${WALK_STEPS:-open} " in
*" open "*) echo "open $(label=open r=first measure open_return)" | tee -a "$results" ;;
*) open_return ;;
esac
until_ok sh -c 'xdotool search --onlyvisible --name "walk.lumbra" | grep -q .'
settle
select_mode
settle
step() {
    local label=$1 before=$2 act=$3 after=$4 r
    # WALK_STEPS naming some steps ("copy cut"): only those are taken.
    case " ${WALK_STEPS:-$label} " in
    *" $label "*) ;;
    *) return 0 ;;
    esac
    for r in $(seq "$runs"); do
        $before
        echo "$label $(measure $act)" | tee -a "$results"
        $after
        xdotool mousemove 1000 900
        settle
    done
    if [ -n "${WALK_SHOTS:-}" ] && command -v import > /dev/null; then
        mkdir -p "$WALK_SHOTS"
        import -window root "$WALK_SHOTS/$label.png"
    fi
}
none() { :; }
deselect() {
    glass_page_button
    settle
    xdotool mousemove $((view_right - 10)) $((view_top + 10)) click 1
    settle
}
before_undo() {
    all_selected
    drag
    settle
}
before_redo() {
    before_undo
    undo_button
    settle
}
before_undel() {
    all_selected
    delete_row
    settle
}
before_paste() {
    all_selected
    copy_button
    settle
}
before_zoom() {
    all_selected
    zoom_800
    settle
}
before_typed() {
    before_zoom
    zoom_field
    settle
}

step band deselect band none
step drag all_selected drag undo_button
step undo before_undo undo_button none
step redo before_redo redo_button undo_button
before_delete() {
    all_selected
    edit_menu
    settle
}
before_open() {
    all_selected
    open_dialog
    settle
}
step delete before_delete delete_row_click undo_button
step undel before_undel undo_button none
step copy all_selected copy_button none
step cut all_selected cut_button undo_button
step paste before_paste paste_button undo_button
step save all_selected save_button none
step open before_open open_return none
step glass before_zoom glass_page_button none
step typed before_typed typed_zoom glass_page_button

echo "step    wall ms: first  again (median of the runs after; runs)    program ticks  server ticks  main thread queued ms (medians)"
awk '{ w[$1] = w[$1] " " $2; p[$1] = p[$1] " " $3; s[$1] = s[$1] " " $4; q[$1] = q[$1] " " $5
       if (!($1 in o)) { o[$1] = n++ } }
function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((k + 1) / 2)]
}
function first(list,   a) { split(list, a, " "); return a[1] }
function after(list) { sub(/^ *[^ ]+/, "", list); return list ~ /[0-9]/ ? median(list) : -1 }
END { for (l in o) order[o[l]] = l
      for (i = 0; i < n; i++) { l = order[i]
          printf "%-7s %6d %6d  (%s)  %6d  %6d  %6d\n", l, first(w[l]), after(w[l]), substr(w[l], 2),
              median(p[l]), median(s[l]), median(q[l]) } }' "$results"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
