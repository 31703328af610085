#!/bin/bash
# What pointer motions over a drawing cost the program and the X server, as
# a user makes them:
#
#   tools/pointer_walk.sh [PROGRAM [DRAWING [RUNS]]]
#
# The program (by default the release build, `make release`) is started on
# an X server of its own (Xvfb, 1280 x 1024) under openbox, in a scratch
# home, opens DRAWING through "Fichier" > "Ouvrir..." (the toolbar's
# button) when one is given, and is then walked with xdotool: 200 motions
# of one pixel, 8 ms apart, sent by one xdotool, across the page. Walked
# with the selection tool, with the rectangle tool, and with the selection
# tool and one object selected; RUNS times each (3 unless told), then once
# more under strace. Each run prints the processor ticks (utime + stime,
# /proc/PID/stat, in 10 ms) the program and the X server spent from the
# first motion until both are idle again, beside the same motions outside
# the program's windows; the strace run prints the system calls on the
# program's X connection (writev: requests sent, recvmsg: reads, poll:
# waits) and, counted in the program by a small preloaded library built
# here, its put-image requests (plain and through shared memory), the
# replies it waited for (round trips), its pointer queries and cursors
# defined. With WALK_SHOTS naming a folder, a grab of the screen halfway
# through each case's strace run is put there (case.png); with WALK_PERF
# naming one, each case is walked once more under `perf record` (call
# graphs through DWARF) and its profile put there (case.data).
# DRAWING "dense:N" is the dense page of N rectangles (16000 or 64000)
# the benchmarks use, written for the walk by `pageview_motion_bench` (the
# release benchmarks, `make bench`; WALK_BENCH names another build's), its
# stored boxes checked as it is written.
# Needs Xvfb, openbox, xdotool, xprop (x11-utils), strace, a C compiler
# and, for the grabs, ImageMagick's import.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/release/lumbra}")
dense=
case "${2:-}" in
dense:*) dense=${2#dense:} drawing= ;;
*) drawing=${2:+$(realpath "$2")} ;;
esac
runs=${3:-3}
if [ ! -x "$program" ]; then
    echo "pointer_walk: no program at $program (make release)" >&2
    exit 1
fi
for tool in Xvfb openbox xdotool xprop strace cc; do
    command -v "$tool" > /dev/null || {
        echo "pointer_walk: $tool is missing" >&2
        exit 1
    }
done

name=pointer_walk
. "$here/tools/xscreen.sh"
scratch_folder

if [ -n "$dense" ]; then
    bench=${WALK_BENCH:-$here/build/bench/bench/pageview_motion_bench}
    [ -x "$bench" ] || {
        echo "pointer_walk: no benchmark at $bench (make bench)" >&2
        exit 1
    }
    ZUVI_MOTION_PAGES="$work" "$bench" --benchmark_filter="^BM_Status/$dense/" \
        > "$work/bench.log" 2>&1 || {
        cat "$work/bench.log" >&2
        exit 1
    }
    drawing="$work/dense_$dense.lumbra"
    [ -f "$drawing" ] || {
        echo "pointer_walk: no page of $dense rectangles written" >&2
        exit 1
    }
fi

# The counting library: SIGUSR2 appends the counts so far to $XCOUNT_FILE.
cat > "$work/xcount.c" << 'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <X11/Xlib.h>

static volatile unsigned long puts_, shm_puts, replies, queries, cursors;

int XPutImage(Display* d, Drawable w, GC gc, XImage* i, int sx, int sy, int dx, int dy,
              unsigned width, unsigned height)
{
    static __typeof__(&XPutImage) next;
    if (!next)
        next = (__typeof__(&XPutImage))dlsym(RTLD_NEXT, "XPutImage");
    ++puts_;
    return next(d, w, gc, i, sx, sy, dx, dy, width, height);
}
typedef Bool (*ShmPut)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned,
                       Bool);
Bool XShmPutImage(Display* d, Drawable w, GC gc, XImage* i, int sx, int sy, int dx, int dy,
                  unsigned width, unsigned height, Bool send)
{
    static ShmPut next;
    if (!next)
        next = (ShmPut)dlsym(RTLD_NEXT, "XShmPutImage");
    ++shm_puts;
    return next(d, w, gc, i, sx, sy, dx, dy, width, height, send);
}
typedef int (*Reply)(Display*, void*, int, Bool);
int _XReply(Display* d, void* r, int extra, Bool discard)
{
    static Reply next;
    if (!next)
        next = (Reply)dlsym(RTLD_NEXT, "_XReply");
    ++replies;
    return next(d, r, extra, discard);
}
Bool XQueryPointer(Display* d, Window w, Window* r, Window* c, int* rx, int* ry, int* wx, int* wy,
                   unsigned* m)
{
    static __typeof__(&XQueryPointer) next;
    if (!next)
        next = (__typeof__(&XQueryPointer))dlsym(RTLD_NEXT, "XQueryPointer");
    ++queries;
    return next(d, w, r, c, rx, ry, wx, wy, m);
}
int XDefineCursor(Display* d, Window w, Cursor c)
{
    static __typeof__(&XDefineCursor) next;
    if (!next)
        next = (__typeof__(&XDefineCursor))dlsym(RTLD_NEXT, "XDefineCursor");
    ++cursors;
    return next(d, w, c);
}
static void Dump(int sig)
{
    (void)sig;
    const char* name = getenv("XCOUNT_FILE");
    if (!name)
        return;
    char line[200];
    int n = snprintf(line, sizeof line, "%lu %lu %lu %lu %lu\n", puts_, shm_puts, replies, queries,
                     cursors);
    int fd = open(name, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        if (write(fd, line, (size_t)n) < 0) {
        }
        close(fd);
    }
}
__attribute__((constructor)) static void Start(void)
{
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_handler = Dump;
    a.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &a, NULL);
}
EOF
cc -O2 -shared -fPIC -o "$work/xcount.so" "$work/xcount.c" -ldl

