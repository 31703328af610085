/*
 * Manages the drawing offset, the teardown and the single overlay of a screen window on top of its
 * pixmap. The constructor sets up the platform side and a stand-by overlay pixmap, and Delete
 * takes both down before the pixmap's own deletion. The overlay methods share one handle, colour,
 * callback and the overlay_present flag, and the accessors pass through HasOverlay first. While
 * the flag is set the handle is valid; the reverse does not hold, since the stand-by pixmap has a
 * handle but does not count as an overlay.
 */
#include "si/grailwdo.h"

#include <cmath>
#include <exception>

#include "si/classfactory.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "zoveda/gfxsurface.h"

ZU_IMPLEMENT_CLASS(ZuGrailWindow, "si/grailwdo", ZU_CLASS_NOT_STORED)
ZU_ENUM_REGISTER(ZuWinStyleBit)

Zuvi_GrailWindowLinks Zuvi_grail_window_links = {};

unsigned ZuGrailWindow::g_window_id = 0;
ZuGrailWindowRef ZuGrailWindow::g_window_main;
bool ZuGrailWindow::g_zorder_allowed = false;

ZuAtomRef ZuGrailWindow::notify_redrawn;
ZU_EXPORT_NOTIFY(ZuGrailWindow, redrawn, "notify_redrawn", &ZuGrailWindow::notify_redrawn)

namespace {

ZuGrailPixmapRef NewPixmap()
{
    return ZuNew<ZuGrailPixmap>(Zuvi_app_zone);
}

// Needs a valid handle, as gone is used without a test. The caller's handle is emptied before the
// deletion starts, so whatever runs during it no longer finds the pixmap there.
void DeletePixmap(ZuGrailPixmapRef& pixmap)
{
    ZuGrailPixmapRef gone = pixmap;
    pixmap = ZuGrailPixmapNull;
    gone->Delete();
}

} // namespace

ZuGrailWindow::ZuGrailWindow()
    : record(nullptr), window_id(0), active(false), open(false), visible(false), reduced(false),
      painting(false), flushed(false), content_dx(0), content_dy(0), overlay_func(nullptr),
      overlay_arg(nullptr), overlay_present(0)
{
    InitPlatform();
    style.SetBit(ZU_WINSTYLE_FRAMELESS);
    // Called from a constructor, this runs ZuGrailWindow's own version even when a derived class
    // overrides it.
    InitOverlays();
}

ZuGrailWindow::~ZuGrailWindow()
{
    // An object that went through Delete comes to KillPlatform a second time here, so that call
    // has to bear being repeated.
    KillPlatform();
}

// Deleted whatever the platform window's going throws (another window
// taking the activation over): the exception goes on once it is done.
void ZuGrailWindow::Delete()
{
    std::exception_ptr fault;
    try {
        KillPlatform();
    } catch (...) {
        // Held back, not swallowed: leaving now would skip the overlay, the owner handle and the
        // pixmap's deletion below.
        fault = std::current_exception();
    }
    KillOverlays();
    window = ZuObjectRef();
    ZuGrailPixmap::Delete();
    if (fault)
        std::rethrow_exception(fault);
}

void ZuGrailWindow::StoreInstance(const ZuStorageRef&)
{
    ZU_ABORT("Trying to save Grail Window");
}

void ZuGrailWindow::RestoreInstance(const ZuStorageRef&)
{
    ZU_ABORT("Trying to restore Grail Window");
}

void ZuGrailWindow::BeginDraw(double x1, double y1, double x2, double y2)
{
    ZuGrailPixmap::BeginDraw(x1, y1, x2, y2);
    // With a frame x1 of -4 the offset is 4, so a point at x = -4 lands on pixel column 0.
    SetDrawingOffset(-frame.X1(), -frame.Y1());
}

// A pass that was not begun (a rectangle below twice the margin) leaves the
// offset of the pass around it alone.
void ZuGrailWindow::BeginDraw(const ZuRect& r, double margin)
{
    int depth_before = gc_stack_depth;
    ZuGrailPixmap::BeginDraw(r, margin);
    // The stack depth is the only sign used here that the base call really began a pass, since it
    // is compared before and after.
    if (gc_stack_depth != depth_before)
        SetDrawingOffset(-frame.X1(), -frame.Y1());
}

