#!/bin/bash
# Walks the clipboard between the program and another program (xclip) at
# the sizes the tests leave out, on an X server of its own (Xvfb 1280 x 1024,
# its largest request 16 MB) under openbox:
#
#   tools/clipboard_walk.sh [PROGRAM] DRAWING
#
# The program (build/release/lumbra unless told) opens the drawing (a page
# of many rectangles: the dense_N.lumbra pages `pageview_motion_bench`
# writes), everything is selected by a band and copied with Ctrl+C; xclip
# reads the object stream (xclip -o -t Zuvi-1.0-stream) twice, timed, while
# the program keeps answering (a band drawn meanwhile). Then xclip offers
# what it read (xclip -i) and Ctrl+V pastes it; the pasted objects, copied
# again, are read back by xclip: the same bytes; the program's own copy is
# pasted then, for reference. Then a reader that goes midway (xclip
# stopped after 3 s): with a stream beyond the server's largest request,
# the program tells it in a box. Last, a box up (a file that is no drawing
# opened): xclip asks for the targets and reads the copy meanwhile.
# Printed: each reading's size, time and
# check sum, and the boxes the program showed (WALK_SHOT names a picture
# of the screen to take at the end).
#
# Then another program's copy beside the program at rest: xclip offers the
# stream read first; the program's memory and processor time are measured
# before, and 4 s after, without a paste (nothing read: the owner is asked
# for its targets alone); xclip's own reading of the same bytes is timed
# for reference, then Ctrl+V and the time until the program is idle again,
# beside the time the program's own copy of the same objects takes to
# paste, measured just before. Each paste is followed by Escape, which
# waits in the queue until the paste is done: the pasted objects are
# selected, and their frame marching (a step every 50 ms) would keep the
# processor time moving for as long as they stay selected.
# Last, a slow owner (a small client built here with cc, which sends
# 1,000 bytes every 2 s and never the end): the program at rest beside it,
# then Ctrl+V, cut by the paste's whole bound (30 s) with a box, the
# program answering meanwhile.
# Needs Xvfb, openbox, xdotool, xprop (x11-utils), xclip, cc with the X
# headers and, for the picture, ImageMagick's import.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${2:+$1}")
[ -n "${2:-}" ] || program=$(realpath "$here/build/release/lumbra")
drawing=$(realpath "${2:-${1:-}}")
for tool in Xvfb openbox xdotool xprop xclip; do
    command -v "$tool" > /dev/null || {
        echo "clipboard_walk: $tool is missing" >&2
        exit 1
    }
done
[ -x "$program" ] && [ -f "$drawing" ] || {
    echo "usage: clipboard_walk.sh [PROGRAM] DRAWING" >&2
    exit 1
}

name=clipboard_walk
. "$here/tools/xscreen.sh"
scratch_folder
wait_tries=600
start_xvfb
mkdir -p "$work/home"
export HOME="$work/home"
start_wm
cd "$HOME"
cp "$drawing" "$HOME/walk.lumbra"
"$program" > "$work/lumbra.log" 2>&1 &
app=$!
until_ok xdotool search --onlyvisible --name '^Outils$'
sleep 2

# Waits until the program's processor time stays still for a second.
settle() {
    local a b
    a=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
    while :; do
        sleep 1
        b=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
        [ "$a" = "$b" ] && return
        a=$b
    done
}
now_ms() { date +%s%3N; }
# The boxes the program showed so far (it prints each one's text).
box_up() {
    grep -c '^\[Lumbra\]' "$work/lumbra.log" | sed 's/$/ box(es) so far/'
    grep '^\[Lumbra\]' "$work/lumbra.log" || :
}
# The tool bar's "Ouvrir" button; the view's corners.
view_left=60 view_top=103 view_right=787 view_bottom=983
band() {
    xdotool mousemove $((view_right - 10)) $((view_top + 10)) mousedown 1 \
        mousemove $(((view_left + view_right) / 2)) $(((view_top + view_bottom) / 2)) \
        mousemove $((view_left + 10)) $((view_bottom - 10)) mouseup 1
}
read_stream() {
    local start end
    start=$(now_ms)
    xclip -o -selection clipboard -t Zuvi-1.0-stream > "$1"
    end=$(now_ms)
    echo "$2: $(stat -c %s "$1") bytes in $((end - start)) ms, sum $(cksum < "$1" | cut -d' ' -f1)"
}

