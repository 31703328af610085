// The page view's whole-redraw check: what the screen shows of the view
// against a whole redraw of the same state, for the tests that hold the
// partial redraws to it.
#include "app/graobject.h"
#include "app/gralinetext.h"
#include "app/pageview.h"
#include "ghost/gscontext.h"
#include "si/classfactory.h"
#include "si/except.h"
#include "si/grail.h"
#include "si/grailpxm.h"
#include "si/grailwdo.h"
#include "si/memzone.h"
#include "si/storage.h"
#include "si/window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

ZU_HANDLE(CCheckContent, ZuStorage)
// What the document and the view's settings store, as of the last check.
// The bytes are written in place into a buffer kept from one check to the
// next: storing a page of thousands of objects at every check then costs
// the bytes themselves, where a storage that allocates as it goes would
// allocate for nearly every item written.
class CCheckContent : public ZuStorage {
    ZU_CLASS(CCheckContent, ZuStorage)
public:
    CCheckContent() {}
    // Stores both objects again; true when they stored the same bytes as
    // at the last call. Objects that cannot be stored are never the same.
    bool Unchanged(const ZuObjectRef& document, const ZuObjectRef& settings)
    {
        bool stored = true;
        try {
            SetStorageMode(ZU_STORAGE_REMOTE);
            used = 0;
            out.resize(std::max<std::size_t>(out.size(), 1 << 16));
            SetOutputWindow(out.data(), out.size());
            StoreObject(document);
            StoreObject(settings);
            used = std::size_t(RetOutputWindow() - out.data());
        } catch (const ZuException&) {
            stored = false;
        }
        SetOutputWindow(nullptr, 0);
        // Leaves the tables of the run behind.
        SetStorageMode(ZU_STORAGE_OFF);
        const bool same = stored && keptValid && used == keptUsed &&
                          std::memcmp(out.data(), kept.data(), used) == 0;
        out.swap(kept);
        keptUsed = used;
        keptValid = stored;
        return same;
    }
    // Forgets the bytes kept: the next call finds them changed.
    void Forget() { keptValid = false; }

    void StoreData(const void* data, unsigned int size) override
    {
        used = std::size_t(RetOutputWindow() - out.data());
        if (out.size() - used < size)
            out.resize(std::max(2 * out.size(), used + size));
        std::memcpy(out.data() + used, data, size);
        used += size;
        SetOutputWindow(out.data() + used, out.size() - used);
    }
    void RestoreData(void*, unsigned int) override
    {
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    }

private:
    std::vector<unsigned char> out, kept;
    std::size_t used = 0, keptUsed = 0;
    bool keptValid = false;
};
ZU_CLASS_END(CCheckContent)
ZU_IMPLEMENT_CLASS(CCheckContent, "app/pageview_redrawcheck", ZU_CLASS_PLAIN)

namespace {

CGraObjectRef GraObjectOf(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return CGraObjectRef();
    const ZuObjectRef& o = node->RetObject();
    return o.IsValid() && o->IsKindOf(CGraObjectRef::RetRuntime()) ? CGraObjectRef(o)
                                                                   : CGraObjectRef();
}

} // namespace

void CPageView::DropCheckImage()
{
    // The handle icons drawn into the image made its adorner, which holds
    // the image in turn: dropping the handle alone would keep both, with
    // the look's fonts and icon sheet they hold. Deleting the image breaks
    // the pair.
    if (checkImage.IsValid()) {
        const ZuGrailPixmapRef gone = checkImage;
        checkImage = ZuGrailPixmapRef();
        gone->Delete();
    }
    checkImageWidth = checkImageHeight = 0.0;
    // The stored bytes of a dense page are large: they go with the image.
    checkContent = ZuStorageRef();
    checkedKey.valid = false;
}

bool CPageView::AtRest() const
{
    // Between gestures the feedback image holds the hover frame alone; a
    // gesture's outlines, band or object being made are drawn by its own
    // steps.
    return !buttonDown && !rightButtonHeld && !input.rubberBand && !input.glassFrame &&
           !input.handleDrag && !input.boxTransform && !input.moving && selection.IsValid() &&
           selection->GetCreatedObject().IsInvalid();
}

