// Every step a user takes on a big drawing seen whole with everything
// selected: the dense page of 16,000 or 64,000 filled rectangles packed at
// 0.7 of their cell (bench/densepage.h), saved and opened again as a user
// opens it, shown whole ("Loupe sur page"), in the whole program started
// headless. Each step is timed from its first event to the last pixel sent
// to the screen, the main loop's work after each event included (the
// windows brought up to date, the reports fired); the loop's idle turn
// after the step, where the memory it let go of goes back, is not:
//
//   Step/count/what, what being
//     0  band     a band drawn with the selection tool from one corner of
//                 the view to the other, nothing selected before: every
//                 object selected
//     1  drag     a selected object pressed, moved in three motions and
//                 let go: every object moved
//     2  undo     the move taken back ("Annuler")
//     3  redo     the move made again ("Refaire")
//     4  delete   "Supprimer"
//     5  undel    the deletion taken back
//     6  copy     "Copier"
//     7  cut      "Couper"
//     8  paste    "Coller" of the whole page copied
//     9  save     "Enregistrer..." over the file the page was opened from
//    10  open     the same file opened (as the file dialog's answer opens
//                 it), in place of the page
//    11  glass    "Loupe sur page" from 800 %
//    12  typed    the zoom field at 800 %, clicked, its text selected
//                 (Home, Shift+End), "100" typed and Return: each key as
//                 the field gets it, the view following each digit
//
// What a step needs before it (everything selected again, the move to take
// back, the zoom at 800 %) and what puts the page back after it (an undo)
// are not timed. Each reports the wall time ("Time") and the processor
// time of the whole process ("CPU", the interpreters' threads included),
// one step a repetition, three repetitions: read the medians. A step that
// does not end as a user expects (not every object selected after the
// band, another count after a deletion or its undo, another zoom than the
// one asked) stops the run.
//
// The same steps are also taken the first time, in a program just started
// (First/count/what, labelled "what first"): this program started again
// as a child of its own, which starts the whole program headless, lets it
// rest, opens the page's file (a copy of its own) as the file dialog's
// answer opens it, then takes the save, then every other step in the
// order above, each once, and tells its times; the child runs three
// times. What a step pays only the first time in a process (memory the
// process never touched, what is made at its first use, what the program
// learns from the documents it read) shows there and not in Step, where
// the page was opened before. The processor time of the child's steps is
// the counter "CPU" (ms); the row's own processor time is the parent's.
//
// Built from the same source against another build's tree (a previous
// commit), the two programs measure the same steps beside each other in
// one run: tools/steps_beside.sh does that and prints both in one table.
// The files go to /tmp, named after the process.
#include "app/mainwindow.h"
#include "app/selectobject.h"
#include "bench/pageshell.h"
#include "si/textline.h"
#include "w32/kernel.h"
#include "w32/winuser.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

enum Step {
    BAND,
    DRAG,
    UNDO_MOVE,
    REDO_MOVE,
    DELETE,
    UNDO_DELETE,
    COPY,
    CUT,
    PASTE,
    SAVE,
    OPEN,
    GLASS_PAGE,
    TYPED_ZOOM,
    STEPS
};

const char* const kStepNames[STEPS] = {"band", "drag",  "undo", "redo", "delete", "undel", "copy",
                                       "cut",  "paste", "save", "open", "glass",  "typed"};

[[noreturn]] void Stop(const char* what, long expected, long got)
{
    std::fprintf(stderr, "pageview_steps_bench: %s: %ld expected, %ld found\n", what, expected,
                 got);
    std::exit(1);
}

class Shell : public PageShell {
public:
    ~Shell()
    {
        if (made > 0)
            std::remove(file.c_str());
    }
    // The page of that many rectangles in the file named, taken as this
    // program's own file before it is opened (removed with the shell).
    void Adopt(int count, const std::string& name)
    {
        made = count;
        file = name;
        cell = dense::Grid(count).cell;
        copied = false;
    }
    // The main loop's turn after each event as the program takes it: the
    // event handled, the windows brought up to date, the reports fired;
    // then what was let go of deleted.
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
    // The loop's wait after a step, not timed: the user rests (the clock
    // moved on by a second, the rest the program waits for), its idle turn
    // runs (where the program gives back the memory the step let go of,
    // once the user rests), then a quit posted once it sleeps ends the
    // wait. The second is written out: the benchmark is also built against
    // older trees, which have no name for it.
    void Idle()
    {
        W32_AdvanceTestClock(1000);
        const DWORD self = GetCurrentThreadId();
        const ZuEventRef& e = ZuEvent::Current();
        std::thread poster([self, &e] {
            while (!e->IsWaitingForEvent())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            PostThreadMessageA(self, WM_QUIT, 0, 0);
        });
        while (e->WaitForEvent()) {
            e->DispatchEvent();
            app->SyncWindows(false);
            app->FireAsyncEvents();
            app->SyncWindows(false);
            ZuApp::FinishEvent();
        }
        poster.join();
        ZuObjectRef::RealiseDeletions();
    }
    void Input(int x, int y, unsigned buttons)
    {
        W32_AdvanceTestClock(20);
        W32_HeadlessMouse(x, y, buttons);
        Settle();
    }
    void Key(UINT vk, UINT scan, bool down)
    {
        W32_AdvanceTestClock(20);
        W32_HeadlessKey(vk, scan, false, down);
        Settle();
    }
    void Tap(UINT vk, UINT scan)
    {
        Key(vk, scan, true);
        Key(vk, scan, false);
    }
    void Command(const char* name)
    {
        if (!view->RunCommand(name))
            Stop(name, 1, 0);
        Settle();
    }
    int Selected() { return view->RetSelectObject()->GetSelectedCount(); }
    int Objects() { return int(Layer()->CountChildren()); }

