// CPageView: the working area of the document window. It shows the current
// page of the document through its Ghostscript view: the page is described
// in PostScript through the main port and rendered by the interpreter into
// the view's context, and the view draws its own marks (guides, grid dots,
// zoom rectangle, text caret, the feedback image's outlines, handles, the
// reticle) over the copy in window pixels, so that moving a mark only
// recomposes the window.
//
// Geometry: page coordinates are millimetres with the origin at the centre
// of the page, y upwards; the page lies in the middle of the document's
// work area. The zoom (pixels per millimetre, 0.01 to 100) and the scroll
// positions (0 to 1) live in the document's view settings; the image size
// is the context's. Values that come from files (a zoom, a position, a
// grid step or a page side that is 0, negative, infinite or not a number)
// are clamped or switched off where they are read: nothing divides by
// zero and no loop runs on a bad step.
//
// The view is driven by name: the menus, the tool bar, its scrollers and
// zoom entry and the application's asynchronous events call its exported
// handlers, and scripts call "OpenDocument" and "ExportDocument".
//
// This file and app/pageview.cpp hold the view's set-up, geometry, zoom,
// scrolling and rendering; its other operations are spread by topic over
// app/pageviewinput, pageviewgestures, pageviewtools, pageviewfind (input,
// tools, searches), pageviewedit (editing commands, status line),
// pageviewfiles, pageviewcommands, pageviewravona (documents, view
// commands, older drawings), pageview_pages, pageview_rulers,
// pageview_properties, pageview_samples and pageview_export (printing and
// export).
#ifndef LUMBRA_APP_PAGEVIEW_H
#define LUMBRA_APP_PAGEVIEW_H

#include "app/colordef.h"
#include "app/document.h"
#include "app/graport.h"
#include "app/ichangeunit.h"
#include "app/mainwindow.h"
#include "app/misc.h"
#include "app/motifdef.h"
#include "app/pendef.h"
#include "app/selectobject.h"
#include "app/toolinput.h"
#include "app/treenode.h"
#include "app/view.h"
#include "ghost/gsview.h"
#include "si/colorpixel.h"
#include "si/grailpxm.h"
#include "si/scroller.h"
#include "si/string.h"
#include "si/textline.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

ZU_HANDLE(CPageView, GSView)

// A step of a hover frame's dashes kept by the view: the first of a round
// whole (the area's pixels as the interaction image's SavePart gives them);
// each other as the tiles (8 pixels a side, numbered row after row) where
// it differs from the first, their pixels one after the other. At a deep
// zoom the area is the whole view, and only the dashes and the outline
// differ from step to step.
struct KeptHoverStep {
    double offset = 0.0;
    std::vector<uint32_t> tiles;
    std::vector<unsigned char> bytes;
};

class CPageView : public GSView, public IChangeUnit {
    ZU_CLASS(CPageView, GSView)
public:
    // Zoom of one pixel per PostScript point (100 per cent).
    static constexpr double ZOOM_100 = 2.834645669291339;
    static constexpr double ZOOM_MIN = 0.01;
    static constexpr double ZOOM_MAX = 100.0;

    CPageView();
    ~CPageView() override;
    void Delete() override;

    // ---- Set-up and documents
    // Takes the main window's controls (the empty handles of a window
    // that has none are skipped): a new document tree, the view as the
    // application's "Document", the observers on the two scrollers and
    // the zoom entry, the fourteen asynchronous paths. Always true.
    bool Init(const CMainWindowRef& mainWindow);
    // The controls that Init takes from the main window, for a view that
    // lies in a plain window.
    void SetControls(const ZuScrollerRef& h, const ZuScrollerRef& v, const ZuTextLineRef& zoom);
    // One page holding one layer, current page and layer 0.
    void InitDocumentTree();
    void SetDocument(const CDocumentRef& document);
    bool ResetDisplay();
    void RefreshDisplay(bool delayed);
    // -1 normal, -2 busy, 0 and up the tool sprite "lumbra_Sprite%.2d".
    void SetPointerShape(int code);
    int RetPointerShape() const { return cursorCode; }
    void SetGlassMode(bool on);
    bool IsGlassMode() const { return glassMode; }
    void SetHandMode(bool on);
    bool IsHandMode() const { return handMode; }
    int RetPaletteTool(int selector);
    void SetPaletteTool(int selector, int code);
    int RetPaletteToolGroup(int code);
    void SetPaletteToolGroup(int code, int group);
    void RefreshTool();
    CDocumentRef RetDocument() const { return document; }
    CViewRef RetView() const { return viewSettings; }
    CSelectObjectRef RetSelectObject() const { return selection; }
    CGraPortRef RetMainPort() const { return mainPort; }
    CGraPortRef RetOverlayPort() const { return overlayPort; }
    // The port the searches under the pointer ask objects on, made at the
    // first call: it sends to a query context of its own, so that a search
    // between two drawings of the feedback moves no pixels in or out of
    // the interpreter's device. Null when the interpreter has none to give.
    CGraPortRef RetSearchPort();
    // The search port (or, without one, the main port on the view's
    // image) with fresh graphics and the view's transform: what a search
    // asks objects on. Null when there is neither.
    CGraPortRef PrepareSearchPort();
    // Whether p lies inside the selection's box, where one is shown.
    bool HitSelectionBox(const DPoint& p);
    // How many times the feedback was cleared: every redraw of feedback
    // begins with it.
    unsigned RetFeedbackClearCount() const { return feedbackClears; }
    // How many times the drawing of handles or of the selection's outlines
    // walked the edited level for the selected objects.
    unsigned long long RetHandleWalkCount() const { return handleWalks; }
    // How many times the pointer handling searched the page for what lies
    // under the pointer.
    unsigned long long RetPointerSearchCount() const { return pointerSearches; }
    // How many renders of the page ran.
    unsigned RetRenderCount() const { return renders; }
    // How many of them ran in bands: a page of at least `drawings`
    // drawings (4,000 at first; 0: never) runs its first strip in the
    // process's interpreter and each other strip in one beside it, on
    // cores of their own, with the same pixels as one run.
    unsigned RetBandRenderCount() const { return bandRenders; }
    // How many of the edited level's drawings the last render run sent to
    // its strip or part k (k = 0 for a run in one piece).
    unsigned RetBandDrawings(int k) const { return k >= 0 && k < kMaxBands ? bandDrawings[k] : 0; }
    // How many of them the last render run left out, as nothing of them
    // would show (FindHiddenDrawings).
    unsigned RetHiddenDrawings() const { return hiddenDrawings; }
    void SetBandThreshold(int drawings) { bandThreshold = drawings; }
    // The size from which an opened file starts the band interpreters.
    void SetBandFileBytes(std::int64_t bytes) { bandFileBytes = bytes; }
    // How many of them ran in two parts of the drawings' order instead:
    // where the drawings fall on too few pixels for strips (a page of many
    // seen small), the first half of them runs in the process's
    // interpreter and the rest beside it, twice at once (on white and on
    // black), and the second part is laid over the first
    // (GSContext::LayArea), with the pixels of one run. It takes three
    // interpreters (a band count of 3 at least).
    unsigned RetOrderRenderCount() const { return orderRenders; }
    // When a page that runs in bands runs in parts of its order: -1 never,
    // 0 where the strips cannot part its drawings (at first), 1 always.
    void SetOrderParts(int when) { orderParts = when; }
    // How long the drawing after a digit typed in the zoom field waits for
    // the next key (ms; kTypedZoomWait at first).
    void SetTypedZoomWait(int milliseconds) { typedZoomWait = milliseconds; }
    int RetTypedZoomWait() const { return typedZoomWait; }
    // Whether the render runs write the port's screen forms
    // (CGraPort::SetScreenForms); on by default. Off, they write the text an
    // export would, which the checks of the screen forms compare against.
    void SetScreenForms(bool on) { screenForms = on; }
    // Whether the render runs' ports keep where the drawings' definitions
    // are rather than handles on them (CGraPort::SetLending); on by
    // default. Off, for a comparison with handles taken for each drawing.
    void SetPortLending(bool on) { portLending = on; }
    // How many strips such a page runs in: 2 to kMaxBands (at first, half
    // the processors the program may use, within those bounds).
    void SetBandCount(int strips);
    int RetBandCount() const { return bandCount; }
    const GSContextRef& RetInteractionContext() const { return interactionContext; }
    bool HasDocument() const { return hasDocument; }
    bool IsRenderNeeded() const { return renderNeeded; }
    void SetRenderNeeded(bool needed) { renderNeeded = needed; }

