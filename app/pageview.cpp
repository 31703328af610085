#include "app/pageview.h"

#include "app/app.h"
#include "app/colorsetup.h"
#include "app/gragroup.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/pendef.h"
#include "app/tree.h"
#include "app/treeit.h"
#include "si/adorner.h"
#include "si/app.h"
#include "si/atompath.h"
#include "si/classfactory.h"
#include "si/ctrlstate.h"
#include "si/grail.h"
#include "si/grailwdo.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/message.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/window.h"
#include "sd/win32/sd_system.h"
#include "w32/kernel.h"
#include "w32/winuser.h"
#include "w32/x11.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>

ZU_IMPLEMENT_CLASS(CPageView, "app/pageview", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(CPageView, IChangeUnit)

// The handlers of this part of the view. The view's other parts export
// theirs beside their own code and list them here.
ZU_EXPORT_ACTOR(CPageView, GlassMin)
ZU_EXPORT_ACTOR(CPageView, Glass100)
ZU_EXPORT_ACTOR(CPageView, GlassMax)
ZU_EXPORT_ACTOR(CPageView, GlassPage)
ZU_EXPORT_ACTOR(CPageView, GlassSel)
ZU_EXPORT_ACTOR(CPageView, GlassPrev)
ZU_EXPORT_ACTOR(CPageView, ZoomIn)
ZU_EXPORT_ACTOR(CPageView, ZoomOut)
ZU_EXPORT_ACTOR(CPageView, OnScrollH)
ZU_EXPORT_ACTOR(CPageView, OnScrollV)
ZU_EXPORT_ACTOR(CPageView, OnEditZoom)
ZU_EXPORT_ACTOR(CPageView, AsyncDrawEventHandler)
// The main window has the view reset by name at the end of the start.
ZU_EXPORT_ACTOR(CPageView, ResetDisplay)

// clang-format off
const char* const CPageView::handlerNames[] = {
    "GlassMin",
    "Glass100",
    "GlassMax",
    "GlassPage",
    "GlassSel",
    "GlassPrev",
    "ZoomIn",
    "ZoomOut",
    "OnScrollH",
    "OnScrollV",
    "OnEditZoom",
    "AsyncDrawEventHandler",
    "ResetDisplay",
    // The editing commands (app/pageviewedit.cpp).
    "EndSelected", "DeleteSelected", "DuplicateSelected",
    "SelectSendToFront", "SelectSendToBack", "SelectMoveToFront", "SelectMoveToBack",
    "SelectMirrorX", "SelectMirrorY", "SelectRotate90", "SelectRotate180", "SelectRotate270",
    "SelectGroup", "SelectUngroup", "GroupGoIn", "GroupGoOut",
    "ClipboardCut", "ClipboardCopy", "ClipboardPaste", "About",
    // Documents and view commands.
    "FileNew",
    "FileOpen",
    "FileSave",
    "FileSaveAs",
    "FileQuit",
    "AsyncQuestionFileSaveYes",
    "AsyncQuestionFileSaveNo",
    "AsyncFilenameOpen",
    "AsyncFilenameOpenCancel",
    "AsyncFilenameSave",
    "AsyncQuestionFileDeleteYes",
    "AsyncQuestionFileDeleteNo",
    "Undo",
    "Redo",
    "ChangeSetup",
    "SwapGrid",
    "SwapOutline",
    "SwapBBox",
    "SwapProperty",
    "Debug",
    "AsyncDefModify",
    "AsyncDefUpdateFullProperty",
    "AsyncDefUpdateQuickProperty",
    "AsyncPropertyModify",
    "AsyncPropertyRedraw",
    "AsyncUndoKey",
    "AsyncRedoKey",
    // Printing and export.
    "FilePrint",
    "FileExport",
    "AsyncPrintGo",
    "AsyncExportGo",
    // The samples palette.
    "ShowSampleDlg",
};
// clang-format on
const int CPageView::handlerCount = int(sizeof handlerNames / sizeof handlerNames[0]);

namespace {

// The most copies to the screen a refresh of the feedback holds before it
// sends them: more than the parts of any step.
constexpr DWORD kMostBatchedCopies = 1024;

CPageView* AsPageView(ZuObject* o)
{
    return static_cast<CPageView*>(o);
}

// A script's "OpenDocument (name)": the method's answer is the call's.
bool OpenDocumentEntry(const ZuMessageRef& msg, ZuObject* obj, Zuvi_TargetExport* exp)
{
    if (exp != nullptr) {
        exp->SetArg("ZuStringRef", "name", "file name");
        exp->SetCall("OpenDocument (name)");
        return true;
    }
    if (obj == nullptr)
        return false;
    ZuObjectRef name;
    msg >> name;
    return AsPageView(obj)->OpenDocument(ZuStringRef(name));
}
Zuvi_TargetExport open_document_export(&OpenDocumentEntry, CPageViewRef::RetRuntime());

bool ExportDocumentEntry(const ZuMessageRef& msg, ZuObject* obj, Zuvi_TargetExport* exp)
{
    if (exp != nullptr) {
        exp->SetArg("ZuStringRef", "name", "file name");
        exp->SetArg("Card32", "dpi", "dpi");
        exp->SetArg("Card32", "bpp", "bits per pixel");
        exp->SetArg("ZuStringRef", "device", "device name");
        exp->SetArg("Card32", "aa", "anti-aliasing");
        exp->SetArg("Real", "zoom", "zoom");
        exp->SetCall("ExportDocument (name, dpi, bpp, device, aa, zoom)");
        return true;
    }
    if (obj == nullptr)
        return false;
    ZuObjectRef name, device;
    uint32_t dpi = 0, bpp = 0, aa = 0;
    double zoom = 0.0;
    msg >> name >> dpi >> bpp >> device >> aa >> zoom;
    return AsPageView(obj)->ExportDocument(ZuStringRef(name), dpi, bpp, ZuStringRef(device), aa,
                                           zoom);
}
Zuvi_TargetExport export_document_export(&ExportDocumentEntry, CPageViewRef::RetRuntime());

// The paths of the application's asynchronous events and their handlers,
// bound in this order.
const char* const kAsyncBindings[19][2] = {
    {"def.notify_Modify", "AsyncDefModify"},
    {"def.notify_UpdateFullProperty", "AsyncDefUpdateFullProperty"},
    {"def.notify_UpdateQuickProperty", "AsyncDefUpdateQuickProperty"},
    {"property.notify_Modify", "AsyncPropertyModify"},
    {"property.notify_Redraw", "AsyncPropertyRedraw"},
    {"property.notify_Undo", "AsyncUndoKey"},
    {"property.notify_Redo", "AsyncRedoKey"},
    {"def.notify_Undo", "AsyncUndoKey"},
    {"def.notify_Redo", "AsyncRedoKey"},
    {"print.notify_button1", "AsyncPrintGo"},
    {"export.notify_button1", "AsyncExportGo"},
    {"filename_open.notify_button1", "AsyncFilenameOpen"},
    {"filename_open.notify_button2", "AsyncFilenameOpenCancel"},
    {"filename_save.notify_button1", "AsyncFilenameSave"},
    {"question_file_save.notify_button1", "AsyncQuestionFileSaveYes"},
    {"question_file_save.notify_button2", "AsyncQuestionFileSaveNo"},
    {"question_file_delete.notify_button1", "AsyncQuestionFileDeleteYes"},
    {"question_file_delete.notify_button2", "AsyncQuestionFileDeleteNo"},
    {"DrawEvent", "AsyncDrawEventHandler"},
};

// Ticks come on the user-interface thread only; a tick handled inside
// another (a nested dispatch) does not re-arm the timer again.
int tick_depth = 0;

// The document's named colours used here.
enum {
    COLOR_PAGE_FRAME = 0,
    COLOR_PAGE_SHADOW = 1,
    COLOR_DRAFT = 2,
    COLOR_SELECTION = 3,
    COLOR_ZOOM_RECT = 5,
    COLOR_EDIT_CURSOR = 7,
    COLOR_GRID = 8,
    COLOR_GROUP_BACK = 9,
    COLOR_OTHER_LAYERS = 10,
    COLOR_GUIDES = 11
};

// More selected objects than this show only the box's handles.
const int kMaxObjectHandles = 20;

bool Finite(double v)
{
    return std::isfinite(v);
}

double Clamp01(double v, double fallback)
{
    if (std::isnan(v))
        return fallback;
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

double ClampZoom(double z)
{
    if (std::isnan(z) || z < CPageView::ZOOM_MIN)
        return CPageView::ZOOM_MIN;
    return z > CPageView::ZOOM_MAX ? CPageView::ZOOM_MAX : z;
}

// A length from a file: positive and finite, else the fallback.
double Side(double v, double fallback)
{
    return Finite(v) && v > 0.0 ? v : fallback;
}

bool IsNull(const DRect& r)
{
    return r.x1 == 0.0 && r.y1 == 0.0 && r.x2 == 0.0 && r.y2 == 0.0;
}

CGraObjectRef ObjectOf(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return CGraObjectRef();
    ZuObjectRef& o = node->RetObject();
    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return CGraObjectRef();
    return CGraObjectRef(o);
}

// The same drawing without a handle of its own (each handle made takes
// the global lock): the node's handle keeps it while the node is held.
CGraObject* DrawingOf(CTreeNode* node)
{
    if (node == nullptr)
        return nullptr;
    ZuObject* o = node->RetObject().Resolve();
    if (o == nullptr || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return nullptr;
    return static_cast<CGraObject*>(o);
}

// A container's first child and the node after a node, as the links hold
// them. The render reads the tree and changes nothing in it: its walks
// over every drawing of a page make no handle for each node they meet
// (each handle made and let go takes the global lock and the node's list
// of handles), the tree holding every node they meet.
CTreeNode* FirstChildOf(const CTreeNodeRef& container)
{
    return container.IsValid() ? container->RetFirstChild().Resolve() : nullptr;
}

CTreeNode* NextOf(CTreeNode* node)
{
    return node->RetNext().Resolve();
}

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), Zuvi_app_zone, __LINE__, __FILE__)));
}

// Digits of a step count: a step from outside that could make a loop of
// more than this is left out.
const double kMaxGridSteps = 100000.0;

// Where the grid and its magnetism count from, in page coordinates: the
// grid's own origin, from the page's lower-left corner on top of the user
// origin, as the rulers count.
DPoint GridOrigin(const CViewRef& v, const CDocumentRef& doc)
{
    const double w = doc.IsValid() ? doc->GetPageWidth() : 0.0;
    const double h = doc.IsValid() ? doc->GetPageHeight() : 0.0;
    return DPoint{v->GridOriginX(w), v->GridOriginY(h)};
}

