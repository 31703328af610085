// The search under the pointer on pages of 4,000, 16,000 and 64,000 filled
// rectangles spread over the page, in the whole program started headless
// (its App, main window and palettes), the selection tool in hand:
//
//   Search       the search of one motion (CPageView::Search), the pointer
//                stepping a pixel at a time along a path across the page,
//                from the index of the level's boxes (/1) beside the walk
//                over every object (/0) that it replaces.
//   IndexBuild   the first search after a change of the page, which builds
//                the index again (what a motion after an edit pays once).
//   EditSearch   the first search after an edit of one rectangle of the
//                page (mirrored: the program puts a changed copy in its
//                place), the index brought up to date from its log of
//                changes (/1) beside the same edit followed by the whole
//                build (/0); the edit itself is not timed.
//   ShiftPress   Shift pressed and let go with the pointer resting on an
//                object of the page of 64,000, each up to the screen
//                settled (a change of the modifiers searches again), the
//                processor time of the whole process, index (/1) beside
//                walk (/0).
#include "app/app.h"
#include "app/colordef.h"
#include "app/grarect.h"
#include "app/mainwindow.h"
#include "app/hitindex.h"
#include "app/motifdef.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "sd/common/sd_file.h"
#include "sd/win32/sd_event.h"
#include "sd/win32/sd_grailwdo.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/fontman.h"
#include "si/grailwdo.h"
#include "si/lookman.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "w32/headless.h"
#include "w32/module.h"
#include "w32/systime.h"
#include "w32/winuser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

// The program as its start-up makes it, on the headless screen with the
// test clock, and a pump that serves events as the main loop does.
class Shell {
public:
    Shell()
    {
        setenv("ZUVI_BACKEND", "headless", 1);
        unsetenv("ZUVI_DIR");
        Zuvi_StartServices();
        Zuvi_SetGfxMemoryHooks();
        font_man = ZuNew<ZuFontMan>(Zuvi_app_zone);
        ZuFontMan::InitSystemFontMan(font_man);
        ZuLookMan::Initialise();
        WNDCLASSEXA wc;
        if (!GetClassInfoExA(nullptr, Zuvi_GrWindowRec::RetClassName(), &wc))
            Zuvi_GrWindowRec::GlobalInit(GetModuleHandleA(nullptr));
        W32_SetTestClock(1700000000000LL);
        app = AppRef(ZuObjectRef(ZuClassFactory::New("App", nullptr, __LINE__, "bench")));
        if (app.IsInvalid())
            std::abort();
        ZuApp::Initialise(app);
        app->NotifyActiveApp(true);
        app->Initialise(true);
        Pump();
        view = CPageViewRef(app->RetMainWindowObject()->RetPageView());
        if (view.IsInvalid())
            std::abort();
        ChooseTool(6);
    }
    void Pump()
    {
        app->SyncWindows(true);
        ZuEvent::PostQuitEvent();
        const ZuEventRef& e = ZuEvent::Current();
        while (e->WaitForEvent())
            e->DispatchEvent();
        app->SyncWindows(true);
        ZuObjectRef::RealiseDeletions();
    }
    const ZuWindowRef& Window() const { return app->RetMainWindowObject()->RetWindow(); }
    void ScreenPoint(const DPoint& page, int& x, int& y)
    {
        DPoint p = page;
        view->PageToView(p);
        double ox = 0, oy = 0;
        Window()->GetWindowOrigin(ox, oy);
        x = int(std::lround(ox + p.x));
        y = int(std::lround(oy + p.y));
    }
    void Mouse(int x, int y, unsigned buttons)
    {
        W32_HeadlessMouse(x, y, buttons);
        Pump();
    }
    void ChooseTool(int code)
    {
        CToolPaletteRef palette(app->RetToolPalette());
        for (int page : {1, code})
            for (int n = 0; n < CToolPalette::kMaxItems; n++) {
                const CToolPalette::Item& it = palette->RetItem(n);
                if (it.code != page)
                    continue;
                double ox = 0, oy = 0;
                palette->RetWindow()->GetWindowOrigin(ox, oy);
                const int x = int(ox + (it.x1 + it.x2) / 2), y = int(oy + (it.y1 + it.y2) / 2);
                Mouse(x, y, 0);
                Mouse(x, y, MK_LBUTTON);
                Mouse(x, y, 0);
                break;
            }
        if (view->RetPaletteTool(2) != code)
            std::abort();
    }
    // The page of that many filled rectangles in a grid over the page,
    // each half its cell across, their boxes measured through the
    // interpreter a few hundred at a time.
    void MakePage(int count)
    {
        if (count == made)
            return;
        made = count;
        CTreeNodeRef layer;
        view->RetSelectObject()->GetEditParent(layer);
        layer->RemoveAllChildren();
        CColorDefRef colour = Make<CColorDefRef>();
        colour->SetRGB(0.2, 0.4, 0.8);
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        CGraPortRef port = view->RetMainPort();
        const int columns = int(std::ceil(std::sqrt(count * 190.0 / 277.0)));
        const int rows = (count + columns - 1) / columns;
        const double cw = 190.0 / columns, ch = 277.0 / rows;
        port->BeginQueuedBounds();
        for (int i = 0; i < count; ++i) {
            const double x = -95.0 + (i % columns) * cw, y = -138.5 + (i / columns) * ch;
            const DPoint corners[2] = {{x, y}, {x + cw * 0.5, y + ch * 0.5}};
            CGraRectRef r = Make<CGraRectRef>();
            r->SetPoints(corners, 2);
            r->SetDefinition(20, fill);
            r->SetDefinition(25, colour);
            CTreeNodeRef n = Make<CTreeNodeRef>();
            n->SetObject(r);
            n->InsertLastChild(layer);
            CGraObjectRef(r)->QueueBoundingBox(port);
            if (port->RetQueuedBoundsCount() >= 256) {
                port->FlushQueuedBounds();
                port->BeginQueuedBounds();
            }
        }
        port->FlushQueuedBounds();
        // The middle of a rectangle near the page's centre: where the
        // pointer rests for the Shift key.
        const int middle = (rows / 2) * columns + columns / 2;
        resting = DPoint{-95.0 + (middle % columns) * cw + cw * 0.25,
                         -138.5 + (middle / columns) * ch + ch * 0.25};
        cell = DPoint{cw, ch};
        view->SetRenderNeeded(true);
        view->RefreshDisplay(true);
        Pump();
    }