    // ---- Auto scroll
    virtual void StartAutoScroll();
    virtual void StopAutoScroll();
    bool IsAutoScrolling() const { return autoScrollOn; }
    // The bytes the hover frame's kept steps hold.
    size_t RetHoverStepBytes() const { return hoverSteps.keptBytes; }
    // A step of the hover frame's area (w x h pixels, 3 bytes each) kept
    // as the tiles where its bytes differ from the first step's; and the
    // area's bytes of a step kept so (the first itself: its own bytes).
    static void DiffHoverStep(int w, int h, const std::vector<unsigned char>& first,
                              const std::vector<unsigned char>& bytes, KeptHoverStep& out);
    static void WholeHoverStep(int w, int h, const KeptHoverStep& first, const KeptHoverStep& step,
                               std::vector<unsigned char>& out);
    void Tick(unsigned id) override;
    // The last pointer position (window pixels) and whether a button is
    // held: what the auto scroll follows.
    void SetPointer(const DPoint& p, bool down)
    {
        pointerPos = p;
        buttonDown = down;
    }

    // ---- View coordinates
    void ViewToPage(DPoint& p);
    void PageToView(DPoint& p);
    void PageToViewLocal(DPoint& p);
    void RetVisibleRect(DRect& out);
    void PageToScroll(const DPoint& q, double& x, double& y);
    void CentreOn(const DPoint& q);
    bool IsNear(const DPoint& a, const DPoint& b);
    // The zoom (clamped to 0.01 .. 100), the positions (0 .. 1), the work
    // area and page sides (1 mm at least) as the geometry uses them.
    double RetZoom() const;
    double RetScrollX() const;
    double RetScrollY() const;
    double RetVisibleRatioX();
    double RetVisibleRatioY();

    // ---- Zoom
    bool SetZoom(double scaled, bool apply);
    void SetZoomFactor(double factor, bool apply);
    void UpdateZoomText();
    double RetZoomPercent() const { return RetZoom() * 100.0; }
    void FitFactor(const DPoint& a, const DPoint& b, double& factor, DPoint& centre);
    bool GlassMin();
    bool Glass100();
    bool GlassMax();
    bool GlassPage();
    bool GlassSel();
    bool GlassPrev();
    bool ZoomIn();
    bool ZoomOut();
    // The zoom entry's text: its digits, in order, read as a percentage.
    bool OnEditZoom();

    // ---- Scrolling
    // The view's position along one axis (a fraction of the span it scrolls
    // across, clamped); false, and nothing drawn, when it is there already.
    bool SetScrollX(double x);
    bool SetScrollY(double y);
    void UpdateScrollers();
    bool OnScrollH();
    bool OnScrollV();
    // True when the view moved to bring p (window pixels) within margin of
    // its edges; at the end of its scroll it does not move.
    bool AutoScroll(const DPoint& p, double margin);
    bool ScrollToShow(const DPoint& p, double margin) { return AutoScroll(p, margin); }

    // ---- Rulers, magnetism, ports, colours
    void UpdateRulerScales();
    void UpdateRulers();
    void ShowRulerMarks(const DPoint& p);
    void ClearRulerMarks();
    DPoint MagnetizePoint(const DPoint& p, const DPoint& origin);
    DPoint Magnetize(const DPoint& p);
    void SetPortTransform(const CGraPortRef& port);
    void ContrastRGB(double& r, double& g, double& b) const;
    void MakeDrawColor(const CColorDefRef& colour, ZuColorPixel& pixel, bool contrast) const;
    void ContrastColorDef(const CColorDefRef& source, const CColorDefRef& target) const;

