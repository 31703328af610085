/*
 * Stateless helpers for objects drawn from a vertex table: the caller passes the port, the vertex
 * count and the callback that draws a segment, and gets back an index, a box, a text or a checked
 * count.
 */
#include "app/polychain.h"

#include <cstdio>

#include "app/graport.h"
#include "app/graprops.h"
#include "si/except.h"
#include "si/storage.h"

void SetVertexDebugText(ZuStringRef& out, int count)
{
    char text[32];
    std::snprintf(text, sizeof text, "  Sommets=%d", count);
    SetLabel(out, text);
}

void DrawVertexCross(CGraPortRef& port, const DPoint& p)
{
    const double r = kVertexCrossReach;
    port->DrawLine(DPoint{p.x - r, p.y - r}, DPoint{p.x + r, p.y + r});
    port->DrawLine(DPoint{p.x + r, p.y - r}, DPoint{p.x - r, p.y + r});
}

DRect VertexCrossBox(const DPoint& p)
{
    const double r = kVertexCrossReach;
    return DRect{p.x - r, p.y - r, p.x + r, p.y + r};
}

int HitSegment(CGraPortRef& port, const GraPaint& stroke, const DRect& box, const DPoint& p,
               double zoom, int count, bool closed,
               const std::function<void(int i, int j)>& segment)
{
    if (!IsPointInRect(p, box))
        return -1;
    stroke.SetStroke(port);
    for (int i = 0; i + 1 < count; i++) {
        // Each segment has a hit test of its own, so the first hit names its index. With 4
        // vertices this loop tries 0 to 2, and the closing segment below answers 3.
        port->BeginHitTest();
        segment(i, i + 1);
        if (port->EndHitTest(p, zoom, false, true, false))
            return i;
    }
    if (closed && count > 0) {
        port->BeginHitTest();
        segment(count - 1, 0);
        if (port->EndHitTest(p, zoom, false, true, false))
            return count - 1;
    }
    return -1;
}

int PointOfNumber(double value, int count)
{
    // The cut is made on the double, as converting one beyond the range of int is undefined. With
    // count 4, 2.7 gives 1, 9 gives 3 and 0.5 gives -1.
    const double v = std::trunc(value) - 1.0;
    return v < -1.0 ? -1 : v > double(count - 1) ? count - 1 : int(v);
}

int RestoreVertexCount(const ZuStorageRef& s, int max)
{
    int stored = 0;
    s >> stored;
    // The vertex table is fixed: more than it holds is not a table.
    if (stored < 0 || stored > max)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    // Reached only once the count has passed, so a refused table leaves the repeat unread.
    s >> ZuStorageSync::repeat;
    return stored;
}