    // The page of that many rectangles made, saved and opened from its
    // file, shown whole: the page as a user has it after opening it.
    void Page(int count)
    {
        if (count == made)
            return;
        if (made > 0)
            std::remove(file.c_str());
        made = count;
        file =
            "/tmp/zuvi_steps_" + std::to_string(getpid()) + "_" + std::to_string(count) + ".lumbra";
        view->RetSelectObject()->EndSelection();
        Layer()->RemoveAllChildren();
        int columns = 1;
        AddSpreadRectangles(count, CTreeNodeRef(), columns, cell, 0.7);
        view->GlassPage();
        Settle();
        if (!view->SaveDocument(ZuStringRef(file.c_str())) ||
            !view->OpenDocument(ZuStringRef(file.c_str())))
            Stop("the page saved and opened", 1, 0);
        Settle();
        copied = false;
        Whole();
        if (Objects() != count)
            Stop("objects on the page opened", count, Objects());
        Idle();
    }
    // The whole page in the view, the view's corners measured.
    void Whole()
    {
        view->GlassPage();
        Settle();
        whole = view->RetZoom();
        DRect v;
        view->RetVisibleRect(v);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ScreenPoint(DPoint{v.x1, v.y1}, x1, y1);
        ScreenPoint(DPoint{v.x2, v.y2}, x2, y2);
        left = std::min(x1, x2);
        top = std::min(y1, y2);
        right = std::max(x1, x2);
        bottom = std::max(y1, y2);
    }
    // The page seen whole with every object selected, by a band.
    void AllSelected()
    {
        if (view->RetZoom() != whole)
            Whole();
        if (Selected() != made) {
            if (Selected() != 0) {
                view->RetSelectObject()->EndSelection();
                view->RefreshDisplay(true);
                Settle();
            }
            Band();
        }
    }
    // From a corner of the view (outside the page) to the other, in four
    // motions, as a user draws a band around the page: from the top right,
    // as the tool palette stands over the top left.
    void Band()
    {
        Input(right - 10, top + 10, 0);
        Input(right - 10, top + 10, MK_LBUTTON);
        for (int i = 1; i <= 4; ++i)
            Input(right - 10 - (right - left - 20) * i / 4, top + 10 + (bottom - top - 20) * i / 4,
                  MK_LBUTTON);
        Input(left + 10, bottom - 10, 0);
        if (Selected() != made)
            Stop("objects selected by the band", made, Selected());
    }
    // The object of the cell nearest the page's middle pressed and moved
    // by three motions of 8 pixels, then let go.
    void Drag()
    {
        int x = 0, y = 0;
        const double cx = std::floor(95.0 / cell.x), cy = std::floor(138.5 / cell.y);
        ScreenPoint(DPoint{-95.0 + (cx + 0.35) * cell.x, -138.5 + (cy + 0.35) * cell.y}, x, y);
        Input(x, y, 0);
        Input(x, y, MK_LBUTTON);
        for (int i = 1; i <= 3; ++i)
            Input(x + 8 * i, y + 4 * i, MK_LBUTTON);
        Input(x + 24, y + 12, 0);
    }
    void Zoom800()
    {
        view->SetZoom(800.0 * CPageView::ZOOM_100, true);
        view->UpdateZoomText();
        Settle();
    }
    // A click in the zoom field: it takes the keys.
    void ClickZoomField()
    {
        const ZuTextLineRef field = app->RetMainWindowObject()->RetZoomLine();
        const ZuRect& b = field->RetBox();
        double ox = 0, oy = 0;
        Window()->GetWindowOrigin(ox, oy);
        const int x = int(ox) + int(b.X1() + b.DX() / 2), y = int(oy) + int(b.Y1() + b.DY() / 2);
        Input(x, y, 0);
        Input(x, y, MK_LBUTTON);
        Input(x, y, 0);
    }
    void TypeZoom()
    {
        Tap(VK_HOME, 0x47);
        Key(VK_SHIFT, 0x2A, true);
        Tap(VK_END, 0x4F);
        Key(VK_SHIFT, 0x2A, false);
        Tap('1', 0x02);
        Tap('0', 0x0B);
        Tap('0', 0x0B);
        Tap(VK_RETURN, 0x1C);
    }
    void CheckZoom(double zoom)
    {
        if (std::fabs(view->RetZoom() - zoom) > zoom * 1e-9)
            Stop("per cent of zoom", std::lround(zoom / CPageView::ZOOM_100 * 100.0),
                 std::lround(view->RetZoom() / CPageView::ZOOM_100 * 100.0));
    }