long CPageView::CheckWholeRedraw(const ScreenReader& read, RedrawDifference* difference)
{
    // Without a reader the check lets its image go: the image holds the
    // window's surface and the look's font, which must not outlive them.
    if (!read) {
        DropCheckImage();
        return -1;
    }
    if (!hasDocument || !read || context.IsInvalid() || window.IsInvalid() ||
        selection.IsInvalid() || state.TestBit(ZU_VIEW_NO_DISPLAY))
        return -1;
    const ZuGrailWindowRef& screen = window->RetScreenWindow();
    if (screen.IsInvalid() || box.IsEmpty())
        return -1;
    RenderHold hold(*this, false);
    if (!hold.Held())
        return -1;
    // The page is rendered whole again unless nothing was rendered, nor
    // changed in the page, its view or the line in editing, since a check
    // found the rendered page to be the whole page: the render and the
    // copies around it are most of a check's cost. What the document holds
    // is part of the key, so that an edit that forgot to render the page
    // is seen: the screen then shows the page from before the edit.
    CheckKey key;
    key.renders = renders;
    key.wholeRenders = wholeRenders;
    key.stamp = selection->RetEditStamp();
    key.zoom = RetZoom();
    key.scrollX = RetScrollX();
    key.scrollY = RetScrollY();
    key.box = box;
    const CGraObjectRef edited = GraObjectOf(RetEditedTextNode());
    if (edited.IsValid() && edited->IsKindOf(CGraLineTextRef::RetRuntime())) {
        const ZuStringRef& text = CGraLineTextRef(edited)->RetText();
        for (unsigned i = 0; text.IsValid() && i < text->CharacterCount(); ++i)
            key.text += char(text->RetCharacter(i));
        const DRect b = edited->GetBoundingBox();
        key.text += std::to_string(b.x1) + std::to_string(b.y1) + std::to_string(b.x2) +
                    std::to_string(b.y2);
    }
    // A move, a transformation of the box or a handle's drag changes the
    // objects as the pointer goes, while the screen keeps the page as it
    // was rendered when the gesture began and shows the outlines over it;
    // the page is rendered again at the release. Until then the rendered
    // page stands for the whole page.
    const bool live = input.moving || input.boxTransform || input.handleDrag;
    if (checkContent.IsInvalid())
        checkContent = ZuNew<CCheckContent>(Zuvi_app_zone, __LINE__, __FILE__);
    const bool unchanged =
        CCheckContentRef(checkContent)->Unchanged(ZuObjectRef(document), ZuObjectRef(viewSettings));
    const bool renderAgain = !live && !(checkedKey.valid && checkedKey == key && unchanged);
    // Until this check ends, the stored bytes are newer than the key: a
    // check that gives up on the way leaves the next one to render.
    checkedKey.valid = false;
    // The rendered page and the feedback image are kept and put back: the
    // check leaves the view as it found it, faults included, for the next
    // step to show them or not.
    std::vector<unsigned char> page, feedback;
    if (renderAgain && !context->SavePart(box, box, page))
        return -1;
    const bool mono = interactionContext.IsValid() && interactionContext->GetType() == GS_VIEW_MONO;
    // Between gestures the feedback is the hover frame as the steps draw
    // it, while it shows (a clear of the whole feedback, by a command or a
    // new tool, takes it away until the next step or motion), or nothing.
    const bool rest = mono && overlayPort.IsValid() && AtRest();
    const bool hover = rest && !feedbackDrawn.IsEmpty() && input.hoverNode.IsValid() &&
                       GraObjectOf(input.hoverNode).IsValid();
    if (mono)
        SettleHoverStep();
    const bool redrawFeedback = hover && interactionContext->SavePart(box, box, feedback);
    const unsigned keptRenders = renders, keptWhole = wholeRenders, keptClears = feedbackClears;
    const ZuRect keptDue = renderArea, keptDrawn = feedbackDrawn;
    const int keptFlags = hoverFlagsDrawn;
    const bool keptNeeded = renderNeeded;
    const PointerFinding keptFinding = pointerFinding;

    if (renderAgain)
        RenderPage();
    if (redrawFeedback) {
        overlayPort->ErasePage();
        SetPortTransform(overlayPort);
        DrawHoverFrame(input.hoverNode, input.hoverDashOffset, HoverFlags());
    }
    double width = 0.0, height = 0.0;
    screen->GetSize(width, height);
    if (checkImage.IsInvalid() || checkImageWidth != width || checkImageHeight != height) {
        DropCheckImage();
        checkImage = ZuNew<ZuGrailPixmap>(Zuvi_app_zone, __LINE__, __FILE__);
        // Of the window's own surface, which its pixels went through.
        checkImage->Initialise(ZuGrailPixmapRef(screen), width, height);
        checkImageWidth = width;
        checkImageHeight = height;
    }
    {
        ZuGrailPass pass(ZuGrailPortRef(checkImage), box.X1(), box.Y1(), box.X2(), box.Y2());
        composeFeedback = !rest || redrawFeedback;
        Compose(ZuGrailPortRef(checkImage), box, ZU_DRAW_ALL);
        composeFeedback = true;
    }

    if (renderAgain)
        context->RestorePart(box, box, page);
    if (redrawFeedback)
        interactionContext->RestorePart(box, box, feedback);
    renders = keptRenders;
    wholeRenders = keptWhole;
    feedbackClears = keptClears;
    renderArea = keptDue;
    feedbackDrawn = keptDrawn;
    hoverFlagsDrawn = keptFlags;
    renderNeeded = keptNeeded;
    pointerFinding = keptFinding;

    const int x1 = int(box.X1()), y1 = int(box.Y1()), n = int(box.X2()) - x1 + 1;
    std::vector<std::uint32_t> shown(static_cast<size_t>(n), 0);
    std::vector<unsigned char> r(static_cast<size_t>(n)), g(static_cast<size_t>(n)),
        b(static_cast<size_t>(n));
    long differ = 0;
    ZuRect where;
    for (int y = y1; y <= int(box.Y2()); ++y) {
        if (!read(x1, y, n, shown.data()) ||
            !checkImage->GetRGBPixels(x1, y, n, r.data(), g.data(), b.data()))
            return -1;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t whole =
                std::uint32_t(r[size_t(i)]) << 16 | std::uint32_t(g[size_t(i)]) << 8 | b[size_t(i)];
            const std::uint32_t at = shown[size_t(i)] & 0xFFFFFF;
            if (at == whole)
                continue;
            if (differ++ == 0 && difference != nullptr) {
                difference->x = x1 + i;
                difference->y = y;
                difference->shown = at;
                difference->whole = whole;
            }
            where += ZuRect(x1 + i, y, x1 + i, y);
        }
    }
    // A page found whole needs no render until something changes.
    checkedKey = key;
    checkedKey.valid = differ == 0 && !live;
    if (difference != nullptr) {
        difference->pixels = differ;
        difference->where = where;
    }
    return differ;
}