// The first line at origin + n x step at (or just before) v, and how many
// steps from it reach up to `end`; false when nothing is drawn there
// safely (a step or an origin that is not finite, a line the doubles
// cannot place within two steps of v, more steps than the limit).
bool GridLines(double v, double end, double origin, double step, double& first, int& steps)
{
    if (!Finite(origin) || !Finite(step) || !(step > 0.0))
        return false;
    first = origin + std::floor((v - origin) / step) * step;
    if (!Finite(first) || std::fabs(first - v) > 2.0 * step)
        return false;
    const double n = std::ceil((end - first) / step);
    if (!(n >= 0.0) || n > kMaxGridSteps)
        return false;
    steps = int(n);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CPageView::CPageView()
{
    viewSettings = Make<CViewRef>();
    // The grid starts at the centre of a new document's page (A4), as the
    // rulers count.
    viewSettings->values[CView::GRID_ORIGIN_X] = 105.0;
    viewSettings->values[CView::GRID_ORIGIN_Y] = 148.5;
    selection = Make<CSelectObjectRef>();
    selection->SetViewSettings(viewSettings);
    mainPort = Make<CGraPortRef>();
    overlayPort = Make<CGraPortRef>();
    selection->SetPorts(mainPort, overlayPort);
    pageFill = Make<CMotifDefRef>();
    pageFill->SetValue(60);
    interactionContext = Make<GSContextRef>();
    overlayPort->SetTarget(interactionContext);
}

CPageView::~CPageView()
{
    // A view gone without its Delete hears of no copy any more (its ticks
    // went with it).
    StopFollowingClipboard(false);
    ZuApp::CancelPutOff(this);
    interactionContext = GSContextRef();
}

void CPageView::Delete()
{
    hoverSteps.pending = -1;
    ZuApp::CancelPutOff(this);
    StopAutoScroll();
    StopFollowingClipboard(true);
    DropCheckImage();
    // The program's current document is this view's: it must not outlive
    // the view (the zones holding it may go next).
    if (document.IsValid() && GetCurrentDocument() == document)
        SetCurrentDocument(CDocumentRef(), CViewRef());
    GSView::Delete();
}

void CPageView::StoreInstance(const ZuStorageRef& storage)
{
    GSView::StoreInstance(storage);
    storage << ZuStorageSync::begin << ZuStorageSync::end;
}

void CPageView::RestoreInstance(const ZuStorageRef& storage)
{
    GSView::RestoreInstance(storage);
    storage >> ZuStorageSync::begin >> ZuStorageSync::end;
}

// ---------------------------------------------------------------------------
// Set-up and documents
// ---------------------------------------------------------------------------

void CPageView::TellUser(const char* text, unsigned type)
{
    // The busy box goes; the pointer keeps the shape the run gave it. The
    // message holds the user before the loop paints again: what the box
    // covered is painted now, else the box would seem to stay behind it.
    const AppRef app = App::Current();
    if (app.IsValid() && app->RetQuestionWait().IsValid())
        app->RetQuestionWait()->Close();
    W32_X11PaintExposed();
    MessageBoxA(nullptr, text, "Lumbra", type);
}

void CPageView::SetControls(const ZuScrollerRef& h, const ZuScrollerRef& v,
                            const ZuTextLineRef& zoom)
{
    scrollerH = h;
    scrollerV = v;
    zoomLine = zoom;
}

bool CPageView::Init(const CMainWindowRef& main)
{
    InitDocumentTree();
    mainWindow = main;
    if (mainWindow.IsValid())
        SetControls(mainWindow->RetScrollerH(), mainWindow->RetScrollerV(),
                    mainWindow->RetZoomLine());
    SetDocument(document);
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid()) {
        app->RemoveField(ZuAtomRef("Document"));
        app->InsertField(ZuAtomRef("Document"), ZuObjectRef(this));
    }
    if (scrollerH.IsValid())
        scrollerH->AttachObserver(ZuObjectRef(this), ZuScroller::notify_scrolled,
                                  ZuAtomRef("OnScrollH"), 0);
    if (scrollerV.IsValid())
        scrollerV->AttachObserver(ZuObjectRef(this), ZuScroller::notify_scrolled,
                                  ZuAtomRef("OnScrollV"), 0);
    if (zoomLine.IsValid())
        zoomLine->AttachObserver(ZuObjectRef(this), ZuTextLine::notify_user_text_changed,
                                 ZuAtomRef("OnEditZoom"), 0);
    if (app.IsValid()) {
        for (const auto& binding : kAsyncBindings)
            app->AttachAsyncObserver(ZuObjectRef(this), ZuAtomPathRef(binding[0]),
                                     ZuTextRef(binding[1]), 0);
    }
    FollowClipboard();
    return true;
}

void CPageView::InitDocumentTree()
{
    if (document.IsInvalid() || document->GetTree().IsInvalid())
        return;
    CTreeNodeRef root;
    document->GetTree()->GetNode(root, -1, -1);
    if (root.IsInvalid())
        return;
    root->RemoveAllChildren();
    CTreeNodeRef page = Make<CTreeNodeRef>();
    page->InsertFirstChild(root);
    CTreeNodeRef layer = Make<CTreeNodeRef>();
    layer->InsertFirstChild(page);
    layer->SetObject(NewGraObject(CGraObjectRef::RetRuntime()));
    viewSettings->current_page = 0;
    viewSettings->current_layer = 0;
    selection->UpdatePageDialog();
    selection->UpdateLayerDialog();
}

void CPageView::SetDocument(const CDocumentRef& d)
{
    document = d;
    if (selection.IsValid())
        selection->SetDocument(d);
    // The document the helpers work with; the rulers take it at the next
    // UpdateRulers.
    SetCurrentDocument(document, viewSettings);
}

bool CPageView::ResetDisplay()
{
    UpdateTool(0);
    UpdateScrollers();
    UpdateRulers();
    UpdateZoomText();
    if (selection.IsValid())
        selection->UpdateAllCommands();
    hasDocument = true;
    renderNeeded = true;
    SetupRendering();
    // The rulers measure the image, which exists from here on.
    UpdateRulerScales();
    RefreshDisplay(true);
    return true;
}

void CPageView::RefreshDisplay(bool delayed)
{
    // Whatever changed may have changed the selection. The nodes found
    // before (for the handles, under the pointer) are let go: nothing draws
    // handles while nothing is selected, and they would hold objects of a
    // document that went.
    handleNodesKey = HandleNodesKey();
    handleNodes.clear();
    pointerFinding = PointerFinding();
    Display(delayed);
}

void CPageView::SetPointerShape(int code)
{
    if (code == cursorCode)
        return;
    char name[32];
    if (code == -1)
        std::snprintf(name, sizeof name, "Zuvi_CursorNormal");
    else if (code == -2)
        std::snprintf(name, sizeof name, "Zuvi_CursorBusy");
    else
        std::snprintf(name, sizeof name, "lumbra_Sprite%.2d", code);
    ZuAtomRef atom(name);
    const ZuLookManRef& look = ZuLookMan::Current();
    if (look.IsValid())
        look->SelectCursor(atom);
    SetCursor(atom);
    cursorCode = code;
}

void CPageView::SetGlassMode(bool on)
{
    glassMode = on;
    if (on)
        handMode = false;
}

void CPageView::SetHandMode(bool on)
{
    handMode = on;
    if (on)
        glassMode = false;
}

void CPageView::RefreshTool()
{
    UpdateTool(RetPaletteTool(1));
}

void CPageView::ChangeUnit(int unit)
{
    (void)unit;
    UpdateRulers();
    UpdateStatus();
}

// ---------------------------------------------------------------------------
// Auto scroll
// ---------------------------------------------------------------------------

void CPageView::StartAutoScroll()
{
    const ZuAppRef& app = ZuApp::Current();
    if (autoScrollOn || app.IsInvalid())
        return;
    const ZuLookManRef& look = ZuLookMan::Current();
    app->InsertTickResponder(ZuObjectRef(this),
                             look.IsValid() ? int(look->RetAutoRepeatTime()) : 50, 0, false);
    autoScrollOn = true;
    tickAsleep = false;
}

void CPageView::StopAutoScroll()
{
    tickAsleep = false;
    if (!autoScrollOn)
        return;
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid())
        app->RemoveTickResponder(ZuObjectRef(this), 0, false);
    autoScrollOn = false;
}

void CPageView::Tick(unsigned id)
{
    if (id == CLIPBOARD_TICK) {
        FollowClipboard();
        return;
    }
    // The depth goes down on every way out, a repeat that throws included:
    // left up, the tick would never arm again.
    struct Depth {
        Depth() { ++tick_depth; }
        ~Depth() { --tick_depth; }
    } depth;
    if (tick_depth == 1 && autoScrollOn) {
        const ZuAppRef& app = ZuApp::Current();
        const ZuLookManRef& look = ZuLookMan::Current();
        const int delay = look.IsValid() ? int(look->RetAutoRepeatTime()) : 50;
        // The entry of this tick back on the list: no handle to the view is
        // made and let go at each tick, which the collector would take for
        // one that may have left objects unreachable.
        if (app.IsValid() && !app->RenewTickResponder(this, delay, 0))
            app->InsertTickResponder(ZuObjectRef(this), delay, 0, false);
    }
    const int tool = RetPaletteTool(2);
    // Each step of the scroll brings another page point under the held
    // pointer: the gesture goes on to it as a motion there would, so that
    // what it shows is what its release makes.
    const bool scrolled = buttonDown && ScrollToShow(pointerPos, 0.0);
    if (scrolled)
        DragAt(dragMask, false, false);
    hoverMarched = false;
    if (tool == 6 || (RetPaletteTool(1) == 0 && selection.IsValid() && selection->HasSelection())) {
        // Only a march with nothing else in the tick may leave the
        // feedback behind the screen until something else runs.
        struct PutOffScope {
            bool& may;
            ~PutOffScope() { may = false; }
        } scope{hoverSteps.mayPutOff};
        hoverSteps.mayPutOff = tick_depth == 1 && !buttonDown && !rightButtonHeld && tool != 7;
        SelectRepeat();
    }
    if (tool == 7)
        EditRepeat();
    if (rightButtonHeld)
        ContextRepeat();
    // A command, a key or a new document may have ended what the tick
    // moved (the caret's edit, the hover, the gesture) without a word to
    // the tick: with nothing left to move it stops, rather than wake the
    // loop for nothing until the pointer leaves.
    if (tick_depth == 1 && autoScrollOn && !TickNeeded())
        StopAutoScroll();
    // Nor does it wake the loop 20 times a second to show what is already
    // on the screen: a scroll held at its end (a motion of the pointer
    // starts it again), a hover frame whose dashes all lie out of the view
    // (what is composed into the window next wakes it).
    if (tick_depth == 1 && autoScrollOn && TickIdle(scrolled)) {
        StopAutoScroll();
        tickAsleep = input.hoverNode.IsValid();
    }
}

bool CPageView::TickIdle(bool scrolled)
{
    if (scrolled || hoverMarched || input.rubberBand || rightButtonHeld)
        return false;
    // The caret blinks.
    return !(input.caretShown && overlay.editCursor && selection.IsValid() &&
             selection->IsEditingObject() && RetPaletteTool(2) == 7);
}

void CPageView::WakeTick()
{
    if (!tickAsleep)
        return;
    tickAsleep = false;
    if (TickNeeded())
        StartAutoScroll();
}

// ---------------------------------------------------------------------------
// View coordinates
// ---------------------------------------------------------------------------

double CPageView::RetZoom() const
{
    return viewSettings.IsValid() ? ClampZoom(viewSettings->zoom) : ZOOM_100;
}

double CPageView::RetScrollX() const
{
    return viewSettings.IsValid() ? Clamp01(viewSettings->x, 0.5) : 0.5;
}

double CPageView::RetScrollY() const
{
    return viewSettings.IsValid() ? Clamp01(viewSettings->y, 0.5) : 0.5;
}

void CPageView::GetGeometry(Geometry& g)
{
    g.zoom = RetZoom();
    g.x = RetScrollX();
    g.y = RetScrollY();
    g.areaW = document.IsValid() ? Side(document->GetAreaWidth(), 2000.0) : 2000.0;
    g.areaH = document.IsValid() ? Side(document->GetAreaHeight(), 2000.0) : 2000.0;
    g.pageW = document.IsValid() && Finite(document->GetPageWidth()) ? document->GetPageWidth() : 0;
    g.pageH =
        document.IsValid() && Finite(document->GetPageHeight()) ? document->GetPageHeight() : 0;
    uint32_t pw = 0, ph = 0;
    GetPixmapSize(pw, ph);
    g.w = pw;
    g.h = ph;
    g.spanX = g.areaW - g.w / g.zoom;
    g.spanY = g.areaH - g.h / g.zoom;
    g.ox = g.areaW / 2.0 - g.spanX * g.x;
    g.oy = g.areaH / 2.0 - (1.0 - g.y) * g.spanY;
}

void CPageView::ViewToPage(DPoint& p)
{
    Geometry g;
    GetGeometry(g);
    double px = (p.x - box.X1()) + h_pixel_offset;
    double py = g.h - ((p.y - box.Y1()) + v_pixel_offset);
    p = DPoint{px / g.zoom - g.ox, py / g.zoom - g.oy};
}

void CPageView::PageToView(DPoint& p)
{
    Geometry g;
    GetGeometry(g);
    double px = (p.x + g.ox) * g.zoom, py = (p.y + g.oy) * g.zoom;
    p = DPoint{px + box.X1() - h_pixel_offset, (g.h - py) + box.Y1() - v_pixel_offset};
}