    // Before the step, not timed.
    void Before(Step step)
    {
        if (step == BAND) {
            if (view->RetZoom() != whole)
                Whole();
            view->RetSelectObject()->EndSelection();
            view->RefreshDisplay(true);
            Settle();
            // The pointer rests where the band starts.
            Input(right - 10, top + 10, 0);
            return;
        }
        AllSelected();
        switch (step) {
        case UNDO_MOVE:
            Drag();
            break;
        case REDO_MOVE:
            Drag();
            Command("Undo");
            break;
        case UNDO_DELETE:
            Command("DeleteSelected");
            break;
        case PASTE:
            if (!copied)
                Command("ClipboardCopy");
            copied = true;
            break;
        case GLASS_PAGE:
            Zoom800();
            break;
        case TYPED_ZOOM:
            Zoom800();
            ClickZoomField();
            break;
        default:
            break;
        }
    }
    // The step, timed.
    void Take(Step step)
    {
        switch (step) {
        case BAND:
            Band();
            break;
        case DRAG:
        case UNDO_MOVE:
        case REDO_MOVE:
            if (step == DRAG)
                Drag();
            else
                Command(step == UNDO_MOVE ? "Undo" : "Redo");
            break;
        case DELETE:
            Command("DeleteSelected");
            break;
        case UNDO_DELETE:
            Command("Undo");
            break;
        case COPY:
            Command("ClipboardCopy");
            copied = true;
            break;
        case CUT:
            Command("ClipboardCut");
            copied = true;
            break;
        case PASTE:
            Command("ClipboardPaste");
            break;
        case SAVE:
            Command("FileSave");
            break;
        case OPEN:
            if (!view->OpenDocument(ZuStringRef(file.c_str())))
                Stop("the page opened", 1, 0);
            Settle();
            break;
        case GLASS_PAGE:
            Command("GlassPage");
            break;
        case TYPED_ZOOM:
            TypeZoom();
            break;
        default:
            break;
        }
    }
    // After the step, not timed: what it did checked, the page put back.
    void After(Step step)
    {
        switch (step) {
        case DRAG:
        case REDO_MOVE:
        case CUT:
        case PASTE:
            Command("Undo");
            break;
        case DELETE:
            if (Objects() != 0)
                Stop("objects left by the deletion", 0, Objects());
            Command("Undo");
            break;
        case UNDO_DELETE:
            if (Objects() != made)
                Stop("objects back after the deletion's undo", made, Objects());
            break;
        case OPEN:
            if (Objects() != made)
                Stop("objects opened", made, Objects());
            break;
        case GLASS_PAGE:
            CheckZoom(whole);
            break;
        case TYPED_ZOOM:
            CheckZoom(CPageView::ZOOM_100);
            break;
        default:
            break;
        }
        if (Objects() != made)
            Stop("objects on the page after the step", made, Objects());
        Idle();
    }

    const std::string& File() const { return file; }

    DPoint cell{1, 1};
    int left = 0, top = 0, right = 0, bottom = 0;
    double whole = 0.0;

private:
    int made = -1;
    std::string file;
    bool copied = false;
};

Shell& TheShell()
{
    static Shell* shell = new Shell();
    return *shell;
}

void BM_Step(benchmark::State& state)
{
    Shell& s = TheShell();
    const Step step = Step(state.range(1));
    state.SetLabel(kStepNames[step]);
    s.Page(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.Before(step);
        state.ResumeTiming();
        s.Take(step);
        state.PauseTiming();
        s.After(step);
        state.ResumeTiming();
    }
}

void Steps(benchmark::internal::Benchmark* b)
{
    for (int count : {16000, 64000})
        for (int step = 0; step < STEPS; ++step)
            b->Args({count, step});
}

