// The render run of the dense page seen whole (bench/densepage.h: 16,000
// or 64,000 filled rectangles at 0.7 of their cell), in the whole program
// started headless: what the band, an undo, a redo, "Loupe sur page" and
// a typed zoom each pay once or more.
//
//   Render/count/selected
//     selected 0: nothing selected, each rectangle drawn with its frame
//                 (the program starts with the boxes shown)
//     selected 1: everything selected by a band, each rectangle drawn
//                 three times (its fill, its dashed edit outline, its
//                 frame)
//   Render/count/selected/zoom
//     the same at a zoom of 1 % or 10 % (the typed zoom's first renders):
//     the drawings share pixels, each is written whole in its turn
//
// Each iteration is one render of the whole page, every interpreter
// settled, with the window's copy of the image (as the main loop's
// drawing does it). Wall time; the processor time of the whole process
// beside it (the interpreters' threads included).
#include "bench/pageshell.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

class Shell : public PageShell {
public:
    void Settle()
    {
        app->SyncWindows(true);
        ZuEvent::PostQuitEvent();
        const ZuEventRef& e = ZuEvent::Current();
        while (e->WaitForEvent()) {
            e->DispatchEvent();
            app->SyncWindows(false);
            app->FireAsyncEvents();
            app->SyncWindows(false);
            ZuApp::FinishEvent();
        }
        app->FireAsyncEvents();
        app->SyncWindows(true);
        ZuObjectRef::RealiseDeletions();
    }
    void Input(int x, int y, unsigned buttons)
    {
        W32_AdvanceTestClock(20);
        W32_HeadlessMouse(x, y, buttons);
        Settle();
    }
    void Page(int count)
    {
        if (count == made)
            return;
        made = count;
        view->RetSelectObject()->EndSelection();
        Layer()->RemoveAllChildren();
        int columns = 1;
        DPoint cell;
        AddSpreadRectangles(count, CTreeNodeRef(), columns, cell, 0.7);
        view->GlassPage();
        Settle();
    }
    // Everything selected by a band from corner to corner of the view, or
    // nothing selected.
    void Select(bool all)
    {
        const int want = all ? made : 0;
        if (view->RetSelectObject()->GetSelectedCount() == want)
            return;
        view->RetSelectObject()->EndSelection();
        view->RefreshDisplay(true);
        Settle();
        if (!all)
            return;
        DRect v;
        view->RetVisibleRect(v);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ScreenPoint(DPoint{v.x1, v.y1}, x1, y1);
        ScreenPoint(DPoint{v.x2, v.y2}, x2, y2);
        const int left = std::min(x1, x2), right = std::max(x1, x2);
        const int top = std::min(y1, y2), bottom = std::max(y1, y2);
        Input(right - 10, top + 10, 0);
        Input(right - 10, top + 10, MK_LBUTTON);
        Input((left + right) / 2, (top + bottom) / 2, MK_LBUTTON);
        Input(left + 10, bottom - 10, MK_LBUTTON);
        Input(left + 10, bottom - 10, 0);
        if (view->RetSelectObject()->GetSelectedCount() != made) {
            std::fprintf(stderr, "pageview_render_bench: %d selected of %d\n",
                         view->RetSelectObject()->GetSelectedCount(), made);
            std::exit(1);
        }
    }
    // One render of the whole page, and the window brought up to date.
    void Render()
    {
        view->SetRenderNeeded(true);
        view->RefreshDisplay(false);
        Settle();
    }

private:
    int made = -1;
};

Shell& TheShell()
{
    static Shell* shell = new Shell();
    return *shell;
}

void BM_Render(benchmark::State& state)
{
    Shell& s = TheShell();
    s.Page(int(state.range(0)));
    s.Select(state.range(1) != 0);
    const double whole = s.view->RetZoom();
    if (state.range(2) != 0) {
        // SetZoom takes the factor times a hundred: n % is n times ZOOM_100,
        // as the zoom field sets it.
        s.view->SetZoom(double(state.range(2)) * CPageView::ZOOM_100, true);
        s.Settle();
    }
    const unsigned before = s.view->RetRenderCount();
    for (auto _ : state)
        s.Render();
    if (s.view->RetRenderCount() - before != state.iterations())
        state.SkipWithError("not one render an iteration");
    if (state.range(2) != 0) {
        s.view->SetZoom(whole, true);
        s.Settle();
    }
    state.SetLabel(std::string(state.range(1) != 0 ? "all selected" : "none selected") +
                   (state.range(2) != 0 ? " at " + std::to_string(state.range(2)) + " %" : ""));
}

} // namespace

BENCHMARK(BM_Render)
    ->Args({16000, 0, 0})
    ->Args({16000, 1, 0})
    ->Args({16000, 1, 1})
    ->Args({16000, 1, 10})
    ->Args({64000, 0, 0})
    ->Args({64000, 1, 0})
    ->Args({64000, 1, 1})
    ->Args({64000, 1, 10})
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
