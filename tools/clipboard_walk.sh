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
# Needs Xvfb, openbox, xdotool, xprop (x11-utils), xclip and, for the
# picture, ImageMagick's import.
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
if [ -n "${WALK_SHOT:-}" ]; then
    import -window root "$WALK_SHOT"
fi
echo "reader gone midway: $(box_up)"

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
