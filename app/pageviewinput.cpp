// The page view's input: keys, presses, drags and releases routed to the
// gesture family of the current tool, the pointer shape and the hover
// feedback that follow the pointer, and the reticle.
//
// The family is chosen anew at the press, at every drag and at the
// release, by the first rule that holds: the right button held, hand mode,
// magnifier mode, then the current tool. Since those change only between
// gestures, one gesture stays in one family. No key cancels a gesture.
#include "app/gragroup.h"
#include "app/graobject.h"
#include "app/gralinetext.h"
#include "app/pageview.h"
#include "app/pendef.h"
#include "app/toolpalette.h"
#include "si/app.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/grail.h"
#include "si/grailpxm.h"
#include "si/grailwdo.h"
#include "si/memzone.h"
#include "si/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum Family { NONE, SELECTION, TEXT, GLASS, HAND, DRAWING, CONTEXT };

// The interface element of the reticle's colour ("Réticule").
const int kReticleColour = 6;

CGraObjectRef GraObjectOf(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return CGraObjectRef();
    const ZuObjectRef& o = node->RetObject();
    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return CGraObjectRef();
    return CGraObjectRef(o);
}

bool IsDrawingTool(int tool)
{
    return tool >= 10 && tool <= 19;
}

// Drawing tools with an object class (17 and 19 have none).
bool HasObjectClass(int tool)
{
    return IsDrawingTool(tool) && tool != 17 && tool != 19;
}

} // namespace

static Family Route(CPageView* v, bool rightHeld, int tool)
{
    if (rightHeld)
        return CONTEXT;
    if (v->IsHandMode())
        return HAND;
    if (v->IsGlassMode())
        return GLASS;
    if (tool == 6)
        return SELECTION;
    if (tool == 7)
        return TEXT;
    if (tool == 3 || tool == 4)
        return GLASS;
    if (tool == 5)
        return HAND;
    if (IsDrawingTool(tool))
        return DRAWING;
    return NONE;
}

bool CPageView::IsClick(const DPoint& a, const DPoint& b)
{
    // Counted in pixels, with room for the rounding of the way through
    // page coordinates: the pointer's 4 whole pixels may come back as
    // 3.999..., and 4 is a drag.
    const double d = std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) * RetZoom();
    return d < 4.0 - 1e-6;
}

void CPageView::ClearFeedback()
{
    if (overlayPort.IsInvalid())
        return;
    ForgetHoverSteps();
    ++feedbackClears;
    feedbackDrawn.MakeEmpty();
    overlayPort->ErasePage();
    SetPortTransform(overlayPort);
}

void CPageView::ClearFeedback(const ZuRect& area)
{
    if (overlayPort.IsInvalid())
        return;
    if (area == box) {
        ClearFeedback();
        return;
    }
    EraseFeedback(area);
}

void CPageView::FollowOverlayTransform()
{
    if (overlayPort.IsInvalid())
        return;
    Geometry g;
    GetGeometry(g);
    CGraTransform t;
    overlayPort->GetTransform(t);
    if (t.dx != g.ox || t.dy != g.oy || t.scale != g.zoom || t.angle != 0.0)
        SetPortTransform(overlayPort);
}

void CPageView::EraseFeedback(const ZuRect& area)
{
    if (overlayPort.IsInvalid())
        return;
    SettleHoverStep();
    FollowOverlayTransform();
    ++feedbackClears;
    // What was drawn within the area is gone.
    ZuRect outside = feedbackDrawn;
    outside *= area;
    if (outside == feedbackDrawn)
        feedbackDrawn.MakeEmpty();
    DPoint a{area.X1(), area.Y1()}, b{area.X2() + 1, area.Y2() + 1};
    ViewToPage(a);
    ViewToPage(b);
    overlayPort->EraseRect(a, b);
}

bool CPageView::HoverEdges(const ZuRect& area, int band, ZuRect bands[4])
{
    const double x1 = area.X1(), y1 = area.Y1(), x2 = area.X2(), y2 = area.Y2();
    if (band <= 0 || x2 - x1 < 3 * band || y2 - y1 < 3 * band)
        return false;
    bands[0] = ZuRect(x1, y1, x2, y1 + band - 1);
    bands[1] = ZuRect(x1, y2 - band + 1, x2, y2);
    bands[2] = ZuRect(x1, y1 + band, x1 + band - 1, y2 - band);
    bands[3] = ZuRect(x2 - band + 1, y1 + band, x2, y2 - band);
    return true;
}

namespace {

// A box of pixels of the area's own rows and columns (inclusive; x1 > x2
// when empty).
struct PixelBox {
    int x1 = 1, y1 = 1, x2 = 0, y2 = 0;
    bool Empty() const { return x1 > x2; }
    void Add(const PixelBox& b)
    {
        if (b.Empty())
            return;
        if (Empty()) {
            *this = b;
            return;
        }
        x1 = std::min(x1, b.x1);
        y1 = std::min(y1, b.y1);
        x2 = std::max(x2, b.x2);
        y2 = std::max(y2, b.y2);
    }
    long Size() const { return Empty() ? 0 : long(x2 - x1 + 1) * long(y2 - y1 + 1); }
};

// A part of a step goes to the screen by itself: its own cost (a compose
// and a copy to the display, the copies of a step sent together) is about
// that of so many pixels more. Parts closer than that are sent as one, and
// a step sends a few hundred at most: a frame's dashes along a large
// circle or slanted sides, in boxes of a few tiles each, are a tenth of
// the pixels of the boxes a few dozen parts would take.
constexpr long kPartPixels = 256;
constexpr size_t kMostStepParts = 256;
// The finest tiles the differing pixels are gathered in, and the most boxes
// their runs may make before the tiles grow.
constexpr int kFinestTile = 8;
constexpr size_t kMostRuns = 256;

// The pixels of a tile of the area (w x h pixels, 3 bytes each), by its
// index, row after row: its place in the area's bytes and its size (the
// tiles along the right and bottom edges are cut).
struct TileBox {
    int x, y, w, h;
};
TileBox TileOf(int w, int h, uint32_t index)
{
    const int across = (w + kFinestTile - 1) / kFinestTile;
    const int x = int(index % uint32_t(across)) * kFinestTile;
    const int y = int(index / uint32_t(across)) * kFinestTile;
    return TileBox{x, y, std::min(kFinestTile, w - x), std::min(kFinestTile, h - y)};
}

// The box of the pixels where some step differs from the first, for each
// tile of kFinestTile pixels (empty where none differ), `across` a row.
std::vector<PixelBox> DifferingTiles(int w, int h, int& across,
                                     const std::vector<KeptHoverStep>& steps)
{
    across = (w + kFinestTile - 1) / kFinestTile;
    const int down = (h + kFinestTile - 1) / kFinestTile;
    std::vector<PixelBox> tiles(size_t(across) * size_t(down));
    const size_t row = size_t(w) * 3;
    const unsigned char* first = steps.front().bytes.data();
    for (size_t k = 1; k < steps.size(); ++k) {
        const unsigned char* step = steps[k].bytes.data();
        for (uint32_t index : steps[k].tiles) {
            const TileBox t = TileOf(w, h, index);
            for (int y = t.y; y < t.y + t.h; ++y, step += size_t(t.w) * 3)
                for (int x = 0; x < t.w; ++x)
                    if (std::memcmp(step + size_t(x) * 3,
                                    first + row * size_t(y) + size_t(t.x + x) * 3, 3) != 0)
                        tiles[index].Add(PixelBox{t.x + x, y, t.x + x, y});
        }
    }
    return tiles;
}

// The tiles of `scale` finest tiles a side.
std::vector<PixelBox> Coarser(const std::vector<PixelBox>& fine, int across, int scale,
                              int& coarseAcross)
{
    const int down = across > 0 ? int(fine.size()) / across : 0;
    coarseAcross = (across + scale - 1) / scale;
    std::vector<PixelBox> tiles(size_t(coarseAcross) * size_t((down + scale - 1) / scale));
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c)
            tiles[size_t(r / scale) * size_t(coarseAcross) + size_t(c / scale)].Add(
                fine[size_t(r) * size_t(across) + size_t(c)]);
    return tiles;
}