    // ---- Rendering and the window image
    // The render run: the current page into the context; true.
    bool RenderPage();
    // The same for the pixels of area only (the view's coordinates), and
    // whatever part was due: the drawings that reach them are drawn again
    // over them, the rest of the image is left as it is.
    bool RenderPageArea(const ZuRect& area);
    // Those pixels to be rendered and shown at the window's next redraw
    // (one render of the whole page, due already, draws them too).
    void RenderAreaLater(const ZuRect& area);
    // Whether the page is to run in bands; makes the bands' contexts and
    // ports at the first time.
    bool WantsBands();
    // Which of the container's drawings a run of the whole page leaves out
    // (hidden[place] true), as nothing they paint would show; empty when
    // it leaves none out.
    void FindHiddenDrawings(const CTreeNodeRef& container, const DRect& visible, int aids,
                            std::vector<bool>& hidden);
    void Draw(const ZuGrailPortRef& port, const ZuRect& area, ZuDrawOp op) override;
    using GSView::Draw;
    void Compose(const ZuGrailPortRef& port, const ZuRect& area, ZuDrawOp op);
    bool AsyncDrawEventHandler();
    void Redraw(bool render);
    void ResizeRendering();
    void RefreshInteraction();
    // The same for the pixels of area only (the view's coordinates): the
    // step of a feedback that stays within it (the hover frame's dashes)
    // composes and copies no more than that to the screen.
    void RefreshInteraction(const ZuRect& area);
    // The same for several such areas at once, in one hold of the image
    // and one flush to the screen.
    void RefreshInteraction(const ZuRect* areas, int count);
    // The same, each part (within the box) taken from kept when valid
    // (the parts' pixels one under another from its top, left-aligned)
    // instead of composed; whether every part was composed or copied.
    bool RefreshParts(const ZuRect* areas, int count,
                      const ZuGrailWindow::KeptParts* kept = nullptr);
    // The areas cut to the view's box, the empty ones left out.
    std::vector<ZuRect> PartsInBox(const ZuRect* areas, int count) const;
    // The pixels the hover frame of node covers, with its pens' width and
    // the object's own outline, and over a selection of several, every
    // selected object's outline as drawn (an arc's frame and radii, a
    // curve's control lines); empty when it shows none.
    ZuRect HoverFrameArea(const CTreeNodeRef& node);
    // The pixels (the view's coordinates, within its box) that a drawing
    // over the page box `page` reaches, with `pen` pixels around it for its
    // pens, smoothing and rounding: every area a partial redraw erases and
    // sends is measured here, from the boxes of what it draws.
    ZuRect AreaOf(const DRect& page, double pen);
    // What an object draws on the page or as feedback, in page
    // coordinates: its box (its shadow included) and, for a line of text,
    // the frame drawn around it in editing and under the text tool; for a
    // group, all that its members draw.
    DRect DrawnBox(const CGraObjectRef& o);
    // DrawnBox, and what the object draws as an outline (drawn with flag
    // 16, as a selection of several shows itself): the lines of its
    // construction, which run between its handles.
    DRect OutlineBox(const CGraObjectRef& o);
    // The hover frame of the object under the pointer drawn again at its
    // dash's step and the object's present size, over what the feedback
    // image showed of it before: the pixels of both, to be shown (empty
    // without a hover).
    ZuRect RedrawHoverFrame();
    // The drawing flags of the hover frame under the tool in use.
    int HoverFlags();
    // The pixels of the feedback image drawn since it was last cleared
    // whole, as far as the partial steps know them (the hover frame's).
    const ZuRect& FeedbackDrawn() const { return feedbackDrawn; }
    // Makes the context, the image the size of the view (its width rounded
    // up to 8 pixels), when there is none.
    void SetupRendering();
    void SetPendingDraw(const ZuGrailPortRef& port, const ZuRect& area, ZuDrawOp op);

    // ---- The whole-redraw check (the tests hold every partial redraw to it)
    // n pixels (0x00RRGGBB) of what the screen shows of the window's row y
    // from column x, in the window's points; false when they cannot be read.
    using ScreenReader = std::function<bool(int x, int y, int n, std::uint32_t* out)>;
    struct RedrawDifference {
        long pixels = 0;
        ZuRect where;     // the box of the pixels that differ
        int x = 0, y = 0; // the first of them, in the window's points
        std::uint32_t shown = 0, whole = 0;
    };
    // What the screen shows of the view against a whole redraw of the same
    // state composed into an image of its own: the page rendered whole and,
    // between gestures, the feedback drawn afresh from the pointer's state
    // (the hover frame at its step). The view is left as it was (its
    // rendered page, feedback image and counts). The number of pixels that
    // differ, -1 when nothing could be compared.
    long CheckWholeRedraw(const ScreenReader& read, RedrawDifference* difference = nullptr);
    // Whether no gesture is under way: the feedback image then shows the
    // hover frame and nothing else.
    bool AtRest() const;
    // Deletes the check's image, if any (see CheckWholeRedraw).
    void DropCheckImage();

    // The marks the input handlers show over the image (page points).
    struct Overlay {
        bool zoomRect = false;
        DPoint zoomCorners[2] = {};
        bool rubberLine = false;
        DPoint rubberEnds[2] = {};
        bool editCursor = false;
        DPoint cursorEnds[2] = {};
        int editStep = 0;
        bool suppressHandles[3] = {false, false, false};
        bool hotHandle = false;
        DPoint hotPoint = {};
        int hotKind = 0;
        // The handle of a lone selected point, drawn only when set.
        bool loneHandle = false;
        DPoint lonePoint = {};
        int loneKind = 0;
    };
    Overlay& RetOverlay() { return overlay; }
    // The image of a handle kind in the program's handle sheet.
    static const char* HandleImageName(int kind);
    void SetRightButtonHeld(bool held) { rightButtonHeld = held; }

    // ---- Script exports
    // Opens the document file (a ".ravona" drawing is converted), and
    // exports the page into an image file; false, with the failure told,
    // when nothing was opened or written (app/pageviewfiles.cpp,
    // app/pageview_export.cpp).
    virtual bool OpenDocument(const ZuStringRef& name);
    virtual bool ExportDocument(const ZuStringRef& name, uint32_t dpi, uint32_t bpp,
                                const ZuStringRef& device, uint32_t aa, double zoom);

    // IChangeUnit: the rulers and the status line follow the new unit.
    void ChangeUnit(int unit) override;

