// What a user pays for the pointer over a dense drawing: pages of 16,000
// and 64,000 filled rectangles packed at 0.7 of their cell (the pages of
// bigdocument_bench), in the whole program started headless, each step
// timed from the event injected to the pixels sent to the screen:
//
//   Motion     a motion one pixel further along a path across the objects
//              (/count/zoom/tool: zoom 0 the whole page in the view, 1
//              3,200 %; tool 6 the selection tool, 11 the rectangle
//              tool); "changes" counts the share of motions that changed
//              the object under the pointer.
//   Change     a motion onto the next object of a row at 3,200 %: every
//              motion changes the object under the pointer.
//   Status     the status field's coordinates shown anew and sent, alone:
//              the floor under any motion (the reference).
//   Shift      Shift pressed and let go, the pointer resting on an object
//              at 3,200 %, with nothing selected (/0) and one object
//              selected (/1); one press and its release each.
//   AfterEdit  the first motion after an edit at 3,200 % (/what: 0 a move
//              by a drag, 1 an undo of it, 2 a deletion, 3 a paste); the
//              edit and the redraw it brings are not timed.
//
// Each reports the wall time and the processor time of the whole process
// (the interpreters' threads included): on a loaded machine, the latter.
//
// ZUVI_MOTION_PAGES=<folder> saves each page made there, as
// "dense_<count>.lumbra", for a walk over the same pages in the program
// (tools/pointer_walk.sh); each file is read back and its boxes checked.
#include "app/selectobject.h"
#include "bench/pageshell.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class Shell : public PageShell {
public:
    // The page of that many rectangles at that zoom (0: the whole page),
    // the view centred on the page's middle, the tool in hand, nothing
    // selected, the pointer in the view's middle.
    void Set(int count, int zoom, int tool)
    {
        if (count != made) {
            made = count;
            view->RetSelectObject()->EndSelection();
            Layer()->RemoveAllChildren();
            int columns = 1;
            AddSpreadRectangles(count, CTreeNodeRef(), columns, cell, 0.7);
            if (const char* folder = std::getenv("ZUVI_MOTION_PAGES")) {
                const std::string name =
                    std::string(folder) + "/dense_" + std::to_string(count) + ".lumbra";
                if (!view->SaveDocument(ZuStringRef(name.c_str())))
                    std::abort();
                dense::CheckFile(view, name, count);
            }
        }
        if (tool != toolInHand) {
            toolInHand = tool;
            ChooseTool(tool, tool == 6 || tool == 7 ? 1 : 0);
        }
        view->RetSelectObject()->EndSelection();
        if (zoom != zoomed) {
            zoomed = zoom;
            if (zoom == 0) {
                view->GlassPage();
            } else {
                view->SetZoom(3200.0, true);
                view->CentreOn(DPoint{0.0, 0.0});
            }
            view->SetRenderNeeded(true);
            view->RefreshDisplay(true);
        }
        Pump();
        DRect v;
        view->RetVisibleRect(v);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ScreenPoint(DPoint{v.x1, v.y1}, x1, y1);
        ScreenPoint(DPoint{v.x2, v.y2}, x2, y2);
        left = std::min(x1, x2);
        top = std::min(y1, y2);
        width = std::abs(x2 - x1);
        height = std::abs(y2 - y1);
        Mouse(left + width / 2, top + height / 2, 0);
    }
    // The screen point of the path's step n: one pixel right a step, one
    // down every third, within the middle of the view.
    void PathPoint(long n, int& x, int& y) const
    {
        const long span = std::max(2, width / 2);
        const long k = n % span;
        x = left + width / 4 + int(k);
        y = top + height / 4 + int(k / 3);
    }
    // The screen point over the middle of the object of the grid's cell
    // nearest the page point.
    void OverObject(const DPoint& near, int& x, int& y)
    {
        const double cx = std::floor((near.x + 95.0) / cell.x);
        const double cy = std::floor((near.y + 138.5) / cell.y);
        ScreenPoint(DPoint{-95.0 + (cx + 0.35) * cell.x, -138.5 + (cy + 0.35) * cell.y}, x, y);
    }

    DPoint cell{1, 1};
    int left = 0, top = 0, width = 0, height = 0;

