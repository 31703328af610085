// The dense pages of the big-drawing benchmarks and of the pointer walk:
// one A4 page of filled rectangles in a grid (a fill and its colour, no
// pen), each a share of its cell across. Their boxes are measured through
// the page view's own port, as the program measures the objects it makes
// or moves, and the file is written through the view's save; what the file
// holds is read back and checked: every stored box must hold its
// rectangle's ink, or the run stops with a message. Included by one file
// of each program.
#ifndef BENCH_DENSEPAGE_H
#define BENCH_DENSEPAGE_H

#include "app/colordef.h"
#include "app/document.h"
#include "app/graport.h"
#include "app/grarect.h"
#include "app/motifdef.h"
#include "app/pageview.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace dense {

template <class R>
R New()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

// The grid of count cells over the page's 190 x 277 mm: its columns and
// one cell's size.
struct Grid {
    explicit Grid(int count)
    {
        columns = int(std::ceil(std::sqrt(count * 190.0 / 277.0)));
        const int rows = (count + columns - 1) / columns;
        cell = DPoint{190.0 / columns, 277.0 / rows};
    }
    // The cell's corner nearest the page's top left.
    DPoint Corner(int i) const
    {
        return DPoint{-95.0 + (i % columns) * cell.x, -138.5 + (i / columns) * cell.y};
    }
    int columns = 1;
    DPoint cell{1.0, 1.0};
};

// What the rectangle of that index is given: its fill and fill colour.
using Paint = std::function<void(const CGraRectRef&, int)>;

// The same fill and colour for every rectangle.
inline Paint PaintAll(const CMotifDefRef& fill, const CColorDefRef& colour)
{
    return [fill, colour](const CGraRectRef& r, int) {
        r->SetDefinition(20, fill);
        r->SetDefinition(25, colour);
    };
}

// The port's measures snap to its device's pixels: the boxes are measured
// at 3,200 % (of a page shown at 72 pixels an inch), the closest zoom the
// benchmarks and walks look at, where a pixel is about a hundredth of a
// millimetre. At the port's own scale (a millimetre a pixel in a view not
// shown yet) a box could stand nearly a cell of the page of 64,000 off its
// rectangle.
const double kMeasureScale = 32.0 * 72.0 / 25.4;

// Every object's box measured through the port at that scale, a few
// hundred at a time, as the program measures many objects at once.
template <class Objects>
void Measure(CGraPortRef port, const Objects& objects)
{
    CGraTransform was;
    port->GetTransform(was);
    CGraTransform fine = was;
    fine.dx = fine.dy = fine.angle = 0.0;
    fine.scale = kMeasureScale;
    port->SetTransform(fine);
    port->BeginQueuedBounds();
    for (const CGraObjectRef& o : objects) {
        o->QueueBoundingBox(port);
        if (port->RetQueuedBoundsCount() >= 256) {
            port->FlushQueuedBounds();
            port->BeginQueuedBounds();
        }
    }
    port->FlushQueuedBounds();
    port->SetTransform(was);
}

// That many rectangles, each `share` of its cell across, put under `above`
// (or last on the layer without it), measured through the view's port.
inline void AddRectangles(const CPageViewRef& view, const CTreeNodeRef& layer,
                          const CTreeNodeRef& above, int count, double share, const Paint& paint)
{
    const Grid grid(count);
    std::vector<CGraObjectRef> made;
    made.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const DPoint c = grid.Corner(i);
        const DPoint corners[2] = {c, {c.x + grid.cell.x * share, c.y + grid.cell.y * share}};
        CGraRectRef r = New<CGraRectRef>();
        r->SetPoints(corners, 2);
        paint(r, i);
        CTreeNodeRef n = New<CTreeNodeRef>();
        n->SetObject(r);
        if (above.IsValid())
            n->InsertBefore(above);
        else
            n->InsertLastChild(layer);
        made.push_back(CGraObjectRef(r));
    }
    Measure(view->RetMainPort(), made);
}

// A document of one page holding one layer, empty.
inline CDocumentRef EmptyDocument()
{
    CDocumentRef doc = New<CDocumentRef>();
    doc->Reset();
    CTreeNodeRef page = New<CTreeNodeRef>();
    page->InsertLastChild(doc->GetTree()->RetRoot());
    CTreeNodeRef layer = New<CTreeNodeRef>();
    layer->SetObject(New<CGraObjectRef>());
    layer->InsertLastChild(page);
    return doc;
}

// The first layer of the first page.
inline CTreeNodeRef LayerOf(const CDocumentRef& doc)
{
    CTreeNodeRef layer;
    doc->GetTree()->GetNode(layer, 0, 0);
    return layer;
}