// The tiles that differ gathered into boxes: each row's runs of tiles, and
// a run joined to a box of the rows above where the two together are no
// larger than apart (the sides of a frame, one box each).
std::vector<PixelBox> GatherTiles(const std::vector<PixelBox>& tiles, int across)
{
    std::vector<PixelBox> parts;
    const int down = across > 0 ? int(tiles.size()) / across : 0;
    for (int r = 0; r < down; ++r) {
        const size_t before = parts.size();
        const PixelBox* row = tiles.data() + size_t(r) * size_t(across);
        for (int c = 0; c < across;) {
            if (row[c].Empty()) {
                ++c;
                continue;
            }
            PixelBox run;
            for (; c < across && !row[c].Empty(); ++c)
                run.Add(row[c]);
            bool joined = false;
            for (size_t i = 0; i < before && !joined; ++i) {
                PixelBox both = parts[i];
                both.Add(run);
                if (both.Size() <= parts[i].Size() + run.Size()) {
                    parts[i] = both;
                    joined = true;
                }
            }
            if (!joined)
                parts.push_back(run);
        }
    }
    return parts;
}

// Boxes joined two by two, the pair that adds the fewest pixels first,
// while that costs less than a part of its own, or while there are too many.
void JoinParts(std::vector<PixelBox>& parts)
{
    while (parts.size() > 1) {
        size_t a = 0, b = 1;
        long least = 0;
        bool found = false;
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                PixelBox both = parts[i];
                both.Add(parts[j]);
                const long added = both.Size() - parts[i].Size() - parts[j].Size();
                if (!found || added < least) {
                    found = true;
                    least = added;
                    a = i;
                    b = j;
                }
            }
        if (least > kPartPixels && parts.size() <= kMostStepParts)
            return;
        parts[a].Add(parts[b]);
        parts.erase(parts.begin() + long(b));
    }
}

// Where the steps' pixels differ from one another: a few boxes of the
// area (the view's coordinates), outside which every step shows the same
// (none when they all show the same). False when the steps are not of the
// area's size.
bool StepParts(const ZuRect& area, const std::vector<KeptHoverStep>& steps,
               std::vector<ZuRect>& out)
{
    out.clear();
    const int w = int(area.DX()), h = int(area.DY());
    if (steps.empty() || w <= 0 || h <= 0 ||
        steps.front().bytes.size() != size_t(w) * size_t(h) * 3)
        return false;
    int across = 0;
    const std::vector<PixelBox> fine = DifferingTiles(w, h, across, steps);
    // The tiles grow until their runs are few enough to join.
    std::vector<PixelBox> parts;
    for (int scale = 1;; scale *= 2) {
        int coarseAcross = across;
        parts = GatherTiles(scale == 1 ? fine : Coarser(fine, across, scale, coarseAcross),
                            coarseAcross);
        if (parts.size() <= kMostRuns || scale >= std::max(across, int(fine.size()) / across))
            break;
    }
    JoinParts(parts);
    for (const PixelBox& b : parts)
        out.push_back(
            ZuRect(area.X1() + b.x1, area.Y1() + b.y1, area.X1() + b.x2, area.Y1() + b.y2));
    return true;
}

} // namespace

void CPageView::DiffHoverStep(int w, int h, const std::vector<unsigned char>& first,
                              const std::vector<unsigned char>& bytes, KeptHoverStep& out)
{
    out.tiles.clear();
    out.bytes.clear();
    const int across = (w + kFinestTile - 1) / kFinestTile;
    const int down = (h + kFinestTile - 1) / kFinestTile;
    const size_t row = size_t(w) * 3;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            const uint32_t index = uint32_t(ty) * uint32_t(across) + uint32_t(tx);
            const TileBox t = TileOf(w, h, index);
            const size_t span = size_t(t.w) * 3;
            bool differs = false;
            for (int y = t.y; y < t.y + t.h && !differs; ++y) {
                const size_t at = row * size_t(y) + size_t(t.x) * 3;
                differs = std::memcmp(bytes.data() + at, first.data() + at, span) != 0;
            }
            if (!differs)
                continue;
            out.tiles.push_back(index);
            for (int y = t.y; y < t.y + t.h; ++y) {
                const size_t at = row * size_t(y) + size_t(t.x) * 3;
                out.bytes.insert(out.bytes.end(), bytes.begin() + long(at),
                                 bytes.begin() + long(at + span));
            }
        }
}

void CPageView::WholeHoverStep(int w, int h, const KeptHoverStep& first, const KeptHoverStep& step,
                               std::vector<unsigned char>& out)
{
    out = first.bytes;
    if (&step == &first)
        return;
    const size_t row = size_t(w) * 3;
    size_t from = 0;
    for (uint32_t index : step.tiles) {
        const TileBox t = TileOf(w, h, index);
        const size_t span = size_t(t.w) * 3;
        for (int y = t.y; y < t.y + t.h; ++y, from += span)
            std::memcpy(out.data() + row * size_t(y) + size_t(t.x) * 3, step.bytes.data() + from,
                        span);
    }
}