xdotool mousemove $((51 + 23)) 70 click 1
until_ok xdotool search --onlyvisible --name '^Ouvrir$'
sleep 0.5
xdotool key Home shift+End
xdotool type walk.lumbra
xdotool key Return
sleep 2
settle
xdotool mousemove 72 112 click 1
band
settle
xdotool key ctrl+c
settle
# Read while the user goes on: a band drawn during the reading.
(sleep 0.2 && band) &
read_stream "$work/first" "copy read by xclip"
wait $!
settle
read_stream "$work/second" "read again"
cmp -s "$work/first" "$work/second" && echo "the same bytes" || echo "the bytes differ"
echo "$(box_up)"

# The stream offered by xclip, pasted.
xclip -i -selection clipboard -t Zuvi-1.0-stream < "$work/first" &
clip=$!
sleep 1
start=$(now_ms)
xdotool key ctrl+v
settle
echo "paste of $(stat -c %s "$work/first") bytes offered by xclip: $(($(now_ms) - start)) ms to settled"
echo "$(box_up)"
kill "$clip" 2> /dev/null || true
xdotool key ctrl+c
settle
read_stream "$work/again" "the pasted objects copied, read by xclip"
# For reference, in the same run: the program's own copy pasted.
start=$(now_ms)
xdotool key ctrl+v
settle
echo "paste of the program's own copy: $(($(now_ms) - start)) ms to settled"
echo "$(box_up)"

# A reader that goes midway: the program tells it in a box (the pump
# sees the refusal of the next piece, or the time run out, at its next
# turn: a motion of the pointer).
xdotool key ctrl+c
settle
# Read once whole first: the stream is made then, and the reader stopped
# below has had pieces (one gone before anything reached it is not told).
xclip -o -selection clipboard -t Zuvi-1.0-stream > /dev/null
timeout 3 xclip -o -selection clipboard -t Zuvi-1.0-stream > /dev/null || :
sleep 6
xdotool mousemove 400 500 mousemove 410 505
sleep 2
echo "reader gone midway: $(box_up)"

# ---------------------------------------------------------------- at rest
# beside another program's copy, and its paste

# The program's resident memory (kB) and processor time (ms) now.
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status"; }
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$app/stat"; }
# Waits until the program's processor time stays still for a second,
# looked at every 50 ms; prints the ms from $1 to its last move.
settle_from() {
    local a b last
    a=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
    last=$(now_ms)
    while [ $(($(now_ms) - last)) -lt 1000 ]; do
        sleep 0.05
        b=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
        if [ "$a" != "$b" ]; then
            a=$b
            last=$(now_ms)
        fi
    done
    echo $((last - $1))
}

foreign_copy_at_rest() {
    local clip rss0 cpu0 rss1 cpu1 start end
    # For reference: the program's own copy (of the same objects) pasted.
    xdotool key Escape
    xdotool mousemove 400 500
    settle
    start=$(now_ms)
    xdotool key ctrl+v Escape
    echo "the program's own copy pasted: idle again after $(settle_from "$start") ms"
    xdotool mousemove 1200 1000
    settle
    rss0=$(rss_kb)
    cpu0=$(cpu_ms)
    xclip -i -selection clipboard -t Zuvi-1.0-stream < "$work/first" &
    clip=$!
    sleep 4
    rss1=$(rss_kb)
    cpu1=$(cpu_ms)
    echo "at rest, another program's copy of $(stat -c %s "$work/first") bytes offered:" \
        "memory $rss0 -> $rss1 kB, processor $((cpu1 - cpu0)) ms in 4 s"
    # The reference: xclip reads the same bytes from the same owner.
    start=$(now_ms)
    xclip -o -selection clipboard -t Zuvi-1.0-stream > "$work/reference"
    end=$(now_ms)
    echo "xclip reads them in $((end - start)) ms"
    xdotool mousemove 400 500
    start=$(now_ms)
    xdotool key ctrl+v Escape
    echo "Ctrl+V: the program idle again after $(settle_from "$start") ms," \
        "memory $(rss_kb) kB"
    echo "$(box_up)"
    kill "$clip" 2> /dev/null || true
}