    // ---- Tools and input (app/pageviewtools.cpp, pageviewinput.cpp,
    // pageviewgestures.cpp, pageviewfind.cpp)
    // The palette laid out for page 0, 1 or 2 (any other: 0).
    void UpdateTool(int page);
    // The palette laid out again when what it shows no longer fits the
    // selection (called with every status line update).
    void FollowSelectionOnPalette();
    // A click on a palette entry (also code 7 with an empty event).
    virtual void ClickTool(int code, const ZuEventRef& event);
    // 1 Control, 2 Shift, 4 Meta 1.
    static int RetModifiers(const ZuEventRef& event);
    // The two palettes (CToolPalette); without them the application's.
    void SetToolPalettes(const ZuObjectRef& tools, const ZuObjectRef& popup);
    ZuObjectRef RetToolPalette(int which);
    void SetContextPaletteShown(bool shown) { input.contextPaletteShown = shown; }
    // Runs a handler of the view by its exported name; false when the
    // view has none.
    virtual bool RunCommand(const char* name);
    CToolInput& RetInput() { return input; }
    void KeyDown(const ZuEventRef& event) override;
    void KeyUp(const ZuEventRef& event) override;
    void KeyChange(const ZuEventRef& event) override;
    // Whether a key event came with the pointer over the view (entered,
    // at a point of its box): only then does the key follow the pointer.
    bool KeyOverView(const ZuEventRef& event) const;
    void ButtonPress(const ZuEventRef& event) override;
    void DragNotify(const ZuEventRef& event) override;
    void ButtonRelease(const ZuEventRef& event) override;
    void MotionNotify(const ZuEventRef& event) override;
    void EnterNotify(const ZuEventRef& event) override;
    void LeaveNotify(const ZuEventRef& event) override;
    void ClearFeedback();
    // The same within area (the view's coordinates) only: the hover frame's
    // step, which draws nothing elsewhere, does not erase the whole page.
    void ClearFeedback(const ZuRect& area);
    // The same within area even when it is the whole view: the steps of
    // the hover frame's dashes that were kept stay (a frame larger than
    // the view draws its steps over the whole view).
    void EraseFeedback(const ZuRect& area);
    // The feedback port takes the view's zoom and scroll as they are now:
    // a whole clear sets them, but a zoom or a scroll leaves the port as
    // it was, and a hover frame drawn at rest after one would stand where
    // the object stood before it (at the old zoom, about the old middle).
    void FollowOverlayTransform();
    void DrawReticle(const ZuGrailPortRef& port);
    // What a line of text in editing draws over, in page coordinates.
    DRect TextExtent(const CGraObjectRef& o);
    // The pixels (the view's coordinates, within its box) of two page
    // boxes together, with the few around them that their marks reach.
    ZuRect PixelsOf(const DRect& a, const DRect& b);
    // The edited line of text changed from the box `was` to `is`, its caret
    // from the pixels `caretWas` (empty when none showed): what shows them,
    // and the caret now, is drawn again.
    void RedrawTextEdit(const DRect& was, const DRect& is, const ZuRect& caretWas);
    // The pixels of the reticle's two lines where the view draws them now
    // (the view's coordinates, within its box): none while the tools or
    // "Réticule visible" hide it.
    int ReticleLines(ZuRect lines[2]);
    // What the window is to show again for the reticle the pointer
    // handling just placed: the pixels where it may still show lines it
    // drew before and those of its lines now, none when the window shows
    // these already. At most kReticleAreas areas.
    static constexpr int kReticleMarks = 6;
    static constexpr int kReticleAreas = kReticleMarks + 2;
    int ReticleMoved(ZuRect areas[kReticleAreas]);
    // Whether a press at a and a release at b, page points, are a click:
    // less than 4 pixels apart on both axes. Both as the pointer gave
    // them: magnetised, a press and a release a pixel apart on either side
    // of the middle between two grid points are a whole grid step apart.
    bool IsClick(const DPoint& a, const DPoint& b);
    // Gestures.
    void SelectPress(const DPoint& p, int mask);
    void SelectDrag(const DPoint& p, int mask);
    void SelectRelease(const DPoint& p, int mask);
    void DrawPress(const DPoint& p, int mask);
    void DrawDrag(const DPoint& p, int mask);
    void DrawRelease(const DPoint& p, int mask);
    void EditPress(const DPoint& p, int mask);
    void EditDrag(const DPoint& p, int mask);
    void EditRelease(const DPoint& p, int mask);
    void GlassPress(const DPoint& p, int mask);
    void GlassDrag(const DPoint& p, int mask);
    void GlassRelease(const DPoint& p, int mask);
    void HandDrag(const DPoint& p, int mask);
    void ContextPress(const DPoint& p, int mask);
    void ContextDrag(const DPoint& p, int mask, bool first);
    void ContextRelease(const DPoint& p, int mask);
    bool IsDrawingOnSelection();
    void UpdateCaret(bool force);
    // The view's window got the keys (true) or lost them to another
    // window: the caret of the line in editing shows again or hides.
    void SetKeysHeld(bool held);
    // The pixels of the text caret (the view's coordinates, within its
    // box): what a blink draws again.
    ZuRect CaretArea();
    void ShowContextPalette(const DPoint& p);
    // What the pointer handling looks for under the pointer (pageviewinput).
    void Search(const DPoint& page, double z, int mask, int tool, int& shape, bool& overHandle,
                DPoint& handlePoint, int& handleKind, CTreeNodeRef& hover);
    // Under the pointer.
    CTreeNodeRef FindObjectAt(const DPoint& p, double scale);
    CTreeNodeRef FindSegmentAt(const DPoint& p, double scale, int& segment);
    CTreeNodeRef FindTextAt(const DPoint& p, double scale);
    int FindHandleOf(const CTreeNodeRef& node, const DPoint& p, DPoint& handle);
    bool FindHandleAt(const DPoint& p);
    void DrawEditedObjects();
    void DrawPageFrame(const CGraPortRef& into);
    // 7, or 0 while the outline (draft) display is on.
    int RetHitMode() const;

    // ---- Documents and view commands (app/pageviewfiles.cpp,
    // pageviewcommands.cpp, pageviewravona.cpp)
    // A file conversation keeps its pending action across the answers of
    // the boxes: 1 quit, 2 new, 3 open, 4 save, 5 save as.
    enum { FILE_QUIT = 1, FILE_NEW = 2, FILE_OPEN = 3, FILE_SAVE = 4, FILE_SAVE_AS = 5 };
    bool FileNew();
    bool FileOpen();
    bool FileSave();
    bool FileSaveAs();
    bool FileQuit();
    bool AsyncQuestionFileSaveYes(const ZuObjectRef& source, unsigned id);
    bool AsyncQuestionFileSaveNo(const ZuObjectRef& source, unsigned id);
    bool AsyncFilenameOpen(const ZuObjectRef& source, unsigned id);
    bool AsyncFilenameOpenCancel(const ZuObjectRef& source, unsigned id);
    bool AsyncFilenameSave(const ZuObjectRef& source, unsigned id);
    bool AsyncQuestionFileDeleteYes(const ZuObjectRef& source, unsigned id);
    bool AsyncQuestionFileDeleteNo(const ZuObjectRef& source, unsigned id);
    bool ContinueFileAction();
    // The dialog's name made a document name: false when it is empty;
    // ".lumbra" appended unless it ends so (any case), or, when opening,
    // in ".ravona". A name chosen to save under ".ravona" gets ".lumbra" in
    // place of that ending: that format is never written.
    bool CheckFileName(const ZuObjectRef& dialog, ZuStringRef& out);
    static bool CheckFileName(const ZuStringRef& name, bool save, ZuStringRef& out);
    // The file opens for reading.
    static bool FileExists(const ZuStringRef& name);
    bool NewDocument();
    // Saves through a temporary file renamed over the name: on failure the
    // old file, the document's modified flag and its name stay, and a
    // message names the file and the cause. False then.
    bool SaveDocument(const ZuStringRef& name);
    // Closes every window of the application, then ends the event loop.
    bool Quit();
    void UpdateTitle();
    int RetPendingFileAction() const { return pendingFileAction; }
    // The document's file name: empty for a document never saved.
    const ZuStringRef& RetFileName() const { return fileName; }
    bool IsConverted() const { return converted; }
    // A line of text made just now and still empty, in its editing, goes
    // with its step (it is no change of the drawing) and the page is shown
    // without it; false when there is none.
    bool DropEmptyNewLine();
    // View commands.
    bool Undo();
    bool Redo();
    bool ChangeSetup();
    bool SwapGrid();
    bool SwapOutline();
    bool SwapBBox();
    bool SwapProperty();
    bool Debug();
    void UpdateSetupDlg(int topic, int item);
    void UpdateSampleDlg(bool reload);
    bool AsyncDefModify(const ZuObjectRef& source, unsigned id);
    bool AsyncDefUpdateFullProperty(const ZuObjectRef& source, unsigned id);
    bool AsyncDefUpdateQuickProperty(const ZuObjectRef& source, unsigned id);
    bool AsyncPropertyModify(const ZuObjectRef& source, unsigned id);
    bool AsyncPropertyRedraw(const ZuObjectRef& source, unsigned id);
    // The undo and redo keys pressed in the properties or attributes
    // window: the document's undo and redo, as from the page.
    bool AsyncUndoKey(const ZuObjectRef& source, unsigned id);
    bool AsyncRedoKey(const ZuObjectRef& source, unsigned id);
    // Drawings of the older format: the file converted into a new
    // document, which replaces the view's only when the file and its
    // header could be read. The new document is unnamed and changed.
    bool ConvertRavona(const ZuStringRef& fileName);
    // The records read through `read` (which gives at most n bytes, fewer
    // only at the end) made objects of layer 0 of page 0 of a fresh
    // document, with the header's page size and grid; false when the
    // header cannot be read whole. Any bytes end in bounded time.
    static bool ConvertRavonaRecords(const std::function<unsigned(void*, unsigned)>& read,
                                     const CDocumentRef& doc, const CViewRef& settings,
                                     CGraPortRef port);
    static void SetRavonaPen(CPenDefRef& pen, int code);
    static void SetRavonaColor(CColorDefRef& colour, int code);