bool CPageView::RestoreHoverStep(const CTreeNodeRef& node, const ZuRect& area, double offset,
                                 const std::vector<ZuRect>*& parts)
{
    parts = nullptr;
    HoverSteps& h = hoverSteps;
    const CGraObject* o = GraObjectIn(node);
    if (o == nullptr || area.IsEmpty() || interactionContext.IsInvalid() ||
        overlayPort.IsInvalid() || overlayPort->IsDeferred())
        return false;
    DRect frame = o->GetBoundingBox();
    DPoint a{frame.x1, frame.y1}, c{frame.x2, frame.y2};
    PageToView(a);
    PageToView(c);
    frame = DRect{a.x, a.y, c.x, c.y};
    const int mode = o->GetEditMode();
    const int selected = selection.IsValid() ? int(selection->GetSelectedCount()) : 0;
    if (h.node != node || !(h.area == area) || h.frame.x1 != frame.x1 || h.frame.y1 != frame.y1 ||
        h.frame.x2 != frame.x2 || h.frame.y2 != frame.y2 || h.mode != mode ||
        h.selected != selected || h.renders != renders) {
        SettleHoverStep();
        h.steps.clear();
        h.keptBytes = 0;
        h.shown.clear();
        h.packed.clear();
        h.partsChecked = 0;
        h.node = node;
        h.area = area;
        h.frame = frame;
        h.mode = mode;
        h.selected = selected;
        h.renders = renders;
        return false;
    }
    size_t i = 0;
    while (i < h.steps.size() && h.steps[i].offset != offset)
        ++i;
    if (i == h.steps.size())
        return false;
    if (h.partsChecked != h.steps.size()) {
        h.partsChecked = h.steps.size();
        h.partsKnown = StepParts(area, h.steps, h.parts);
        h.shown.clear();
        h.packed.assign(h.steps.size(), std::vector<unsigned char>());
    }
    // Where all the steps show the same (no dash of the frame in the view:
    // an object larger than the view at a deep zoom, its frame and outline
    // beyond the view's edges), a step is nothing to write and nothing to
    // send.
    if (h.partsKnown && h.parts.empty()) {
        SettleHoverStep();
        parts = &h.parts;
        return true;
    }
    // The pixels are written by hand: not while a render of the view runs.
    RenderHold hold(*this, false);
    if (!hold.Held())
        return false;
    // The feedback holds a step of these already: where they all
    // show the same, it shows this one. Every way below writes
    // the same parts as a step put off: this one takes its place.
    bool restored = true;
    h.pending = -1;
    ZuApp::CancelPutOff(this);
    // The step's pixels whole, made again from the first's and its own
    // tiles when something below needs them.
    std::vector<unsigned char> wholeBytes;
    auto whole = [&]() -> const std::vector<unsigned char>& {
        if (wholeBytes.empty())
            WholeHoverStep(int(area.DX()), int(area.DY()), h.steps.front(), h.steps[i], wholeBytes);
        return wholeBytes;
    };
    if (h.partsKnown) {
        std::vector<unsigned char>& packed = h.packed[i];
        if (packed.empty() && !interactionContext->PackParts(box, area, whole(), h.parts, packed))
            packed.clear();
        if (!packed.empty() && h.mayPutOff) {
            h.pending = int(i);
            ZuApp::PutOff(this, &CPageView::SettleHoverStepOf);
        } else if (!packed.empty()) {
            restored = interactionContext->RestoreParts(box, area, h.parts, packed);
        } else
            for (const ZuRect& part : h.parts)
                restored = restored && interactionContext->RestorePart(box, area, whole(), &part);
    } else {
        restored = interactionContext->RestorePart(box, area, whole());
    }
    if (!restored)
        return false;
    ++feedbackClears;
    if (h.partsKnown)
        parts = &h.parts;
    return true;
}

void CPageView::SettleHoverStep()
{
    HoverSteps& h = hoverSteps;
    if (h.pending < 0)
        return;
    const size_t i = size_t(h.pending);
    h.pending = -1;
    ZuApp::CancelPutOff(this);
    bool restored = false;
    if (i < h.packed.size() && !h.packed[i].empty() && interactionContext.IsValid()) {
        RenderHold hold(*this, false);
        restored =
            hold.Held() && interactionContext->RestoreParts(box, h.area, h.parts, h.packed[i]);
    }
    if (!restored) {
        h.shown.clear();
        h.steps.clear();
        h.keptBytes = 0;
        h.packed.clear();
        h.node = CTreeNodeRef();
    }
}

void CPageView::SettleHoverStepOf(ZuObject* view)
{
    static_cast<CPageView*>(view)->SettleHoverStep();
}

void CPageView::StoreHoverStep(const ZuRect& area, double offset)
{
    // The steps of one round of dashes, and a few for rounding: a round
    // is 8 steps, a ninth when rounding leaves a last offset just above 0.
    HoverSteps& h = hoverSteps;
    if (h.node.IsInvalid() || !(h.area == area) || h.steps.size() >= 12 ||
        interactionContext.IsInvalid() || overlayPort.IsInvalid() || overlayPort->IsDeferred())
        return;
    RenderHold hold(*this, false);
    std::vector<unsigned char> bytes;
    if (!hold.Held() || !interactionContext->SavePart(box, area, bytes))
        return;
    const int w = int(area.DX()), ht = int(area.DY());
    if (w <= 0 || ht <= 0 || bytes.size() != size_t(w) * size_t(ht) * 3)
        return;
    KeptHoverStep step;
    step.offset = offset;
    if (h.steps.empty())
        step.bytes = std::move(bytes);
    else
        DiffHoverStep(w, ht, h.steps.front().bytes, bytes, step);
    // Past the most the steps may hold, this offset is drawn afresh each
    // time it comes.
    const size_t size = step.bytes.size() + step.tiles.size() * sizeof(uint32_t);
    if (!h.steps.empty() &&
        h.keptBytes + size > h.steps.front().bytes.size() + HoverSteps::kMostKeptBytes)
        return;
    h.keptBytes += size;
    h.steps.push_back(std::move(step));
}

bool CPageView::ShowKeptStep(double offset)
{
    HoverSteps& h = hoverSteps;
    const ZuGrailPortRef& port = RetGrailPort();
    if (port.IsInvalid())
        return false;
    // Whatever was composed into the window since the last step (a
    // redraw, a render shown, a scroll, the caret, the reticle, another
    // step drawn whole) may have changed what composing shows there.
    if (windowComposes != h.shownComposes) {
        h.shown.clear();
        return false;
    }
    for (const auto& kept : h.shown)
        if (kept.first == offset) {
            if (!RefreshParts(h.parts.data(), int(h.parts.size()), &kept.second))
                return false;
            h.shownComposes = windowComposes;
            return true;
        }
    return false;
}

void CPageView::KeepShownStep(double offset)
{
    HoverSteps& h = hoverSteps;
    const ZuGrailWindowRef screen =
        window.IsValid() ? window->RetScreenWindow() : ZuGrailWindowRef();
    if (screen.IsInvalid() || h.parts.empty() || h.shown.size() >= h.steps.size())
        return;
    const std::vector<ZuRect> parts = PartsInBox(h.parts.data(), int(h.parts.size()));
    ZuGrailWindow::KeptParts kept;
    if (parts.empty() || !screen->KeepParts(parts.data(), int(parts.size()), kept))
        return;
    h.shown.emplace_back(offset, std::move(kept));
    h.shownComposes = windowComposes;
}

namespace {

// Adds r (unless empty) to the count areas, which have room for one more;
// the new count.
int AddArea(ZuRect* areas, int count, const ZuRect& r)
{
    if (r.IsEmpty())
        return count;
    // Neighbours that overlap (a line moved by a pixel or two, the frames
    // of two objects side by side) go to the screen as one, as long as
    // that sends no more than the two apart.
    for (int i = 0; i < count; ++i) {
        ZuRect both = areas[i];
        both += r;
        if (areas[i].DoOverlap(r) &&
            both.DX() * both.DY() <= areas[i].DX() * areas[i].DY() + r.DX() * r.DY()) {
            areas[i] = both;
            return count;
        }
    }
    areas[count] = r;
    return count + 1;
}

// The whole pixel of the view a line of the reticle is drawn on.
double ReticlePixel(double v)
{
    return std::floor(v + 1e-6);
}

} // namespace

