// The user's next input while the collector passes over a big drawing: one
// A4 page of 64,000 filled rectangles, every one of them filled anew twice
// (the undo steps hold their copies, as after a user's edit).
//
// The loop is the library's own (ZuEvent::WaitForEvent with the
// application's idle step), the collector its own thread (GCThread, with
// its rounds cut to 20 ms so that a pass comes at once). Each round lets go
// of two objects that hold each other (garbage for the next pass), leaves
// the collector time to sleep until the loop waits, and lets the loop
// begin to wait: the collector's pass starts then. 5 ms later another
// thread posts a key press (or a pointer motion) to the loop; the time
// measured is from that post to the loop handing the event over for
// handling. Beside it, in the same run, the same with no collector: no pass.
//
// Counters: the longest delay ("worst_ms"); per round, the passes the
// collector completed and gave up; "pass_ms", the length of its passes as
// it writes them. BM_PassAlone is a
// whole pass over the same heap, what a pass that never gave way would
// make the input wait.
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
#include "si/app.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/fontman.h"
#include "si/gcthread.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "si/thread.h"
#include "w32/debug.h"
#include "w32/kernel.h"
#include "w32/winuser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The collector with its rounds and retries cut to at most 20 ms.
ZU_HANDLE(ZuInputBenchCollector, GCThread)
class ZuInputBenchCollector : public GCThread {
    ZU_CLASS(ZuInputBenchCollector, GCThread)
public:
    ZuInputBenchCollector() {}

protected:
    void Pause(const ZuObjectRef& thread, unsigned milliseconds) override
    {
        GCThread::Pause(thread, std::min(milliseconds, 20u));
    }
};
ZU_CLASS_END(ZuInputBenchCollector)
ZU_IMPLEMENT_CLASS(ZuInputBenchCollector, "bench/bigdocument_input_bench", ZU_CLASS_PLAIN)

// A pair of objects that hold each other.
ZU_HANDLE(ZuInputBenchPair, ZuObject)
class ZuInputBenchPair : public ZuObject {
    ZU_CLASS(ZuInputBenchPair, ZuObject)
public:
    ZuInputBenchPair() {}
    ZuObjectRef other;
};
ZU_CLASS_END(ZuInputBenchPair)
ZU_IMPLEMENT_CLASS(ZuInputBenchPair, "bench/bigdocument_input_bench", ZU_CLASS_PLAIN)

namespace {

using Clock = std::chrono::steady_clock;

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

const int kRectangles = 64000;
const int kFillColour = 25;
const auto kPostAfter = std::chrono::milliseconds(5);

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

// What the collector writes after each pass, counted.
struct Passes {
    std::mutex lock;
    std::condition_variable changed;
    unsigned completed = 0;
    unsigned given_up = 0;
    double ms = 0;

    static int Sink(void* context, W32_DebugKind kind, LPCSTR, LPCSTR text, UINT)
    {
        Passes* self = static_cast<Passes*>(context);
        if (kind != W32_DEBUG_STRING || text == nullptr || std::strncmp(text, "GC ", 3) != 0)
            return 0;
        std::lock_guard<std::mutex> guard(self->lock);
        if (std::strncmp(text, "GC completed", 12) == 0)
            ++self->completed;
        else
            ++self->given_up;
        if (const char* in = std::strstr(text, " in "))
            self->ms += std::atof(in + 4);
        self->changed.notify_all();
        return 0;
    }
};

// The page of 64,000 rectangles in a page view, edited; the application
// whose idle step the loop runs.
struct Runtime {
    Runtime()
    {
        Zuvi_StartServices();
        W32_SetDebugSink(&Passes::Sink, &passes);
        font_man = ZuNew<ZuFontMan>(Zuvi_app_zone, __LINE__, "bench/bigdocument_input_bench");
        ZuFontMan::InitSystemFontMan(font_man);
        shell.colour = Make<CColorDefRef>();
        shell.colour->SetRGB(0.2, 0.4, 0.8);
        shell.fill = Make<CMotifDefRef>();
        shell.fill->SetValue(60);
        SetEditShell(&shell);
        app = ZuNew<ZuApp>(Zuvi_app_zone);
        ZuApp::Initialise(app);
        MakePage();
        // The edit: every object filled anew, twice.
        const CSelectObjectRef& s = view->RetSelectObject();
        s->StartBox(DPoint{-105, -148.5});
        s->EndBox(DPoint{105, 148.5});
        s->RubberBandSelect(false);
        const int kinds[1] = {kFillColour};
        for (double red : {0.9, 0.1}) {
            shell.colour->SetRGB(red, 0.5, 0.5);
            view->DefModify(kinds, 1);
        }
        loop_thread = GetCurrentThreadId();
    }

    void MakePage()
    {
        view = ZuNew<CPageView>(Zuvi_app_zone);
        const double zoom = 72 / 25.4;
        const uint32_t w = uint32_t(210.0 * zoom + 0.5), h = uint32_t(297.0 * zoom + 0.5);
        view->SetBox(ZuRect(0, 0, w - 1, h - 1));
        GSContextRef context = Make<GSContextRef>();
        if (!context->CreateContext(w, h, GS_VIEW_RGB24) ||
            !view->RetInteractionContext()->CreateContext(w, h, GS_VIEW_MONO))
            std::abort();
        view->SetContext(context);
        const CDocumentRef doc = dense::EmptyDocument();
        view->SetDocument(doc);
        view->RetView()->zoom = zoom;
        view->ResetDisplay();
        view->CentreOn(DPoint{0, 0});
        // The dense page, measured through the view's port.
        dense::AddRectangles(view, dense::LayerOf(doc), CTreeNodeRef(), kRectangles, 0.7,
                             dense::PaintAll(shell.fill, shell.colour));
    }

