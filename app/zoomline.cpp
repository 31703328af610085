/*
 * Turns Page Up and Page Down, pressed in edit mode, and the end of a click into reports; the zoom
 * itself is not changed here.
 */
#include "app/zoomline.h"

#include "si/classfactory.h"
#include "si/event.h"
#include "si/rtclass.h"

ZU_IMPLEMENT_CLASS(CZoomLine, "app/zoomline", ZU_CLASS_PLAIN)
ZU_EXPORT_NOTIFY(CZoomLine, zoom_in, "notify_zoom_in", &CZoomLine::notify_zoom_in)
ZU_EXPORT_NOTIFY(CZoomLine, zoom_out, "notify_zoom_out", &CZoomLine::notify_zoom_out)
ZU_EXPORT_NOTIFY(CZoomLine, zoom_entered, "notify_zoom_entered", &CZoomLine::notify_zoom_entered)

ZuAtomRef CZoomLine::notify_zoom_in;
ZuAtomRef CZoomLine::notify_zoom_out;
ZuAtomRef CZoomLine::notify_zoom_entered;

void CZoomLine::KeyDown(const ZuEventRef& event)
{
    if (event.IsValid() && RetEditMode()) {
        const ZuKey& key = event->RetKey();
        if (key.type == ZU_KEY_CURSOR &&
            (key.code == ZU_CURSOR_PAGE_UP || key.code == ZU_CURSOR_PAGE_DOWN)) {
            QuickReport(key.code == ZU_CURSOR_PAGE_UP ? notify_zoom_in : notify_zoom_out, 1);
            // The base line never sees a key reported here; every other key, and these two outside
            // edit mode, falls through to it.
            return;
        }
    }
    ZuTextLine::KeyDown(event);
}

void CZoomLine::Action(bool on)
{
    // The base line handles the action first, so the report goes out after it.
    ZuTextLine::Action(on);
    // A click of the pointer (on) only puts the keys in the field.
    if (!on)
        QuickReport(notify_zoom_entered, 1);
}