int CPageView::ReticleLines(ZuRect lines[2])
{
    if (!input.reticleShown || viewSettings.IsInvalid() ||
        !viewSettings->switches[CView::RETICULE_VISIBLE])
        return 0;
    DPoint at = input.reticle;
    PageToView(at);
    if (!std::isfinite(at.x) || !std::isfinite(at.y))
        return 0;
    // Each line is one pixel wide where its ends fall; the rows or columns
    // on either side take in the rounding of the antialiased stroke.
    const double x = ReticlePixel(at.x), y = ReticlePixel(at.y);
    ZuRect across(box.X1(), y - 1, box.X2(), y + 1), down(x - 1, box.Y1(), x + 1, box.Y2());
    across *= box;
    down *= box;
    int n = 0;
    if (!across.IsEmpty())
        lines[n++] = across;
    if (!down.IsEmpty())
        lines[n++] = down;
    return n;
}

unsigned CPageView::ReticleColour() const
{
    ZuColorPixel colour;
    MakeDrawColor(NamedColor(kReticleColour), colour, false);
    return unsigned(colour);
}

void CPageView::NoteReticle(const ZuRect& area)
{
    ZuRect drawn = area;
    drawn *= box;
    if (drawn.IsEmpty())
        return;
    ReticleMarks& m = reticleMarks;
    auto within = [](const ZuRect& outer, const ZuRect& r) {
        return r.X1() >= outer.X1() && r.Y1() >= outer.Y1() && r.X2() <= outer.X2() &&
               r.Y2() <= outer.Y2();
    };
    // What the compose drew over shows the reticle as it is now; a compose
    // of the whole view leaves no other (marks of a larger box before
    // included).
    int kept = 0;
    if (within(drawn, box))
        m.unknown = false;
    else
        for (int i = 0; i < m.count; ++i)
            if (!within(drawn, m.areas[i]))
                m.areas[kept++] = m.areas[i];
    m.count = kept;
    ZuRect lines[2];
    const int n = ReticleLines(lines);
    if (n > 0)
        m.colour = ReticleColour();
    for (int i = 0; i < n; ++i) {
        ZuRect part = lines[i];
        part *= drawn;
        if (part.IsEmpty())
            continue;
        bool known = false;
        kept = 0;
        for (int j = 0; j < m.count; ++j) {
            known = known || within(m.areas[j], part);
            if (!within(part, m.areas[j]))
                m.areas[kept++] = m.areas[j];
        }
        m.count = kept;
        if (known)
            continue;
        if (m.count == kReticleMarks)
            m.unknown = true;
        else
            m.areas[m.count++] = part;
    }
}

int CPageView::ReticleMoved(ZuRect areas[kReticleAreas])
{
    const ReticleMarks& m = reticleMarks;
    if (m.unknown) {
        areas[0] = box;
        return 1;
    }
    ZuRect lines[2];
    const int n = ReticleLines(lines);
    const bool recoloured = n > 0 && m.count > 0 && m.colour != ReticleColour();
    auto among = [](const ZuRect& r, const ZuRect* list, int count) {
        for (int i = 0; i < count; ++i)
            if (!list[i].IsEmpty() && list[i] == r)
                return true;
        return false;
    };
    // A line the window shows already, in its colour, stays; the others
    // go and come.
    int count = 0;
    for (int i = 0; i < m.count; ++i)
        if (recoloured || !among(m.areas[i], lines, n))
            count = AddArea(areas, count, m.areas[i]);
    for (int i = 0; i < n; ++i)
        if (recoloured || !among(lines[i], m.areas, m.count))
            count = AddArea(areas, count, lines[i]);
    return count;
}