    // ---- Printing, image export and rendering off the user-interface thread
    // The print and export commands and the dialogs' answers.
    bool FilePrint();
    bool FileExport();
    bool AsyncPrintGo();
    bool AsyncExportGo();
    // One print of the edit parent's objects through a printer context.
    // False, with one message, when the page has no size or the printer or
    // the job fails; false silently when the print dialog is cancelled.
    bool PrintRun(const CGraScreen& settings);
    // One image file of the edit parent's objects: the size in pixels
    // covers the page exactly, so the resolution is derived from the width
    // and `resolution` does not enter the output. False, with one message,
    // before any device is made for a page or image size out of range or a
    // file whose folder cannot be written; false, with one message and no
    // file (an existing one untouched), when the device, the file or the
    // interpreter fails.
    bool ExportRun(const ZuStringRef& name, const double size[2], int resolution, int bpp,
                   const ZuStringRef& device, int aa);
    // Dots per inch at which the page's width fills `width` pixels (0 for a
    // page width that is not positive), and the alpha bits of an
    // anti-aliasing choice.
    static double ExportResolution(double width, double pageWidth);
    static int ExportAlphaBits(int aa);
    // Largest side of an exported image, in pixels.
    static constexpr double EXPORT_MAX_SIDE = 30000.0;
    void SetConverted(bool on) { converted = on; }
    // The render run holding the view's rendering for its whole length
    // (waits for a run under way); what RenderPage answers.
    bool RenderHeld();

protected:
    // The contexts of print and export runs (tests watch them).
    virtual GSContextRef NewRunContext();

private:
    // The edit parent's drawings into the port; with `refused`, each in a
    // quiet guard of its own, the kinds of those the interpreter refused
    // added.
    bool RunObjects(const CGraPortRef& port, std::vector<std::string>* refused);
    // The page of a print or an export: every drawing the interpreter takes
    // goes out; answers the kinds of those it refused.
    std::vector<std::string> RunPage(const CGraPortRef& port);
    // The number the user knows the current page by (the first is 1).
    int RetPageNumber() const;
    // One message box: the format filled with one or two texts.
    void ShowRunError(const char* format, const char* first, const char* second = nullptr);
    // The view's rendering, held by every render of the view's context and
    // by the print and export runs, which switch the interpreter's device.
    // A hold that waits spins with short sleeps; one that does not wait may
    // come away without it (Held false).
    class RenderHold {
    public:
        RenderHold(CPageView& view, bool wait);
        ~RenderHold();
        RenderHold(const RenderHold&) = delete;
        RenderHold& operator=(const RenderHold&) = delete;
        bool Held() const { return held; }

    private:
        std::atomic<bool>& flag;
        bool held;
    };
    std::atomic<bool> renderHeld{false};

public:
    // The names this view answers by (menus, tool bar, controls, events).
    static const char* const handlerNames[];
    static const int handlerCount;

    // ---- Editing commands and the status line (app/pageviewedit.cpp)
    // Each command runs one operation of the selection and, when it changed
    // something, brings the tool, status line, overlay and image up to
    // date; all answer true except the clipboard commands, which answer
    // whether they did something.
    // "Terminer": ends the selection and finishes an object being drawn;
    // the marks go and the page is drawn again whatever changed.
    bool EndSelected();
    bool DeleteSelected();
    // The copies moved by the document's duplication offset.
    bool DuplicateSelected();
    bool SelectSendToFront();
    bool SelectSendToBack();
    bool SelectMoveToFront();
    bool SelectMoveToBack();
    bool SelectMirrorX();
    bool SelectMirrorY();
    bool SelectRotate90();
    bool SelectRotate180();
    bool SelectRotate270();
    bool SelectGroup();
    bool SelectUngroup();
    bool GroupGoIn();
    bool GroupGoOut();
    // On the selected objects, or on the characters of the line of text
    // being edited.
    bool ClipboardCut();
    bool ClipboardCopy();
    bool ClipboardPaste();
    // Where other programs share the clipboard, brings "ClipboardPaste" up
    // to date each time one of them copies something: the display's notice
    // of the copy makes the view's next tick due at once; nothing wakes the
    // program otherwise (app/pageviewedit.cpp).
    void FollowClipboard();
    // The notices stop reaching the view (and, with ticks, its pending
    // look goes).
    void StopFollowingClipboard(bool ticks);
    static const unsigned CLIPBOARD_TICK = 105;
    // Shows the splash window.
    bool About();
    // The attributes dialog changed definitions of these kinds: the
    // selection (or the object being drawn) takes them, then the caret
    // and the page are drawn again.
    bool DefModify(const int* kinds, int n);
    // The properties dialog changed a value of the selection.
    bool SetPropertyValue(int refresh, int property, double value, int kind);
    // An alignment request: 0x200 snaps to the grid, else 0x100
    // distributes, else aligns.
    bool ModifySelection(int flags);
    // The line of text being edited in place; empty when none.
    CTreeNodeRef RetEditedTextNode() const;
    // The characters of a line of text, copied (empty for other objects):
    // an edit changed the document only when they differ after it.
    static ZuStringRef TextCopyOf(const CGraObjectRef& o);
    void MarkIfTextChanged(const CTreeNodeRef& node, const CGraObjectRef& o,
                           const ZuStringRef& before);
    // The selection field, then the object field and the selection summary.
    void UpdateStatus();
    // The coordinates field: the point in user coordinates and the main
    // unit, or nothing.
    void ShowCoordinates(const DPoint& p, bool show);
    void UpdateObjectInfo();
    void UpdateSelectionInfo();
    // The summary that the attributes dialog shows: empty, the type of the
    // one selected object, or the count.
    ZuStringRef RetSelectionInfo() const { return selectionInfo; }
    // Erases the overlay port and gives it the view transform.
    void ClearOverlay();
    // The caret of the edited line of text measured and placed again (none
    // when no line is in editing); with render, the page is drawn again
    // when the caret moved.
    void UpdateTextCaret(bool render);