# A page of 64,000 rectangles takes a while to open: waits of 120 s.
wait_tries=600
start_xvfb

mkdir -p "$work/home"
export HOME="$work/home"
start_wm

cd "$HOME"
[ -n "$drawing" ] && cp "$drawing" "$HOME/walk.lumbra"
export XCOUNT_FILE="$work/counts"
LD_PRELOAD="$work/xcount.so" "$program" > "$work/lumbra.log" 2>&1 &
app=$!
until_ok xdotool search --onlyvisible --name '^Outils$'
sleep 2

# The processor ticks a process spent so far.
ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
# Waits until, for 0.4 s, the program has spent nothing and the server at
# most a tick (on a loaded machine its timers alone take that now and
# then); 20 s at most.
settle() {
    a=$(ticks $app) s=$(ticks $xvfb)
    for i in $(seq 50); do
        sleep 0.4
        b=$(ticks $app) t=$(ticks $xvfb)
        [ "$a" = "$b" ] && [ $((t - s)) -le 1 ] && return
        a=$b s=$t
    done
}
# The counts of the preloaded library so far (one line).
counts() {
    kill -USR2 $app
    sleep 0.2
    tail -n 1 "$XCOUNT_FILE"
}

# Where things are: the main window's working area at (40, 40), the
# palette's at (20, 100) (the program places them so).
select_mode() { xdotool mousemove 72 112 click 1; }
draw_mode() { xdotool mousemove 38 112 click 1; }
rectangle_tool() { xdotool mousemove 78 143 click 1; }

if [ -n "$drawing" ]; then
    xdotool mousemove 74 70 click 1
    until_ok xdotool search --onlyvisible --name '^Ouvrir$'
    sleep 0.5
    xdotool key Home shift+End
    xdotool type walk.lumbra
    xdotool key Return
    until_ok sh -c 'xdotool search --onlyvisible --name "walk.lumbra" | grep -q .'
    settle
fi

# 200 motions of one pixel to the right from (x, y), 8 ms apart, in one
# xdotool.
motions() {
    args=()
    for i in $(seq 0 199); do
        args+=(mousemove $(($1 + i)) "$2" sleep 0.008)
    done
    xdotool "${args[@]}"
}
# One run: the motions over the page, then outside the program's windows;
# prints "program server | outside: program server".
walk() {
    xdotool mousemove "$1" "$2"
    settle
    p0=$(ticks $app) s0=$(ticks $xvfb)
    motions "$1" "$2"
    settle
    p1=$(ticks $app) s1=$(ticks $xvfb)
    xdotool mousemove 1000 900
    settle
    q0=$(ticks $app) t0=$(ticks $xvfb)
    motions 1000 900
    settle
    q1=$(ticks $app) t1=$(ticks $xvfb)
    echo "program $((p1 - p0)) server $((s1 - s0)) | outside: program $((q1 - q0)) server $((t1 - t0))"
}
# The motions from (x, y) under a watching command (the rest of the
# arguments), which is given a second to attach to the program and stopped
# as a user stops it once the program is idle again.
watched() {
    x=$1 y=$2
    shift 2
    "$@" > /dev/null 2>&1 &
    watcher=$!
    sleep 1
    motions "$x" "$y"
    settle
    kill -INT $watcher
    wait $watcher 2> /dev/null || true
}
# The strace run: the system calls and the counts of the motions alone.
traced() {
    xdotool mousemove "$1" "$2"
    settle
    c0=$(counts)
    if [ -n "${WALK_SHOTS:-}" ] && command -v import > /dev/null; then
        (sleep 1.8 && import -window root "$WALK_SHOTS/$label.png") &
    fi
    watched "$1" "$2" strace -f -c -e trace=writev,recvmsg,poll -p $app -o "$work/strace"
    c1=$(counts)
    calls=$(awk '$NF ~ /^(writev|recvmsg|poll)$/ { printf "%s %s ", $NF, $4 }' "$work/strace")
    set -- $c0 $c1
    echo "strace: ${calls}| put-image $(($6 - $1)) shm put-image $(($7 - $2))" \
        "round trips $(($8 - $3)) pointer queries $(($9 - $4)) cursors $((${10} - $5))"
}
# The profiled run: the motions alone under perf.
profiled() {
    xdotool mousemove "$1" "$2"
    settle
    watched "$1" "$2" perf record -q --call-graph dwarf -F 2000 -p $app -o "$WALK_PERF/$label.data"
}
# A case: its runs, then the strace run (and the profiled one).
case_of() {
    echo "== $1"
    shift
    for r in $(seq 1 "$runs"); do
        echo "run $r: $(walk "$@")"
    done
    traced "$@"
    if [ -n "${WALK_PERF:-}" ] && command -v perf > /dev/null; then
        profiled "$@"
    fi
}

[ -n "${WALK_SHOTS:-}" ] && mkdir -p "$WALK_SHOTS"
[ -n "${WALK_PERF:-}" ] && mkdir -p "$WALK_PERF"
select_mode
settle
label=selection case_of "selection tool" 300 500
draw_mode
rectangle_tool
settle
label=rectangle case_of "rectangle tool" 300 500
select_mode
xdotool mousemove 300 300 click 1
settle
label=selected case_of "selection tool, one object selected" 300 500