void CPageView::PageToViewLocal(DPoint& p)
{
    Geometry g;
    GetGeometry(g);
    double px = (p.x + g.ox) * g.zoom, py = (p.y + g.oy) * g.zoom;
    p = DPoint{px - h_pixel_offset, (g.h - py) - v_pixel_offset};
}

void CPageView::RetVisibleRect(DRect& out)
{
    Geometry g;
    GetGeometry(g);
    out = DRect{-g.ox, -g.oy, g.w / g.zoom - g.ox, g.h / g.zoom - g.oy};
}

void CPageView::PageToScroll(const DPoint& q, double& x, double& y)
{
    Geometry g;
    GetGeometry(g);
    // A view as large as the work area has nothing to scroll: the middle.
    x = g.spanX != 0.0 ? q.x / g.spanX + 0.5 : 0.5;
    y = g.spanY != 0.0 ? 0.5 - q.y / g.spanY : 0.5;
}

void CPageView::CentreOn(const DPoint& q)
{
    if (viewSettings.IsInvalid())
        return;
    double x, y;
    PageToScroll(q, x, y);
    viewSettings->x = Clamp01(x, 0.5);
    viewSettings->y = Clamp01(y, 0.5);
}

bool CPageView::IsNear(const DPoint& a, const DPoint& b)
{
    return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) < 4.0 / RetZoom();
}

double CPageView::RetVisibleRatioX()
{
    Geometry g;
    GetGeometry(g);
    return g.w == 0.0 ? 1.0 : g.w / (g.areaW * g.zoom);
}

double CPageView::RetVisibleRatioY()
{
    Geometry g;
    GetGeometry(g);
    return g.h == 0.0 ? 1.0 : g.h / (g.areaH * g.zoom);
}

// ---------------------------------------------------------------------------
// Zoom
// ---------------------------------------------------------------------------

bool CPageView::SetZoom(double scaled, bool apply)
{
    if (viewSettings.IsInvalid())
        return true;
    const double oldZoom = viewSettings->zoom, oldX = viewSettings->x, oldY = viewSettings->y;
    Geometry g;
    GetGeometry(g);
    const DPoint middle{(g.w / 2.0) / g.zoom - g.ox, (g.h / 2.0) / g.zoom - g.oy};
    double f = scaled / 100.0;
    if (f == 0.0 || std::isnan(f))
        f = 1.0;
    viewSettings->zoom = ClampZoom(f);
    CentreOn(middle);
    if (viewSettings->zoom == oldZoom && viewSettings->x == oldX && viewSettings->y == oldY)
        return true;
    if (apply) {
        renderNeeded = true;
        Display(true);
        UpdateScrollers();
        UpdateRulerScales();
    }
    return true;
}

void CPageView::SetZoomFactor(double factor, bool apply)
{
    if (viewSettings.IsValid())
        viewSettings->PushZoomHistory();
    SetZoom(factor * 100.0, apply);
}

void CPageView::UpdateZoomText()
{
    if (zoomLine.IsInvalid())
        return;
    // Whole per cents, truncated; a zoom typed as a whole per cent comes
    // back from its factor a hair below it (1999 % as 1998.99999...), and
    // that hair is no part of what the user typed.
    char text[32];
    std::snprintf(text, sizeof text, "%d", int(RetZoom() / ZOOM_100 * 100.0 + 1e-6));
    zoomLine->SetText(ZuTextRef(text));
    zoomLine->Display(true);
}

void CPageView::FitFactor(const DPoint& a, const DPoint& b, double& factor, DPoint& centre)
{
    DRect v;
    RetVisibleRect(v);
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    const double fx = dx > 0.0 ? std::fabs(v.x2 - v.x1) / dx : ZOOM_MAX;
    const double fy = dy > 0.0 ? std::fabs(v.y2 - v.y1) / dy : ZOOM_MAX;
    factor = std::min(fx, fy);
    centre = MidPoint(a, b);
}

namespace {

void AfterZoomCommand(CPageView* view)
{
    view->UpdateZoomText();
    view->UpdateScrollers();
    view->UpdateRulerScales();
    view->SetRenderNeeded(true);
    view->Display(true);
}

} // namespace

bool CPageView::GlassMin()
{
    SetZoomFactor(ZOOM_MIN, false);
    AfterZoomCommand(this);
    return true;
}

bool CPageView::Glass100()
{
    SetZoomFactor(ZOOM_100, false);
    AfterZoomCommand(this);
    return true;
}

bool CPageView::GlassMax()
{
    SetZoomFactor(ZOOM_MAX, false);
    AfterZoomCommand(this);
    return true;
}

bool CPageView::GlassPage()
{
    Geometry g;
    GetGeometry(g);
    // A page without sides (a damaged file) has nothing to fit.
    if (!(g.pageW > 0.0) || !(g.pageH > 0.0))
        return false;
    const DPoint a{-(g.pageW / 2.0 + 5.0), -(g.pageH / 2.0 + 5.0)};
    const DPoint b{g.pageW / 2.0 + 5.0, g.pageH / 2.0 + 5.0};
    double factor;
    DPoint centre;
    FitFactor(a, b, factor, centre);
    SetZoomFactor(g.zoom * factor, false);
    CentreOn(centre);
    AfterZoomCommand(this);
    return true;
}

bool CPageView::GlassSel()
{
    if (selection.IsInvalid())
        return false;
    DRect r{0, 0, 0, 0};
    if (selection->GetSelectedCount() > 0)
        selection->GetSelectionBox(r);
    else
        selection->GetEnteredGroupBox(r);
    if (IsNull(r))
        selection->ComputeSelectionBounds(r);
    if (IsNull(r))
        return false;
    const DPoint a{r.x1 - 5.0, r.y1 - 5.0}, b{r.x2 + 5.0, r.y2 + 5.0};
    double factor;
    DPoint centre;
    FitFactor(a, b, factor, centre);
    SetZoomFactor(RetZoom() * factor, false);
    CentreOn(centre);
    AfterZoomCommand(this);
    return true;
}

bool CPageView::GlassPrev()
{
    if (viewSettings.IsInvalid() || !viewSettings->PopZoomHistory())
        return false;
    AfterZoomCommand(this);
    return true;
}

bool CPageView::ZoomIn()
{
    SetZoomFactor(RetZoom() * 2.0, true);
    UpdateZoomText();
    return true;
}

bool CPageView::ZoomOut()
{
    SetZoomFactor(RetZoom() / 2.0, true);
    UpdateZoomText();
    return true;
}

bool CPageView::OnEditZoom()
{
    // Every digit of the text counts, whatever stands between them ("150 %"
    // is 150); a text without digits is the factor 1. The field shows the
    // zoom the view took once the typing ends (CMainWindow::OnZoomDone).
    double n = 0.0;
    if (zoomLine.IsValid()) {
        ZuStringRef text = zoomLine->RetText();
        const unsigned count = text.IsValid() ? text->CharacterCount() : 0;
        for (unsigned i = 0; i < count; i++) {
            const unsigned short c = text->RetCharacter(i);
            // A long run of digits saturates (the zoom is clamped anyway).
            if (c >= '0' && c <= '9' && n < 1e12)
                n = n * 10.0 + (c - '0');
        }
    }
    const double before = RetZoom();
    SetZoom(n * ZOOM_100, true);
    // A zoom is typed as a burst of digits, each a render of the whole page:
    // the loop waits a moment for the next key before it draws, and the
    // keys typed faster than that fold into one render of the zoom they
    // leave. Typed slowly, each digit is shown as ever.
    const ZuAppRef& app = ZuApp::Current();
    if (RetZoom() != before && app.IsValid())
        app->AwaitInputBeforeDrawing(typedZoomWait);
    return true;
}

// ---------------------------------------------------------------------------
// Scrolling
// ---------------------------------------------------------------------------

bool CPageView::SetScrollX(double x)
{
    if (viewSettings.IsInvalid())
        return false;
    const double to = Clamp01(x, 0.5);
    if (to == viewSettings->x)
        return false;
    viewSettings->x = to;
    renderNeeded = true;
    Display(true);
    UpdateRulerScales();
    return true;
}

bool CPageView::SetScrollY(double y)
{
    if (viewSettings.IsInvalid())
        return false;
    const double to = Clamp01(y, 0.5);
    if (to == viewSettings->y)
        return false;
    viewSettings->y = to;
    renderNeeded = true;
    Display(true);
    UpdateRulerScales();
    return true;
}

void CPageView::UpdateScrollers()
{
    if (scrollerH.IsValid()) {
        const double ratio = RetVisibleRatioX();
        scrollerH->SetVisibleValue(RetScrollX());
        scrollerH->SetVisibleRatio(ratio);
        scrollerH->SetIncrement(ratio / 2.0);
        scrollerH->Display(true);
    }
    if (scrollerV.IsValid()) {
        const double ratio = RetVisibleRatioY();
        scrollerV->SetVisibleValue(RetScrollY());
        scrollerV->SetVisibleRatio(ratio);
        scrollerV->SetIncrement(ratio / 2.0);
        scrollerV->Display(true);
    }
}

bool CPageView::OnScrollH()
{
    if (scrollerH.IsValid())
        SetScrollX(scrollerH->RetVisibleValue());
    return true;
}

bool CPageView::OnScrollV()
{
    if (scrollerV.IsValid())
        SetScrollY(scrollerV->RetVisibleValue());
    return true;
}

bool CPageView::AutoScroll(const DPoint& p, double margin)
{
    if (viewSettings.IsInvalid())
        return false;
    Geometry g;
    GetGeometry(g);
    const double px = (p.x - box.X1()) + h_pixel_offset;
    const double py = (p.y - box.Y1()) + v_pixel_offset;
    bool scrolled = false;
    if (px < 0.0) {
        const double step = margin == 0.0 ? 0.01 / g.zoom : -(px - margin) / g.zoom / g.areaW;
        scrolled = SetScrollX(g.x - step) || scrolled;
    }
    if (px > g.w) {
        const double step = margin == 0.0 ? 0.01 / g.zoom : (px - g.w + margin) / g.zoom / g.areaW;
        scrolled = SetScrollX(g.x + step) || scrolled;
    }
    if (py < 0.0) {
        const double step = margin == 0.0 ? 0.01 / g.zoom : -(py - margin) / g.zoom / g.areaH;
        scrolled = SetScrollY(g.y - step) || scrolled;
    }
    if (py > g.h) {
        const double step = margin == 0.0 ? 0.01 / g.zoom : (py - g.h + margin) / g.zoom / g.areaH;
        scrolled = SetScrollY(g.y + step) || scrolled;
    }
    if (scrolled)
        UpdateScrollers();
    return scrolled;
}

// ---------------------------------------------------------------------------
// Rulers, magnetism, ports and colours
// ---------------------------------------------------------------------------

// The rulers' scales, handles and marks: app/pageview_rulers.cpp.

DPoint CPageView::MagnetizePoint(const DPoint& p, const DPoint& o)
{
    DPoint q = p;
    if (viewSettings.IsInvalid())
        return q;
    const double zoom = RetZoom();
    bool snappedX = false, snappedY = false;
    if (viewSettings->switches[CView::GUIDE_MAGNETISM] && document.IsValid()) {
        const double pageW = document->GetPageWidth(), pageH = document->GetPageHeight();
        const int nh = document->GetGuideCount(true);
        for (int i = 0; i < nh && !snappedY; i++) {
            const double y = document->GetGuide(true, i) - pageH / 2.0;
            if (std::fabs(p.y - y) * zoom < 8.0) {
                q.y = y;
                snappedY = true;
            }
        }
        const int nv = document->GetGuideCount(false);
        for (int i = 0; i < nv && !snappedX; i++) {
            const double x = document->GetGuide(false, i) - pageW / 2.0;
            if (std::fabs(p.x - x) * zoom < 8.0) {
                q.x = x;
                snappedX = true;
            }
        }
    }
    const double sx = viewSettings->values[CView::GRID_STEP_X];
    const double sy = viewSettings->values[CView::GRID_STEP_Y];
    // A step that is 0, negative or not finite switches the grid off on
    // both axes.
    if (viewSettings->switches[CView::GRID_MAGNETISM] && Finite(sx) && Finite(sy) && sx > 0.0 &&
        sy > 0.0 && Finite(o.x) && Finite(o.y)) {
        auto snap = [](double v, double origin, double step) {
            if (v >= origin)
                return origin + std::trunc((v - origin + step / 2.0) / step) * step;
            return origin - std::trunc((origin - v + step / 2.0) / step) * step;
        };
        if (!snappedX)
            q.x = snap(p.x, o.x, sx);
        if (!snappedY)
            q.y = snap(p.y, o.y, sy);
    }
    return q;
}