    // ---- Pages and layers, as the pages and layers palettes ask (the
    // event is the palette's and is not used; every call answers true)
    bool GoToPage(int page, const ZuEventRef& event);
    bool NewPage(int page, const ZuEventRef& event);
    bool DeletePage(int page, const ZuEventRef& event);
    bool MovePage(int page, const ZuEventRef& event, int delta);
    bool GoToLayer(int layer, const ZuEventRef& event);
    bool NewLayer(int layer, const ZuEventRef& event);
    bool DeleteLayer(int layer, const ZuEventRef& event);
    bool MoveLayer(int layer, const ZuEventRef& event, int delta);
    bool SwapLayerVisibility(int layer, const ZuEventRef& event);
    bool RefreshPagesDlg();
    bool RefreshLayersDlg();
    // Entered groups left, nothing selected, the palette's tool current
    // again, the overlay erased.
    void LeaveEditing();

    // The properties dialog: the rows it highlights, measured over the
    // page while it is shown (lines, dimension arrows and values in the
    // document's colour "Propriété").
    void DrawPropertyMarks(const ZuGrailPortRef& port);

    // ---- Sample files: a save that failed, told as a failed document save
    // is (the file and the cause, in the program's message box).
    void ShowSaveFailure(const ZuStringRef& name);
    // A sample file that could not be opened, told the same way (also
    // without a view).
    static void ShowSampleOpenFailure(const ZuStringRef& name);
    // The command of the samples palette: the palette takes this view's
    // document and comes to the front (app/pageview_samples.cpp).
    bool ShowSampleDlg();

protected:
    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;

    // Repeats of the gestures while the auto scroll runs.
    virtual void SelectRepeat();
    virtual void EditRepeat();
    virtual void ContextRepeat();
    // One handle's image centred on the handle's window point; nothing
    // when the look has no such image.
    virtual void DrawHandleIcon(const ZuGrailPortRef& port, const DPoint& page, int kind,
                                int state);

private:
    // The palette's entries for a page as things stand (UpdateTool): the
    // page and drawing tool laid out come back through the references;
    // the count of values before the end mark, which list[count] holds.
    int ComposeTools(int& page, int& drawTool, int32_t* list);
    struct Geometry {
        double zoom;
        double x, y;
        double areaW, areaH;
        double pageW, pageH;
        double w, h; // image pixels
        double ox, oy;
        double spanX, spanY;
    };
    void GetGeometry(Geometry& g);
    // DrawnBox, with the outline's reach when `outline`.
    DRect DrawnBox(const CGraObjectRef& o, bool outline);
    DRect DrawnBox(CGraObject* o, bool outline);
    // The drawing object a node holds (null when none), read through the
    // node's own handle. The tick at rest asks at every step: a handle of
    // its own, let go each time, would count as one that may leave objects
    // unreachable, and have the collector walk the whole drawing again and
    // again for nothing.
    static CGraObject* GraObjectIn(const CTreeNodeRef& node);
    bool IsLayerVisible(int layer) const;
    void DrawOtherLayer(const CGraPortRef& into, int layer, const DRect& visible);
    void DrawObjectsAroundGroup(const CGraPortRef& into, const CTreeNodeRef& layer,
                                const DRect& visible);
    void DrawOverlayMarks(const ZuGrailPortRef& port);
    void DrawGuides(const ZuGrailPortRef& port);
    void DrawGrid(const ZuGrailPortRef& port);
    void DrawHandles(const ZuGrailPortRef& port);
    // The selected objects the last walk of the edit level found, with
    // what they were found under: the selection's edit stamp, the edited
    // level, the document and the count. A step of the hover frame shows
    // them again
    // without walking every object of a large drawing. Any edit moves the
    // stamp on; the nodes are then kept only while each is still a child
    // of the level in an edit mode, as many as are selected (a drag's
    // motions change the objects in place), and found again otherwise (a
    // turn, a new font or a typed value puts a copy in a new node).
    bool HandleNodesStay(const CTreeNodeRef& parent, int count) const;
    // Those nodes, found again when they no longer hold: what the handles
    // and the outlines of the selection are drawn from.
    const std::vector<CTreeNodeRef>& SelectedNodes();
    std::vector<CTreeNodeRef> handleNodes;
    struct HandleNodesKey {
        unsigned long long stamp = 0;
        const void* parent = nullptr;
        const void* document = nullptr;
        int count = 0;
        bool valid = false;
        bool operator==(const HandleNodesKey& o) const
        {
            return valid && o.valid && stamp == o.stamp && parent == o.parent &&
                   document == o.document && count == o.count;
        }
    };
    HandleNodesKey handleNodesKey;
    unsigned long long handleWalks = 0;
    // What the last pointer handling found under the pointer (the handle,
    // the object or line of text, the pointer shape they give), with what
    // it depended on. A key pressed or let go with the pointer where it
    // was, the modifiers as they were and nothing changed since (no edit,
    // no render of the page done or due, no line of text typed into under
    // the pointer) finds the same: it takes this again rather than asking
    // every object of the page.
    struct PointerFinding {
        bool valid = false;
        DPoint page = {};
        double zoom = 0.0;
        int mask = 0;
        int tool = 0;
        bool modes = false;
        int hitMode = 0;
        unsigned long long stamp = 0;
        unsigned wholeRenders = 0;
        const void* document = nullptr;
        // The pixels rendered again since for a line of text typed into.
        ZuRect changed;
        // The finding.
        int shape = -1;
        bool shapeFound = false;
        bool overHandle = false;
        DPoint handlePoint = {};
        int handleKind = 0;
        CTreeNodeRef hover;
        CTreeNodeRef handleNode;
        int handleIndex = -1;
    } pointerFinding;
    unsigned long long pointerSearches = 0;
    CColorDefRef NamedColor(int i) const;
    void Pixel(const DPoint& page, double& x, double& y);
    // Where the window may show pixels of the reticle (the view's
    // coordinates) and in what colour: each compose forgets the marks it
    // drew over and adds the lines it drew, so that a motion sends the
    // lines that go and those that come, not the view. Past kReticleMarks
    // marks the window's reticle is unknown until a compose of the whole
    // view.
    struct ReticleMarks {
        ZuRect areas[kReticleMarks];
        int count = 0;
        bool unknown = false;
        unsigned colour = 0;
    } reticleMarks;
    // A compose of area drew the reticle as it is now.
    void NoteReticle(const ZuRect& area);
    // The reticle's colour as the view draws it.
    unsigned ReticleColour() const;

