// Printing and image export of the page view, and its rendering held
// against a run on another thread. A print or an export never touches the
// view's own context: it makes a fresh context and port, lets the edit
// parent's objects write their PostScript into it and ends the page, and
// the interpreter's printer or file device makes the output.
#include "app/app.h"
#include "app/docfile.h"
#include "app/gragroup.h"
#include "app/graobject.h"
#include "app/pageview.h"
#include "app/printdlg.h"
#include "app/treeit.h"
#include "app/treenode.h"
#include "ghost/gslibmain.h"
#include "sd/common/sd_filename.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "w32/debug.h"
#include "w32/file.h"
#include "w32/kernel.h"
#include "w32/winuser.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ZU_EXPORT_ACTOR(CPageView, FilePrint)
ZU_EXPORT_ACTOR(CPageView, FileExport)
ZU_EXPORT_ACTOR(CPageView, AsyncPrintGo)
ZU_EXPORT_ACTOR(CPageView, AsyncExportGo)

namespace {

// Page millimetres, origin at the page centre, to PostScript points with
// the origin at the page's lower-left corner.
void PageTransform(CGraPortRef& port, double pageW, double pageH, double angle = 0.0)
{
    CGraTransform t;
    port->InitTransform(t);
    t.dx = pageW / 2.0;
    t.dy = pageH / 2.0;
    t.scale = CPageView::ZOOM_100;
    t.angle = angle;
    port->SetTransform(t);
}

const double kPointsPerMillimetre = 72.0 / 25.4;

// The device pixels to a point a print is drawn for: 2,400 dpi.
const double kPrintDotsPerPoint = 2400.0 / 72.0;

const char* Latin(const ZuStringRef& s)
{
    const char* text = s.IsValid() ? s->AccessLatin() : nullptr;
    return text ? text : "";
}

// The busy box of a run over the view's window (none when the shell has
// none): shown while it lives, and closed on every way out of the run, a
// throw included, unless the run closed it first. The pointer keeps the
// shape the run gave it. Escape pressed in the box asks the run to stop
// (Stopped), as it cancels the program's other boxes.
class RunBusyBox {
public:
    RunBusyBox(const ZuWindowRef& parent, const char* icon, const char* text)
    {
        const AppRef app = App::Current();
        const CQuestionDlgRef shown = app.IsValid() ? app->RetQuestionWait() : CQuestionDlgRef();
        if (shown.IsInvalid())
            return;
        shown->Setup(ZuStringRef("question_wait"), ZuStringRef(icon), ZuStringNull, ZuStringNull,
                     ZuStringNull, -1, -1);
        box = shown;
        box->Open(parent, ZuStringRef(text));
    }
    ~RunBusyBox()
    {
        try {
            Close();
        } catch (...) {}
    }
    RunBusyBox(const RunBusyBox&) = delete;
    RunBusyBox& operator=(const RunBusyBox&) = delete;
    void Close()
    {
        const CQuestionDlgRef shown = box;
        box = CQuestionDlgRef();
        if (shown.IsValid())
            shown->Close();
    }
    // Whether Escape was pressed since the box opened, in the box or in
    // any other of the program's windows: under a window manager the keys
    // may stay with the window that had them before the box showed. The
    // key presses waiting are taken (the program answers no other key
    // while the run holds it).
    bool Stopped()
    {
        if (box.IsInvalid())
            return false;
        MSG msg;
        bool escape = false;
        while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
            escape = escape || msg.wParam == VK_ESCAPE;
        return escape;
    }
    static bool StopAsked(void* busy) { return static_cast<RunBusyBox*>(busy)->Stopped(); }

private:
    CQuestionDlgRef box;
};

// The messages of a failed run: the file and the cause.
const char kImageFailed[] = "Impossible de cr\xe9"
                            "er l'image \xab %s \xbb :\n%s";
const char kPrintFailed[] = "Impossible d'imprimer la page :\n%s";
const char kCauseSize[] = "la taille de la page ou de l'image n'est pas valable.";
const char kCauseDevice[] = "le p\xe9riph\xe9rique \xab %s \xbb n'est pas disponible.";
const char kCausePrinter[] = "l'imprimante n'est pas disponible.";
const char kCauseFile[] = "le fichier ne peut pas \xea"
                          "tre \xe9"
                          "crit.";
const char kCauseJob[] = "l'impression ne peut pas commencer.";
const char kPrintFileFailed[] = "Impossible d'imprimer la page dans le fichier\n%s :\n%s";
const char kCauseNoFreeName[] = "aucun nom de fichier n'est libre sur le bureau.";
const char kCauseInterpreter[] = "l'interpr\xe9teur PostScript a signal\xe9 une erreur.";
// The interpreter never ran in this session: its own cause follows on the
// next line when it gave one.
const char kCauseNotStarted[] = "l'interpr\xe9teur PostScript n'a pas pu d\xe9marrer.";
// What went out without the drawings the interpreter refused: a line per
// drawing, its kind and its page.
const char kImageWithout[] = "L'image \xab %s \xbb a \xe9t\xe9 cr\xe9\xe9"
                             "e sans ce que l'interpr\xe9teur PostScript n'a pas pu dessiner :%s";
const char kPrintWithout[] = "La page a \xe9t\xe9 imprim\xe9"
                             "e sans ce que l'interpr\xe9teur PostScript n'a pas pu dessiner :%s";
const char kLeftOutLine[] = "\n\xab %s \xbb de la page %d";
const char kLeftOutMore[] = "\net %zu autres.";
// The lines a box lists at most.
const size_t kLeftOutLines = 20;
// Where a page went without a printer: the user finds it by this name.
const char kPrintedToFile[] = "Aucune imprimante n'est disponible : la page a \xe9t\xe9 "
                              "enregistr\xe9"
                              "e au format PDF dans le fichier\n%s";

// Why a file that was named could not be written: what the system said of
// the call on it that failed, as a save tells it (a name too long, a
// folder that is missing or that the user may not enter or write, a full
// disk...), else that the file cannot be written. The interpreter's job
// makes its temporary file before the page is drawn, so a folder that
// takes no file is told at once.
std::string FileFault(unsigned error)
{
    const char* cause = FileErrorCause(error);
    return cause != nullptr ? std::string(cause) + "." : std::string(kCauseFile);
}

// Why no device could be made: the interpreter that never started, with
// its own words, or the device's own cause.
std::string DeviceFault(const std::string& cause)
{
    const char* failure = GSStartFailure();
    if (failure == nullptr)
        return cause;
    return *failure ? std::string(kCauseNotStarted) + "\n" + failure
                    : std::string(kCauseNotStarted);
}

// The lines naming the drawings left out.
std::string LeftOutLines(const std::vector<std::string>& kinds, int page)
{
    std::string lines;
    for (size_t i = 0; i < kinds.size() && i < kLeftOutLines; ++i) {
        const int n = std::snprintf(nullptr, 0, kLeftOutLine, kinds[i].c_str(), page);
        std::string line(n > 0 ? size_t(n) : 0, '\0');
        std::snprintf(&line[0], line.size() + 1, kLeftOutLine, kinds[i].c_str(), page);
        lines += line;
    }
    if (kinds.size() > kLeftOutLines) {
        char more[64];
        std::snprintf(more, sizeof more, kLeftOutMore, kinds.size() - kLeftOutLines);
        lines += more;
    }
    return lines;
}

} // namespace