DPoint CPageView::Magnetize(const DPoint& p)
{
    if (viewSettings.IsInvalid())
        return p;
    return MagnetizePoint(p, GridOrigin(viewSettings, document));
}

void CPageView::SetPortTransform(const CGraPortRef& port)
{
    if (port.IsInvalid())
        return;
    Geometry g;
    GetGeometry(g);
    CGraTransform t;
    port->InitTransform(t);
    // Both ports take the same place: the feedback device is shown, like
    // the rendered image, from its lower-left corner into the view's box,
    // so that an outline lies where the object will be drawn (an offset by
    // the window's frame would move it off the pointer).
    t.dx = g.ox;
    t.dy = g.oy;
    t.scale = g.zoom;
    t.angle = 0.0;
    port->SetTransform(t);
}

void CPageView::ContrastRGB(double& r, double& g, double& b) const
{
    if (viewSettings.IsValid() && viewSettings->switches[CView::OUTLINE]) {
        r = g = b = 1.0;
        return;
    }
    const double v = 0.3 * r + 0.59 * g + 0.11 * b <= 0.5 ? 0.75 : 0.0;
    r = g = b = v;
}

void CPageView::MakeDrawColor(const CColorDefRef& colour, ZuColorPixel& pixel, bool contrast) const
{
    double r = 0.0, g = 0.0, b = 0.0;
    if (colour.IsValid())
        colour->GetRGB(r, g, b);
    if (contrast)
        ContrastRGB(r, g, b);
    pixel = ZuColorPixel(r, g, b, 0.0);
}

void CPageView::ContrastColorDef(const CColorDefRef& source, const CColorDefRef& target) const
{
    double r = 0.0, g = 0.0, b = 0.0;
    if (source.IsValid())
        source->GetRGB(r, g, b);
    ContrastRGB(r, g, b);
    if (target.IsValid())
        target->SetRGB(r, g, b);
}

// ---------------------------------------------------------------------------
// The render run
// ---------------------------------------------------------------------------

CColorDefRef CPageView::NamedColor(int i) const
{
    // The interface element's own definition among the document's colours.
    return document.IsValid() ? document->GetColor(CColorSetup::ColorDefOfElement(i))
                              : CColorDefRef();
}

bool CPageView::IsLayerVisible(int layer) const
{
    if (document.IsInvalid() || viewSettings.IsInvalid())
        return false;
    CTreeNodeRef node;
    document->GetTree()->GetNode(node, viewSettings->current_page, layer);
    if (node.IsInvalid())
        return false;
    const CGraObjectRef o = ObjectOf(node);
    return o.IsInvalid() || o->GetFlag();
}

void CPageView::DrawOtherLayer(const CGraPortRef& into, int layer, const DRect& visible)
{
    if (!IsLayerVisible(layer))
        return;
    into->SetPenColor(NamedColor(COLOR_OTHER_LAYERS));
    into->SetFillColor(NamedColor(COLOR_OTHER_LAYERS));
    CTreeNodeRef node;
    document->GetTree()->GetNode(node, viewSettings->current_page, layer);
    CGraPortRef port = into;
    // Every colour of the layer is that one: texts and brushes set their
    // own whatever the flags say.
    const CGraKeptColours kept(into);
    for (CTreeNodeRef child = node->RetFirstChild(); child.IsValid();
         child = CTreeNodeRef(child->RetNext())) {
        CGraObjectRef o = ObjectOf(child);
        if (o.IsInvalid() || !DoRectsIntersect(o->GetBoundingBox(), visible))
            continue;
        const CGraIsolated isolated(into);
        o->DrawShadow(port, 0x21);
        o->Draw(port, 0x21);
    }
}

void CPageView::DrawObjectsAroundGroup(const CGraPortRef& into, const CTreeNodeRef& layer,
                                       const DRect& visible)
{
    const CTreeNodeRef group = selection->GetEnteredGroup();
    into->SetPenColor(NamedColor(COLOR_OTHER_LAYERS));
    into->SetFillColor(NamedColor(COLOR_OTHER_LAYERS));
    CGraPortRef port = into;
    CTreeIt it;
    if (it.InitDeep(layer, 1)) {
        // Every colour around the group is that one, texts' and brushes'
        // too; the group itself has its own.
        const CGraKeptColours kept(into);
        CTreeNodeRef node;
        for (it.NextDeep(node); node.IsValid(); it.NextDeep(node)) {
            if (node == group) {
                it.SkipChildren();
                continue;
            }
            CGraObjectRef o = ObjectOf(node);
            if (o.IsInvalid() || !DoRectsIntersect(o->GetBoundingBox(), visible))
                continue;
            const CGraIsolated isolated(into);
            o->DrawShadow(port, 0x21);
            o->Draw(port, 0x21);
        }
    }
    CGraObjectRef g = ObjectOf(group);
    if (g.IsValid()) {
        const CGraIsolated isolated(into);
        g->Draw(port, 0x27);
    }
}

int CPageView::DefaultBandCount()
{
    // Half the processors: the program's own thread writes every strip's
    // text, and the window system wants its share too.
    const int processors = int(std::min(W32_ProcessorCount(), 64u));
    return std::clamp(processors / 2, 2, kMaxBands);
}

void CPageView::SetBandCount(int strips)
{
    bandCount = std::clamp(strips, 2, kMaxBands);
}

bool CPageView::WantsBands()
{
    if (bandThreshold <= 0 || context.IsInvalid() || viewSettings.IsInvalid())
        return false;
    uint32_t w = 0, h = 0;
    if (!context->GetSize(w, h) || w < 2 * kMinBandSide || h < 2 * kMinBandSide)
        return false;
    CTreeNodeRef pageNode;
    document->GetTree()->GetNode(pageNode, viewSettings->current_page, -1);
    int drawings = 0;
    for (CTreeNodeRef layer = pageNode.IsValid() ? pageNode->RetFirstChild() : CTreeNodeRef();
         layer.IsValid() && drawings < bandThreshold; layer = CTreeNodeRef(layer->RetNext()))
        drawings += layer->CountChildren();
    if (drawings < bandThreshold)
        return false;
    for (int k = 0; k + 1 < bandCount; ++k)
        if (bandContexts[k].IsInvalid()) {
            bandContexts[k] = ZuNew<GSBandContext>(Zuvi_app_zone);
            bandContexts[k]->SetLibNumber(k + 1);
            bandPorts[k] = Make<CGraPortRef>();
        }
    if (bandCount >= 3 && orderPort.IsInvalid())
        orderPort = Make<CGraPortRef>();
    return true;
}

namespace {

// The centres of a sample of the container's drawings that the view
// shows, in the image's pixels (from its left and its lowest row), in the
// drawings' order: x in centres[0], y in centres[1]. A sample of the
// drawings tells where they lie as well as all of them, and it is taken
// before every big render. Each sampled drawing's place among the
// container's children goes to `places`.
void SampleCentres(const CTreeNodeRef& container, const DRect& visible, double zoom, double ox,
                   double oy, const std::vector<bool>& hidden, std::vector<double> centres[2],
                   std::vector<size_t>& places)
{
    // Of many drawings, one in four, picked by a golden-ratio step rather
    // than every fourth: drawings laid out in rows of a multiple of four
    // would give the same few places again and again. Of a few, every one.
    const bool all = container.IsValid() && container->CountChildren() < 1024;
    uint32_t at = 0;
    size_t place = 0;
    for (CTreeNode* child = FirstChildOf(container); child != nullptr;
         child = NextOf(child), ++place) {
        // A drawing left out of the run costs no interpreter anything.
        if (place < hidden.size() && hidden[place])
            continue;
        if (!all && (at++ * 2654435769u) >> 30 != 0)
            continue;
        const CGraObject* const o = DrawingOf(child);
        if (o == nullptr)
            continue;
        const DRect b = o->GetBoundingBox();
        if (!DoRectsIntersect(b, visible))
            continue;
        centres[0].push_back(((b.x1 + b.x2) / 2.0 + ox) * zoom);
        centres[1].push_back(((b.y1 + b.y2) / 2.0 + oy) * zoom);
        places.push_back(place);
    }
}

// The cuts of a side of `side` pixels into at most `most` strips holding
// about as many of the sampled drawings each (`centres`), none
// narrower than `least` pixels: cuts[0] = 0 < cuts[1] < ... < cuts[n] =
// side. Returns n; 1 where the drawings lie too close together for two.
// The strips follow the drawings rather than the view: a page seen small
// in the middle of the view would otherwise fall in one or two of them.
int CutStrips(std::vector<double> centres, uint32_t side, int most, uint32_t least, uint32_t* cuts)
{
    const size_t n = centres.size();
    // The first strip and the last are as wide as the part of them the
    // drawings take.
    double low = 0.0, high = side;
    if (n > 0) {
        const auto [first, last] = std::minmax_element(centres.begin(), centres.end());
        low = std::clamp(*first, 0.0, double(side));
        high = std::clamp(*last, 0.0, double(side));
    }
    for (int count = most; count > 1; --count) {
        cuts[0] = 0;
        cuts[count] = side;
        double before = low;
        bool apart = true;
        for (int k = 1; k < count && apart; ++k) {
            auto at = centres.begin() + std::ptrdiff_t(n * size_t(k) / size_t(count));
            std::nth_element(centres.begin(), at, centres.end());
            const double c = n == 0 ? double(side) * k / count : std::round(*at);
            cuts[k] = uint32_t(std::clamp(c, 0.0, double(side)));
            apart = cuts[k] >= before + least;
            before = cuts[k];
        }
        if (apart && high >= before + least)
            return count;
    }
    cuts[0] = 0;
    cuts[1] = side;
    return 1;
}

// How often the sampled drawings, in their order, pass from one strip to
// another of those cut at `cuts` (count strips).
int StripChanges(const std::vector<double>& centres, const uint32_t* cuts, int count)
{
    int changes = 0, strip = -1;
    for (const double c : centres) {
        const int now = int(std::upper_bound(cuts + 1, cuts + count, c) - (cuts + 1));
        changes += strip >= 0 && now != strip ? 1 : 0;
        strip = now;
    }
    return changes;
}

// The children of a container in their order; cut at a place, those
// before it and those from it in turn, one of each, each part in its
// order: a run in two parts of the order writes both all along, and
// neither interpreter waits for the other's text.
class PartWalk {
public:
    PartWalk(const CTreeNodeRef& container, size_t cut)
        : cut(cut), parts{FirstChildOf(container), nullptr}
    {
        if (cut == SIZE_MAX)
            return;
        parts[1] = parts[0];
        for (; parts[1] != nullptr && places[1] < cut; ++places[1])
            parts[1] = NextOf(parts[1]);
    }
    // The next child and its place among the container's; false after the
    // last.
    bool Next(CTreeNode*& child, size_t& place)
    {
        for (int tried = 0; tried < 2; ++tried, turn ^= 1) {
            CTreeNode*& next = parts[turn];
            if (next == nullptr || (turn == 0 && places[0] >= cut))
                continue;
            child = next;
            place = places[turn]++;
            next = NextOf(next);
            turn ^= 1;
            return true;
        }
        return false;
    }

private:
    size_t cut;
    CTreeNode* parts[2];
    size_t places[2] = {0, 0};
    int turn = 0;
};

// The drawings of a screen run whose selection outlines and frames wait,
// in their order, for the end of their run: pairwise, no pixel of one may
// be a pixel of another, so that drawing them in passes paints what
// drawing each whole paints.
struct PassRuns {
    // A drawing's device pixels: columns x1 to x2 and rows y1 to y2, each
    // end counted in, from the page's device origin.
    struct Pixels {
        double x1, y1, x2, y2;
    };
    struct Drawing {
        // The tree holds the drawing through the render: no handle is
        // made (each takes the library's lock twice).
        CGraObject* object;
        DRect bounds;
        Pixels pixels;
        bool outline;
        bool frame;
    };
    // A run waits for no more drawings than this: the check of a new one
    // against the run stays short, and the passes' savings are nearly all
    // had.
    static constexpr size_t kLongest = 64;
    PassRuns() { drawings.reserve(kLongest); }
    std::vector<Drawing> drawings;
    bool Meets(const Pixels& p) const
    {
        for (const Drawing& d : drawings)
            if (p.x1 <= d.pixels.x2 && d.pixels.x1 <= p.x2 && p.y1 <= d.pixels.y2 &&
                d.pixels.y1 <= p.y2)
                return true;
        return false;
    }
    void Clear() { drawings.clear(); }
};

// The device's pixels a box may touch: the box on the device (a unit is
// `zoom` pixels from the corner the page's origin is ox, oy units from),
// widened by the measure's pixel and a little for the rounding of the
// text's numbers. False for a box too far or not a box.
bool PixelsOfBox(const DRect& b, double zoom, double ox, double oy, PassRuns::Pixels& out)
{
    const double slack = zoom / CGraPort::kMeasureScale + 0.05;
    const double x1 = (b.x1 + ox) * zoom, x2 = (b.x2 + ox) * zoom;
    const double y1 = (b.y1 + oy) * zoom, y2 = (b.y2 + oy) * zoom;
    if (!(x1 <= x2) || !(y1 <= y2) || !std::isfinite(x1) || !std::isfinite(x2) ||
        !std::isfinite(y1) || !std::isfinite(y2) || std::fabs(x1) > 1e9 || std::fabs(x2) > 1e9 ||
        std::fabs(y1) > 1e9 || std::fabs(y2) > 1e9)
        return false;
    out = PassRuns::Pixels{std::floor(x1 - slack), std::floor(y1 - slack), std::floor(x2 + slack),
                           std::floor(y2 + slack)};
    return true;
}

// What a drawing of the screen's run may paint, its selection outline
// (`outline`) and shadow included: its box, and a selected drawing of
// another kind than a rectangle the outline's box too (a rectangle's
// outline is the outline its box was measured of). False for the kinds
// whose parts reach past what their box says (a text's frame, a group's
// members).
bool ReachOf(CGraObject& o, const DRect& bounds, bool outline, DRect& reach)
{
    if (o.IsKindOf(CGraLineTextRef::RetRuntime()) || o.IsKindOf(CGraGroupRef::RetRuntime()))
        return false;
    reach = bounds;
    if (outline && !o.IsKindOf(CGraRectRef::RetRuntime())) {
        const DRect m = o.GetOutlineBox();
        reach = DRect{std::min({reach.x1, m.x1, m.x2}), std::min({reach.y1, m.y1, m.y2}),
                      std::max({reach.x2, m.x1, m.x2}), std::max({reach.y2, m.y1, m.y2})};
    }
    return true;
}

} // namespace