private:
    int made = -1;
    int zoomed = -1;
    int toolInHand = 6;
};

Shell& TheShell()
{
    static Shell* shell = new Shell();
    return *shell;
}

void BM_Motion(benchmark::State& state)
{
    Shell& s = TheShell();
    s.Set(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    long n = 0, changes = 0;
    CTreeNodeRef hover = s.view->RetInput().hoverNode;
    for (auto _ : state) {
        int x = 0, y = 0;
        s.PathPoint(++n, x, y);
        s.Mouse(x, y, 0);
        const CTreeNodeRef now = s.view->RetInput().hoverNode;
        changes += now != hover;
        hover = now;
    }
    state.counters["changes"] = double(changes) / double(n);
}

void BM_Change(benchmark::State& state)
{
    Shell& s = TheShell();
    s.Set(int(state.range(0)), 1, 6);
    DRect v;
    s.view->RetVisibleRect(v);
    const int across = std::max(2, int((v.x2 - v.x1) / s.cell.x) - 2);
    long n = 0, changes = 0;
    CTreeNodeRef hover = s.view->RetInput().hoverNode;
    for (auto _ : state) {
        const double k = double(n++ % across);
        int x = 0, y = 0;
        s.OverObject(DPoint{v.x1 + (k + 1.0) * s.cell.x, (v.y1 + v.y2) / 2.0}, x, y);
        s.Mouse(x, y, 0);
        const CTreeNodeRef now = s.view->RetInput().hoverNode;
        changes += now != hover;
        hover = now;
    }
    state.counters["changes"] = double(changes) / double(n);
}

void BM_Status(benchmark::State& state)
{
    Shell& s = TheShell();
    s.Set(int(state.range(0)), 1, 6);
    long n = 0;
    for (auto _ : state) {
        s.view->ShowCoordinates(DPoint{double(n % 100), double(n / 100 % 100)}, true);
        ++n;
        s.Pump();
    }
}

void BM_Shift(benchmark::State& state)
{
    Shell& s = TheShell();
    s.Set(int(state.range(0)), 1, 6);
    int x = 0, y = 0;
    s.OverObject(DPoint{0.0, 0.0}, x, y);
    if (state.range(1) != 0) {
        s.ClickAt(x, y);
    } else {
        // A click between the objects gives the page the keys.
        s.ClickAt(x - int(s.cell.x * 0.5 * s.view->RetZoom()), y);
        s.Mouse(x, y, 0);
    }
    for (auto _ : state) {
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
        s.Pump();
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
        s.Pump();
    }
    s.view->RetSelectObject()->EndSelection();
}

void BM_AfterEdit(benchmark::State& state)
{
    Shell& s = TheShell();
    s.Set(int(state.range(0)), 1, 6);
    const int what = int(state.range(1));
    long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // An object near the middle, another each time, clicked and
        // edited as a user does it; the pointer then off to one side.
        int x = 0, y = 0;
        s.OverObject(DPoint{s.cell.x * double(n % 5 - 2), s.cell.y * double(n / 5 % 5 - 2)}, x, y);
        ++n;
        s.ClickAt(x, y);
        if (what == 0 || what == 1) {
            s.Mouse(x, y, MK_LBUTTON);
            s.Mouse(x + 6, y + 4, MK_LBUTTON);
            s.Mouse(x + 6, y + 4, 0);
            if (what == 1)
                s.view->RunCommand("Undo");
        } else if (what == 2) {
            s.view->RunCommand("DeleteSelected");
        } else {
            s.view->RunCommand("ClipboardCopy");
            s.Pump();
            s.view->RunCommand("ClipboardPaste");
        }
        s.Pump();
        state.ResumeTiming();
        s.Mouse(x + 9, y + 7, 0);
    }
    s.view->RetSelectObject()->EndSelection();
}

} // namespace

BENCHMARK(BM_Status)
    ->Arg(16000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_Motion)
    ->ArgsProduct({{16000}, {0, 1}, {6, 11}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_Motion)
    ->ArgsProduct({{64000}, {0, 1}, {6, 11}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_Status)
    ->Arg(64000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_Change)
    ->Arg(64000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_Shift)
    ->ArgsProduct({{64000}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_AfterEdit)
    ->ArgsProduct({{64000}, {0, 1, 2, 3}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
