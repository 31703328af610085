// CZoomLine: the main window's zoom field, a line of text like any other
// whose Page Up and Page Down step the zoom as the arrows beside it do: it
// reports "notify_zoom_in" or "notify_zoom_out", and its owner has the
// view zoom from the zoom it holds and write that into the field, which
// ends the typing there. Return or Enter, once let go, enters the zoom
// typed: the field reports "notify_zoom_entered", on which its owner gives
// the keys back to the page.
#ifndef LUMBRA_APP_ZOOMLINE_H
#define LUMBRA_APP_ZOOMLINE_H

#include "si/textline.h"

ZU_HANDLE(CZoomLine, ZuTextLine)

class CZoomLine : public ZuTextLine {
    ZU_CLASS(CZoomLine, ZuTextLine)
public:
    CZoomLine() {}

    void KeyDown(const ZuEventRef& event) override;
    // The click a key ended (Return or Enter let go, the only keys that
    // click a line) enters the zoom.
    void Action(bool on) override;

    static ZuAtomRef notify_zoom_in;
    static ZuAtomRef notify_zoom_out;
    static ZuAtomRef notify_zoom_entered;
};
ZU_CLASS_END(CZoomLine)

#endif
