// CZoomLine: the main window's zoom field, a line of text like any other
// whose Page Up and Page Down step the zoom as the arrows beside it do: it
// reports "notify_zoom_in" or "notify_zoom_out", and its owner has the
// view zoom from the zoom it holds and write that into the field, which
// ends the typing there.
#ifndef LUMBRA_APP_ZOOMLINE_H
#define LUMBRA_APP_ZOOMLINE_H

#include "si/textline.h"

ZU_HANDLE(CZoomLine, ZuTextLine)

class CZoomLine : public ZuTextLine {
    ZU_CLASS(CZoomLine, ZuTextLine)
public:
    CZoomLine() {}

    void KeyDown(const ZuEventRef& event) override;

    static ZuAtomRef notify_zoom_in;
    static ZuAtomRef notify_zoom_out;
};
ZU_CLASS_END(CZoomLine)

#endif