GSContextRef CPageView::NewRunContext()
{
    return GSContextRef(ZuObjectRef(
        ZuClassFactory::New(GSContextRef::RetRuntime(), Zuvi_app_zone, __LINE__, ZU_SRC_FILE)));
}

void CPageView::ShowRunError(const char* format, const char* first, const char* second)
{
    // As long as the name asks: a name of thousands of characters keeps
    // the cause told after it.
    const int length = std::snprintf(nullptr, 0, format, first, second);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    std::snprintf(&text[0], text.size() + 1, format, first, second);
    TellUser(text.c_str(), MB_OK | MB_ICONWARNING);
}

double CPageView::ExportResolution(double width, double pageWidth)
{
    if (!(pageWidth > 0.0) || !std::isfinite(pageWidth) || !std::isfinite(width))
        return 0.0;
    return width * 25.4 / pageWidth;
}

int CPageView::ExportAlphaBits(int aa)
{
    return aa == 2 ? 4 : aa == 1 ? 2 : 1;
}

CPageView::RenderHold::RenderHold(CPageView& view, bool wait) : flag(view.renderHeld), held(false)
{
    while (!(held = !flag.exchange(true, std::memory_order_acquire)) && wait)
        Sleep(1);
}

CPageView::RenderHold::~RenderHold()
{
    if (held)
        flag.store(false, std::memory_order_release);
}