void CPageView::DrawReticle(const ZuGrailPortRef& port)
{
    // "Reticule visible" of the settings hides it whatever the tools want.
    if (!input.reticleShown || viewSettings.IsInvalid() || port.IsInvalid() ||
        !viewSettings->switches[CView::RETICULE_VISIBLE])
        return;
    DRect visible;
    RetVisibleRect(visible);
    DPoint a{visible.x1, input.reticle.y}, b{visible.x2, input.reticle.y};
    DPoint c{input.reticle.x, visible.y1}, d{input.reticle.x, visible.y2};
    PageToView(a);
    PageToView(b);
    PageToView(c);
    PageToView(d);
    // On the whole pixel that ReticleLines gives: a place a hair under a
    // whole number would fall on one pixel or the next by the port's
    // origin, and the window and an image of the view composed aside
    // would differ, or a partial redraw miss the line it drew.
    a.y = b.y = ReticlePixel(a.y);
    c.x = d.x = ReticlePixel(c.x);
    // In the colour the user gives "Réticule" in the settings' colours.
    ZuColorPixel colour;
    MakeDrawColor(NamedColor(kReticleColour), colour, false);
    port->SetForeColor(colour);
    port->DrawAALineTo(a.x, a.y, b.x, b.y);
    port->DrawAALineTo(c.x, c.y, d.x, d.y);
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

bool CPageView::KeyOverView(const ZuEventRef& event) const
{
    // A key comes wherever the pointer is: it goes to the view that holds
    // the keys. Only over the view does it show what the pointer finds with
    // the modifiers it changes; away from it (another window, the menus,
    // the rulers) the view keeps the state its leave left, and its point,
    // which may lie anywhere, marks nothing and shows in no status line.
    return event.IsValid() && state.TestBit(ZU_VIEW_IS_ENTERED) &&
           box.IsInside(event->RetX(), event->RetY());
}

void CPageView::KeyDown(const ZuEventRef& event)
{
    if (KeyOverView(event))
        MotionNotify(event);
    if (event.IsInvalid())
        return;
    const ZuKey& key = event->RetKey();
    if (key.type == ZU_KEY_ALPHANUM && key.value != 0) {
        static const struct {
            int value;
            const char* name;
        } kControl[] = {
            {26, "Undo"},         {1, "Redo"},          {4, "Debug"},
            {7, "SwapGrid"},      {2, "SwapBBox"},      {15, "SwapOutline"},
            {24, "ClipboardCut"}, {3, "ClipboardCopy"}, {22, "ClipboardPaste"},
        };
        for (const auto& row : kControl)
            if ((key.value & 0xFF) == row.value) {
                RunCommand(row.name);
                return;
            }
    }
    // Past the control keys above, a line of text in editing takes the key;
    // without one, Delete and Backspace delete the selection and Insert
    // duplicates it.
    if (selection.IsValid() && selection->IsEditingObject()) {
        CTreeNodeRef node;
        selection->GetFirstSelectedNode(node);
        CGraObjectRef o = GraObjectOf(node);
        if (o.IsValid() && o->HasText()) {
            const ZuStringRef before = TextCopyOf(o);
            const DRect was = TextExtent(o);
            // The caret drawn before the key goes with it, wherever it
            // stood.
            const ZuRect caretWas = overlay.editCursor ? CaretArea() : ZuRect();
            if (o->TextHandleEvent(mainPort, event)) {
                MarkIfTextChanged(node, o, before);
                o->UpdateBoundingBox(mainPort);
                UpdateCaret(false);
                RedrawTextEdit(was, TextExtent(o), caretWas);
            }
            return;
        }
    }
    if (key.type == ZU_KEY_DELETE || key.type == ZU_KEY_BACKSPACE)
        RunCommand("DeleteSelected");
    // Looked up at each key: a name kept from an earlier start of the
    // library would be empty, and equal to the empty name of a letter.
    const ZuAtomRef insert("INSERT");
    if (event->RetName().IsValid() && event->RetName() == insert)
        RunCommand("DuplicateSelected");
}

DRect CPageView::DrawnBox(const CGraObjectRef& o)
{
    return DrawnBox(o, false);
}

DRect CPageView::OutlineBox(const CGraObjectRef& o)
{
    return DrawnBox(o, true);
}

DRect CPageView::DrawnBox(const CGraObjectRef& o, bool outline)
{
    return DrawnBox(o.CheckAndResolve(), outline);
}

CGraObject* CPageView::GraObjectIn(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return nullptr;
    const ZuObjectRef& o = node->RetObject();
    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return nullptr;
    return static_cast<CGraObject*>(o.Resolve());
}

DRect CPageView::DrawnBox(CGraObject* o, bool outline)
{
    // The object's box (its shadow included), and for a line of text the
    // frame drawn around it in editing or under the text tool, which
    // reaches past its glyphs by a fifth of the font's height and to the
    // line's end past its last glyph (trailing spaces), as does its
    // baseline. A group draws its members as they draw themselves: it
    // reaches wherever one of them does, in groups within groups too,
    // through the group's own walk (a group it meets again within itself
    // has no members there). An outline also draws the lines of the
    // object's construction between its handles (an arc's whole frame and
    // radii, a curve's control lines), which reach outside its box.
    const DRect b = o->GetBoundingBox();
    DRect r{std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::max(b.x1, b.x2), std::max(b.y1, b.y2)};
    const auto add = [&r](const DPoint& p) {
        r.x1 = std::min(r.x1, p.x);
        r.y1 = std::min(r.y1, p.y);
        r.x2 = std::max(r.x2, p.x);
        r.y2 = std::max(r.y2, p.y);
    };
    if (o->IsKindOf(CGraLineTextRef::RetRuntime())) {
        DPoint frame[4];
        CGraLineTextRef(static_cast<CGraLineText*>(o))->GetTextFrame(mainPort, true, frame);
        for (const DPoint& p : frame)
            add(p);
    } else if (o->IsKindOf(CGraGroupRef::RetRuntime())) {
        CGraGroupRef(static_cast<CGraGroup*>(o))->ForEachMember([&](const CGraObjectRef& member) {
            const DRect m = DrawnBox(member, outline);
            add(DPoint{m.x1, m.y1});
            add(DPoint{m.x2, m.y2});
            return true;
        });
    }
    if (outline) {
        const DRect m = o->GetOutlineBox();
        add(DPoint{m.x1, m.y1});
        add(DPoint{m.x2, m.y2});
    }
    return r;
}

DRect CPageView::TextExtent(const CGraObjectRef& o)
{
    return DrawnBox(o);
}

ZuRect CPageView::AreaOf(const DRect& page, double pen)
{
    DPoint low{std::min(page.x1, page.x2), std::min(page.y1, page.y2)};
    DPoint high{std::max(page.x1, page.x2), std::max(page.y1, page.y2)};
    PageToView(low);
    PageToView(high);
    if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) ||
        !std::isfinite(high.y))
        return box;
    ZuRect area(std::floor(std::min(low.x, high.x) - pen),
                std::floor(std::min(low.y, high.y) - pen), std::ceil(std::max(low.x, high.x) + pen),
                std::ceil(std::max(low.y, high.y) + pen));
    area *= box;
    return area;
}

ZuRect CPageView::PixelsOf(const DRect& a, const DRect& b)
{
    // The pens and marks drawn on a box's edges (the frame of a text in
    // editing, the caret) reach a few pixels beyond it.
    return AreaOf(UnionRect(a, b), 6.0);
}

void CPageView::RedrawTextEdit(const DRect& was, const DRect& is, const ZuRect& caretWas)
{
    // The frame of the line under the pointer takes the line's new size at
    // once: the frame of the size before is erased with it. A scroll to the
    // caret moved the whole feedback: it is drawn afresh, in the view's new
    // place.
    if (renderNeeded)
        ClearFeedback();
    const ZuRect frame = RedrawHoverFrame();
    // A key that typed, erased or moved the caret changes the line of text
    // alone: its pixels, before and after, are rendered again, not the
    // page (a scroll to the caret renders the page already).
    if (renderNeeded) {
        Redraw(true);
        return;
    }
    ZuRect area = PixelsOf(was, is);
    area += frame;
    area += caretWas;
    if (overlay.editCursor)
        area += CaretArea();
    RenderAreaLater(area);
    UpdateStatus();
    if (selection.IsValid())
        selection->UpdatePropertyValues(-1);
}

void CPageView::KeyUp(const ZuEventRef& event)
{
    if (KeyOverView(event))
        MotionNotify(event);
}

void CPageView::KeyChange(const ZuEventRef& event)
{
    if (KeyOverView(event))
        MotionNotify(event);
}

// ---------------------------------------------------------------------------
// Presses, drags and releases
// ---------------------------------------------------------------------------

void CPageView::ButtonPress(const ZuEventRef& event)
{
    if (event.IsInvalid() || selection.IsInvalid() || document.IsInvalid())
        return;
    buttonDown = true;
    ZuObjectRef popup = RetToolPalette(1);
    if (popup.IsValid() && popup->IsKindOf(CToolPaletteRef::RetRuntime()))
        CToolPaletteRef(popup)->Show(true);
    input.handleFeedback = false;
    if (document.IsValid())
        document->SetCurrentGuide(false, -1);
    SetupRendering();
    if (window.IsValid())
        window->SetMainResponder(ZuResponderRef(this), true);
    const int mask = RetModifiers(event);
    dragMask = mask;
    pointerPos = DPoint{event->RetX(), event->RetY()};
    DPoint page = pointerPos;
    ViewToPage(page);
    input.pressPage = page;
    input.leftPress = false;
    input.pressView = pointerPos;
    input.pressScroll = DPoint{RetScrollX(), RetScrollY()};
    input.magnet = Magnetize(page);
    input.magnetPress = input.magnet;
    EndPointerFeedback();
    rightButtonHeld = event->RetChange() == ZU_EV_BUTTON_RIGHT;
    if (rightButtonHeld)
        SetPointerShape(11);
    const int tool = RetPaletteTool(2);
    if (window.IsValid())
        window->SetDraggingView(ZuViewRef(this));
    const Family family = Route(this, rightButtonHeld, tool);
    switch (family) {
    case SELECTION:
        SelectPress(page, mask);
        break;
    case TEXT:
        EditPress(page, mask);
        break;
    case GLASS:
        GlassPress(page, mask);
        break;
    case DRAWING:
        DrawPress(input.magnet, mask);
        break;
    case CONTEXT:
        ContextPress(page, mask);
        break;
    default:
        break;
    }
    if (family == SELECTION) {
        const ZuAppRef& app = ZuApp::Current();
        if (app.IsValid())
            app->SetIdleSyncMode(true);
    }
    pressTicked = autoScrollOn;
    if (family != DRAWING)
        RefreshDisplay(true);
}

