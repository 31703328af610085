// Draws the library's picture sheets and writes them as PNG files, each
// with "IconRecord" text chunks that say where every picture lies:
//   zu_icons.png    nine-piece frames and icons, in the eight control states
//   zu_cursors.png  the cursors, 32 x 32, with their hot spots
//   zu_handles.png  the selection handles
// Usage: sheetgen OUTPUT_DIRECTORY
//
// Every picture is drawn here: frames from reliefs, icons and cursors from
// shapes given as inside tests over the unit square.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sheetdraw.h"

namespace {

using namespace sheetdraw;

// ---- Frames ----

// A box's frame is its etched groove alone, two pixels wide: its face stays
// clear, so that the inside of the box shows the ground under it up to the
// groove, and a control placed two pixels inside the box (the style buttons
// of the attributes dialog) stands right inside the frame, not on it.
const FrameStyle kFrames[] = {
    {"Button", RAISED, 212},        {"ButtonCap", RAISED, 200, true},
    {"Box", ETCHED, 212, true},     {"BoxTitle", RAISED, 190},
    {"TabBox", RAISED, 212},        {"TabTopB", RAISED, 205},
    {"TabTopM", RAISED, 205},       {"TabTopE", RAISED, 205},
    {"TextLineFrame", SUNKEN, 255}, {"TextLineCover", FLAT, 240, true},
    {"ScrollerHBack", SUNKEN, 170}, {"ScrollerVBack", SUNKEN, 170},
    {"ScrollerHKnob", RAISED, 200}, {"ScrollerVKnob", RAISED, 200},
};

// ---- Icons and cursors: shapes over the unit square ----

struct IconDef {
    // More than a label: DrawIcon compares it to choose the highlight's colour and the marks and
    // white ground of the two switches, so a rename there changes the picture as well as the
    // record.
    std::string name;
    int w, h;
    // WriteIcons copies this as it stands to the end of the icon's record, so each flag must bring
    // its own closing colon.
    const char* flags; // "ASX:", "ASY:", "ASX:ASY:" or ""
    // Asked once per pixel with the pixel's centre as fractions of the cell, x to the right and y
    // downwards; true means ink.
    Shape shape;
};

// The order of the list is the order of the rows in the sheet, since WriteIcons measures, draws
// and records the icons in one and the same sequence.
std::vector<IconDef> Icons()
{
    // The corners are captured by value because the returned shape is called long after this
    // call's parameters are gone.
    auto arrow = [](double ax, double ay, double bx, double by, double cx, double cy) -> Shape {
        return [=](double x, double y) { return Triangle(x, y, ax, ay, bx, by, cx, cy); };
    };
    std::vector<IconDef> icons = {
        {"ScrollerUpArrow", 16, 16, "", arrow(0.5, 0.25, 0.2, 0.7, 0.8, 0.7)},
        {"ScrollerDownArrow", 16, 16, "", arrow(0.5, 0.75, 0.2, 0.3, 0.8, 0.3)},
        {"ScrollerLeftArrow", 16, 16, "", arrow(0.25, 0.5, 0.7, 0.2, 0.7, 0.8)},
        {"ScrollerRightArrow", 16, 16, "", arrow(0.75, 0.5, 0.3, 0.2, 0.3, 0.8)},
        {"ScrollerLeftNormal", 16, 16, "", arrow(0.25, 0.5, 0.7, 0.2, 0.7, 0.8)},
        {"HSliderSmall", 11, 16, "",
         [](double x, double y) {
             // A body with a point below it. In the 16 rows, row 9 has its centre at 0.594 and
             // still belongs to the body; row 10, at 0.656, is the first of the point.
             return Box(x, y, 0.1, 0, 0.9, 0.6) || Triangle(x, y, 0.1, 0.6, 0.9, 0.6, 0.5, 1);
         }},
        {"VSliderSmall", 16, 11, "",
         [](double x, double y) {
             return Box(x, y, 0, 0.1, 0.6, 0.9) || Triangle(x, y, 0.6, 0.1, 0.6, 0.9, 1, 0.5);
         }},
        {"SubmenuRight", 8, 8, "", arrow(0.85, 0.5, 0.2, 0.1, 0.2, 0.9)},
        {"SwitchCheckBox", 13, 13, "",
         [](double x, double y) { return !Box(x, y, 0.12, 0.12, 0.88, 0.88); }},
        {"SwitchRadioButton", 13, 13, "",
         [](double x, double y) {
             // The inner radius of 0.36 leaves room for the dot of radius 0.2 that DrawIcon adds
             // in the active state, with a gap between dot and ring.
             return Disc(x, y, 0.5, 0.5, 0.5) && !Disc(x, y, 0.5, 0.5, 0.36);
         }},
        {"TextLineHilite", 4, 4, "ASX:ASY:", [](double, double) { return true; }},
        {"Cube", 16, 16, "",
         [](double x, double y) {
             // The first four strokes are the front face, the next three the slanting edges, the
             // last two the top and right edges of the back face, which is the front one moved by
             // (0.2, -0.2). The three edges that meet at the hidden corner (0.35, 0.65) are left
             // out.
             return Bar(x, y, 0.15, 0.35, 0.65, 0.35, 0.05) ||
                    Bar(x, y, 0.15, 0.35, 0.15, 0.85, 0.05) ||
                    Bar(x, y, 0.15, 0.85, 0.65, 0.85, 0.05) ||
                    Bar(x, y, 0.65, 0.35, 0.65, 0.85, 0.05) ||
                    Bar(x, y, 0.15, 0.35, 0.35, 0.15, 0.05) ||
                    Bar(x, y, 0.65, 0.35, 0.85, 0.15, 0.05) ||
                    Bar(x, y, 0.65, 0.85, 0.85, 0.65, 0.05) ||
                    Bar(x, y, 0.35, 0.15, 0.85, 0.15, 0.05) ||
                    Bar(x, y, 0.85, 0.15, 0.85, 0.65, 0.05);
         }},
        {"RightArrow", 16, 16, "",
         [](double x, double y) {
             return Box(x, y, 0.1, 0.4, 0.55, 0.6) ||
                    Triangle(x, y, 0.55, 0.15, 0.55, 0.85, 0.95, 0.5);
         }},
        {"SliderDot", 8, 8, "", [](double x, double y) { return Disc(x, y, 0.5, 0.5, 0.45); }},
        {"MiniClose", 9, 9, "",
         [](double x, double y) {
             return Bar(x, y, 0.15, 0.15, 0.85, 0.85, 0.1) ||
                    Bar(x, y, 0.85, 0.15, 0.15, 0.85, 0.1);
         }},
    };
    // The window bar's buttons, at the icon sizes of both bar thicknesses
    // (16 and 19, less 4).
    const std::vector<std::pair<const char*, Shape>> bar = {
        {"WinbarLogo",
         [](double x, double y) {
             return Disc(x, y, 0.5, 0.5, 0.45) && !Disc(x, y, 0.5, 0.5, 0.2);
         }},
        {"WinbarPushPin",
         [](double x, double y) {
             return Disc(x, y, 0.6, 0.4, 0.25) || Bar(x, y, 0.15, 0.85, 0.5, 0.5, 0.06);
         }},
        {"WinbarUser",
         [](double x, double y) {
             // The shoulders are a disc centred on the bottom edge. The cut at 0.95 keeps the last
             // pixel row clear at both sizes: its centre is at 11.5 / 12 = 0.958 or 14.5 / 15 =
             // 0.967.
             return Disc(x, y, 0.5, 0.3, 0.2) || (Disc(x, y, 0.5, 1.0, 0.45) && y < 0.95);
         }},
        {"WinbarHelp",
         [](double x, double y) {
             // A question mark: a ring without its lower left quarter, then the stem and, after a
             // gap, the dot.
             return (Disc(x, y, 0.5, 0.35, 0.28) && !Disc(x, y, 0.5, 0.35, 0.14) &&
                     !(y > 0.35 && x < 0.5)) ||
                    Box(x, y, 0.42, 0.5, 0.58, 0.65) || Box(x, y, 0.42, 0.78, 0.58, 0.92);
         }},
        {"WinbarHide", [](double x, double y) { return Box(x, y, 0.15, 0.7, 0.85, 0.85); }},
        {"WinbarShrink",
         [](double x, double y) {
             return Box(x, y, 0.3, 0.3, 0.7, 0.7) && !Box(x, y, 0.4, 0.45, 0.6, 0.6);
         }},
        {"WinbarReduce",
         [](double x, double y) {
             // The hole starts lower than it is inset at the sides, which gives the little window
             // a thicker top edge. At 12 pixels the outline covers rows 2 to 9 and the hole rows 4
             // to 8: two rows of ink above, one below.
             return Box(x, y, 0.15, 0.15, 0.85, 0.85) && !Box(x, y, 0.25, 0.35, 0.75, 0.75);
         }},
        {"WinbarToggle",
         [](double x, double y) { return Triangle(x, y, 0.15, 0.2, 0.85, 0.2, 0.5, 0.8); }},
        {"WinbarAccept",
         [](double x, double y) {
             return Bar(x, y, 0.15, 0.55, 0.4, 0.8, 0.09) || Bar(x, y, 0.4, 0.8, 0.85, 0.2, 0.09);
         }},
        {"WinbarClose",
         [](double x, double y) {
             return Bar(x, y, 0.2, 0.2, 0.8, 0.8, 0.09) || Bar(x, y, 0.8, 0.2, 0.2, 0.8, 0.09);
         }},
    };
    // Each button enters the list twice under the same name, so only the width and height in its
    // records tell the two apart.
    for (int size : {12, 15})
        for (const auto& b : bar)
            icons.push_back({b.first, size, size, "", b.second});
    return icons;
}

// Paints a shape at (x, y) in a w x h cell, in a state: the ink on a clear
// ground; the check box and radio button show their mark when active.
void DrawIcon(Canvas& c, int x, int y, const IconDef& icon, int state)
{
    const StateLook s = LookOf(state);
    // A clicked icon starts from a lighter grey, 60 instead of 16, before the state's shading is
    // applied.
    Rgba ink = Shade(Grey(s.clicked ? 60 : 16), s);
    if (icon.name == "TextLineHilite")
        ink = Shade({80, 110, 200, 255}, s);
    for (int j = 0; j < icon.h; ++j)
        for (int i = 0; i < icon.w; ++i) {
            // Sampling at pixel centres keeps the samples symmetric and off the cell's edges: 16
            // pixels give 0.031 to 0.969, never 0 or 1.
            const double u = (i + 0.5) / icon.w, v = (j + 0.5) / icon.h;
            bool inside = icon.shape(u, v);
            // Shapes know nothing of states, so the mark is added here, over the empty box or ring
            // the shape gives. The tick is two strokes that meet at (0.45, 0.72).
            if (s.active && icon.name == "SwitchCheckBox")
                inside = inside || Bar(u, v, 0.25, 0.5, 0.45, 0.72, 0.07) ||
                         Bar(u, v, 0.45, 0.72, 0.78, 0.25, 0.07);
            if (s.active && icon.name == "SwitchRadioButton")
                inside = inside || Disc(u, v, 0.5, 0.5, 0.2);
            // Pixels outside the shape are not touched, so they keep what the canvas held before;
            // only the two switches paint theirs, in shaded white.
            if (inside)
                c.Set(x + i, y + j, ink);
            else if (icon.name == "SwitchCheckBox" || icon.name == "SwitchRadioButton")
                c.Set(x + i, y + j, Shade(kWhite, s));
        }
}

// Works in two passes: the first adds up the sheet's size, as the canvas is made with it, the
// second draws and writes the records with the same running y. Whatever adds a row to one pass
// must add it to the other, or pictures and canvas no longer agree.
bool WriteIcons(const std::string& dir)
{
    const std::vector<IconDef> icons = Icons();
    const int frame_rows = int(sizeof kFrames / sizeof kFrames[0]);
    // Frames: a row of 3 x 3 pieces per state per frame; icons below, a
    // row of eight states each.
    const int frame_h = 3 * kPiece;
    int height = frame_rows * frame_h;
    // A frame is as wide as it is high, three pieces each way, so eight states take 8 * frame_h; a
    // wide icon can still widen the sheet below.
    int width = 8 * frame_h;
    for (const IconDef& icon : icons) {
        height += icon.h;
        width = std::max(width, 8 * icon.w);
    }
    Canvas c(width, height);
    std::string text;
    int y = 0;
    for (const FrameStyle& f : kFrames) {
        for (int s = 0; s < 8; ++s)
            DrawFrame(c, s * frame_h, y, f, s);
        // The frame is drawn whole above and only cut up in the records: nine of them under one
        // name, told apart by the MOSAIC number. Pieces count row by row, so piece 5 is column 2
        // of row 1, at (2 * kPiece, y + kPiece) for state 0.
        for (int piece = 0; piece < 9; ++piece) {
            const int px = (piece % 3) * kPiece, py = y + (piece / 3) * kPiece;
            text += std::string("I:") + f.name + ":" + Num(kPiece) + ":" + Num(kPiece) + ":";
            for (int s = 0; s < 8; ++s)
                text += "S" + Num(s) + "[" + Num(s * frame_h + px) + "." + Num(py) + "]:";
            // Pieces 1 and 7 are the middles of the top and bottom edges, 3 and 5 those of the
            // left and right edges, 4 is the centre. The corners get neither flag.
            if (piece == 1 || piece == 7)
                text += "ASX:";
            else if (piece == 3 || piece == 5)
                text += "ASY:";
            else if (piece == 4)
                text += "ASX:ASY:";
            text += "MOSAIC" + Num(piece) + ":\n";
        }
        // Moves on only after the nine records, which still need the top of this frame's row.
        y += frame_h;
    }
    for (const IconDef& icon : icons) {
        text += "I:" + icon.name + ":" + Num(icon.w) + ":" + Num(icon.h) + ":";
        for (int s = 0; s < 8; ++s) {
            // States are packed at the icon's own width, not at a common column width, so the
            // position written next must use the same s * icon.w.
            DrawIcon(c, s * icon.w, y, icon, s);
            text += "S" + Num(s) + "[" + Num(s * icon.w) + "." + Num(y) + "]:";
        }
        text += std::string(icon.flags) + "\n";
        y += icon.h;
    }
    return c.Write(dir + "/zu_icons.png", text);
}

bool WriteCursors(const std::string& dir)
{
    const std::vector<std::pair<const char*, Shape>> cursors = {
        {"Busy",
         [](double x, double y) {
             // An hourglass: two caps, and two triangles whose tips meet at (0.5, 0.5).
             return Box(x, y, 0.2, 0.05, 0.8, 0.12) || Box(x, y, 0.2, 0.88, 0.8, 0.95) ||
                    Triangle(x, y, 0.25, 0.12, 0.75, 0.12, 0.5, 0.5) ||
                    Triangle(x, y, 0.25, 0.88, 0.75, 0.88, 0.5, 0.5);
         }},
        {"IBeam",
         [](double x, double y) {
             return Box(x, y, 0.46, 0.1, 0.54, 0.9) || Box(x, y, 0.34, 0.08, 0.66, 0.13) ||
                    Box(x, y, 0.34, 0.87, 0.66, 0.92);
         }},
        {"Move\\", [](double x, double y) { return DoubleArrow(x, y, 0.1, 0.1, 0.9, 0.9); }},
        {"MoveY", [](double x, double y) { return DoubleArrow(x, y, 0.5, 0.05, 0.5, 0.95); }},
        {"Move/", [](double x, double y) { return DoubleArrow(x, y, 0.9, 0.1, 0.1, 0.9); }},
        {"MoveX", [](double x, double y) { return DoubleArrow(x, y, 0.05, 0.5, 0.95, 0.5); }},
        {"MoveXY",
         [](double x, double y) {
             return DoubleArrow(x, y, 0.5, 0.05, 0.5, 0.95) ||
                    DoubleArrow(x, y, 0.05, 0.5, 0.95, 0.5);
         }},
    };
    // One row of cells, as wide as the list needs: seven cursors make 224 pixels.
    Canvas c(32 * int(cursors.size()), 32);
    std::string text;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        DrawCursor(c, int(i) * 32, 0, cursors[i].second);
        // The hot spot is (15, 15) for every cursor, so each shape has to be centred on its cell.
        // MoveY, at index 3, gives C:MoveY:32:32:96:0:15:15.
        text += std::string("C:") + cursors[i].first + ":32:32:" + Num(int(i) * 32) + ":0:15:15\n";
    }
    return c.Write(dir + "/zu_cursors.png", text);
}