bool CPageView::RenderHeld()
{
    RenderHold hold(*this, true);
    return RenderPage();
}

namespace {

// A node's drawing object; empty when it holds none.
CGraObjectRef DrawingOf(const CTreeNodeRef& node)
{
    ZuObjectRef& o = node->RetObject();
    return o.IsValid() && o->IsKindOf(CGraObjectRef::RetRuntime()) ? CGraObjectRef(o)
                                                                   : CGraObjectRef();
}

// The kind of a drawing as the program names it.
std::string KindOf(const CGraObjectRef& object)
{
    ZuStringRef name;
    return object->GetTypeName(name) ? Latin(name) : "";
}

// The drawings the interpreter refused, each named once in the order of
// its first refusal: a drawing whose shadow pass and own pass both fail is
// one drawing left out.
class Refusals {
public:
    explicit Refusals(std::vector<std::string>* kinds) : kinds(kinds) {}
    bool Wanted() const { return kinds != nullptr; }
    void Add(const CGraObjectRef& object)
    {
        const CGraObject* const at = object.CheckAndResolve();
        for (const CGraObject* seen : objects)
            if (seen == at)
                return;
        objects.push_back(at);
        kinds->push_back(KindOf(object));
    }

private:
    std::vector<std::string>* kinds;
    std::vector<const CGraObject*> objects;
};

// Draws what an object shows on paper: a group only through its members,
// in their order, since its frame marks it on the screen and is no part of
// the page; every other object without its screen marks. A group that a
// tree made its own member is drawn once (its walk guards it). With
// refusals wanted, each drawing runs in a quiet guard of its own, and each
// the interpreter refused is added.
void DrawOnPaper(CGraPortRef& port, const CGraObjectRef& object, Refusals& refused)
{
    if (!object->IsKindOf(CGraGroupRef::RetRuntime())) {
        if (!refused.Wanted()) {
            object->Draw(port, 7 | CGraObject::DRAW_ON_PAPER);
            return;
        }
        {
            const CGraIsolated guard(port, true);
            object->Draw(port, 7 | CGraObject::DRAW_ON_PAPER);
        }
        if (port->TakeIsolatedFailure())
            refused.Add(object);
        return;
    }
    CGraGroupRef(object)->ForEachMember([&port, &refused](const CGraObjectRef& member) {
        DrawOnPaper(port, member, refused);
        return true;
    });
}

// A drawing's shadow pass. With refusals wanted, a group's pass goes
// member by member, as the group itself makes it, so that a member whose
// shadow is refused is the drawing named, each in a quiet guard of its own.
void DrawShadowOnPaper(CGraPortRef& port, const CGraObjectRef& object, Refusals& refused)
{
    if (!refused.Wanted()) {
        object->DrawShadow(port, 7);
        return;
    }
    if (object->IsKindOf(CGraGroupRef::RetRuntime())) {
        CGraGroupRef(object)->ForEachMember([&port, &refused](const CGraObjectRef& member) {
            DrawShadowOnPaper(port, member, refused);
            return true;
        });
        return;
    }
    {
        const CGraIsolated guard(port, true);
        object->DrawShadow(port, 7);
    }
    if (port->TakeIsolatedFailure())
        refused.Add(object);
}

} // namespace