void CPageView::DragNotify(const ZuEventRef& event)
{
    if (event.IsInvalid() || selection.IsInvalid() || document.IsInvalid())
        return;
    // A report of the pointer where it was already (as comes before a
    // button's change) is no motion: it does not scroll the view a step
    // further than the feedback shows, which is the tick's to do.
    const DPoint at{event->RetX(), event->RetY()};
    const bool moved = at.x != pointerPos.x || at.y != pointerPos.y;
    pointerPos = at;
    dragMask = RetModifiers(event);
    DragAt(dragMask, true, moved);
}

void CPageView::DragAt(int mask, bool motion, bool scroll)
{
    if (selection.IsInvalid() || document.IsInvalid())
        return;
    const Family family = Route(this, rightButtonHeld, RetPaletteTool(2));
    // The hand moves the view itself, and the right button's search looks
    // for what lies under the pointer, not for where it went.
    if (!motion && (family == HAND || family == CONTEXT || family == NONE))
        return;
    input.reticleShown = false;
    // The view scrolls first: the gesture goes to the page point the
    // pointer is over once it has, as its release will.
    if (scroll && (family == SELECTION || family == GLASS || family == DRAWING))
        ScrollToShow(pointerPos, 0.0);
    DPoint page = pointerPos;
    ViewToPage(page);
    input.leftPress = input.leftPress || !IsClick(page, input.pressPage);
    input.magnet = Magnetize(page);
    ShowRulerMarks(page);
    // Held past the view's edges, the pointer keeps the view scrolling on
    // the tick, which stopped while it was inside.
    if (pressTicked && PastEdge(pointerPos))
        StartAutoScroll();
    switch (family) {
    case SELECTION:
        SelectDrag(page, mask);
        break;
    case TEXT:
        EditDrag(page, mask);
        break;
    case GLASS:
        GlassDrag(page, mask);
        break;
    case HAND:
        HandDrag(page, mask);
        break;
    case DRAWING:
        DrawDrag(input.magnet, mask);
        break;
    case CONTEXT:
        ContextDrag(page, mask, false);
        break;
    default:
        break;
    }
    // The reticle a drag hides, or moves with a handle, leaves the screen
    // with it, also when the gesture leaves its feedback to a motion that
    // waits already.
    ZuRect areas[kReticleAreas];
    RefreshInteraction(areas, ReticleMoved(areas));
    ShowCoordinates(input.magnet, true);
}

void CPageView::ButtonRelease(const ZuEventRef& event)
{
    if (event.IsInvalid() || selection.IsInvalid() || document.IsInvalid())
        return;
    buttonDown = false;
    const int mask = RetModifiers(event);
    pointerPos = DPoint{event->RetX(), event->RetY()};
    DPoint page = pointerPos;
    ViewToPage(page);
    input.releasePage = page;
    input.leftPress = input.leftPress || !IsClick(page, input.pressPage);
    input.magnet = Magnetize(page);
    const Family family = Route(this, rightButtonHeld, RetPaletteTool(2));
    switch (family) {
    case SELECTION:
        SelectRelease(page, mask);
        break;
    case TEXT:
        EditRelease(page, mask);
        break;
    case GLASS:
        GlassRelease(page, mask);
        break;
    case DRAWING:
        DrawRelease(input.magnet, mask);
        break;
    case CONTEXT:
        ContextRelease(page, mask);
        break;
    default:
        break;
    }
    if (window.IsValid())
        window->SetDraggingView(ZuViewRef());
    rightButtonHeld = false;
    pressTicked = false;
    if (family == DRAWING)
        MotionNotify(event);
}

// ---------------------------------------------------------------------------
// Pointer shapes and hover feedback
// ---------------------------------------------------------------------------

void CPageView::EndPointerFeedback()
{
    input.hoverNode = CTreeNodeRef();
    pointerFinding = PointerFinding();
    input.overHandle = false;
    bool textInEdit = false;
    if (selection.IsValid() && selection->IsEditingObject()) {
        CTreeNodeRef node;
        selection->GetFirstSelectedNode(node);
        CGraObjectRef o = GraObjectOf(node);
        textInEdit = o.IsValid() && o->HasText();
    }
    if (!(input.caretShown && textInEdit))
        StopAutoScroll();
}

bool CPageView::TickNeeded()
{
    // A button held with the pointer inside the view: the tick would scroll
    // nothing (a drag scrolls as it goes, and starts the tick again past
    // the edges). The band's and the right button's frames march.
    if (buttonDown && PastEdge(pointerPos))
        return true;
    if (input.rubberBand || (rightButtonHeld && GraObjectIn(input.contextNode) != nullptr))
        return true;
    if (GraObjectIn(input.hoverNode) != nullptr)
        return true;
    return input.caretShown && overlay.editCursor && selection.IsValid() &&
           selection->IsEditingObject() && RetPaletteTool(2) == 7;
}

bool CPageView::PastEdge(const DPoint& p)
{
    // The auto scroll's own test (AutoScroll).
    if (viewSettings.IsInvalid())
        return false;
    Geometry g;
    GetGeometry(g);
    const double px = (p.x - box.X1()) + h_pixel_offset;
    const double py = (p.y - box.Y1()) + v_pixel_offset;
    return px < 0.0 || px > g.w || py < 0.0 || py > g.h;
}

void CPageView::CaretTick(bool shown)
{
    if (shown)
        StartAutoScroll();
    else if (!TickNeeded())
        StopAutoScroll();
}

void CPageView::DrawSelectionOutlines()
{
    if (selection.IsInvalid())
        return;
    if (selection->GetSelectedCount() > CSelectObject::LIVE_OUTLINES && selection->IsBoxShown()) {
        // So many outlines would take longer to draw than the pointer
        // takes to move on, and at a small zoom they would merge into a
        // block of ink: the selection's frame follows the pointer instead.
        const DPoint c[4] = {selection->GetBoxCorner(0), selection->GetBoxCorner(2),
                             selection->GetBoxCorner(1), selection->GetBoxCorner(3)};
        overlayPort->BeginPath();
        for (int i = 0; i < 4; i++)
            overlayPort->DrawLine(c[i], c[(i + 1) % 4]);
        overlayPort->EndPath(false, true, true);
        return;
    }
    // The selected objects as the handles know them: a large drawing's
    // level is not walked for each step of the dashes or of a move.
    for (const CTreeNodeRef& n : SelectedNodes()) {
        CGraObjectRef o = GraObjectOf(n);
        if (o.IsValid() && o->GetEditMode() != 0)
            o->Draw(overlayPort, 16);
    }
}

