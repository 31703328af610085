#!/bin/sh
# Takes the README's pictures (docs/*.png) from the program itself, so that
# they show what the program shows today:
#
#   tools/docs_pictures.sh [PROGRAM [FOLDER]]
#
# (`make docs-pictures` builds the release and runs it.) The program is
# started on an X server of its own (Xvfb, 1280 x 1024) under openbox, in
# a scratch home, and driven with xdotool as a user would: it draws a small
# drawing with the palette's tools, colours it through "Attributs", selects
# a shape, opens the other windows, and each picture is cut from a grab of
# the screen and reduced to 64 colours. Needs Xvfb, openbox, xdotool, xprop
# (x11-utils) and ImageMagick (import, convert).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/release/lumbra}")
out=$(realpath -m "${2:-$here/docs}")
if [ ! -x "$program" ]; then
    echo "docs_pictures: no program at $program (make release)" >&2
    exit 1
fi
for tool in Xvfb openbox xdotool xprop import convert; do
    command -v "$tool" > /dev/null || {
        echo "docs_pictures: $tool is missing" >&2
        exit 1
    }
done
mkdir -p "$out"

name=docs_pictures
. "$here/tools/xscreen.sh"
scratch_folder

start_xvfb

mkdir -p "$work/home/Bureau"
export HOME="$work/home" XDG_DESKTOP_DIR="$work/home/Bureau"
start_wm

cd "$HOME"
"$program" > "$work/lumbra.log" 2>&1 &
app=$!
until_ok xdotool search --onlyvisible --name '^Outils$'
sleep 2

# A window's place: sets WX, WY, WW, WH.
place() {
    w=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^X=/WX=/p; s/^Y=/WY=/p; s/^WIDTH=/WW=/p; s/^HEIGHT=/WH=/p')"
}
# Input, each step left time to be drawn.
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
rest() {
    xdotool mousemove 1270 1010
    sleep 0.8
}
grab() {
    import -window root "$work/screen.png"
}
# Cuts a box of the last grab into FILE, in 64 colours.
cut() {
    convert "$work/screen.png" -crop "$2x$3+$4+$5" +repage -colors 64 -strip "$out/$1"
}
cut_window() {
    place "$2"
    cut "$1" "$WW" "$WH" "$WX" "$WY"
}

place Lumbra
MX=$WX MY=$WY
place Outils
PX=$WX PY=$WY
# The palette's buttons, from its corner.
palette() {
    case $1 in
    dessiner) click $((PX + 21)) $((PY + 32)) ;;
    modifier) click $((PX + 55)) $((PY + 32)) ;;
    droite) click $((PX + 15)) $((PY + 66)) ;;
    fleche) click $((PX + 39)) $((PY + 66)) ;;
    rectangle) click $((PX + 61)) $((PY + 66)) ;;
    bezier) click $((PX + 15)) $((PY + 86)) ;;
    polygone) click $((PX + 39)) $((PY + 86)) ;;
    regulier) click $((PX + 61)) $((PY + 86)) ;;
    arc) click $((PX + 15)) $((PY + 108)) ;;
    texte) click $((PX + 39)) $((PY + 108)) ;;
    attributs) click $((PX + 20)) $((PY + 190)) ;;
    echantillons) click $((PX + 55)) $((PY + 190)) ;;
    selection) click $((PX + 15)) $((PY + 66)) ;;
    terminer) click $((PX + 49)) $((PY + 285)) ;;
    esac
}
# A point of the page, from the main window's corner.
page() {
    echo $((MX + $1)) $((MY + $2))
}

# "Attributs" beside the main window; its buttons from its corner.
palette dessiner
place Outils
cut_palette() {
    grab
    cut "$1" "$WW" "$WH" "$WX" "$WY"
}
cut_palette outils-dessiner.png
palette attributs
until_ok xdotool search --onlyvisible --name '^Attributs$'
xdotool windowmove "$(xdotool search --onlyvisible --name '^Attributs$' | head -1)" 830 100
sleep 0.8
place Attributs
AX=$WX AY=$WY
# The inside's colour of the next shapes: a hue from red (0) to red (130)
# down the colour card's bar.
inside() {
    click $((AX + 42)) $((AY + 33))
    click $((AX + 83)) $((AY + 66))
    click $((AX + 60)) $((AY + 105 + $1))
}

# The drawing, each shape in its own colour.
palette rectangle
inside 12
drag $(page 130 150) $(page 330 290)
palette regulier
inside 110
drag $(page 480 230) $(page 540 300)
palette arc
inside 88
drag $(page 220 440) $(page 300 440)
palette polygone
inside 45
for p in "380 380" "560 360" "610 490" "430 530" "380 380"; do
    click $(page $p)
done
palette terminer
palette bezier
inside 5
click $(page 130 690)
drag $(page 250 590) $(page 330 590)
click $(page 460 720)
palette terminer
palette fleche
drag $(page 130 880) $(page 400 820)
palette texte
click $(page 470 800)
xdotool type --delay 60 "Bonjour"
sleep 0.5
palette terminer
# A guide from the top ruler.
drag $(page 600 76) $(page 600 560)
rest

# The circle selected: its handles, its values in "Attributs".
palette modifier
palette selection
click $(page 220 440)
click $((AX + 42)) $((AY + 33))
click $((AX + 83)) $((AY + 66))
rest
grab
cut lumbra.png 1245 1014 10 10
cut_window attributs.png Attributs
place Outils
cut outils-modifier.png "$WW" "$WH" "$WX" "$WY"

# The samples window, and the pages and layers windows.
palette dessiner
palette echantillons
until_ok xdotool search --onlyvisible --name '^Echantillons$'
xdotool windowmove "$(xdotool search --onlyvisible --name '^Echantillons$' | head -1)" 830 420
sleep 0.5
# Unfolded: the name, the buttons and the samples file.
place Echantillons
click $((WX + 168)) $((WY + 183))
rest
grab
cut_window echantillons.png Echantillons
click $((MX + 12)) $((MY + 977))
until_ok xdotool search --onlyvisible --name '^Pages$'
xdotool windowmove "$(xdotool search --onlyvisible --name '^Pages$' | head -1)" 830 780
sleep 0.5
click $((MX + 761)) $((MY + 76))
until_ok xdotool search --onlyvisible --name '^Calques$'
xdotool windowmove "$(xdotool search --onlyvisible --name '^Calques$' | head -1)" 830 840
rest
grab
place Pages
convert "$work/screen.png" -crop "${WW}x$((WH + 62))+$WX+$WY" +repage -colors 64 -strip \
    "$out/pages-calques.png"
ls -l "$out"/*.png