bool CPageView::RunObjects(const CGraPortRef& target, std::vector<std::string>* refused)
{
    if (selection.IsInvalid())
        return true;
    CTreeNodeRef parent;
    selection->GetEditParent(parent);
    if (parent.IsInvalid())
        return true;
    CGraPortRef port = target;
    Refusals refusals(refused);
    CTreeIt it;
    it.Init(parent, 1);
    // A render the user stops ends between two drawings: those after the
    // stop are not written.
    const GSContextRef job = port->RetTarget();
    CTreeNodeRef node;
    for (it.Next(node); node.IsValid(); it.Next(node)) {
        if (job.IsValid() && job->PollStop())
            break;
        CGraObjectRef g = DrawingOf(node);
        if (g.IsInvalid())
            continue;
        // A group's shadow pass reaches all its members' shadows, under
        // every member, as the object draws itself.
        DrawShadowOnPaper(port, g, refusals);
        DrawOnPaper(port, g, refusals);
    }
    return true;
}

int CPageView::RetPageNumber() const
{
    return viewSettings.IsValid() ? viewSettings->current_page + 1 : 1;
}

std::vector<std::string> CPageView::RunPage(const CGraPortRef& target)
{
    // The page runs in one quiet guard: where the interpreter refuses a
    // drawing, the guard passes over the rest, and the page is erased and
    // made again with each drawing in a guard of its own, so that all the
    // others go out and the refused ones are known.
    std::vector<std::string> refused;
    CGraPortRef port = target;
    {
        const CGraIsolated whole(port, true);
        RunObjects(port, nullptr);
    }
    const GSContextRef job = port->RetTarget();
    if (!port->TakeIsolatedFailure() || (job.IsValid() && job->RetStopped()))
        return refused;
    port->ErasePage();
    RunObjects(port, &refused);
    return refused;
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

namespace {

CPrintDlgRef ThePrintDlg()
{
    const AppRef app = App::Current();
    const ZuObjectRef o = app.IsValid() ? app->RetPrintDlg() : ZuObjectRef();
    return o.IsValid() && o->IsKindOf(CPrintDlgRef::RetRuntime()) ? CPrintDlgRef(o)
                                                                  : CPrintDlgRef();
}

} // namespace

bool CPageView::FilePrint()
{
    pendingFileAction = 3;
    const CPrintDlgRef dlg = ThePrintDlg();
    if (dlg.IsValid())
        dlg->Open(RetWindow());
    return true;
}

bool CPageView::AsyncPrintGo()
{
    // Only the print dialog reports this, and it hands out its settings.
    const CPrintDlgRef dlg = ThePrintDlg();
    if (dlg.IsInvalid())
        return false;
    PrintSettings s;
    dlg->GetSettings(s);
    const CGraScreen screen{s.frequency, s.angle, s.spot, s.negative, s.mirror};
    return PrintRun(screen);
}

bool CPageView::PrintRun(const CGraScreen& settings)
{
    const double pageW = document.IsValid() ? document->GetPageWidth() : 0.0;
    const double pageH = document.IsValid() ? document->GetPageHeight() : 0.0;
    if (!(pageW > 0.0) || !(pageH > 0.0) || !std::isfinite(pageW) || !std::isfinite(pageH)) {
        ShowRunError(kPrintFailed, kCauseSize);
        return false;
    }
    const char* cause = nullptr;
    // The file named for the page could not be written: the box names it.
    bool fileFault = false;
    std::string printedTo, file, fault;
    std::vector<std::string> leftOut;
    {
        RenderHold hold(*this, true);
        GSContextRef gs = NewRunContext();
        if (gs.IsInvalid() || !gs->CreatePrintDevice()) {
            fault = DeviceFault(kCausePrinter);
            cause = fault.c_str();
        } else if (!gs->SetPrintMedia(pageW * kPointsPerMillimetre, pageH * kPointsPerMillimetre)) {
            cause = kCauseSize;
        } else if (!gs->ShowPrintDialog()) {
            // A cancelled dialog ends the run without a word.
            return false;
        } else {
            SetPointerShape(-2);
            RunBusyBox busy(RetWindow(), "lumbra_IconInfo", "\nImpression en cours ...");
            // The page on the paper the job asks for: centred, and turned a
            // quarter to the left onto upright paper when it lies wide.
            GSPrintSettings paper{};
            gs->GetPrintSetup(paper);
            const double paperW = paper.media_width / kPointsPerMillimetre;
            const double paperH = paper.media_height / kPointsPerMillimetre;
            const bool turned =
                (paperW > paperH && pageW < pageH) || (paperW < paperH && pageW > pageH);
            if (gs->RetPrintFile() != nullptr)
                file = gs->RetPrintFile();
            if (!gs->BeginPrint(ZuStringNull)) {
                fileFault = gs->RetPrintFile() != nullptr && !file.empty();
                fault = fileFault ? FileFault(gs->RetOutputError()) : std::string();
                cause = gs->RetPrintFile() == nullptr ? kCauseJob
                        : file.empty()                ? kCauseNoFreeName
                                                      : fault.c_str();
            } else {
                CGraPortRef port = ZuNew<CGraPort>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
                port->InitBinaryMode();
                port->SetTarget(gs);
                port->InitGraphics();
                PageTransform(port, paperW, paperH, turned ? 90.0 : 0.0);
                // A printer's dots, or a file's page seen at any zoom: the
                // finest a print shows.
                port->SetDeviceScale(kPrintDotsPerPoint);
                port->SetScreen(settings);
                port->ErasePage();
                port->SetDeferred(true);
                leftOut = RunPage(port);
                port->SetDeferred(false);
                port->ShowPage();
                if (!gs->EndPrint()) {
                    fileFault = gs->OutputFileFailed();
                    fault = fileFault ? FileFault(gs->RetOutputError()) : std::string();
                    cause = fileFault ? fault.c_str() : kCauseInterpreter;
                } else if (gs->RetDefaultPrintFile() != nullptr)
                    printedTo = gs->RetDefaultPrintFile();
                port->Flush();
                port->SetTarget(GSContextRef());
            }
            busy.Close();
        }
    }
    if (fileFault) {
        ShowRunError(kPrintFileFailed, file.c_str(), cause);
        return false;
    }
    if (cause != nullptr) {
        ShowRunError(kPrintFailed, cause);
        return false;
    }
    if (!leftOut.empty())
        ShowRunError(kPrintWithout, LeftOutLines(leftOut, RetPageNumber()).c_str());
    if (!printedTo.empty()) {
        char text[600];
        std::snprintf(text, sizeof text, kPrintedToFile, printedTo.c_str());
        TellUser(text, MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

bool CPageView::FileExport()
{
    pendingFileAction = 3;
    AppRef app = App::Current();
    CExportDlgRef dlg = app.IsValid() ? app->RetExportDlg() : CExportDlgRef();
    if (dlg.IsInvalid() || document.IsInvalid())
        return true;
    const double pageW = document->GetPageWidth(), pageH = document->GetPageHeight();
    if (converted) {
        const double size[2] = {pageW / 0.1 * exportScale, pageH / 0.1 * exportScale};
        dlg->SetSize(size);
    } else {
        dlg->SetRatio(pageH != 0.0 ? pageW / pageH : 0.0);
    }
    dlg->Open(RetWindow());
    return true;
}

bool CPageView::AsyncExportGo()
{
    AppRef app = App::Current();
    CExportDlgRef dlg = app.IsValid() ? app->RetExportDlg() : CExportDlgRef();
    if (dlg.IsInvalid())
        return false;
    ZuStringRef name = dlg->RetFilename();
    double size[2] = {0.0, 0.0};
    int resolution = 0, bpp = 0, aa = 0;
    char device[CExportDlg::DEVICE_SIZE] = {};
    dlg->GetSettings(size, &resolution, &bpp, device, &aa);
    device[CExportDlg::DEVICE_SIZE - 1] = '\0';
    return ExportRun(name, size, resolution, bpp, ZuStringRef(device), aa);
}

bool CPageView::ExportDocument(const ZuStringRef& name, uint32_t dpi, uint32_t bpp,
                               const ZuStringRef& device, uint32_t aa, double zoom)
{
    if (!converted || document.IsInvalid())
        return false;
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return false;
    const double size[2] = {document->GetPageWidth() / 0.1 * exportScale * zoom,
                            document->GetPageHeight() / 0.1 * exportScale * zoom};
    return ExportRun(name, size, int(dpi), int(bpp), device, int(aa));
}

bool CPageView::ExportRun(const ZuStringRef& name, const double size[2], int resolution, int bpp,
                          const ZuStringRef& device, int aa)
{
    (void)resolution;
    const char* file = Latin(name);
    const double pageW = document.IsValid() ? document->GetPageWidth() : 0.0;
    const double pageH = document.IsValid() ? document->GetPageHeight() : 0.0;
    const double r = ExportResolution(size[0], pageW);
    // Sizes come from scripts and documents: nothing is made for a page or
    // an image the interpreter cannot take.
    if (!(pageH > 0.0) || !std::isfinite(pageH) || !(r > 0.0) || !std::isfinite(r) ||
        !(size[0] >= 1.0) || !(size[1] >= 1.0) || !(size[0] <= EXPORT_MAX_SIDE) ||
        !(size[1] <= EXPORT_MAX_SIDE)) {
        ShowRunError(kImageFailed, file, kCauseSize);
        return false;
    }
    char osName[ZUVI_PATH_MAX];
    if (file[0] == '\0') {
        ShowRunError(kImageFailed, file, kCauseFile);
        return false;
    }
    if (std::strlen(file) >= ZUVI_PATH_MAX || !Zuvi_ConvertToOSName(file, osName)) {
        ShowRunError(kImageFailed, file, FileFault(ERROR_FILENAME_EXCED_RANGE).c_str());
        return false;
    }
    char cause[900] = "";
    std::vector<std::string> leftOut;
    bool stopped = false;
    {
        RenderHold hold(*this, true);
        SetPointerShape(-2);
        RunBusyBox busy(RetWindow(), "lumbra_IconSave",
                        "\nCr\xe9"
                        "ation de l'image en cours ...");
        GSContextRef gs = NewRunContext();
        if (gs.IsInvalid() ||
            !gs->CreateRenderDevice(uint32_t(size[0]), uint32_t(size[1]), r, bpp, device)) {
            char unavailable[300];
            std::snprintf(unavailable, sizeof unavailable, kCauseDevice, Latin(device));
            std::snprintf(cause, sizeof cause, "%s", DeviceFault(unavailable).c_str());
        } else if (!gs->BeginRender(osName, ExportAlphaBits(aa))) {
            std::snprintf(cause, sizeof cause, "%s", FileFault(gs->RetOutputError()).c_str());
        } else {
            gs->SetStopCheck(RunBusyBox::StopAsked, &busy);
            CGraPortRef port = ZuNew<CGraPort>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
            port->InitBinaryMode();
            port->SetTarget(gs);
            port->InitGraphics();
            port->ErasePage();
            PageTransform(port, pageW, pageH);
            port->SetDeviceScale(r / 72.0);
            port->SetDeferred(true);
            leftOut = RunPage(port);
            port->SetDeferred(false);
            // A stopped image is not made: the page is not ended, and the
            // job leaves the file as it was, without a word.
            stopped = gs->RetStopped();
            if (!stopped) {
                port->ShowPage();
                // The interpreter renders and writes the page in one step
                // that nothing cuts short: a stop asked meanwhile is seen
                // once it ends, and the image is then not kept.
                gs->SettleQueued();
                stopped = gs->PollStop();
            }
            // The GIF's encoding after the render asks for the stop too.
            const bool ended = gs->EndRender();
            stopped = stopped || gs->RetStopped();
            if (!ended && !stopped)
                std::snprintf(cause, sizeof cause, "%s",
                              gs->OutputFileFailed() ? FileFault(gs->RetOutputError()).c_str()
                                                     : kCauseInterpreter);
            gs->SetStopCheck(nullptr, nullptr);
            port->Flush();
            port->SetTarget(GSContextRef());
        }
        busy.Close();
    }
    if (stopped)
        return false;
    if (cause[0] != '\0') {
        ShowRunError(kImageFailed, file, cause);
        return false;
    }
    if (!leftOut.empty())
        ShowRunError(kImageWithout, file, LeftOutLines(leftOut, RetPageNumber()).c_str());
    return true;
}
