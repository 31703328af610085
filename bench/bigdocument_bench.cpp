// The steps of a user on one big drawing: one A4 page of 1,000 / 4,000 /
// 16,000 / 64,000 filled rectangles in a grid, through the page view as
// the program drives it, each step up to the page rendered again (the
// screen settled):
//
//   Open     the document file read and shown
//   Render   the page drawn again, nothing changed (every step ends so)
//   Fill     every object selected takes a new fill colour, then the
//            palette reports the same colour again (its release)
//   Drag     the selection pressed, moved in 8 motions, released
//   Undo     the drag taken back
//   Redo     the drag made again
//   Save     the document written (and read back, as every save is)
//   Read     the document file read alone, nothing shown: what a save's
//            reading back costs (in a copy of the program or here)
//   MeasureEveryBox  every box of the page measured again through the
//            view's port: what checking the boxes at each opening would add
//   Export   the page to a 150 dpi PNG
//   Pick     a rectangle picked and let go with the selection tool, its
//            stored box right (/0) or a quarter of a cell off (/1): the
//            release measures it again, which corrects a wrong box without
//            marking the document changed
//
// The page is the dense page of bench/densepage.h: the rectangles measured
// through the page view's own port, the file written by its save, and each
// stored box checked against its rectangle's ink when the file is read back
// (the run stops if one is not).
//
// Beside them, in the same run: the bare interpreter (`gs`) rendering the
// PostScript the export sent for the same page (its start-up included, as
// the route of opening and exporting includes the opening), and a plain
// formatted write (snprintf) of the same page text, token by token. Every
// benchmark reports the process's peak memory (VmHWM) so far as
// "peak_MB". The files go to /tmp. ZUVI_BIGDOC_BANDS=N renders big pages
// in N strips rather than the number the processors give (to compare).
#include "app/colordef.h"
#include "app/document.h"
#include "app/editshell.h"
#include "app/grarect.h"
#include "app/motifdef.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "bench/densepage.h"
#include "ghost/gscontext.h"
#include "si/classfactory.h"
#include "si/fontman.h"
#include "si/maininit.h"
#include "si/memzone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// A run context that keeps the page's text while a file is rendered.
ZU_HANDLE(ZuBigDocTap, GSContext)
class ZuBigDocTap : public GSContext {
    ZU_CLASS(ZuBigDocTap, GSContext)
public:
    ZuBigDocTap() {}
    bool ExecuteText(const char* text, int n) override
    {
        if (GetType() == GS_CONTEXT_RENDERING)
            sent.append(text, n > 0 ? size_t(n) : std::strlen(text));
        return GSContext::ExecuteText(text, n);
    }
    std::string sent;
};
ZU_CLASS_END(ZuBigDocTap)
ZU_IMPLEMENT_CLASS(ZuBigDocTap, "bench/bigdocument_bench", ZU_CLASS_PLAIN)

// A page view whose next run context keeps its text when asked.
ZU_HANDLE(ZuBigDocView, CPageView)
class ZuBigDocView : public CPageView {
    ZU_CLASS(ZuBigDocView, CPageView)
public:
    ZuBigDocView() {}
    GSContextRef NewRunContext() override
    {
        if (!capture)
            return CPageView::NewRunContext();
        tap = ZuNew<ZuBigDocTap>(Zuvi_app_zone);
        return GSContextRef(tap);
    }
    bool capture = false;
    ZuBigDocTapRef tap;
};
ZU_CLASS_END(ZuBigDocView)
ZU_IMPLEMENT_CLASS(ZuBigDocView, "bench/bigdocument_bench", ZU_CLASS_PLAIN)