    GSContextRef interactionContext;
    ZuGrailPortRef windowPort;
    bool autoScrollOn = false;
    // The clipboard's sequence number last looked at, and whether the
    // display's notices reach the view.
    unsigned long clipboardSeen = 0;
    bool clipboardFollowed = false;
    bool rightButtonHeld = false;
    bool glassMode = false;
    bool handMode = false;
    bool hasDocument = false;
    bool converted = false;
    double exportScale = 0.5;
    CMainWindowRef mainWindow;
    CViewRef viewSettings;
    CDocumentRef document;
    CSelectObjectRef selection;
    DPoint pointerPos = {};
    bool buttonDown = false;
    int cursorCode = -1;
    bool renderNeeded = true;
    // The part of the image to render again at the next redraw when the
    // whole page is not (empty when none).
    ZuRect renderArea;
    bool RenderRun(const ZuRect* area);
    // One run of the page and its steps (app/pageview.cpp).
    class RenderPass;
    // The frame drawn round each drawing while the boxes are shown, the
    // same for every drawing: the render draws the frames with it, and
    // leaves out what they hide by it (FindHiddenDrawings).
    struct FramePaint {
        CColorDefRef colour;
        CPenDefRef pen;
        // Whether a frame drawn with it paints every pixel it passes:
        // an opaque colour, a plain pen of no width and no dash.
        bool PaintsItsPixels() const;
    };
    FramePaint RetFramePaint() const;
    bool gestureFlags[10] = {};
    CTreeNodeRef currentNode;
    int pendingFileAction = 0;
    CGraPortRef mainPort;
    CGraPortRef overlayPort;
    CGraPortRef searchPort;
    unsigned feedbackClears = 0;
    ZuRect feedbackDrawn;
    // The drawing flags the hover frame was last drawn with: a new tool
    // draws it with its own.
    int hoverFlagsDrawn = 0;
    // The whole-redraw check's image (kept between checks, let go by a call
    // without a reader), and
    // what the page and its view were when a check last found the rendered
    // page whole.
    ZuGrailPixmapRef checkImage;
    double checkImageWidth = 0.0, checkImageHeight = 0.0;
    struct CheckKey {
        bool valid = false;
        unsigned renders = 0, wholeRenders = 0;
        unsigned long long stamp = 0;
        double zoom = 0.0, scrollX = 0.0, scrollY = 0.0;
        ZuRect box;
        std::string text;
        bool operator==(const CheckKey& o) const
        {
            return renders == o.renders && wholeRenders == o.wholeRenders && stamp == o.stamp &&
                   zoom == o.zoom && scrollX == o.scrollX && scrollY == o.scrollY && box == o.box &&
                   text == o.text;
        }
    };
    CheckKey checkedKey;
    // Beside the key, the bytes the document and the view's settings
    // stored at the last check: an edit that changes what the page shows
    // changes them, whether or not it rendered the page.
    ZuStorageRef checkContent;
    // Off while the check composes a view without feedback.
    bool composeFeedback = true;
    // The pixels the compose under way draws (empty outside one): a
    // handle outside them draws none of them.
    ZuRect composeArea;
    // Composes into the window, which change its pixels (its copies of
    // kept pixels aside).
    unsigned windowComposes = 0;
    // Each handle kind's picture (the last slot for the kinds past the
    // others) and its size in the look they were looked up for.
    struct HandleIcon {
        const void* look = nullptr;
        ZuAtomRef name;
        double w = 0.0, h = 0.0;
        bool found = false;
    };
    static constexpr int kHandleKinds = 11;
    HandleIcon handleIcons[kHandleKinds];
    unsigned renders = 0;
    // Of those, the renders of the whole page.
    unsigned wholeRenders = 0;
    // The bands after the first of a page run in strips
    // (RetBandRenderCount), for a context of at least kMinBandSide pixels
    // a strip each way, and the pixels around a band's edge within which a
    // drawing's box makes it drawn in the band.
    static constexpr int kMaxBands = 1 + GS_BAND_LIBS;
    GSBandContextRef bandContexts[kMaxBands - 1];
    CGraPortRef bandPorts[kMaxBands - 1];
    // The later part of a page run in parts of its order: a port of its
    // own, whose every text ran in both interpreters of that part, so that
    // what it knows it defined there (fonts, procedures) holds in each.
    CGraPortRef orderPort;
    int bandThreshold = 4000;
    bool screenForms = true;
    bool portLending = true;
    int bandCount = DefaultBandCount();
    unsigned bandRenders = 0;
    unsigned orderRenders = 0;
    int orderParts = 0;
    unsigned bandDrawings[kMaxBands] = {};
    unsigned hiddenDrawings = 0;
    static constexpr uint32_t kMinBandSide = 64;
    // A file of at least this many bytes (about half the band threshold's
    // drawings) starts the band interpreters as it is opened.
    static constexpr std::int64_t kBandFileBytes = 2 << 20;
    std::int64_t bandFileBytes = kBandFileBytes;
    // The band interpreters begun as the "Ouvrir" dialog showed, on the
    // chance that a big file comes (their start then runs while the user
    // picks it, not beside the reading); let go unless an opening of a
    // file that big takes them.
    bool bandsAhead = false;
    void AskForFileToOpen();
    void LetBandsAheadGo();
    static constexpr double kBandMargin = 3.0;
    // How long the drawing after a digit typed in the zoom field waits for
    // the next key (ms): a few times what a typing tool leaves between
    // keys, well under what a hand does.
    static constexpr int kTypedZoomWait = 30;
    int typedZoomWait = kTypedZoomWait;
    static int DefaultBandCount();
    // The hover frame's dashes come back to the same places every few
    // steps: each step's pixels are drawn once by the interpreter and put
    // back from here afterwards, as long as nothing that shapes them
    // changed (the object, its place in the view, the selection, a render).
    struct HoverSteps {
        CTreeNodeRef node;
        ZuRect area;
        DRect frame;
        int mode = 0;
        int selected = 0;
        unsigned renders = 0;
        std::vector<KeptHoverStep> steps;
        // The bytes the steps hold. The first is always kept (an image of
        // the area, as the feedback itself); the others' tiles no further
        // than kMostKeptBytes beyond it (a step past that is drawn afresh
        // at each showing).
        size_t keptBytes = 0;
        static constexpr size_t kMostKeptBytes = size_t(16) << 20;
        // Where the steps differ (a few boxes of the area), known for that
        // many steps.
        std::vector<ZuRect> parts;
        bool partsKnown = false;
        size_t partsChecked = 0;
        // Each step's pixels in those parts alone, packed, made at its
        // first showing once the parts are known.
        std::vector<std::vector<unsigned char>> packed;
        // The window's pixels of the parts at each step as composed, kept
        // while nothing else was composed into the window: its composes
        // after the last step shown.
        std::vector<std::pair<double, ZuGrailWindow::KeptParts>> shown;
        unsigned shownComposes = 0;
        // The step whose packed pixels the feedback is still to be given
        // (-1: none). While the steps go to the screen as kept, nothing
        // reads the feedback: it is brought up to date only when
        // something else runs (ZuApp::PutOff) or reads or draws over it
        // here. Only the view's tick that marches and nothing else puts
        // it off (mayPutOff).
        int pending = -1;
        bool mayPutOff = false;
    } hoverSteps;
    // Gives the feedback the step put off; when it cannot (a render
    // holds the pixels), the steps are forgotten and the next draws the
    // frame afresh.
    void SettleHoverStep();
    static void SettleHoverStepOf(ZuObject* view);
    // Whether the step of that dash offset was put back from a step drawn
    // before, and then, when known, the boxes of the area outside which all
    // steps show the same (none when they all show the same; null when not
    // known); StoreHoverStep keeps the one just drawn.
    bool RestoreHoverStep(const CTreeNodeRef& node, const ZuRect& area, double offset,
                          const std::vector<ZuRect>*& parts);
    // The bands of that width along the four edges of an area (the
    // band's); false when they would cover most of it.
    static bool HoverEdges(const ZuRect& area, int band, ZuRect bands[4]);
    void StoreHoverStep(const ZuRect& area, double offset);
    // Shows the step of that offset from the window's pixels kept of it;
    // false when none are kept or they may no longer be what composing
    // would show.
    bool ShowKeptStep(double offset);
    // Keeps the window's pixels of the parts just composed for that step.
    void KeepShownStep(double offset);
    void ForgetHoverSteps()
    {
        SettleHoverStep();
        hoverSteps.shown.clear();
        hoverSteps.steps.clear();
        hoverSteps.keptBytes = 0;
        hoverSteps.packed.clear();
        hoverSteps.node = CTreeNodeRef();
    }
    CTreeNodeRef nodes[3];
    CMotifDefRef pageFill;
    ZuGrailPortRef pendingPort;
    ZuRect pendingArea;
    int pendingAreaWord = 0;
    ZuDrawOp pendingOp = ZU_DRAW_ALL;
    int drawDepth = 0;
    Overlay overlay;
    ZuScrollerRef scrollerH;
    ZuScrollerRef scrollerV;
    ZuTextLineRef zoomLine;
    CToolInput input;