void ZuGrailWindow::SetFrameGeometry(const ZuRect& r)
{
    frame = r;
}

void ZuGrailWindow::GetFrameGeometry(ZuRect& r) const
{
    r = frame;
}

// ---------------------------------------------------------------------------
// The overlay
// ---------------------------------------------------------------------------

void ZuGrailWindow::InitOverlays()
{
    overlay_present = 0;
    overlay = NewPixmap();
    // overlay_present stays 0, so HasOverlay hides this pixmap from callers until NewOverlay
    // replaces it.
    overlay->InitSurface(depth);
}

// The overlay goes with its pixmap, so that nobody is handed the emptied
// handle as overlay 1.
void ZuGrailWindow::KillOverlays()
{
    if (overlay.IsValid())
        DeletePixmap(overlay);
    overlay_present = 0;
}

bool ZuGrailWindow::NewOverlay(const ZuColorPixel& color, unsigned& id)
{
    if (overlay_present != 0)
        return false;
    ZuGrailPixmapRef made = NewPixmap();
    // Initialise aborts unless both sizes are positive, so the window needs its size before it can
    // take an overlay.
    made->Initialise(1, dx, dy);
    // The old pixmap is the stand-by one from InitOverlays; after DeleteOverlay the handle is
    // empty and there is nothing to delete.
    if (overlay.IsValid())
        DeletePixmap(overlay);
    overlay = made;
    overlay_color = color;
    // Clears what an earlier overlay may have left, since DeleteOverlay does not reset the
    // callback.
    overlay_func = nullptr;
    overlay_arg = nullptr;
    overlay_present = 1;
    id = 1;
    return true;
}

bool ZuGrailWindow::DeleteOverlay(unsigned id)
{
    if (!HasOverlay(id))
        return false;
    // No validity test is needed: HasOverlay has just shown the flag set, and the flag is set only
    // together with a handle.
    DeletePixmap(overlay);
    overlay_present = 0;
    return true;
}

bool ZuGrailWindow::SetOverlayColor(unsigned id, const ZuColorPixel& color)
{
    if (!HasOverlay(id))
        return false;
    overlay_color = color;
    return true;
}

bool ZuGrailWindow::SetOverlayFunc(unsigned id, ZuGrailOverlayFunc func, void* arg)
{
    if (!HasOverlay(id))
        return false;
    overlay_func = func;
    overlay_arg = arg;
    return true;
}

bool ZuGrailWindow::GetOverlay(unsigned id, ZuGrailPixmapRef& pixmap, ZuColorPixel& color) const
{
    if (!HasOverlay(id))
        return false;
    pixmap = overlay;
    color = overlay_color;
    return true;
}

bool ZuGrailWindow::GetOverlayFunc(unsigned id, ZuGrailOverlayFunc& func, void*& arg) const
{
    if (!HasOverlay(id))
        return false;
    func = overlay_func;
    arg = overlay_arg;
    return true;
}

const ZuGrailPixmapRef& ZuGrailWindow::RetOverlayPixmap(unsigned id) const
{
    return HasOverlay(id) ? overlay : ZuGrailPixmapNull;
}

const ZuColorPixel& ZuGrailWindow::RetOverlayColor(unsigned id) const
{
    // Static because a reference is returned; a local colour would be gone by the time the caller
    // reads it.
    static const ZuColorPixel default_color;
    return HasOverlay(id) ? overlay_color : default_color;
}

void ZuGrailWindow::UpdateOverlaySize()
{
    if (overlay_present == 0 || !overlay.IsValid())
        return;
    double width = 0, height = 0;
    overlay->GetSize(width, height);
    // Whole pixels are compared because Initialise replaces the surface and its pixels with it.
    // Going from 640.2 to 640.9 keeps the drawing; going from 640.9 to 641 starts a new one.
    if (std::trunc(width) != std::trunc(dx) || std::trunc(height) != std::trunc(dy))
        overlay->Initialise(overlay->RetDepth(), dx, dy);
}