CPageView::FramePaint CPageView::RetFramePaint() const
{
    return FramePaint{NamedColor(COLOR_DRAFT),
                      document.IsValid() ? document->GetPen(1) : CPenDefRef()};
}

bool CPageView::FramePaint::PaintsItsPixels() const
{
    if (pen.IsInvalid() || colour.IsInvalid() || colour->GetTransparency() != 0.0 ||
        pen->GetWidth() != 0.0 || pen->GetValue() == CPenDef::KIND_FANCY)
        return false;
    for (int i = 0; i < CPenDef::PAIRS; ++i)
        if (pen->GetDash(i) != 0.0 || pen->GetGap(i) != 0.0)
            return false;
    return true;
}

// A drawing all of whose paint falls in a few device pixels, each under
// the frame of a later drawing in that one pixel, shows nothing: those
// frames, opaque hairlines drawn after it, paint its pixels over whatever
// it painted, and it painted no other. On a page of many drawings seen small
// most of them are such. Only where the frames are sure to paint their
// pixel: boxes shown, in an opaque colour, with a plain hairline pen, a
// frame of some size in the view; not in draft mode (its pen is not the
// one the box was measured with) nor with a single selection's aids
// (they reach past its box).
void CPageView::FindHiddenDrawings(const CTreeNodeRef& container, const DRect& visible, int aids,
                                   std::vector<bool>& hidden)
{
    hidden.clear();
    if (container.IsInvalid() || aids != 0 || viewSettings->switches[CView::OUTLINE] ||
        !viewSettings->switches[CView::SHOW_BOUNDING_BOXES] || !RetFramePaint().PaintsItsPixels())
        return;
    Geometry g;
    GetGeometry(g);
    // The pixels each drawing may touch, when they are a few (at most two
    // by two; none: a drawing not looked at), and whether its frame is sure
    // to paint its pixel, for a drawing in one.
    struct Few {
        std::int32_t x = 0, y = 0; // the lowest pixel's column and row
        std::int8_t w = -1, h = 0; // columns and rows after the first
        bool paints = false;
    };
    constexpr double kLeast = 1.0 / 64.0;
    constexpr size_t kLook = 1024;
    std::vector<Few> drawings;
    bool looked = false;
    for (CTreeNode* child = FirstChildOf(container); child != nullptr; child = NextOf(child)) {
        Few few;
        CGraObject* const object = DrawingOf(child);
        DRect reach;
        PassRuns::Pixels p{};
        if (object != nullptr) {
            const DRect bounds = object->GetBoundingBox();
            if (ReachOf(*object, bounds, object->GetEditMode() == 1, reach) &&
                PixelsOfBox(reach, g.zoom, g.ox, g.oy, p) && p.x2 - p.x1 <= 1.0 &&
                p.y2 - p.y1 <= 1.0 && std::fabs(p.x1) < 1e6 && std::fabs(p.y1) < 1e6) {
                few = Few{std::int32_t(p.x1), std::int32_t(p.y1), std::int8_t(p.x2 - p.x1),
                          std::int8_t(p.y2 - p.y1), false};
                // The frame is drawn at the box, which lies within the
                // reach: in that one pixel too.
                few.paints = few.w == 0 && few.h == 0 && DoRectsIntersect(bounds, visible) &&
                             (bounds.x2 - bounds.x1) * g.zoom >= kLeast &&
                             (bounds.y2 - bounds.y1) * g.zoom >= kLeast;
                looked = true;
            }
        }
        drawings.push_back(few);
        // A page whose first drawings each cover more pixels is seen too
        // near for any: not looked at further.
        if (drawings.size() == kLook && !looked)
            return;
    }
    // From the last drawing back: the pixels whose frame is to come hide
    // what the drawings before paint in them alone.
    const auto key = [](std::int32_t x, std::int32_t y) {
        return std::int64_t(x) * 4000000 + std::int64_t(y);
    };
    std::unordered_set<std::int64_t> framed;
    hidden.assign(drawings.size(), false);
    bool any = false;
    for (size_t k = drawings.size(); k-- > 0;) {
        const Few& d = drawings[k];
        if (d.w < 0)
            continue;
        bool under = true;
        for (int i = 0; i <= d.w && under; ++i)
            for (int j = 0; j <= d.h && under; ++j)
                under = framed.count(key(d.x + i, d.y + j)) != 0;
        if (under) {
            hidden[k] = true;
            any = true;
        } else if (d.paints) {
            framed.insert(key(d.x, d.y));
        }
    }
    if (!any)
        hidden.clear();
}

bool CPageView::RenderPage()
{
    return RenderRun(nullptr);
}

bool CPageView::RenderPageArea(const ZuRect& area)
{
    return RenderRun(&area);
}

void CPageView::RenderAreaLater(const ZuRect& area)
{
    ZuRect part = area;
    part *= box;
    if (part.IsEmpty())
        return;
    // A render of the whole page, due already, draws it too.
    if (!renderNeeded)
        renderArea += part;
    // What lies under the pointer there may have changed.
    pointerFinding.changed += part;
    Display(part, true, false);
}

// One run of the page into the context: the edited level's drawings, with
// what lies under them and over them, in one port or in several at once
// (strips of the view, or two parts of the drawings' order). RenderRun
// runs it again, each drawing in a guard of its own, when the page's one
// guard failed, and in one piece when the bands could not run. Run takes
// the steps below in their order.
class CPageView::RenderPass {
public:
    enum Outcome { RAN, GUARD_FAILED, BANDS_FAILED };
    // A run of the whole page (part null) or of the part of the view given
    // (the view's coordinates); with each drawing in a guard of its own
    // (each) or the page in one.
    RenderPass(CPageView& view, const ZuRect* part, bool each);
    // In bands when split and the page can have them.
    Outcome Run(bool split);

private:
    // A port the run writes the page into, with the part of the page whose
    // drawings it gets: the main port, and while the page runs in strips, a
    // band port for each strip after the first. A page run in parts of its
    // order gives each port the drawings from its place `from` to before
    // `to` among the edited level's children instead.
    struct Band {
        CGraPortRef port;
        DRect visible;
        size_t from = 0;
        size_t to = SIZE_MAX;
    };

    // The page, its layers, the edited level and its aids.
    void FindLevel();
    // The drawings nothing of which would show, left out.
    void FindHidden();
    // The bands: strips, two parts of the order, or the main port alone;
    // false when the band interpreters cannot run.
    bool PlanBands(bool split);
    // Band k's port set up, what lies under the edited level drawn.
    void StartBand(int k);
    // The edited level's drawings, each with its outline and frame.
    void DrawLevel();
    void DrawDrawing(CGraObject& o, size_t place);
    // Band k's outlines and frames waiting for the end of its run.
    void FlushRun(int k);
    void DrawOutline(CGraPortRef& port, CGraObject& o);
    void DrawFrame(const CGraPortRef& port, const DRect& bounds);
    // Band k: what lies over the edited level, its guard ended.
    void EndBand(int k);
    // The ports' texts sent; the strips or parts laid together.
    Outcome Finish();

    CPageView& view;
    const ZuRect* const part;
    const bool each;
    Geometry g;
    // A run of part of the view: the page points of its corners, on the
    // pixels' edges (the run erases and draws exactly those pixels), and of
    // the part with the few pixels around it within which a drawing's box
    // makes it drawn there (as for a band's edges).
    DPoint partLow, partHigh, nearLow, nearHigh;

    bool prepared = false;
    DRect visible{0.0, 0.0, 0.0, 0.0};
    int current = 0, layers = 0;
    bool entered = false;
    CTreeNodeRef layerNode, container;
    int aids = 0;
    std::vector<bool> hidden;

    Band bands[kMaxBands];
    int count = 1;
    uint32_t columns = 0, rows = 0;
    uint32_t cuts[kMaxBands + 1] = {};
    bool across = false;
    bool byOrder = false;

    // What the drawings, their outlines and their frames are drawn with.
    CPenDefRef editPen;
    CColorDefRef editColor, draftColor;
    CPenDefRef draftPen;
    bool draft = false, boxes = false;
    FramePaint frame;
    // The screen's run draws the selection outlines and the frames of a
    // run of drawings after the drawings, each kind together, so that
    // their colour and dash are written once a run rather than twice a
    // drawing. Only where no pixel shows it: the drawings of a run touch no
    // pixel of each other's (their boxes hold their ink, measured to a
    // pixel of CGraPort::kMeasureScale), a drawing that would starts a new
    // run, and so does one whose outline or frame reaches past what its box
    // says (a text's frame, a group's members, a single selection's
    // handles). Each drawing in a guard of its own draws all its parts
    // together: the passes run only inside the page's one guard (where a
    // drawing's own guard writes nothing).
    PassRuns runs[kMaxBands];
    bool grouping = false;