namespace {

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

const int kFillColour = 25;
const double kExportWidth = 1240.0, kExportHeight = 1754.0;

// The current definitions the attributes palette would hold.
class Shell : public IEditShell {
public:
    CDefRef RetCurrentDefinition(int kind) const override
    {
        if (kind == kFillColour)
            return CDefRef(ZuObjectRef(colour));
        if (kind == 20)
            return CDefRef(ZuObjectRef(fill));
        return CDefRef();
    }
    CColorDefRef colour;
    CMotifDefRef fill;
};

struct Runtime {
    Runtime()
    {
        Zuvi_StartServices();
        font_man = ZuNew<ZuFontMan>(Zuvi_app_zone, __LINE__, "bench/bigdocument_bench");
        ZuFontMan::InitSystemFontMan(font_man);
        shell.colour = Make<CColorDefRef>();
        shell.colour->SetRGB(0.2, 0.4, 0.8);
        shell.fill = Make<CMotifDefRef>();
        shell.fill->SetValue(60);
        SetEditShell(&shell);
    }
    ZuFontManRef font_man;
    Shell shell;
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// Named after the process too: two runs at once must not write over each
// other's files.
std::string FileOf(int n, const char* what)
{
    return "/tmp/zuvi_bigdoc_" + std::to_string(getpid()) + "_" + std::to_string(n) + what;
}

// The page view of one size: its file, the view, the PostScript of its
// export.
struct Drawing {
    ZuBigDocViewRef view;
    std::string file;
    std::string postscript;
    bool opened = false;
};

Drawing& DrawingOf(int n)
{
    static std::map<int, Drawing> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    Runtime& rt = TheRuntime();
    Drawing d;
    d.file = FileOf(n, ".lum");
    d.view = ZuNew<ZuBigDocView>(Zuvi_app_zone);
    const double zoom = 72 / 25.4;
    const uint32_t w = uint32_t(210.0 * zoom + 0.5), h = uint32_t(297.0 * zoom + 0.5);
    d.view->SetBox(ZuRect(0, 0, w - 1, h - 1));
    GSContextRef context = Make<GSContextRef>();
    if (!context->CreateContext(w, h, GS_VIEW_RGB24) ||
        !d.view->RetInteractionContext()->CreateContext(w, h, GS_VIEW_MONO))
        std::abort();
    d.view->SetContext(context);
    d.view->SetDocument(Make<CDocumentRef>());
    d.view->RetDocument()->Reset();
    d.view->RetView()->zoom = zoom;
    d.view->ResetDisplay();
    d.view->CentreOn(DPoint{0, 0});
    d.view->SetupRendering();
    if (const char* strips = std::getenv("ZUVI_BIGDOC_BANDS"))
        d.view->SetBandCount(std::atoi(strips));
    // Measured by this view's port, written by its save, checked read back.
    dense::WritePage(CPageViewRef(d.view), n, 0.7, dense::PaintAll(rt.shell.fill, rt.shell.colour),
                     d.file);
    // The drawings go with the run that wrote them.
    static struct Written {
        std::vector<std::string> files;
        ~Written()
        {
            for (const std::string& f : files)
                std::remove(f.c_str());
        }
    } written;
    written.files.push_back(d.file);
    return made.emplace(n, d).first->second;
}

// What the user waits for after each step: the page drawn again.
void Settle(const ZuBigDocViewRef& view)
{
    if (view->IsRenderNeeded()) {
        view->RenderPage();
        view->SetRenderNeeded(false);
    }
}

void Open(Drawing& d)
{
    if (!d.view->OpenDocument(ZuStringRef(d.file.c_str())))
        std::abort();
    d.view->SetRenderNeeded(true);
    Settle(d.view);
    d.opened = true;
}

// A step run alone (a filter) starts from the opened file.
Drawing& OpenedDrawingOf(int n)
{
    Drawing& d = DrawingOf(n);
    if (!d.opened)
        Open(d);
    return d;
}

// Every object selected, as a band over the page selects them.
void SelectAll(Drawing& d)
{
    const CSelectObjectRef& s = d.view->RetSelectObject();
    if (s->HasSelection())
        return;
    s->StartBox(DPoint{-105, -148.5});
    s->EndBox(DPoint{105, 148.5});
    s->RubberBandSelect(false);
}

void Report(benchmark::State& state)
{
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetLabel(std::to_string(state.range(0)) + " rectangles");
}

void BM_Open(benchmark::State& state)
{
    Drawing& d = DrawingOf(int(state.range(0)));
    for (auto _ : state)
        Open(d);
    Report(state);
}

// The page drawn again, nothing changed: what every step below ends with.
void BM_Render(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    for (auto _ : state) {
        d.view->SetRenderNeeded(true);
        Settle(d.view);
    }
    Report(state);
}

void BM_Fill(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    SelectAll(d);
    Runtime& rt = TheRuntime();
    const int kinds[1] = {kFillColour};
    int round = 0;
    for (auto _ : state) {
        rt.shell.colour->SetRGB((round++ % 10) / 10.0, 0.5, 0.5);
        d.view->DefModify(kinds, 1);
        Settle(d.view);
        // The palette's release reports the colour it shows again.
        d.view->DefModify(kinds, 1);
        Settle(d.view);
    }
    Report(state);
}

// Pressed on the selection, moved in 8 motions, released.
void DragOnce(Drawing& d)
{
    const DPoint press{1.0, 1.0};
    d.view->SelectPress(press, 0);
    for (int i = 1; i <= 8; ++i)
        d.view->SelectDrag(DPoint{press.x + i * 0.6, press.y + i * 0.3}, 0);
    d.view->SelectRelease(DPoint{press.x + 5.0, press.y + 2.5}, 0);
    Settle(d.view);
}

void BM_Drag(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    SelectAll(d);
    for (auto _ : state)
        DragOnce(d);
    Report(state);
}

// The last step taken back (timed) and made again (not timed), or the
// other way round.
void Replay(benchmark::State& state, bool undo)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    if (!d.view->RetSelectObject()->CanUndo()) {
        SelectAll(d);
        DragOnce(d);
    }
    for (auto _ : state) {
        if (!undo) {
            state.PauseTiming();
            d.view->Undo();
            Settle(d.view);
            state.ResumeTiming();
        }
        if (undo)
            d.view->Undo();
        else
            d.view->Redo();
        Settle(d.view);
        if (undo) {
            state.PauseTiming();
            d.view->Redo();
            Settle(d.view);
            state.ResumeTiming();
        }
    }
    Report(state);
}

void BM_Undo(benchmark::State& state)
{
    Replay(state, true);
}

void BM_Redo(benchmark::State& state)
{
    Replay(state, false);
}

void BM_Save(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    const std::string name = FileOf(int(state.range(0)), "_saved.lum");
    for (auto _ : state)
        if (!d.view->SaveDocument(ZuStringRef(name.c_str())))
            state.SkipWithError("save failed");
    // Kept on demand, to compare what two builds store.
    if (!std::getenv("ZUVI_BIGDOC_KEEP_SAVED"))
        std::remove(name.c_str());
    Report(state);
}

void BM_Read(benchmark::State& state)
{
    Drawing& d = DrawingOf(int(state.range(0)));
    for (auto _ : state) {
        const CDocumentRef doc = CDocument::ReadFile(ZuStringRef(d.file.c_str()));
        if (doc.IsInvalid()) {
            state.SkipWithError("document not read");
            break;
        }
        state.PauseTiming();
        doc->Delete();
        state.ResumeTiming();
    }
    Report(state);
}

// A rectangle near the page's middle picked and let go with the selection
// tool, its stored box wrong (a quarter of a cell off, as a faulty writer
// leaves it, the middle still within it: /1) or right (/0): the release measures the picked object again and
// so corrects the box, unmarked. Beside it, what checking every box at
// the opening would add: every box of the page measured through the view's
// port, a few hundred at a time.
void BM_Pick(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool stale = state.range(1) != 0;
    Drawing& d = OpenedDrawingOf(n);
    d.view->RetSelectObject()->EndSelection();
    // The rectangle of the middle row's middle, wherever the steps before
    // left the page.
    const dense::Grid grid(n);
    const int index = n / 2 + grid.columns / 2;
    CTreeNodeRef layer;
    d.view->RetDocument()->GetTree()->GetNode(layer, 0, 0);
    CTreeNodeRef node = layer->RetFirstChild();
    for (int i = 0; i < index && node.IsValid(); ++i)
        node = node->RetNext();
    const CGraObjectRef o(node->RetObject());
    const DPoint here[2] = {o->GetHandlePosition(0), o->GetHandlePosition(2)};
    const DPoint middle{(here[0].x + here[1].x) / 2, (here[0].y + here[1].y) / 2};
    CGraPortRef port = d.view->RetMainPort();
    o->UpdateBoundingBox(port);
    const DRect right = o->GetBoundingBox();
    const DPoint off = {grid.cell.x / 4, grid.cell.y / 4};
    const DPoint there[2] = {{here[0].x - off.x, here[0].y - off.y},
                             {here[1].x - off.x, here[1].y - off.y}};
    for (auto _ : state) {
        state.PauseTiming();
        if (stale) {
            // Its box left where it stood: where the rectangle now draws.
            o->SetPoints(there, 2);
            o->UpdateBoundingBox(port);
            o->SetPoints(here, 2);
        }
        d.view->RetDocument()->SetModified(false);
        state.ResumeTiming();
        d.view->SelectPress(middle, 0);
        d.view->SelectRelease(middle, 0);
        Settle(d.view);
        state.PauseTiming();
        const DRect got = o->GetBoundingBox();
        if (std::fabs(got.x1 - right.x1) > 0.01 || std::fabs(got.y2 - right.y2) > 0.01) {
            state.SkipWithError("the picked rectangle's box was not corrected");
            break;
        }
        if (d.view->RetDocument()->IsModified()) {
            state.SkipWithError("the pick marked the document changed");
            break;
        }
        d.view->RetSelectObject()->EndSelection();
        Settle(d.view);
        state.ResumeTiming();
    }
    Report(state);
}

void BM_MeasureEveryBox(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    const std::vector<CGraObjectRef> rects = dense::Rectangles(d.view->RetDocument());
    for (auto _ : state)
        dense::Measure(d.view->RetMainPort(), rects);
    Report(state);
}

bool Export(Drawing& d)
{
    const double size[2] = {kExportWidth, kExportHeight};
    const std::string png = FileOf(0, "_export.png");
    const bool done =
        d.view->ExportRun(ZuStringRef(png.c_str()), size, 150, 24, ZuStringRef("png16m"), 0);
    std::remove(png.c_str());
    return done;
}

void BM_Export(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    for (auto _ : state)
        if (!Export(d))
            state.SkipWithError("export failed");
    Report(state);
}

// The route a user waits for: the file opened, then exported.
void BM_OpenExport(benchmark::State& state)
{
    Drawing& d = DrawingOf(int(state.range(0)));
    for (auto _ : state) {
        Open(d);
        if (!Export(d))
            state.SkipWithError("export failed");
    }
    Report(state);
}

const std::string& PostScriptOf(Drawing& d)
{
    if (d.postscript.empty()) {
        d.view->capture = true;
        Export(d);
        d.view->capture = false;
        d.postscript = d.view->tap->sent;
        d.view->tap = ZuBigDocTapRef();
    }
    return d.postscript;
}

// The bare interpreter on the text the export sent for the same page, as
// a program of its own.
void BM_GsSamePage(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    const std::string ps = FileOf(int(state.range(0)), "_page.ps");
    {
        std::ofstream out(ps, std::ios::binary);
        out << PostScriptOf(d);
    }
    char dpi[32];
    std::snprintf(dpi, sizeof dpi, "%.6f", kExportWidth * 25.4 / 210.0);
    const std::string png = FileOf(0, "_gs.png");
    const std::string command =
        std::string("gs -q -dNOPAUSE -dBATCH -dNOSAFER -dTextAlphaBits=1 -dGraphicsAlphaBits=1 ") +
        "-sDEVICE=png16m -r" + dpi + " -g1240x1754 -sOutputFile=" + png + " " + ps +
        " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("gs failed");
    std::remove(png.c_str());
    std::remove(ps.c_str());
    Report(state);
    state.counters["ps_MB"] = double(d.postscript.size()) / 1e6;
}

// The same page text written by snprintf, token by token: numbers with the
// decimals they were written with, everything else as a string.
void BM_FormattedWriteOfThePage(benchmark::State& state)
{
    Drawing& d = OpenedDrawingOf(int(state.range(0)));
    const std::string& text = PostScriptOf(d);
    struct Token {
        double value;
        int decimals;
        std::string word;
        char after;
    };
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n')
            ++j;
        Token t{0.0, -1, text.substr(i, j - i), j < text.size() ? text[j] : '\0'};
        char* end = nullptr;
        const double v = std::strtod(t.word.c_str(), &end);
        if (!t.word.empty() && end == t.word.c_str() + t.word.size() &&
            t.word.find_first_of("eExX") == std::string::npos) {
            const size_t dot = t.word.find('.');
            t.decimals = dot == std::string::npos ? 0 : int(t.word.size() - dot - 1);
            t.value = v;
            char check[64];
            std::snprintf(check, sizeof check, "%.*f", t.decimals, v);
            if (t.word != check)
                t.decimals = -1;
        }
        tokens.push_back(t);
        i = j + 1;
    }
    std::string out;
    out.reserve(text.size() + 64);
    for (auto _ : state) {
        out.clear();
        char piece[64];
        for (const Token& t : tokens) {
            const int k = t.decimals >= 0
                              ? std::snprintf(piece, sizeof piece, "%.*f", t.decimals, t.value)
                              : std::snprintf(piece, sizeof piece, "%s", t.word.c_str());
            if (k > 0 && size_t(k) < sizeof piece)
                out.append(piece, size_t(k));
            else
                out.append(t.word);
            if (t.after != '\0')
                out.push_back(t.after);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["same_bytes"] = out == text ? 1 : 0;
    Report(state);
}

// One step at every size before the next step: each step works on what the
// one before it left.
void Register()
{
    struct Step {
        const char* name;
        void (*run)(benchmark::State&);
    };
    static const Step steps[] = {{"BM_Open", BM_Open},
                                 {"BM_Render", BM_Render},
                                 {"BM_Fill", BM_Fill},
                                 {"BM_Drag", BM_Drag},
                                 {"BM_Undo", BM_Undo},
                                 {"BM_Redo", BM_Redo},
                                 {"BM_Save", BM_Save},
                                 {"BM_Read", BM_Read},
                                 {"BM_MeasureEveryBox", BM_MeasureEveryBox},
                                 {"BM_Export", BM_Export},
                                 {"BM_OpenExport", BM_OpenExport},
                                 {"BM_GsSamePage", BM_GsSamePage},
                                 {"BM_FormattedWriteOfThePage", BM_FormattedWriteOfThePage}};
    for (int n : {1000, 4000, 16000, 64000}) {
        for (const Step& s : steps)
            benchmark::RegisterBenchmark(s.name, s.run)
                ->Arg(n)
                ->Iterations(n >= 64000 ? 1 : 3)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        for (int stale : {0, 1})
            benchmark::RegisterBenchmark("BM_Pick", BM_Pick)
                ->Args({n, stale})
                ->Iterations(5)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    }
}

const int registered = (Register(), 0);

} // namespace