# A client that owns the clipboard, offers the stream and sends it in
# pieces of 1,000 bytes, one every 2 s, never the last.
slow_owner_source='
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <string.h>
#include <unistd.h>
int main(void)
{
    Display* d = XOpenDisplay(0);
    if (!d) return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clip = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False);
    Atom stream = XInternAtom(d, "Zuvi-1.0-stream", False), incr = XInternAtom(d, "INCR", False);
    XSetSelectionOwner(d, clip, w, CurrentTime);
    Window reader = None;
    Atom into = None;
    char piece[1000];
    memset(piece, 0x5a, sizeof piece);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
            XSelectionRequestEvent* r = &e.xselectionrequest;
            XSelectionEvent a = {SelectionNotify};
            a.requestor = r->requestor;
            a.selection = r->selection;
            a.target = r->target;
            a.time = r->time;
            if (r->target == targets) {
                Atom list[2] = {targets, stream};
                XChangeProperty(d, r->requestor, r->property, XA_ATOM, 32, PropModeReplace,
                                (unsigned char*)list, 2);
                a.property = r->property;
            } else if (r->target == stream) {
                long size = 1L << 30;
                reader = r->requestor;
                into = r->property;
                XSelectInput(d, reader, PropertyChangeMask);
                XChangeProperty(d, reader, into, incr, 32, PropModeReplace,
                                (unsigned char*)&size, 1);
                a.property = r->property;
            }
            XSendEvent(d, r->requestor, False, 0, (XEvent*)&a);
            XFlush(d);
        } else if (e.type == PropertyNotify && e.xproperty.window == reader &&
                   e.xproperty.atom == into && e.xproperty.state == PropertyDelete) {
            sleep(2);
            XChangeProperty(d, reader, into, stream, 8, PropModeReplace,
                            (unsigned char*)piece, sizeof piece);
            XFlush(d);
        }
    }
}'

slow_owner() {
    local owner rss0 cpu0 start
    printf '%s\n' "$slow_owner_source" > "$work/slow_owner.c"
    cc -O -o "$work/slow_owner" "$work/slow_owner.c" -lX11
    settle
    rss0=$(rss_kb)
    cpu0=$(cpu_ms)
    "$work/slow_owner" &
    owner=$!
    sleep 4
    echo "at rest beside a slow owner: memory $rss0 -> $(rss_kb) kB," \
        "processor $(($(cpu_ms) - cpu0)) ms in 4 s"
    local before
    before=$(grep -c '^\[Lumbra\]' "$work/lumbra.log" || :)
    start=$(now_ms)
    xdotool key ctrl+v
    # The program answers meanwhile: the pointer moved, its windows painted.
    sleep 3
    xdotool mousemove 420 520 mousemove 430 530
    until [ "$(grep -c '^\[Lumbra\]' "$work/lumbra.log" || :)" -gt "$before" ] ||
        [ $(($(now_ms) - start)) -gt 120000 ]; do
        sleep 0.2
    done
    echo "paste from the slow owner: told after $(($(now_ms) - start)) ms"
    echo "$(box_up)"
    xdotool key Return
    kill "$owner" 2> /dev/null || true
}

foreign_copy_at_rest
slow_owner

# A box up (a file that is no drawing opened): other programs still get
# their answers from the program's clipboard meanwhile (xclip has no time
# limit of its own: 10 s here), and no transfer fails for the box's time.
head -c 4096 /dev/urandom > "$HOME/bad.lumbra"
xdotool key ctrl+c
settle
xdotool mousemove $((51 + 23)) 70 click 1
# The pastes changed the drawing: "Non" to the question whether to save it.
sleep 2
question=$(xdotool search --onlyvisible --name '^Question$' | head -1 || :)
if [ -n "$question" ]; then
    xdotool mousemove --window "$question" 182 80 click 1
fi
until_ok xdotool search --onlyvisible --name '^Ouvrir$'
sleep 0.5
xdotool key Home shift+End
xdotool type bad.lumbra
xdotool key Return
sleep 3
start=$(now_ms)
if timeout 10 xclip -o -selection clipboard -t TARGETS > "$work/targets"; then
    echo "box up, TARGETS answered in $(($(now_ms) - start)) ms: $(tr '\n' ' ' < "$work/targets")"
else
    echo "box up, TARGETS not answered in 10 s"
fi
timeout 60 xclip -o -selection clipboard -t Zuvi-1.0-stream > "$work/during_box" || :
echo "box up, copy read by xclip: $(stat -c %s "$work/during_box") bytes"
cmp -s "$work/first" "$work/during_box" && echo "the same bytes" || echo "the bytes differ"
xdotool key Return
sleep 7
xdotool mousemove 400 500 mousemove 410 505
sleep 2
echo "box answered: $(box_up)"

if [ -n "${WALK_SHOT:-}" ]; then
    import -window root "$WALK_SHOT"
fi