    // The second part's text runs on black too while the run lasts.
    struct Twin {
        GSBandContextRef band;
        ~Twin()
        {
            if (band.IsValid())
                band->SetTwin(GSBandContextRef());
        }
    } twin;
    // The drawings' text goes to the interpreter in large pieces; an
    // exception out of a drawing must not leave a port keeping its text,
    // nor the places of handles that only the pass keeps still.
    struct DeferredSends {
        CGraPortRef ports[kMaxBands];
        ~DeferredSends()
        {
            for (const CGraPortRef& port : ports)
                if (port.IsValid()) {
                    port->SetDeferred(false);
                    port->SetScreenForms(false);
                    port->SetLending(false);
                }
        }
    } deferredSends;
    // The whole page first runs in one guard: a page whose drawings all run
    // costs that guard alone. Where one fails, the guard leaves out the
    // rest of the page, and the page runs again with each drawing in a
    // guard of its own (those of DrawDrawing, which the outer guard makes
    // one with it).
    std::optional<CGraIsolated> whole[kMaxBands];
};

CPageView::RenderPass::RenderPass(CPageView& v, const ZuRect* p, bool e) : view(v), part(p), each(e)
{
    view.GetGeometry(g);
    const ZuRect r = part != nullptr ? *part : ZuRect();
    partLow = DPoint{double(r.X1()), double(r.Y2() + 1)};
    partHigh = DPoint{double(r.X2() + 1), double(r.Y1())};
    nearLow = DPoint{r.X1() - kBandMargin, r.Y2() + 1 + kBandMargin};
    nearHigh = DPoint{r.X2() + 1 + kBandMargin, r.Y1() - kBandMargin};
    if (part != nullptr) {
        view.ViewToPage(partLow);
        view.ViewToPage(partHigh);
        view.ViewToPage(nearLow);
        view.ViewToPage(nearHigh);
    }
}

CPageView::RenderPass::Outcome CPageView::RenderPass::Run(bool split)
{
    FindLevel();
    FindHidden();
    if (!PlanBands(split))
        return BANDS_FAILED;
    for (int k = 0; k < count; ++k)
        StartBand(k);
    DrawLevel();
    for (int k = 0; k < count; ++k)
        EndBand(k);
    return Finish();
}

void CPageView::RenderPass::FindLevel()
{
    // The render starts from the device and state the view needs, whatever
    // an earlier run left.
    prepared = view.context.IsValid() && view.context->PrepareRender();
    view.RetVisibleRect(visible);
    if (part != nullptr)
        visible = DRect{std::max(visible.x1, std::min(nearLow.x, nearHigh.x)),
                        std::max(visible.y1, std::min(nearLow.y, nearHigh.y)),
                        std::min(visible.x2, std::max(nearLow.x, nearHigh.x)),
                        std::min(visible.y2, std::max(nearLow.y, nearHigh.y))};
    const int page = view.viewSettings->current_page;
    current = view.viewSettings->current_layer;
    const CTreeRef tree = view.document->GetTree();
    CTreeNodeRef pageNode;
    tree->GetNode(pageNode, page, -1);
    layers = pageNode.IsValid() ? pageNode->CountChildren() : 0;
    entered = view.selection->GetEnteredDepth() != 0;
    tree->GetNode(layerNode, page, current);
    container = entered ? view.selection->GetEnteredGroup() : layerNode;
    if (view.selection->IsSingleWithoutBox()) {
        CTreeNodeRef first;
        view.selection->GetFirstSelectedNode(first);
        const CGraObjectRef o = ObjectOf(first);
        if (o.IsValid() && !o->IsKindOf(CGraGroupRef::RetRuntime()))
            aids = 8;
    }
}

void CPageView::RenderPass::FindHidden()
{
    // Only a run of the whole page in one guard leaves drawings out (each
    // in a guard of its own, a drawing that fails would leave its frame
    // out).
    view.hiddenDrawings = 0;
    if (part == nullptr && !each && view.screenForms)
        view.FindHiddenDrawings(container, visible, aids, hidden);
}

bool CPageView::RenderPass::PlanBands(bool split)
{
    bands[0] = Band{view.mainPort, visible};
    std::fill(view.bandDrawings, view.bandDrawings + kMaxBands, 0u);
    if (!split)
        return true;
    // The other interpreters' devices are sized after the first's, which
    // the main context's preparation may have grown.
    if (!prepared || !view.context->GetSize(columns, rows))
        return false;
    for (int k = 0; k + 1 < view.bandCount; ++k)
        if (!view.bandContexts[k]->PrepareRender())
            return false;
    // The first strip (the left or lowest) runs in the first interpreter,
    // each other in one beside it: cut the way along which the drawings, in
    // their order, change strips more often, so that every interpreter gets
    // text all along the page rather than one after the other. Each band
    // gets the drawings whose box comes within a few pixels of its strip (a
    // pixel touched by an edge lies just outside the box), drawn exactly as
    // in one run: the band's strip comes out as one run draws it. A strip
    // keeps a few times those pixels across at least: narrower, most of its
    // drawings would be drawn by its neighbours too.
    std::vector<double> centres[2];
    std::vector<size_t> places;
    SampleCentres(container, visible, g.zoom, g.ox, g.oy, hidden, centres, places);
    uint32_t xCuts[kMaxBands + 1], yCuts[kMaxBands + 1];
    const uint32_t least = uint32_t(4.0 * kBandMargin);
    const int countX = CutStrips(centres[0], columns, view.bandCount, least, xCuts);
    const int countY = CutStrips(centres[1], rows, view.bandCount, least, yCuts);
    const int changes[2] = {StripChanges(centres[0], xCuts, countX),
                            StripChanges(centres[1], yCuts, countY)};
    // A side too narrow for two strips leaves the other way.
    across = countY < 2 || (countX >= 2 && changes[0] >= changes[1]);
    count = across ? countX : countY;
    std::copy(across ? xCuts : yCuts, (across ? xCuts : yCuts) + count + 1, cuts);
    double edges[kMaxBands];
    for (int k = 1; k < count; ++k)
        edges[k - 1] = cuts[k] / g.zoom - (across ? g.ox : g.oy);
    const double margin = kBandMargin / g.zoom;
    for (int k = 0; k < count; ++k) {
        Band& band = bands[k];
        band = Band{k == 0 ? view.mainPort : view.bandPorts[k - 1], visible};
        if (k > 0)
            (across ? band.visible.x1 : band.visible.y1) =
                std::max(across ? visible.x1 : visible.y1, edges[k - 1] - margin);
        if (k + 1 < count)
            (across ? band.visible.x2 : band.visible.y2) =
                std::min(across ? visible.x2 : visible.y2, edges[k] + margin);
    }
    // Drawings on too few pixels for strips (a page of many seen small) part
    // by their order: the first half runs in the first interpreter, the
    // second in the second and, the same text, in the third, there on
    // black. The pixels the second part paints are those it leaves the same
    // on white and on black; the others are the first part's
    // (GSContext::LayArea).
    byOrder = view.orderParts >= 0 && view.bandCount >= 3 && view.orderPort.IsValid() &&
              !places.empty() && (count < 2 || view.orderParts > 0);
    if (byOrder) {
        count = 2;
        const size_t half = places[places.size() / 2];
        bands[0] = Band{view.mainPort, visible, 0, half};
        bands[1] = Band{view.orderPort, visible, half, SIZE_MAX};
        twin.band = view.bandContexts[0];
        twin.band->SetTwin(view.bandContexts[1]);
    }
    return true;
}

void CPageView::RenderPass::StartBand(int k)
{
    const CGraPortRef& port = bands[k].port;
    port->SetTarget(k == 0 ? view.context : GSContextRef(view.bandContexts[k - 1]));
    port->InitBinaryMode();
    port->InitGraphics();
    if (part == nullptr) {
        port->ErasePage();
        // The later part of the order starts white in its band and black
        // in the twin.
        if (byOrder && k > 0)
            view.bandContexts[1]->ExecuteText("gsave 0 setgray clippath fill grestore\n", 0);
        view.SetPortTransform(port);
    } else {
        // Everything after is cut to the part, the erasing first.
        view.SetPortTransform(port);
        port->ClipRect(partLow, partHigh);
        port->EraseRect(partLow, partHigh);
    }
    // What lies under the edited level's drawings is the first part's.
    const bool under = !byOrder || k == 0;
    if (entered && under) {
        DRect b;
        view.selection->GetEnteredGroupBox(b);
        port->SetFillColor(view.NamedColor(COLOR_GROUP_BACK));
        port->SetMotif(view.pageFill);
        const DPoint corners[4][2] = {
            {{visible.x1, visible.y1}, {b.x1, visible.y2}},
            {{b.x2, visible.y1}, {visible.x2, visible.y2}},
            {{b.x1, visible.y1}, {b.x2, b.y1}},
            {{b.x1, b.y2}, {b.x2, visible.y2}},
        };
        for (const auto& c : corners)
            if (c[0].x < c[1].x && c[0].y < c[1].y)
                port->DrawRect(c[0], c[1], 0.0, true, false);
    }
    deferredSends.ports[k] = port;
    port->SetDeferred(true);
    // The drawings' definitions are only read while the pass lasts: the
    // port keeps where their handles are (nothing deletes a drawing
    // meanwhile).
    port->SetLending(view.portLending);
    // The screen's pixels, not a file's bytes: the shorter text.
    port->SetScreenForms(view.screenForms);
    if (!each)
        whole[k].emplace(port, true);
    if (!under)
        return;
    view.DrawPageFrame(port);
    for (int i = 0; i < current && i < layers; i++)
        view.DrawOtherLayer(port, i, bands[k].visible);
    if (entered && layerNode.IsValid())
        view.DrawObjectsAroundGroup(port, layerNode, bands[k].visible);
}

void CPageView::RenderPass::DrawLevel()
{
    editPen = view.document->GetPen(2);
    if (editPen.IsValid()) {
        editPen->SetDash(0, 6.0 / g.zoom);
        editPen->SetGap(0, 6.0 / g.zoom);
        editPen->SetDashOffset(0.0);
        editPen->SetWidth(0.0);
    }
    editColor = Make<CColorDefRef>();
    draftColor = Make<CColorDefRef>();
    draftPen = Make<CPenDefRef>();
    draft = view.viewSettings->switches[CView::OUTLINE];
    boxes = view.viewSettings->switches[CView::SHOW_BOUNDING_BOXES];
    frame = view.RetFramePaint();
    grouping = view.screenForms && !each && aids == 0;
    if (container.IsValid()) {
        PartWalk walk(container, byOrder ? bands[1].from : SIZE_MAX);
        size_t place = 0;
        for (CTreeNode* child; walk.Next(child, place);) {
            if (place < hidden.size() && hidden[place]) {
                ++view.hiddenDrawings;
                continue;
            }
            if (CGraObject* const o = DrawingOf(child))
                DrawDrawing(*o, place);
        }
    }
    for (int k = 0; k < count; ++k)
        FlushRun(k);
}

void CPageView::RenderPass::DrawDrawing(CGraObject& o, size_t place)
{
    const DRect bounds = o.GetBoundingBox();
    const bool outline = o.GetEditMode() == 1;
    // Whether this drawing's outline and frame may wait for the run's end,
    // and the device's pixels it may touch.
    PassRuns::Pixels pixels{};
    bool waits = false;
    DRect reach;
    if (grouping && ReachOf(o, bounds, outline, reach))
        waits = PixelsOfBox(reach, g.zoom, g.ox, g.oy, pixels);
    for (int k = 0; k < count; ++k) {
        if (place < bands[k].from || place >= bands[k].to ||
            !DoRectsIntersect(bounds, bands[k].visible))
            continue;
        ++view.bandDrawings[k];
        CGraPortRef& port = bands[k].port;
        PassRuns& run = runs[k];
        // What this drawing paints would come before the outlines and
        // frames of the run's drawings: where it may touch their pixels,
        // they are drawn first.
        if (!run.drawings.empty() &&
            (!waits || run.drawings.size() >= PassRuns::kLongest || run.Meets(pixels)))
            FlushRun(k);
        // A drawing whose PostScript fails is left out; the others still
        // draw.
        const CGraIsolated isolated(port);
        if (draft) {
            port->SetPenColor(draftColor);
            port->SetPen(draftPen);
            o.Draw(port, 0);
        } else {
            o.DrawShadow(port, 7);
            o.Draw(port, 7);
        }
        if (waits && (outline || boxes)) {
            run.drawings.push_back(PassRuns::Drawing{&o, bounds, pixels, outline, boxes});
            continue;
        }
        if (outline)
            DrawOutline(port, o);
        if (boxes)
            DrawFrame(port, bounds);
    }
}