void CPageView::DrawHoverFrame(const CTreeNodeRef& node, double dashOffset, int drawFlags)
{
    CGraObjectRef o = GraObjectOf(node);
    if (o.IsInvalid() || document.IsInvalid() || overlayPort.IsInvalid())
        return;
    FollowOverlayTransform();
    const double z = RetZoom();
    CPenDefRef pen = document->GetPen(2);
    if (pen.IsValid()) {
        pen->SetDash(0, 6.0 / z);
        pen->SetGap(0, 6.0 / z);
        pen->SetDashOffset(dashOffset);
        pen->SetWidth(0.0);
        overlayPort->SetPen(pen);
    }
    // Whatever it draws, the step that erases it finds it there.
    const ZuRect area = HoverFrameArea(node);
    feedbackDrawn += area.IsEmpty() ? box : area;
    hoverFlagsDrawn = drawFlags;
    const DRect b = o->GetBoundingBox();
    overlayPort->DrawRect(DPoint{b.x1, b.y1}, DPoint{b.x2, b.y2}, 0.0, false, true);
    if (o->GetEditMode() == 0) {
        o->Draw(overlayPort, drawFlags);
        return;
    }
    if (pen.IsValid()) {
        pen->SetWidth(2.0 / z);
        overlayPort->SetPen(pen);
        overlayPort->DrawRect(DPoint{b.x1, b.y1}, DPoint{b.x2, b.y2}, 0.0, false, true);
    }
    if (selection->IsSingleWithoutBox())
        o->Draw(overlayPort, drawFlags);
    else if (selection->GetSelectedCount() < 21)
        DrawSelectionOutlines();
}

ZuRect CPageView::HoverFrameArea(const CTreeNodeRef& node)
{
    CGraObject* o = GraObjectIn(node);
    if (o == nullptr || document.IsInvalid())
        return ZuRect();
    // The frame's pen is 2 pixels wide at most, drawn on the box's edges;
    // the rest is room for rounding and the object's own outline (the text
    // tool's frame around a line of text included).
    ZuRect area = AreaOf(DrawnBox(o, false), 4.0);
    // A frame over an object of a selection of several draws the outlines
    // of the whole selection with its dashes: they march over every
    // selected object.
    if (o->GetEditMode() != 0 && selection.IsValid() && !selection->IsSingleWithoutBox() &&
        selection->GetSelectedCount() < 21)
        for (const CTreeNodeRef& n : SelectedNodes()) {
            const CGraObjectRef selected = GraObjectOf(n);
            if (selected.IsValid() && selected->GetEditMode() != 0)
                area += AreaOf(OutlineBox(selected), 4.0);
        }
    return area;
}

ZuRect CPageView::RedrawHoverFrame()
{
    if (input.hoverNode.IsInvalid() || GraObjectOf(input.hoverNode).IsInvalid())
        return ZuRect();
    // The frame as it was drawn last, whatever size the object had then,
    // and as it is now.
    ZuRect area = HoverFrameArea(input.hoverNode);
    area += feedbackDrawn;
    if (area.IsEmpty() || area == box)
        ClearFeedback();
    else
        ClearFeedback(area);
    DrawHoverFrame(input.hoverNode, input.hoverDashOffset, HoverFlags());
    return area.IsEmpty() ? box : area;
}

int CPageView::HoverFlags()
{
    // The text tool frames the line of text it would type into.
    return RetPaletteTool(2) == 7 ? 64 : 0;
}

// Between the points of an object of several points, the segment to the
// pointer is drawn as if the pointer were the next point; the object keeps
// only the points that were pressed, so that moving the pointer, leaving the
// view or a command never gives it one.
static void DrawRubberSegment(const CGraObjectRef& o, CGraPortRef& port, const DPoint& p, int mask)
{
    if (!o->SetPoints(&p, mask)) {
        o->Draw(port, 16);
        return;
    }
    o->PlacePoint(p, mask);
    o->Draw(port, 16);
    o->RemoveLastPoint();
}

// What lies under the pointer for the tools that hover: a handle of the
// selection, the selection's box, an object (its pointer shape), or for
// the text tool a line of text; sets the handle search's node and index.
void CPageView::Search(const DPoint& page, double z, int mask, int tool, int& shape,
                       bool& overHandle, DPoint& handlePoint, int& handleKind, CTreeNodeRef& hover)
{
    if (tool == 7) {
        if (!(mask & 2))
            hover = FindTextAt(page, z);
        return;
    }
    if (selection->HasSelection() && FindHandleAt(page)) {
        overHandle = true;
        if (selection->IsSingleWithoutBox()) {
            CGraObjectRef o = GraObjectOf(input.handleNode);
            if (o.IsValid()) {
                handlePoint = o->GetHandlePosition(input.handleIndex);
                handleKind = o->GetHandleType(input.handleIndex);
            }
            shape = 11;
        } else {
            handlePoint = selection->GetHandlePoint(input.handleIndex);
            handleKind = selection->GetHandleStyle(input.handleIndex);
            const int mode = selection->GetBoxHandleMode();
            shape = handleKind == 5                      ? 11
                    : mode == CSelectObject::MODE_SCALE  ? 3
                    : mode == CSelectObject::MODE_ROTATE ? 4
                                                         : 5;
        }
    } else if (!(mask & 2)) {
        if (!(mask & 1) && HitSelectionBox(page)) {
            shape = 12;
            selection->GetFirstSelectedNode(hover);
        } else {
            CTreeNodeRef node = FindObjectAt(page, z);
            if (node.IsValid()) {
                CGraObjectRef o = GraObjectOf(node);
                shape = o.IsValid() ? o->GetIconId(1) : 10;
                if (o.IsValid() && o->GetEditMode() != 0)
                    shape = 12;
                // A drawing tool hovers only what is selected.
                if (tool == 6 || (o.IsValid() && o->GetEditMode() != 0))
                    hover = node;
            }
        }
    }
}

