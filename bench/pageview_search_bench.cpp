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
#include "app/hitindex.h"
#include "app/selectobject.h"
#include "bench/pageshell.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

class Shell : public PageShell {
public:
    // The page of that many filled rectangles spread over the page.
    void MakePage(int count)
    {
        if (count == made)
            return;
        made = count;
        Layer()->RemoveAllChildren();
        int columns = 1;
        AddSpreadRectangles(count, CTreeNodeRef(), columns, cell);
        // The middle of a rectangle near the page's centre: where the
        // pointer rests for the Shift key.
        const int rows = (count + columns - 1) / columns;
        const int middle = (rows / 2) * columns + columns / 2;
        resting = DPoint{-95.0 + (middle % columns) * cell.x + cell.x * 0.25,
                         -138.5 + (middle / columns) * cell.y + cell.y * 0.25};
    }

    DPoint resting{0, 0};
    DPoint cell{1, 1};

private:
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