// The rectangles of the first layer of the first page.
inline std::vector<CGraObjectRef> Rectangles(const CDocumentRef& doc)
{
    std::vector<CGraObjectRef> out;
    const CTreeNodeRef layer = LayerOf(doc);
    if (layer.IsValid())
        for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid(); n = n->RetNext())
            if (n->RetObject()->IsKindOf(CGraRectRef::RetRuntime()))
                out.push_back(CGraObjectRef(n->RetObject()));
    return out;
}

[[noreturn]] inline void Fail(const std::string& file, size_t index, const char* why,
                              const DRect& box, const char* what, const DRect& want)
{
    std::fprintf(stderr,
                 "dense page %s: rectangle %zu: %s: stored box %.4f %.4f %.4f %.4f, "
                 "%s %.4f %.4f %.4f %.4f\n",
                 file.c_str(), index, why, box.x1, box.y1, box.x2, box.y2, what, want.x1, want.y1,
                 want.x2, want.y2);
    std::abort();
}

// Stops the run unless the file holds `count` rectangles, each with a box
// that holds its ink and no more than a pixel at the measuring scale
// around it (a fill alone draws up to its corners, no pen past them), and
// that is the box the view's port measures for it now.
inline void CheckFile(const CPageViewRef& view, const std::string& file, int count)
{
    const CDocumentRef doc = CDocument::ReadFile(ZuStringRef(file.c_str()));
    if (doc.IsInvalid()) {
        std::fprintf(stderr, "dense page %s: not read back\n", file.c_str());
        std::abort();
    }
    const std::vector<CGraObjectRef> rects = Rectangles(doc);
    if (int(rects.size()) != count) {
        std::fprintf(stderr, "dense page %s: %zu rectangles, not %d\n", file.c_str(), rects.size(),
                     count);
        std::abort();
    }
    std::vector<DRect> stored;
    stored.reserve(rects.size());
    for (const CGraObjectRef& o : rects)
        stored.push_back(o->GetBoundingBox());
    // The interpreter answers in single-precision reals: a tenth of a
    // micrometre either way is the same place.
    const double pixel = 1.0 / kMeasureScale, tiny = 1e-4;
    for (size_t i = 0; i < rects.size(); ++i) {
        DRect ink{1e9, 1e9, -1e9, -1e9};
        for (int h = 0; h < 4; ++h) {
            const DPoint p = rects[i]->GetHandlePosition(h);
            ink = DRect{std::min(ink.x1, p.x), std::min(ink.y1, p.y), std::max(ink.x2, p.x),
                        std::max(ink.y2, p.y)};
        }
        const DRect& b = stored[i];
        if (b.x1 > ink.x1 + tiny || b.y1 > ink.y1 + tiny || b.x2 < ink.x2 - tiny ||
            b.y2 < ink.y2 - tiny)
            Fail(file, i, "does not hold its ink", b, "its ink", ink);
        if (b.x1 < ink.x1 - 2 * pixel || b.y1 < ink.y1 - 2 * pixel || b.x2 > ink.x2 + 2 * pixel ||
            b.y2 > ink.y2 + 2 * pixel)
            Fail(file, i, "reaches past its ink", b, "its ink", ink);
    }
    Measure(view->RetMainPort(), rects);
    for (size_t i = 0; i < rects.size(); ++i) {
        const DRect& a = stored[i];
        const DRect b = rects[i]->GetBoundingBox();
        if (std::fabs(a.x1 - b.x1) > tiny || std::fabs(a.y1 - b.y1) > tiny ||
            std::fabs(a.x2 - b.x2) > tiny || std::fabs(a.y2 - b.y2) > tiny)
            Fail(file, i, "not the box the program measures", a, "measured now", b);
    }
}

// The dense page of count rectangles written to `file` as the program
// writes it: a new document in the view, the rectangles measured through
// its port, saved by the view; then read back and checked. The view is
// left with a new empty document.
inline void WritePage(const CPageViewRef& view, int count, double share, const Paint& paint,
                      const std::string& file)
{
    CDocumentRef doc = EmptyDocument();
    view->SetDocument(doc);
    AddRectangles(view, LayerOf(doc), CTreeNodeRef(), count, share, paint);
    doc = CDocumentRef();
    if (!view->SaveDocument(ZuStringRef(file.c_str()))) {
        std::fprintf(stderr, "dense page %s: not saved\n", file.c_str());
        std::abort();
    }
    doc = New<CDocumentRef>();
    doc->Reset();
    view->SetDocument(doc);
    CheckFile(view, file, count);
}

} // namespace dense

#endif