    // Input helpers (app/pageviewinput.cpp; the band in
    // pageviewgestures.cpp).
    void EndPointerFeedback();
    // Whether the tick has anything to move: a button held with the
    // pointer past the view's edges (the scroll), the band's or the right
    // button's frame, a hover frame's dashes, or the caret of the text in
    // editing with the text tool.
    bool TickNeeded();
    // Whether the tick just run changed nothing and nothing it follows
    // changes by itself: a scroll that did not move (at its end) and a
    // hover frame with no dash in the view (or one that does not march
    // under the tool). `scrolled` says whether this tick scrolled.
    bool TickIdle(bool scrolled);
    // The tick stopped with a hover frame still up (TickIdle): whatever
    // is composed into the window next (a scroll, a zoom, a render, the
    // object or the selection changed) may bring dashes into the view, and
    // wakes it.
    bool tickAsleep = false;
    // A step of the hover frame went to the feedback or the screen in the
    // tick under way; clear when all its steps show the same in the view.
    bool hoverMarched = false;
    void WakeTick();
    // Whether the auto scroll would move the view for a pointer at p (window
    // pixels): p lies past the view's edges.
    bool PastEdge(const DPoint& p);
    // Whether the press of the gesture held started the tick: its drags
    // start it again once the pointer is past the view's edges.
    bool pressTicked = false;
    // The modifiers of the last press or drag of the button held: a step of
    // the auto scroll carries the gesture on with them.
    int dragMask = 0;
    // A drag at pointerPos (window pixels) with those modifiers: what a
    // motion there does (motion set), or a step of the auto scroll carrying
    // the gesture on (motion clear); the view scrolls a step first when
    // scroll is set.
    void DragAt(int mask, bool motion, bool scroll);
    // The tick follows the caret: started when it shows (it blinks), and
    // stopped once it goes when nothing else needs it.
    void CaretTick(bool shown);
    void DrawHoverFrame(const CTreeNodeRef& node, double dashOffset, int drawFlags);
    // One step of the hover frame's dashes, drawn with those flags: only
    // the pixels where the steps differ go to the screen.
    void MarchHoverFrame(int drawFlags);
    void DrawSelectionOutlines();
    void DrawBand();
    // The pixels the band covers with its pen (the view's coordinates,
    // within its box), and those where it was drawn last.
    ZuRect BandArea();
    ZuRect bandShown;

    // ---- Editing commands and the status line
    // The last selection summary made for the attributes dialog.
    ZuStringRef selectionInfo;

    // Documents (app/pageviewfiles.cpp): the document's file name, null
    // for a document never saved.
    ZuStringRef fileName;
    void ShowBusy(const char* icon, const char* text);
    void CloseBusy();
    // The busy box of a task of the view (a save, an opening, an export, a
    // print...): shown while the task runs, and closed on every way out of
    // it, a throw included, unless the task closed it first.
    class BusyTask {
    public:
        BusyTask(CPageView& view, const char* icon, const char* text);
        ~BusyTask();
        BusyTask(const BusyTask&) = delete;
        BusyTask& operator=(const BusyTask&) = delete;
        void Close();

    private:
        CPageView& view;
        bool shown = true;
    };
    // Every failure and notice of the view reaches the user here: the busy
    // box is closed first, and what it covered is painted again, so that
    // the message never shows over it (app/pageview.cpp).
    static void TellUser(const char* text, unsigned type);
    void TakeDocument(const CDocumentRef& doc);
    // What the document that goes leaves behind in the view is ended: the
    // object being drawn, the entered groups, the selection and its text
    // in editing, the hover.
    void LeaveDocument();
    // Everything that shows lengths takes the main unit of the document.
    void FollowDocumentUnit();
    static void ShowFileError(const char* what, const ZuStringRef& name, const char* cause);
    // The view settings of a new document.
    static void ApplyNewViewSettings(const CViewRef& v);
};
ZU_CLASS_END(CPageView)

#endif