// The steps the first time: the opening, the save after it, then the rest
// in their order.
const Step kFirstOrder[STEPS] = {OPEN,        SAVE, BAND, DRAG,  UNDO_MOVE,  REDO_MOVE, DELETE,
                                 UNDO_DELETE, COPY, CUT,  PASTE, GLASS_PAGE, TYPED_ZOOM};

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The child's part: the program started, the page's file opened, every
// step taken once; "step wall cpu start" (seconds; the start by the
// system's monotonic clock, to find the step in a profile taken with that
// clock: perf record -k CLOCK_MONOTONIC) a line into `out`.
void TakeFirstSteps(int count, const char* page, const char* out)
{
    const std::string own = "/tmp/zuvi_steps_first_" + std::to_string(getpid()) + "_" +
                            std::to_string(count) + ".lumbra";
    std::filesystem::copy_file(page, own, std::filesystem::copy_options::overwrite_existing);
    Shell& s = TheShell();
    s.Adopt(count, own);
    // The user rests before asking for the file.
    s.Idle();
    std::ofstream times(out);
    times.precision(15);
    // ZUVI_STEPS_FIRST_AGAIN (for a profile beside the first ones): every
    // step taken a second time in the same program, told as step + STEPS.
    const int rounds = std::getenv("ZUVI_STEPS_FIRST_AGAIN") != nullptr ? 2 : 1;
    for (int round = 0; round < rounds; ++round)
        for (const Step step : kFirstOrder) {
            if (step != OPEN || round > 0)
                s.Before(step);
            timespec start{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            const auto wall = std::chrono::steady_clock::now();
            const double cpu = ProcessSeconds();
            s.Take(step);
            const double cpu_taken = ProcessSeconds() - cpu;
            const std::chrono::duration<double> wall_taken =
                std::chrono::steady_clock::now() - wall;
            s.After(step);
            times << int(step) + round * STEPS << ' ' << wall_taken.count() << ' ' << cpu_taken
                  << ' ' << double(start.tv_sec) + double(start.tv_nsec) * 1e-9 << '\n';
        }
}

// One child's times of each step, by step.
struct FirstRun {
    double wall[STEPS] = {};
    double cpu[STEPS] = {};
};

// The `index`-th child's run for that page (started when it has none yet).
const FirstRun& FirstRunOf(int count, const std::string& page, unsigned index)
{
    static std::map<int, std::vector<FirstRun>> runs;
    std::vector<FirstRun>& done = runs[count];
    while (done.size() <= index) {
        const std::string out = "/tmp/zuvi_steps_first_" + std::to_string(getpid()) + ".times";
        const std::string command =
            "ZUVI_STEPS_FIRST_OUT='" + out + "' ZUVI_STEPS_FIRST_PAGE='" + page + "' /proc/" +
            std::to_string(getpid()) +
            "/exe --benchmark_repetitions=1 --benchmark_filter='^BM_First/" +
            std::to_string(count) + "/" + std::to_string(int(OPEN)) + "/' > /dev/null";
        const int status = std::system(command.c_str());
        FirstRun run;
        int taken = 0;
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            int step = -1;
            if (!(fields >> step) || step < 0 || step >= STEPS ||
                !(fields >> run.wall[step] >> run.cpu[step]))
                break;
            ++taken;
        }
        std::remove(out.c_str());
        if (status != 0 || taken != STEPS)
            Stop("steps taken by the program started for the first ones", STEPS, taken);
        done.push_back(run);
    }
    return done[index];
}

void BM_First(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Step step = Step(state.range(1));
    if (const char* out = std::getenv("ZUVI_STEPS_FIRST_OUT")) {
        // The child: it takes them all at once.
        static bool taken = false;
        if (!taken && step == OPEN && std::getenv("ZUVI_STEPS_FIRST_PAGE") != nullptr)
            TakeFirstSteps(count, std::getenv("ZUVI_STEPS_FIRST_PAGE"), out);
        taken = true;
        for (auto _ : state)
            state.SetIterationTime(0);
        return;
    }
    Shell& s = TheShell();
    s.Page(count);
    state.SetLabel(std::string(kStepNames[step]) + " first");
    static std::map<std::pair<int, int>, unsigned> repetitions;
    const unsigned index = repetitions[{count, int(step)}]++;
    for (auto _ : state) {
        const FirstRun& run = FirstRunOf(count, s.File(), index);
        state.SetIterationTime(run.wall[step]);
        state.counters["CPU"] = run.cpu[step] * 1e3;
    }
}

} // namespace

BENCHMARK(BM_Step)
    ->Apply(Steps)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

BENCHMARK(BM_First)
    ->Apply(Steps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