void CPageView::RenderPass::FlushRun(int k)
{
    PassRuns& run = runs[k];
    CGraPortRef& port = bands[k].port;
    for (const PassRuns::Drawing& d : run.drawings)
        if (d.outline)
            DrawOutline(port, *d.object);
    for (const PassRuns::Drawing& d : run.drawings)
        if (d.frame)
            DrawFrame(port, d.bounds);
    run.Clear();
}

void CPageView::RenderPass::DrawOutline(CGraPortRef& port, CGraObject& o)
{
    // A text's colour is its own, not a stroke's: its outline is black, as
    // it always was, light or dark (white in draft mode, as every outline).
    // Another object without a stroke colour (a group whose members differ)
    // is outlined in black's contrast, not in the colour of the outline
    // before it.
    ZuObjectRef stroke;
    const bool stroked = o.GetDefinition(15, stroke) && stroke.IsValid() &&
                         stroke->IsKindOf(CColorDefRef::RetRuntime());
    if (!stroked && o.IsKindOf(CGraLineTextRef::RetRuntime())) {
        const double v = draft ? 1.0 : 0.0;
        editColor->SetRGB(v, v, v);
    } else {
        view.ContrastColorDef(stroked ? CColorDefRef(stroke) : CColorDefRef(), editColor);
    }
    port->SetPenColor(editColor);
    port->SetPen(editPen);
    o.Draw(port, aids);
}

void CPageView::RenderPass::DrawFrame(const CGraPortRef& port, const DRect& bounds)
{
    port->SetPenColor(frame.colour);
    port->SetPen(frame.pen);
    port->DrawRect(DPoint{bounds.x1, bounds.y1}, DPoint{bounds.x2, bounds.y2}, 0.0, false, true);
}

void CPageView::RenderPass::EndBand(int k)
{
    // What lies over the edited level's drawings is the last part's.
    if (byOrder && k + 1 < count) {
        whole[k].reset();
        return;
    }
    const CGraPortRef& port = bands[k].port;
    for (int i = current + 1; i < layers; i++)
        view.DrawOtherLayer(port, i, bands[k].visible);
    if (view.selection->IsBoxSelection()) {
        CPenDefRef boxPen = view.document->GetPen(3);
        if (boxPen.IsValid()) {
            boxPen->SetDash(0, 2.0 / g.zoom);
            boxPen->SetGap(0, 2.0 / g.zoom);
        }
        port->SetPen(boxPen);
        port->SetPenColor(view.NamedColor(COLOR_SELECTION));
        const CSelectObjectRef& s = view.selection;
        const DPoint c[4] = {s->GetBoxCorner(0), s->GetBoxCorner(1), s->GetBoxCorner(2),
                             s->GetBoxCorner(3)};
        port->DrawLine(c[0], c[2]);
        port->DrawLine(c[2], c[1]);
        port->DrawLine(c[1], c[3]);
        port->DrawLine(c[3], c[0]);
    }
    whole[k].reset();
}

CPageView::RenderPass::Outcome CPageView::RenderPass::Finish()
{
    // The first band's end waits for the first interpreter while the
    // second goes on with its own.
    bool failed = false;
    for (int k = 0; k < count; ++k) {
        const CGraPortRef& port = bands[k].port;
        port->SetDeferred(false);
        port->Flush();
        if (!each && port->TakeIsolatedFailure())
            failed = true;
    }
    if (failed)
        return GUARD_FAILED;
    if (byOrder) {
        if (!view.context->LayArea(view.bandContexts[0], view.bandContexts[1], 0, columns, 0, rows))
            return BANDS_FAILED;
        ++view.orderRenders;
    } else if (count > 1) {
        for (int k = 1; k < count; ++k) {
            const GSBandContextRef& band = view.bandContexts[k - 1];
            if (!(across ? view.context->TakeArea(band, cuts[k], cuts[k + 1], 0, rows)
                         : view.context->TakeArea(band, 0, columns, cuts[k], cuts[k + 1])))
                return BANDS_FAILED;
        }
        ++view.bandRenders;
    }
    return RAN;
}

bool CPageView::RenderRun(const ZuRect* area)
{
    // Whatever was due of the page is drawn now, or no longer can be.
    const ZuRect due = renderArea;
    renderArea.MakeEmpty();
    if (document.IsInvalid() || viewSettings.IsInvalid() || selection.IsInvalid() ||
        document->GetTree().IsInvalid())
        return false;
    Geometry g;
    GetGeometry(g);
    // A page side of 0 (or worse) from a file: nothing to show.
    if (!(g.pageW > 0.0) || !(g.pageH > 0.0))
        return false;
    ZuRect part;
    if (area != nullptr) {
        part = *area;
        part += due;
        part *= box;
        if (part.IsEmpty())
            return true;
    }
    ++renders;
    if (area == nullptr)
        ++wholeRenders;
    // The page in one guard, again with each drawing in a guard of its own
    // where one failed; in bands where the page wants them, in one piece
    // where they could not run.
    bool split = area == nullptr && WantsBands();
    for (bool each = false;;) {
        RenderPass pass(*this, area != nullptr ? &part : nullptr, each);
        const RenderPass::Outcome outcome = pass.Run(split);
        if (outcome == RenderPass::BANDS_FAILED) {
            split = false;
            continue;
        }
        if (outcome == RenderPass::GUARD_FAILED && !each) {
            each = true;
            continue;
        }
        break;
    }
    // The cut to the part goes with the run: the port's next users (the
    // searches and measures) start from the whole page.
    if (area != nullptr) {
        mainPort->EndClip();
        mainPort->Flush();
    }
    if (overlayPort->RetTarget().IsValid() && overlayPort->RetTarget()->GetType() >= 0 &&
        overlayPort->RetTarget()->GetType() <= 5)
        overlayPort->Flush();
    return true;
}

// ---------------------------------------------------------------------------
// The window image
// ---------------------------------------------------------------------------

CGraPortRef CPageView::RetSearchPort()
{
    if (searchPort.IsInvalid()) {
        GSContextRef query = Make<GSContextRef>();
        if (!query->CreateQueryContext())
            return CGraPortRef();
        searchPort = Make<CGraPortRef>();
        searchPort->SetTarget(query);
    }
    return searchPort;
}

CGraPortRef CPageView::PrepareSearchPort()
{
    SetupRendering();
    CGraPortRef port = RetSearchPort();
    if (port.IsInvalid()) {
        port = mainPort;
        if (port.IsInvalid())
            return port;
        port->SetTarget(context);
    }
    port->InitGraphics();
    SetPortTransform(port);
    return port;
}

void CPageView::SetupRendering()
{
    if (context.IsInvalid()) {
        const uint32_t w = RetViewWidth(), h = RetViewHeight();
        if (w == 0 || h == 0)
            return;
        Initialise((w + 7) & ~7u, h, GS_VIEW_RGB24);
        renderNeeded = true;
    }
    // The selection measures objects through the main port before the
    // first render.
    if (mainPort.IsValid() && mainPort->RetTarget() != context)
        mainPort->SetTarget(context);
}

void CPageView::Draw(const ZuGrailPortRef& port, const ZuRect& area, ZuDrawOp op)
{
    if (context.IsInvalid())
        return;
    // Where a run on another thread composes its image once done.
    SetPendingDraw(port, area, op);
    // While such a run holds the rendering, the context's rows are being
    // drawn: the window keeps its image until the run's "DrawEvent".
    RenderHold hold(*this, false);
    if (!hold.Held())
        return;
    // Counted down on every way out, a throw from the rendering or the
    // composing included.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(drawDepth);
    if (renderNeeded) {
        RenderPage();
        renderNeeded = false;
    } else if (!renderArea.IsEmpty()) {
        RenderPageArea(renderArea);
    }
    Compose(port, area, op);
}

void CPageView::SetPendingDraw(const ZuGrailPortRef& port, const ZuRect& area, ZuDrawOp op)
{
    pendingPort = port;
    pendingArea = area;
    pendingOp = op;
}

bool CPageView::AsyncDrawEventHandler()
{
    renderNeeded = false;
    if (pendingPort.IsInvalid())
        return true;
    // A further run under way reports again when it is done.
    RenderHold hold(*this, false);
    if (!hold.Held())
        return true;
    // Composed outside the window's update: the pass is opened here (and
    // closed whatever the composing throws) and the screen brought up to
    // date.
    {
        ZuGrailPass pass(pendingPort, pendingArea, 0);
        Compose(pendingPort, pendingArea, pendingOp);
    }
    if (window.IsValid()) {
        const ZuGrailWindowRef& screen = window->RetScreenWindow();
        if (screen.IsValid()) {
            screen->Redraw();
            screen->Flush();
        }
    }
    return true;
}

void CPageView::Redraw(bool render)
{
    if (!hasDocument)
        return;
    renderNeeded = render;
    Display(true);
    UpdateRulerScales();
    UpdateStatus();
    // A new page format or unit moves the values measured from the page's
    // corner: the properties dialog shows them as the status line does.
    if (selection.IsValid())
        selection->UpdatePropertyValues(-1);
}

void CPageView::ResizeRendering()
{
    SettleHoverStep();
    if (interactionContext.IsValid() && window.IsValid()) {
        const ZuRect& r = window->RetBox();
        const uint32_t w = (uint32_t(r.DX()) + 7) & ~7u, h = uint32_t(r.DY());
        if (w > 0 && h > 0) {
            if (interactionContext->GetType() == GS_VIEW_MONO)
                interactionContext->Resize(w, h);
            else
                interactionContext->CreateContext(w, h, GS_VIEW_MONO);
        }
    }
    // A new size shows more or less of the page: the thumbs follow.
    UpdateScrollers();
    Redraw(true);
}

void CPageView::RefreshInteraction()
{
    RefreshInteraction(box);
}

void CPageView::RefreshInteraction(const ZuRect& area)
{
    RefreshInteraction(&area, 1);
}

void CPageView::RefreshInteraction(const ZuRect* areas, int count)
{
    RefreshParts(areas, count);
}

std::vector<ZuRect> CPageView::PartsInBox(const ZuRect* areas, int count) const
{
    std::vector<ZuRect> parts;
    parts.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        ZuRect part = areas[i];
        part *= box;
        if (!part.IsEmpty())
            parts.push_back(part);
    }
    return parts;
}

bool CPageView::RefreshParts(const ZuRect* areas, int count, const ZuGrailWindow::KeptParts* kept)
{
    if (count <= 0 || interactionContext.IsInvalid() ||
        interactionContext->GetType() != GS_VIEW_MONO)
        return false;
    // A step kept goes as the window showed it; any other composes the
    // feedback.
    if (kept == nullptr)
        SettleHoverStep();
    // The feedback is shown over a fresh copy of the rendered image, in a
    // draw pass of the view's own box (or the parts of it asked for):
    // outside a pass the window's port draws nothing, and the feedback of
    // the step before must go with the image under it. Nothing is rendered
    // here, and a display that is due (a render with it) stays due.
    const ZuGrailPortRef& port = RetGrailPort();
    const bool compose = port.IsValid() && context.IsValid() && !state.TestBit(ZU_VIEW_NO_DISPLAY);
    // The window's own handle, not a copy: a step kept goes back at every
    // tick at rest, and a handle let go at each would have the collector
    // walk the drawing again and again.
    const ZuGrailWindowRef& screen =
        window.IsValid() ? window->RetScreenWindow() : ZuGrailWindowNull;
    // A step kept as the window showed it goes back as it is: its parts'
    // pixels copied into the window and sent, without a pass or a paint
    // each.
    if (kept != nullptr) {
        if (!compose || screen.IsInvalid())
            return false;
        const std::vector<ZuRect> cut = PartsInBox(areas, count);
        RenderHold hold(*this, false);
        return hold.Held() && !cut.empty() && screen->ShowKept(*kept, cut.data(), int(cut.size()));
    }
    // Each part is composed and goes to the screen by itself: the screen
    // window sends the box around what was drawn since its last paint,
    // and the reticle's two lines together would be most of the view.
    // Their copies wait and go to the display in one send, on every way
    // out (a send a part, with its read of the connection, cost more than
    // the parts' pixels).
    struct Batch {
        const DWORD was = GdiSetBatchLimit(kMostBatchedCopies);
        ~Batch() { GdiSetBatchLimit(was); }
    } batch;
    bool sent = false, whole = compose;
    for (int i = 0; i < count; ++i) {
        ZuRect part = areas[i];
        part *= box;
        if (part.IsEmpty())
            continue;
        if (compose) {
            RenderHold hold(*this, false);
            if (hold.Held()) {
                ZuGrailPass pass(port, part.X1(), part.Y1(), part.X2(), part.Y2());
                Compose(port, part, ZU_DRAW_ALL);
            } else {
                whole = false;
            }
        }
        if (screen.IsValid()) {
            if (part == box)
                screen->Redraw();
            else
                screen->Redraw(part);
            sent = true;
        }
    }
    // The parts go to the display together.
    if (sent) {
        GdiFlush();
        screen->Flush();
    }
    return whole;
}