    Passes passes;
    ZuFontManRef font_man;
    Shell shell;
    ZuAppRef app;
    CPageViewRef view;
    DWORD loop_thread = 0;
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

// The collector on its thread for as long as the object lives.
struct RunningCollector {
    RunningCollector()
    {
        thread = ZuNew<ZuThread>(Zuvi_app_zone);
        thread->SetPerformer(ZuNew<ZuInputBenchCollector>(Zuvi_app_zone));
        if (!thread->Run())
            std::abort();
    }
    ~RunningCollector()
    {
        thread->RequestStop();
        while (!thread->IsDead())
            std::this_thread::yield();
        thread->Delete();
    }
    ZuThreadRef thread;
};

// The next event of that type, whatever else the loop hands over first.
void WaitFor(ZuEventType type)
{
    const ZuEventRef& event = ZuEvent::Current();
    while (event->WaitForEvent())
        if (event->RetType() == type)
            return;
    std::abort();
}

// state.range(0): 1 with the collector running; state.range(1): 1 for a
// pointer motion rather than a key press.
void BM_InputDelay(benchmark::State& state)
{
    Runtime& rt = TheRuntime();
    const bool collecting = state.range(0) != 0;
    const bool pointer = state.range(1) != 0;
    std::unique_ptr<RunningCollector> collector;
    if (collecting)
        collector = std::make_unique<RunningCollector>();
    unsigned completed = 0, given_up = 0;
    double pass_ms = 0;
    double worst = 0;
    {
        std::lock_guard<std::mutex> guard(rt.passes.lock);
        completed = rt.passes.completed;
        given_up = rt.passes.given_up;
        pass_ms = rt.passes.ms;
    }
    for (auto _ : state) {
        {
            ZuInputBenchPairRef a = ZuNew<ZuInputBenchPair>(Zuvi_app_zone);
            ZuInputBenchPairRef b = ZuNew<ZuInputBenchPair>(Zuvi_app_zone);
            a->other = b;
            b->other = a;
        }
        // Longer than the collector's rounds: it sleeps until the loop waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        unsigned completed_before = 0;
        {
            std::lock_guard<std::mutex> guard(rt.passes.lock);
            completed_before = rt.passes.completed;
        }
        std::atomic<Clock::rep> posted{0};
        std::thread poster([&] {
            std::this_thread::sleep_for(kPostAfter);
            posted = Clock::now().time_since_epoch().count();
            if (pointer)
                PostThreadMessageA(rt.loop_thread, WM_MOUSEMOVE, 0, MAKELPARAM(40, 30));
            else
                PostThreadMessageA(rt.loop_thread, WM_KEYDOWN, 'A', 0x001E0001);
            // The loop waits again until the collector completed a pass
            // (with none running, at once), so that each round starts alike.
            if (collecting) {
                std::unique_lock<std::mutex> guard(rt.passes.lock);
                rt.passes.changed.wait_for(guard, std::chrono::seconds(5),
                                           [&] { return rt.passes.completed != completed_before; });
            }
            ZuEvent::PostWakeUpEvent();
        });
        WaitFor(pointer ? ZU_EVENT_MOTION : ZU_EVENT_KEY_DOWN);
        const Clock::rep handled = Clock::now().time_since_epoch().count();
        const double delay =
            std::chrono::duration<double>(Clock::duration(handled - posted.load())).count();
        state.SetIterationTime(delay);
        worst = std::max(worst, delay);
        WaitFor(ZU_EVENT_WAKE_UP);
        poster.join();
    }
    std::lock_guard<std::mutex> guard(rt.passes.lock);
    const double rounds = double(state.iterations());
    state.counters["worst_ms"] = worst * 1000;
    state.counters["completed"] = (rt.passes.completed - completed) / rounds;
    state.counters["given_up"] = (rt.passes.given_up - given_up) / rounds;
    const unsigned passes = rt.passes.completed - completed + rt.passes.given_up - given_up;
    state.counters["pass_ms"] = passes != 0 ? (rt.passes.ms - pass_ms) / passes : 0;
    state.SetLabel(std::string(collecting ? "pass running" : "no pass") +
                   (pointer ? ", pointer motion" : ", key press"));
}

// A whole pass over the same heap, given way to nothing.
void BM_PassAlone(benchmark::State& state)
{
    TheRuntime();
    for (auto _ : state) {
        {
            ZuInputBenchPairRef a = ZuNew<ZuInputBenchPair>(Zuvi_app_zone);
            ZuInputBenchPairRef b = ZuNew<ZuInputBenchPair>(Zuvi_app_zone);
            a->other = b;
            b->other = a;
        }
        if (!Zuvi_CollectGarbage(false))
            std::abort();
    }
    state.counters["marked"] = Zuvi_RetCollectCounts().marked;
}

} // namespace

BENCHMARK(BM_InputDelay)
    ->ArgNames({"collector", "pointer"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassAlone)->Iterations(5)->Unit(benchmark::kMillisecond);