bool WriteHandles(const std::string& dir)
{
    const IconDef handles[] = {
        {"HandleSquare", 7, 7, "",
         [](double x, double y) { return Box(x, y, 0.15, 0.15, 0.85, 0.85); }},
        {"HandleRound", 7, 7, "", [](double x, double y) { return Disc(x, y, 0.5, 0.5, 0.42); }},
        {"HandleRotate", 9, 9, "",
         [](double x, double y) {
             return Disc(x, y, 0.5, 0.5, 0.45) && !Disc(x, y, 0.5, 0.5, 0.25);
         }},
    };
    // Every handle gets a 9 x 9 cell, even the 7 x 7 ones: eight states across, three handles
    // down. A further or larger handle needs these numbers changed, together with the steps of 9
    // below.
    Canvas c(8 * 9, 9 * 3);
    std::string text;
    int y = 0;
    for (const IconDef& h : handles) {
        text += "I:" + h.name + ":" + Num(h.w) + ":" + Num(h.h) + ":";
        for (int s = 0; s < 8; ++s) {
            const StateLook look = LookOf(s);
            for (int j = 0; j < h.h; ++j)
                for (int i = 0; i < h.w; ++i) {
                    const double u = (i + 0.5) / h.w, v = (j + 0.5) / h.h;
                    // Three cases, in this order: ink where the shape is, clear on the rest of the
                    // picture's outermost pixels, plain white elsewhere, such as the middle of the
                    // ring. For HandleSquare the centres at 0.071 and 0.929 fall outside the shape
                    // and those from 0.214 to 0.786 inside, which makes a 5 x 5 block with a clear
                    // border.
                    if (h.shape(u, v))
                        c.Set(s * 9 + i, y + j, Shade(look.clicked ? kWhite : kBlack, look));
                    else if (j == 0 || i == 0 || j == h.h - 1 || i == h.w - 1)
                        c.Set(s * 9 + i, y + j, kClear);
                    else
                        c.Set(s * 9 + i, y + j, kWhite);
                }
            text += "S" + Num(s) + "[" + Num(s * 9) + "." + Num(y) + "]:";
        }
        text += "\n";
        y += 9;
    }
    return c.Write(dir + "/zu_handles.png", text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sheetgen OUTPUT_DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The first sheet that fails stops the run, and those written before it stay in the directory.
    // The exit status is 1 then, against 2 for a wrong command line.
    if (!WriteIcons(dir) || !WriteCursors(dir) || !WriteHandles(dir)) {
        std::fprintf(stderr, "sheetgen: cannot write the sheets into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