void CPageView::MotionNotify(const ZuEventRef& event)
{
    if (event.IsInvalid() || selection.IsInvalid())
        return;
    const int mask = RetModifiers(event);
    const double z = RetZoom();
    const DPoint view{event->RetX(), event->RetY()};
    DPoint page = view;
    ViewToPage(page);
    const DPoint magnet = Magnetize(page);
    ShowRulerMarks(page);
    input.reticleShown = false;
    const int tool = RetPaletteTool(2);
    const bool modes = glassMode || handMode;
    int shape = -1;
    if (tool == 5 || handMode)
        shape = 8;
    else if (tool == 3 || glassMode)
        shape = (mask & 2) ? 7 : 6;
    else if (tool == 4)
        shape = 7;
    else if (tool == 6)
        shape = 1;
    else if (tool == 7)
        shape = 9;
    else if (IsDrawingTool(tool)) {
        if (!HasObjectClass(tool)) {
            shape = -1;
        } else {
            shape = 0;
            ZuObjectRef palette = RetToolPalette(0);
            if (palette.IsValid() && palette->IsKindOf(CToolPaletteRef::RetRuntime())) {
                ZuObjectRef proto = CToolPaletteRef(palette)->GetCurrentToolObject(2);
                if (proto.IsValid() && proto->IsKindOf(CGraObjectRef::RetRuntime()))
                    shape = CGraObjectRef(proto)->GetIconId(0);
            }
        }
    }
    bool overHandle = false;
    DPoint handlePoint{0, 0};
    int handleKind = 0;
    CTreeNodeRef hover;
    bool drewAny = false;
    const bool hoverTools = !modes && (tool == 6 || HasObjectClass(tool));
    const bool textTool = tool == 7 && !modes;
    // The search under the pointer, or what the last one found when
    // nothing it depends on changed since (a key with the pointer still).
    PointerFinding& f = pointerFinding;
    const int hitMode = RetHitMode();
    const void* const doc = document.IsValid() ? document.Resolve() : nullptr;
    const bool reusable = !buttonDown && selection->GetCreatedObject().IsInvalid();
    if (reusable && f.valid && f.page.x == page.x && f.page.y == page.y && f.zoom == z &&
        f.mask == mask && f.tool == tool && f.modes == modes && f.hitMode == hitMode &&
        f.stamp == selection->RetEditStamp() && f.wholeRenders == wholeRenders && !renderNeeded &&
        !f.changed.IsInside(view.x, view.y) && f.document == doc) {
        if (f.shapeFound)
            shape = f.shape;
        overHandle = f.overHandle;
        handlePoint = f.handlePoint;
        handleKind = f.handleKind;
        hover = f.hover;
        input.handleNode = f.handleNode;
        input.handleIndex = f.handleIndex;
    } else if (hoverTools || textTool) {
        ++pointerSearches;
        const int before = shape;
        Search(page, z, mask, tool, shape, overHandle, handlePoint, handleKind, hover);
        f.valid = reusable;
        f.page = page;
        f.changed.MakeEmpty();
        f.zoom = z;
        f.mask = mask;
        f.tool = tool;
        f.modes = modes;
        f.hitMode = hitMode;
        f.stamp = selection->RetEditStamp();
        f.wholeRenders = wholeRenders;
        f.document = doc;
        f.shapeFound = shape != before;
        f.shape = shape;
        f.overHandle = overHandle;
        f.handlePoint = handlePoint;
        f.handleKind = handleKind;
        f.hover = hover;
        f.handleNode = input.handleNode;
        f.handleIndex = input.handleIndex;
    } else {
        f.valid = false;
    }
    const bool hoverChanged = hover != input.hoverNode;
    // Between gestures the feedback shows the hover frame alone: what it
    // showed of it before (as the object is now, and where it was drawn)
    // goes with the motion.
    const bool rest = AtRest();
    ZuRect frameWas;
    if (hoverChanged && rest) {
        if (GraObjectOf(input.hoverNode).IsValid())
            frameWas = HoverFrameArea(input.hoverNode);
        frameWas += feedbackDrawn;
    }
    if (hoverChanged) {
        // At rest the old frame's pixels are all the feedback holds: they
        // are erased, not the whole image (a page of the interpreter's
        // device cleared at every object the pointer crosses).
        if (!rest) {
            ClearFeedback();
        } else {
            ForgetHoverSteps();
            if (!frameWas.IsEmpty())
                ClearFeedback(frameWas);
        }
        drewAny = true;
        if (hover.IsValid()) {
            input.hoverDashOffset = 0.0;
            DrawHoverFrame(hover, 0.0, HoverFlags());
            if (tool != 7)
                StartAutoScroll();
        } else if (tool != 7) {
            StopAutoScroll();
        }
        input.hoverNode = hover;
    }
    // The text tool's tick blinks the caret and marches the frame of the
    // line under the pointer: it runs while one of them shows, and no
    // longer (a text tool resting on an empty page wakes nothing).
    if (textTool) {
        if (TickNeeded())
            StartAutoScroll();
        else
            StopAutoScroll();
    }
    if (tool == 7 && !modes)
        input.hoverFeedbackShown = hover.IsValid() && GraObjectOf(hover).IsValid();
    // The rubber segment of the object being made follows the pointer
    // (a drag moves it itself).
    CGraObjectRef created = selection->GetCreatedObject();
    if (created.IsValid() && !buttonDown) {
        ClearFeedback();
        if (selection->IsCreating())
            DrawRubberSegment(created, overlayPort, magnet, mask);
        else {
            selection->CreateDrag(magnet, mask);
            created->Draw(overlayPort, 16);
        }
        drewAny = true;
    }
    if ((HasObjectClass(tool) && !modes) ||
        ((tool == 6 || tool == 7) && !modes && hover.IsInvalid() && !overHandle)) {
        input.reticleShown = true;
        input.reticle = magnet;
    }
    if (shape == 12)
        input.reticleShown = false;
    const bool handleChanged =
        overHandle != input.overHandle || handlePoint.x != input.handlePoint.x ||
        handlePoint.y != input.handlePoint.y || handleKind != input.handleKind;
    if (handleChanged) {
        input.overHandle = overHandle;
        input.handlePoint = handlePoint;
        input.handleKind = handleKind;
    }
    SetPointerShape(shape);
    // A render that is due, or under way, is shown with the view (a
    // partial compose would show the page as it was rendered before, or
    // nothing).
    const bool renderDue = renderNeeded || !renderArea.IsEmpty() || renderHeld.load();
    if ((!rest || renderDue) && (handleChanged || hoverChanged)) {
        // A key in the middle of a gesture: its feedback went with the
        // hover's.
        RefreshDisplay(true);
    } else if (!rest && drewAny) {
        RefreshInteraction();
    } else {
        // The lines of the reticle that moved and the hover frame's pixels
        // where it was and where it is now, nothing else of the view: a
        // handle under the pointer changes its shape and the reticle only.
        ZuRect areas[kReticleAreas + 2];
        int count = ReticleMoved(areas);
        if (hoverChanged) {
            count = AddArea(areas, count, frameWas);
            count = AddArea(areas, count, feedbackDrawn);
        }
        RefreshInteraction(areas, count);
    }
    if (handleChanged || hoverChanged) {
        const ZuAppRef& app = ZuApp::Current();
        if (app.IsValid())
            app->ResetIdleSyncMode();
    }
    // The selection field too: nothing else fills it before the first
    // command.
    UpdateStatus();
    ShowCoordinates(magnet, true);
}

void CPageView::EnterNotify(const ZuEventRef& event)
{
    GSView::EnterNotify(event);
}

void CPageView::LeaveNotify(const ZuEventRef& event)
{
    GSView::LeaveNotify(event);
    input.reticleShown = false;
    bool erased = false;
    if (selection.IsValid() && selection->GetCreatedObject().IsValid()) {
        ClearFeedback();
        CGraObjectRef created = selection->GetCreatedObject();
        created->Draw(overlayPort, 16);
        erased = true;
    }
    // Between gestures the hover frame goes alone, from where it showed.
    const bool rest = AtRest();
    ZuRect frameWas;
    if (input.hoverNode.IsValid()) {
        if (rest) {
            if (GraObjectOf(input.hoverNode).IsValid())
                frameWas = HoverFrameArea(input.hoverNode);
            frameWas += feedbackDrawn;
        }
        ClearFeedback();
        erased = true;
    }
    EndPointerFeedback();
    ShowCoordinates(DPoint{0.0, 0.0}, false);
    ClearRulerMarks();
    if (erased && !rest) {
        RefreshDisplay(true);
    } else {
        // The reticle goes with the pointer, and the hover frame.
        ZuRect areas[kReticleAreas + 1];
        const int count = ReticleMoved(areas);
        RefreshInteraction(areas, AddArea(areas, count, frameWas));
    }
}