    AppRef app;
    CPageViewRef view;
    DPoint resting{0, 0};
    DPoint cell{1, 1};

private:
    ZuFontManRef font_man;
    int made = -1;
};

Shell& TheShell()
{
    static Shell* shell = new Shell();
    return *shell;
}

// One search of a motion, the pointer a pixel further along a path across
// the page each time.
void BM_Search(benchmark::State& state)
{
    Shell& s = TheShell();
    s.MakePage(int(state.range(0)));
    CHitIndex::SetSearchMode(state.range(1) ? CHitIndex::SEARCH_INDEX : CHitIndex::SEARCH_FULL);
    const double z = s.view->RetZoom();
    const double step = 1.0 / z;
    long n = 0, found = 0;
    for (auto _ : state) {
        const double t = double(n++ % 20000);
        const DPoint p{-90.0 + std::fmod(t * step, 180.0),
                       -130.0 + std::fmod(t * step * 0.7, 260.0)};
        int shape = -1, handleKind = 0;
        bool overHandle = false;
        DPoint handlePoint{0, 0};
        CTreeNodeRef hover;
        s.view->Search(p, z, 0, 6, shape, overHandle, handlePoint, handleKind, hover);
        found += shape != -1;
        benchmark::DoNotOptimize(shape);
    }
    state.counters["found_share"] = double(found) / double(n);
    CHitIndex::SetSearchMode(CHitIndex::SEARCH_INDEX);
}

// The search that follows a change: the index built again first.
void BM_IndexBuild(benchmark::State& state)
{
    Shell& s = TheShell();
    s.MakePage(int(state.range(0)));
    const double z = s.view->RetZoom();
    for (auto _ : state) {
        CHitIndex::NoteChange();
        int shape = -1, handleKind = 0;
        bool overHandle = false;
        DPoint handlePoint{0, 0};
        CTreeNodeRef hover;
        s.view->Search(s.resting, z, 0, 6, shape, overHandle, handlePoint, handleKind, hover);
        benchmark::DoNotOptimize(shape);
    }
}

// The search after one rectangle was mirrored.
void BM_EditSearch(benchmark::State& state)
{
    Shell& s = TheShell();
    s.MakePage(int(state.range(0)));
    const double z = s.view->RetZoom();
    CSelectObjectRef sel = s.view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    sel->SelectOnly(layer->RetLastChild());
    const unsigned long long builds = CHitIndex::Shared().RetBuilds();
    for (auto _ : state) {
        state.PauseTiming();
        sel->MirrorX();
        if (state.range(1) == 0)
            CHitIndex::NoteChange();
        state.ResumeTiming();
        int shape = -1, handleKind = 0;
        bool overHandle = false;
        DPoint handlePoint{0, 0};
        CTreeNodeRef hover;
        s.view->Search(s.resting, z, 0, 6, shape, overHandle, handlePoint, handleKind, hover);
        benchmark::DoNotOptimize(shape);
    }
    state.counters["builds"] =
        double(CHitIndex::Shared().RetBuilds() - builds) / double(state.iterations());
    sel->EndSelection();
}

// Shift pressed and let go with the pointer resting on an object.
void BM_ShiftPress(benchmark::State& state)
{
    Shell& s = TheShell();
    s.MakePage(int(state.range(0)));
    CHitIndex::SetSearchMode(state.range(1) ? CHitIndex::SEARCH_INDEX : CHitIndex::SEARCH_FULL);
    // A click between the rectangles gives the page the keys; then the
    // pointer rests on one.
    int x = 0, y = 0;
    s.ScreenPoint(DPoint{s.resting.x - s.cell.x * 0.4, s.resting.y - s.cell.y * 0.4}, x, y);
    s.Mouse(x, y, 0);
    s.Mouse(x, y, MK_LBUTTON);
    s.Mouse(x, y, 0);
    s.ScreenPoint(s.resting, x, y);
    s.Mouse(x, y, 0);
    const unsigned long long searches = s.view->RetPointerSearchCount();
    for (auto _ : state) {
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
        s.Pump();
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
        s.Pump();
    }
    state.counters["searches"] =
        double(s.view->RetPointerSearchCount() - searches) / double(state.iterations());
    CHitIndex::SetSearchMode(CHitIndex::SEARCH_INDEX);
}

} // namespace

BENCHMARK(BM_Search)->ArgsProduct({{4000}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IndexBuild)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditSearch)->ArgsProduct({{4000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->ArgsProduct({{16000}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IndexBuild)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditSearch)->ArgsProduct({{16000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->ArgsProduct({{64000}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IndexBuild)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditSearch)->ArgsProduct({{64000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftPress)
    ->ArgsProduct({{64000}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