void CPageView::Pixel(const DPoint& page, double& x, double& y)
{
    DPoint p = page;
    PageToView(p);
    x = p.x;
    y = p.y;
}

void CPageView::DrawGuides(const ZuGrailPortRef& port)
{
    ZuColorPixel colour;
    MakeDrawColor(NamedColor(COLOR_GUIDES), colour, false);
    port->SetForeColor(colour);
    Geometry g;
    GetGeometry(g);
    DRect v;
    RetVisibleRect(v);
    double left, bottom, right, top;
    Pixel(DPoint{v.x1, v.y1}, left, bottom);
    Pixel(DPoint{v.x2, v.y2}, right, top);
    for (int i = 0, n = document->GetGuideCount(true); i < n; i++) {
        double x, y;
        Pixel(DPoint{0.0, document->GetGuide(true, i) - g.pageH / 2.0}, x, y);
        port->DrawLineDX(left, y, right - left);
    }
    for (int i = 0, n = document->GetGuideCount(false); i < n; i++) {
        double x, y;
        Pixel(DPoint{document->GetGuide(false, i) - g.pageW / 2.0, 0.0}, x, y);
        port->DrawLineDY(x, top, bottom - top);
    }
}

void CPageView::DrawGrid(const ZuGrailPortRef& port)
{
    double sx = viewSettings->values[CView::GRID_STEP_X];
    double sy = viewSettings->values[CView::GRID_STEP_Y];
    if (!Finite(sx) || !Finite(sy) || !(sx > 0.0) || !(sy > 0.0))
        return;
    const double zoom = RetZoom();
    // Too dense a grid shows every second line, and so on: the lines kept
    // still pass through the grid's origin.
    while (sx * zoom < 4.0)
        sx *= 2.0;
    while (sy * zoom < 4.0)
        sy *= 2.0;
    DRect v;
    RetVisibleRect(v);
    // The dots lie on the grid the magnet snaps to, whatever guides lie
    // near the view's edges.
    const DPoint o = GridOrigin(viewSettings, document);
    double x0 = 0.0, y0 = 0.0;
    int nx = 0, ny = 0;
    if (!GridLines(v.x1, v.x2, o.x, sx, x0, nx) || !GridLines(v.y1, v.y2, o.y, sy, y0, ny))
        return;
    ZuColorPixel colour;
    MakeDrawColor(NamedColor(COLOR_GRID), colour, false);
    port->SetForeColor(colour);
    for (int i = 0; i <= nx; i++)
        for (int j = 0; j <= ny; j++) {
            double px, py;
            Pixel(DPoint{x0 + i * sx, y0 + j * sy}, px, py);
            port->DrawDot(px, py);
        }
}

const char* CPageView::HandleImageName(int kind)
{
    switch (kind) {
    case 3:
        return "lumbra_HandleNormMR";
    case 4:
        return "lumbra_HandleNormPB";
    case 5:
        return "lumbra_HandleRotate";
    case 7:
        return "lumbra_HandleCrosGV";
    case 8:
        return "lumbra_HandleCrosGR";
    case 9:
        return "lumbra_HandleNormGV";
    default:
        return "lumbra_HandleNormGR";
    }
}

void CPageView::DrawHandleIcon(const ZuGrailPortRef& port, const DPoint& page, int kind, int state)
{
    double x, y;
    Pixel(page, x, y);
    // The handle's picture and its size, looked up once for the look in
    // use: a step of the marching dashes composes the handles near them
    // at every tick.
    const ZuLookManRef& look = ZuLookMan::Current();
    if (look.IsInvalid())
        return;
    HandleIcon& icon = handleIcons[kind >= 0 && kind < kHandleKinds - 1 ? kind : kHandleKinds - 1];
    if (icon.look != look.Resolve()) {
        icon.look = look.Resolve();
        icon.name = ZuAtomRef(HandleImageName(kind));
        icon.found = look->GetIconSize(icon.name, icon.w, icon.h, 0);
    }
    if (!icon.found)
        return;
    // The picture is centred on the handle's point, where a press grabs
    // it; one that falls outside what is composed is not drawn.
    const double left = std::floor(x) - std::floor(icon.w / 2.0);
    const double top = std::floor(y) - std::floor(icon.h / 2.0);
    const ZuRect& a = composeArea;
    if (!a.IsEmpty() &&
        (left > a.X2() || top > a.Y2() || left + icon.w < a.X1() || top + icon.h < a.Y1()))
        return;
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsValid())
        adorner->DrawIcon(left, top, icon.name, static_cast<ZuCtrlState>(state), 0.0, 0.0);
}

bool CPageView::HandleNodesStay(const CTreeNodeRef& parent, int count) const
{
    // The selected objects are the children of the edited level that are
    // in an edit mode: as many distinct ones as are selected are all of
    // them. A node replaced by its changed copy has left the level.
    if (!handleNodesKey.valid || parent.IsInvalid() || int(handleNodes.size()) != count)
        return false;
    const void* level = parent.Resolve();
    for (const CTreeNodeRef& node : handleNodes) {
        if (node.IsInvalid() || node->RetParent().Resolve() != level)
            return false;
        const CGraObjectRef o = ObjectOf(node);
        if (o.IsInvalid() || o->GetEditMode() == 0)
            return false;
    }
    return true;
}

const std::vector<CTreeNodeRef>& CPageView::SelectedNodes()
{
    CTreeNodeRef parent;
    selection->GetEditParent(parent);
    HandleNodesKey key;
    key.stamp = selection->RetEditStamp();
    key.parent = parent.IsValid() ? static_cast<const void*>(parent.Resolve()) : nullptr;
    key.document = document.IsValid() ? static_cast<const void*>(document.Resolve()) : nullptr;
    key.count = selection->GetSelectedCount();
    key.valid = true;
    // Checked even under the same stamp: a selection changed without a
    // word to the stamp would otherwise show the handles of the objects
    // selected before.
    if (HandleNodesStay(parent, key.count)) {
        handleNodesKey = key;
    } else {
        ++handleWalks;
        handleNodes.clear();
        if (parent.IsValid())
            for (CTreeNodeRef child = parent->RetFirstChild(); child.IsValid();
                 child = CTreeNodeRef(child->RetNext())) {
                const CGraObjectRef o = ObjectOf(child);
                if (o.IsValid() && o->GetEditMode() != 0)
                    handleNodes.push_back(child);
            }
        handleNodesKey = key;
    }
    return handleNodes;
}

void CPageView::DrawHandles(const ZuGrailPortRef& port)
{
    if (selection->IsEditingObject())
        return;
    const bool boxShown = selection->IsBoxShown();
    if (selection->GetSelectedCount() <= kMaxObjectHandles)
        for (const CTreeNodeRef& child : SelectedNodes()) {
            const CGraObjectRef o = ObjectOf(child);
            if (o.IsInvalid() || o->GetEditMode() == 0)
                continue;
            for (int n = o->GetHandleCount() - 1; n >= 0; n--) {
                DPoint at;
                if (o->IsHandleSelected(n) || !o->GetHandle(n, at))
                    continue;
                int kind = o->GetHandleType(n);
                if (boxShown) {
                    if (kind != 2)
                        continue;
                    kind = 4;
                }
                DrawHandleIcon(port, at, kind, 0);
            }
        }
    if (boxShown)
        for (int i = 0, n = selection->GetHandleCount(); i < n; i++)
            DrawHandleIcon(port, selection->GetHandlePoint(i), selection->GetHandleStyle(i), 0);
}

void CPageView::DrawOverlayMarks(const ZuGrailPortRef& port)
{
    if (overlay.zoomRect) {
        ZuColorPixel colour;
        MakeDrawColor(NamedColor(COLOR_ZOOM_RECT), colour, false);
        port->SetForeColor(colour);
        double x1, y1, x2, y2;
        Pixel(overlay.zoomCorners[0], x1, y1);
        Pixel(overlay.zoomCorners[1], x2, y2);
        port->DrawRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    }
    if (overlay.rubberLine) {
        ZuColorPixel colour;
        MakeDrawColor(NamedColor(COLOR_ZOOM_RECT), colour, false);
        port->SetForeColor(colour);
        double x1, y1, x2, y2;
        Pixel(overlay.rubberEnds[0], x1, y1);
        Pixel(overlay.rubberEnds[1], x2, y2);
        port->DrawAALineTo(x1, y1, x2, y2);
    }
    if (overlay.editCursor && selection->IsEditingObject() && overlay.editStep < 8) {
        ZuColorPixel colour;
        MakeDrawColor(NamedColor(COLOR_EDIT_CURSOR), colour, false);
        port->SetForeColor(colour);
        double x1, y1, x2, y2;
        Pixel(overlay.cursorEnds[0], x1, y1);
        Pixel(overlay.cursorEnds[1], x2, y2);
        port->DrawAALineTo(x1, y1, x2, y2);
        if (std::fabs(y2 - y1) <= std::fabs(x2 - x1))
            port->DrawAALineTo(x1, y1 - 1.0, x2, y2 - 1.0);
        else
            port->DrawAALineTo(x1 - 1.0, y1, x2 - 1.0, y2);
    }
}

void CPageView::Compose(const ZuGrailPortRef& port, const ZuRect& area, ZuDrawOp op)
{
    if (context.IsInvalid() || port.IsInvalid())
        return;
    // What is composed, for the marks drawn over it, on every way out.
    struct Composing {
        ZuRect& now;
        const ZuRect was;
        Composing(ZuRect& now, const ZuRect& area) : now(now), was(now) { now = area; }
        ~Composing() { now = was; }
    } composing(composeArea, area);
    // Whatever is composed into the window may change what it shows.
    if (port == RetGrailPort()) {
        ++windowComposes;
        WakeTick();
    }
    GSView::Draw(port, area, op);
    if (document.IsInvalid() || viewSettings.IsInvalid() || selection.IsInvalid())
        return;
    if (viewSettings->switches[CView::SHOW_GUIDES])
        DrawGuides(port);
    if (viewSettings->switches[CView::SHOW_GRID])
        DrawGrid(port);
    DrawPropertyMarks(port);
    DrawOverlayMarks(port);
    if (composeFeedback && interactionContext.IsValid() &&
        interactionContext->GetType() == GS_VIEW_MONO) {
        SettleHoverStep();
        interactionContext->CopyRectToPort(port, box, area);
    }
    if (selection->HasSelection() && !overlay.suppressHandles[0] && !overlay.suppressHandles[1] &&
        !overlay.suppressHandles[2])
        DrawHandles(port);
    if (overlay.hotHandle)
        DrawHandleIcon(port, overlay.hotPoint, overlay.hotKind, 1);
    DrawReticle(port);
    // Only what reaches the window counts (not an image of the view
    // composed aside).
    if (port == RetGrailPort())
        NoteReticle(area);
    // A selection made alone has no point of its own until one is set:
    // drawn anyway, its handle stood at the page's origin.
    if (overlay.loneHandle && selection->IsSelectedAlone())
        DrawHandleIcon(port, overlay.lonePoint, overlay.loneKind, 0);
}
