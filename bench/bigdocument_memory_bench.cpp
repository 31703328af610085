// Memory of a big drawing: a document file of N filled rectangles on one A4
// page (N = 1,000 to 64,000) opened as the page view opens one (read, taken
// by the view, every box measured through the interpreter), then closed
// ("Nouveau" takes its place). Reported per object, beside the file's own
// bytes per object as the reference:
//
//   file_B        bytes of the file
//   open_rss_B    growth of the resident memory by the opening
//   open_zone_B   growth of the bytes in use in the memory zones
//   open_sys_B    growth of what the zones took from the system
//   closed_rss_B  resident memory after the close, against before the opening
//   closed_zone_B bytes in use in the zones after the close, likewise
//   closed_sys_B  what the zones still hold from the system, likewise
//
// The sizes run from the smallest up; each file is written by a child
// process.
#include "app/colordef.h"
#include "app/document.h"
#include "app/grarect.h"
#include "app/motifdef.h"
#include "app/pageview.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "bench/densepage.h"
#include "ghost/gscontext.h"
#include "ghost/gslibmain.h"
#include "sd/win32/sd_memory.h"
#include "si/classfactory.h"
#include "si/fontman.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "si/objectref.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

struct Runtime {
    Runtime()
    {
        Zuvi_StartServices();
        font_man = ZuNew<ZuFontMan>(Zuvi_app_zone, __LINE__, "bench/bigdocument_memory_bench");
        ZuFontMan::InitSystemFontMan(font_man);
        const double zoom = 72 / 25.4;
        const uint32_t w = uint32_t(210.0 * zoom + 0.5), h = uint32_t(297.0 * zoom + 0.5);
        view = Make<CPageViewRef>();
        view->SetBox(ZuRect(0, 0, w - 1, h - 1));
        GSContextRef context = Make<GSContextRef>();
        if (!context->CreateContext(w, h, GS_VIEW_RGB24) ||
            !view->RetInteractionContext()->CreateContext(w, h, GS_VIEW_MONO))
            std::abort();
        view->SetContext(context);
        view->SetDocument(dense::EmptyDocument());
        view->RetView()->zoom = zoom;
        view->ResetDisplay();
        view->SetupRendering();
    }
    ZuFontManRef font_man;
    CPageViewRef view;
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

// The file of n filled rectangles in a grid over the page, each with a fill
// and a fill colour of its own: the dense page, written and checked as the
// other benchmarks write theirs.
void WriteDrawing(int n, const std::string& path)
{
    dense::WritePage(
        TheRuntime().view, n, 0.7,
        [](const CGraRectRef& r, int i) {
            CMotifDefRef fill = Make<CMotifDefRef>();
            fill->SetValue(60);
            CColorDefRef colour = Make<CColorDefRef>();
            colour->SetRGB((i % 7) / 7.0, (i % 11) / 11.0, 0.5);
            r->SetDefinition(20, fill);
            r->SetDefinition(25, colour);
        },
        path);
    TheRuntime().view->SetDocument(dense::EmptyDocument());
    ZuObjectRef::RealiseDeletions();
}

double ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr || std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        std::abort();
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double ZoneBytes()
{
    double used = 0;
    for (ZuMemZone* z :
         {Zuvi_sys_zone, Zuvi_data_zone, Zuvi_app_zone, Zuvi_temp_zone, Zuvi_iface_zone})
        used += double(z->RetTotalBytes() - z->RetFreeBytes());
    return used;
}

double SystemBytes()
{
    return double(Zuvi_MemGlobalBytes() + Zuvi_MemHeapBytes());
}

// What the main loop does after each event: the deletions, and the trim
// the page view asks for when a document comes or goes.
void LoopDeletions()
{
    ZuObjectRef::RealiseDeletions();
    if (ZuMemZone::TakeTrimRequest())
        ZuMemZone::TrimAll();
}

struct Footprint {
    double rss, zone, sys;
    static Footprint Now()
    {
        ZuObjectRef::RealiseDeletions();
        return Footprint{ResidentBytes(), ZoneBytes(), SystemBytes()};
    }
};

void BM_OpenAndClose(benchmark::State& state)
{
    const int n = int(state.range(0));
    Runtime& rt = TheRuntime();
    const std::string path =
        "/tmp/bigdocument_memory_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".lumbra";
    // Written by a child process, so that the memory the writing takes
    // is not there for the opening to reuse.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        TheRuntime();
        WriteDrawing(n, path);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0)
        std::abort();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        std::abort();
    const long file_bytes = long(st.st_size);
    // The interpreters that render a big page in strips are the program's,
    // started once (the opening of a big file starts them): they are there
    // before, not counted as the drawing's.
    GSStartBandLibs(GS_BAND_LIBS);
    for (int k = 1; k <= GS_BAND_LIBS; ++k)
        GSBandLib(k);
    Footprint before{}, opened{}, closed{};
    for (auto _ : state) {
        before = Footprint::Now();
        if (!rt.view->OpenDocument(ZuStringRef(path.c_str())))
            std::abort();
        CDocumentRef doc = rt.view->RetDocument();
        CGraPortRef port = rt.view->RetMainPort();
        CTreeNodeRef layer;
        doc->GetTree()->GetNode(layer, 0, 0);
        for (CTreeNodeRef node = layer->RetFirstChild(); node.IsValid(); node = node->RetNext())
            CGraObjectRef(node->RetObject())->UpdateBoundingBox(port);
        layer = CTreeNodeRef();
        doc = CDocumentRef();
        LoopDeletions();
        opened = Footprint::Now();
        // Closed as the program closes a document: a new one takes its
        // place.
        rt.view->NewDocument();
        LoopDeletions();
        closed = Footprint::Now();
    }
    std::remove(path.c_str());
    auto per = [n](double bytes) { return benchmark::Counter(bytes / n); };
    state.counters["file_B"] = per(double(file_bytes));
    state.counters["open_rss_B"] = per(opened.rss - before.rss);
    state.counters["open_zone_B"] = per(opened.zone - before.zone);
    state.counters["open_sys_B"] = per(opened.sys - before.sys);
    state.counters["closed_rss_B"] = per(closed.rss - before.rss);
    state.counters["closed_zone_B"] = per(closed.zone - before.zone);
    state.counters["closed_sys_B"] = per(closed.sys - before.sys);
}

} // namespace

BENCHMARK(BM_OpenAndClose)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
