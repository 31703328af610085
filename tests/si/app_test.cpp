// The application object: windows, named views, the main loop's parts
// (window synchronisation, tick responders, asynchronous reports) and the
// loop itself on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sd/win32/sd_event.h"
#include "sd/win32/sd_grailwdo.h"
#include "si/app.h"
#include "si/asyncobs.h"
#include "si/itickhandler.h"
#include "si/rtclass.h"
#include "si/time.h"
#include "si/values.h"
#include "tests/support/debugcapture.h"
#include "tests/support/looks.h"
#include "tests/support/storagetest.h"
#include "tests/support/views.h"
#include "w32/headless.h"
#include "w32/systime.h"

namespace {
std::string g_log;

std::string PathText(const ZuAtomPathRef& path)
{
    return path.IsValid() ? std::string(path->RetString()->AccessLatin()) : std::string("-");
}
} // namespace

// An application that notes when it brings its windows to the front.
ZU_HANDLE(TTestApp, ZuApp)
class TTestApp : public ZuApp {
    ZU_CLASS(TTestApp, ZuApp)
public:
    TTestApp() {}
    bool ReorderWindows() override
    {
        ++reorders;
        return ZuApp::ReorderWindows();
    }
    unsigned reorders = 0;
};
ZU_CLASS_END(TTestApp)
ZU_IMPLEMENT_CLASS(TTestApp, "tests/si/app_test", ZU_CLASS_PLAIN)

// An observer whose action logs the event being delivered and may report
// another event from inside the delivery.
ZU_HANDLE(TAppWatcher, ZuObject)
class TAppWatcher : public ZuObject {
    ZU_CLASS(TAppWatcher, ZuObject)
public:
    TAppWatcher() {}
    bool Heard(const ZuObjectRef&, unsigned id)
    {
        g_log += "Heard(" + PathText(ZuApp::Current()->RetFiredAsyncEvent()) + "," +
                 std::to_string(id) + ") ";
        if (report_from.IsValid()) {
            ZuApp::Current()->ReportAsync(report_from, ZuAtomRef("notify_Again"));
            report_from = ZuObjectNull;
        }
        return true;
    }
    bool Told(const ZuObjectRef&, unsigned)
    {
        g_log += "Told ";
        return true;
    }
    // Logs as Heard does, then throws what the raster engine throws for a
    // line too long.
    bool Faulty(const ZuObjectRef&, unsigned id)
    {
        g_log += "Faulty(" + PathText(ZuApp::Current()->RetFiredAsyncEvent()) + "," +
                 std::to_string(id) + ") ";
        throw "dx < MAX_LINE_LENGTH";
    }
    bool OnList(const ZuObjectRef&, unsigned)
    {
        log += "list ";
        return true;
    }
    bool OnActive(const ZuObjectRef&, unsigned)
    {
        log += "active ";
        return true;
    }
    ZuObjectRef report_from;
    std::string log;
};
ZU_CLASS_END(TAppWatcher)
ZU_IMPLEMENT_CLASS(TAppWatcher, "tests/si/app_test", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(TAppWatcher, Heard)
ZU_EXPORT_OBSERVER(TAppWatcher, Told)
ZU_EXPORT_OBSERVER(TAppWatcher, Faulty)
ZU_EXPORT_OBSERVER(TAppWatcher, OnList)
ZU_EXPORT_OBSERVER(TAppWatcher, OnActive)

// A tick responder that logs "label:id" and may post the quit message.
ZU_HANDLE(TTicker, ZuObject)
class TTicker : public ZuObject, public ZuiTickHandler {
    ZU_CLASS(TTicker, ZuObject)
public:
    TTicker() {}
    void Tick(unsigned int id) override
    {
        g_log += label + ":" + std::to_string(id) + " ";
        if (quit)
            ZuEvent::PostQuitEvent();
    }
    std::string label;
    bool quit = false;
};
ZU_CLASS_END(TTicker)
ZU_IMPLEMENT_CLASS(TTicker, "tests/si/app_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(TTicker, ZuiTickHandler)

// A pixmap that counts its flushes.
ZU_HANDLE(TFlushCount, ZuGrailPixmap)
class TFlushCount : public ZuGrailPixmap {
    ZU_CLASS(TFlushCount, ZuGrailPixmap)
public:
    TFlushCount() {}
    void Flush() override
    {
        ++flushes;
        ZuGrailPixmap::Flush();
        if (flushed) {
            // Once: what it does may flush again.
            const std::function<void()> once = std::move(flushed);
            flushed = nullptr;
            once();
        }
    }
    unsigned flushes = 0;
    std::function<void()> flushed;
};
ZU_CLASS_END(TFlushCount)
ZU_IMPLEMENT_CLASS(TFlushCount, "tests/si/app_test", ZU_CLASS_PLAIN)

// A view that throws what the raster engine throws for a line too long,
// while its faults last: from its drawing and from a press. It counts its
// drawings, those that threw included, and posts the quit at the
// drawing quit_at_draw (0: never). A press it takes logs "press", displays
// the view anew and posts the quit.
ZU_HANDLE(TFaultyView, ZuView)
class TFaultyView : public ZuView {
    ZU_CLASS(TFaultyView, ZuView)
public:
    TFaultyView() {}
    void DrawBack(const ZuGrailPortRef& port, const ZuRect& rect) override
    {
        if (drawn)
            drawn();
        if (++draws == quit_at_draw)
            ZuEvent::PostQuitEvent();
        if (draw_faults > 0) {
            --draw_faults;
            throw "dx < MAX_LINE_LENGTH";
        }
        port->SetForeColor(ZuColorPixel(0x0000C000u));
        port->FillRect(rect, 0);
    }
    void ButtonPress(const ZuEventRef&) override
    {
        if (press_faults > 0) {
            --press_faults;
            throw "dy < MAX_LINE_LENGTH";
        }
        g_log += "press ";
        Display(true);
        ZuEvent::PostQuitEvent();
    }
    std::function<void()> drawn;
    int draw_faults = 0;
    int press_faults = 0;
    int draws = 0;
    int quit_at_draw = 0;
};
ZU_CLASS_END(TFaultyView)
ZU_IMPLEMENT_CLASS(TFaultyView, "tests/si/app_test", ZU_CLASS_PLAIN)

// A view that asks to be drawn at each press, the press taking that long
// on the test clock, and counts its drawings.
ZU_HANDLE(TSlowView, ZuView)
class TSlowView : public ZuView {
    ZU_CLASS(TSlowView, ZuView)
public:
    TSlowView() {}
    void DrawBack(const ZuGrailPortRef& port, const ZuRect& rect) override
    {
        ++draws;
        port->SetForeColor(ZuColorPixel(0x0000C000u));
        port->FillRect(rect, 0);
    }
    void ButtonPress(const ZuEventRef&) override
    {
        ++presses;
        W32_AdvanceTestClock(press_ms);
        Display(true);
    }
    int press_ms = 0;
    int presses = 0;
    int draws = 0;
};
ZU_CLASS_END(TSlowView)
ZU_IMPLEMENT_CLASS(TSlowView, "tests/si/app_test", ZU_CLASS_PLAIN)

// A tick responder that calls its step with the number of its tick (from
// 1) and comes again a millisecond later, after a wait of the loop, while
// the step answers true.
ZU_HANDLE(TTickSteps, ZuObject)
class TTickSteps : public ZuObject, public ZuiTickHandler {
    ZU_CLASS(TTickSteps, ZuObject)
public:
    TTickSteps() {}
    void Tick(unsigned int) override
    {
        if (step(++ticks))
            ZuApp::Current()->InsertTickResponder(ZuObjectRef(this), 1, 0, false);
    }
    std::function<bool(int)> step;
    int ticks = 0;
};
ZU_CLASS_END(TTickSteps)
ZU_IMPLEMENT_CLASS(TTickSteps, "tests/si/app_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(TTickSteps, ZuiTickHandler)

// Windows draw when they are shown: the fixture has ports, looks and the
// window class.
class AppTest : public LookTest {
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        RegisterWindowClass();
        g_log.clear();
        app = ZuNew<TTestApp>(nullptr);
        ZuApp::Initialise(app);
    }
    void TearDown() override
    {
        W32_ClearTestClock();
        ZuApp::Kill();
        app = ZuAppRef();
        Zuvi_ResetEventLayer();
        UnregisterWindowClass();
        LookTest::TearDown();
    }
    static TTickerRef Ticker(const char* label)
    {
        TTickerRef t = ZuNew<TTicker>(nullptr);
        t->label = label;
        return t;
    }
    static ZuDataSlotRef Named(const char* name)
    {
        ZuDataSlotRef slot = ZuNew<ZuDataSlot>(nullptr);
        slot->SetUserName(ZuAtomRef(name));
        return slot;
    }
    // A frameless window of 60 x 40 at (10, 10), not shown yet.
    static ZuWindowRef SmallWindow()
    {
        ZuWinStyle style;
        style.SetBit(ZU_WINSTYLE_FRAMELESS);
        ZuWindowRef w = ZuNew<ZuWindow>(Zuvi_app_zone);
        w->InitGeom(10, 10, 60, 40, ZuStringRef("w"), style);
        return w;
    }
    TTestAppRef app;
};

TEST_F(AppTest, OneApplicationIsCurrentAndTheBuilderStaysEmpty)
{
    EXPECT_EQ(ZuApp::Current(), app);
    EXPECT_TRUE(app->RetUserName() == "Application");
    // The class is a singleton: asking for another gives the one there is.
    EXPECT_EQ(ZuAppRef(ZuNew<TTestApp>(nullptr)), app);
    EXPECT_DEATH(ZuApp::Initialise(app), "Failed assertion: ZuApp::current_num == 0");
    EXPECT_DEATH(
        {
            ZuApp::Kill();
            ZuApp::Kill();
        },
        "Failed assertion: ZuApp::current_num == 1");
    EXPECT_DEATH(
        {
            ZuTestStorageRef storage = ZuTestStorage::Make();
            storage->StartStoring();
            storage->StoreObject(app);
        },
        "Trying to store Application");

    // Start-up asks for a builder; none exists, so building stays off
    // instead of the start-up ending. The application enters itself in its
    // own data slot.
    app->Initialise(true);
    ZuObjectRef field;
    EXPECT_TRUE(app->GetField(ZuAtomRef("Application"), field));
    EXPECT_EQ(field.RetRawObject(), app.RetRawObject());
    EXPECT_FALSE(app->RetBuilder().IsValid());
    EXPECT_FALSE(app->IsBuildEnabled());
    ZuViewRef builder = ZuNew<ZuView>(nullptr);
    EXPECT_TRUE(app->SetBuilder(builder));
    EXPECT_TRUE(app->IsBuildEnabled());
    app->Initialise(false);
    EXPECT_FALSE(app->IsBuildEnabled());
    app->SetBuilder(ZuObjectRef());
    builder->Delete();
}

TEST_F(AppTest, WindowsListThemselvesAndTheActiveOneMovesLast)
{
    ZuWindowRef w1 = NewTestWindow(10, 10);
    ZuWindowRef w2 = NewTestWindow(10, 10);
    EXPECT_EQ(app->RetWindowNum(), 2u);
    EXPECT_EQ(app->RetWindow(0), w1);
    EXPECT_EQ(app->RetWindow(1), w2);
    ZuWindowRef out = w1;
    EXPECT_FALSE(app->GetWindow(2, out));
    EXPECT_FALSE(out.IsValid());

    w1->SysChangedActive(true);
    EXPECT_EQ(app->RetActiveWindow(), w1);
    EXPECT_EQ(app->RetWindow(1), w1);
    w1->SysChangedActive(false);
    EXPECT_FALSE(app->RetActiveWindow().IsValid());

    // A window with a modal window hands the activation to it.
    ZuWindowRef modal = NewTestWindow(5, 5);
    w2->NotifyInsertModalWindow(modal);
    w2->SysChangedActive(true);
    EXPECT_EQ(app->RetActiveWindow(), modal);
    w2->NotifyRemoveModalWindow(modal);

    modal->Delete();
    w1->Delete();
    EXPECT_EQ(app->RetWindowNum(), 1u);
    EXPECT_EQ(app->RetWindow(0), w2);
    EXPECT_DEATH(app->RemoveWindow(w1), "Failed assertion: this->window_list->Remove \\(window\\)");
    EXPECT_EQ(app->RetWindowNum(), 1u);
    w2->Delete();
    EXPECT_EQ(app->RetWindowNum(), 0u);
}

TEST_F(AppTest, NamedViewsAreFoundByNameAndIndex)
{
    ZuViewRef a = ZuNew<ZuView>(nullptr);
    ZuViewRef b = ZuNew<ZuView>(nullptr);
    ZuViewRef c = ZuNew<ZuView>(nullptr);
    a->SetUserName(ZuAtomRef("x"));
    b->SetUserName(ZuAtomRef("y"));
    c->SetUserName(ZuAtomRef("x"));
    EXPECT_EQ(app->CountNamedViews(), 3u);

    ZuViewRef found;
    EXPECT_TRUE(app->FindViewFromUserName(ZuAtomRef("x"), found));
    EXPECT_EQ(found, a);
    EXPECT_TRUE(app->FindViewFromUserName(ZuAtomRef("x"), 1, found));
    EXPECT_EQ(found, c);
    EXPECT_FALSE(app->FindViewFromUserName(ZuAtomRef("x"), 2, found));
    EXPECT_FALSE(found.IsValid());
    EXPECT_FALSE(app->FindViewFromUserName(ZuAtomRef("z"), found));

    // Renaming moves the registration; clearing the name drops it.
    a->SetUserName(ZuAtomRef("y"));
    EXPECT_TRUE(app->FindViewFromUserName(ZuAtomRef("x"), found));
    EXPECT_EQ(found, c);
    c->SetUserName(ZuAtomRef(""));
    EXPECT_FALSE(app->FindViewFromUserName(ZuAtomRef("x"), found));
    EXPECT_EQ(app->CountNamedViews(), 2u);
    ZuAtomRef name;
    ZuViewRef view;
    EXPECT_FALSE(app->GetNamedView(2, name, view));
    EXPECT_TRUE(app->GetNamedView(0, name, view));
    EXPECT_EQ(name, ZuAtomRef("y"));

    a->SetUserName(ZuAtomRef(""));
    b->SetUserName(ZuAtomRef(""));
    a->Delete();
    b->Delete();
    c->Delete();
}

TEST_F(AppTest, RestoredViewsRegisterAndDeletedViewsLeave)
{
    ZuViewRef p = ZuNew<ZuView>(nullptr);
    ZuViewRef b = ZuNew<ZuView>(nullptr);
    b->SetParent(p);
    b->SetUserName(ZuAtomRef("bee"));
    ZuTestStorageRef s = ZuTestStorage::Make();
    s->StartStoring();
    s->StoreObject(p);
    std::vector<unsigned char> bytes = s->Bytes();
    p->Delete();
    EXPECT_EQ(app->CountNamedViews(), 0u);

    ZuTestStorageRef in = ZuTestStorage::Make();
    in->StartRestoring(bytes);
    ZuObjectRef back;
    in->RestoreObject(back, ZuViewRef::RetRuntime());
    ZuViewRef q(back);
    ASSERT_TRUE(q.IsValid());
    ZuViewRef found;
    ASSERT_TRUE(app->FindViewFromUserName(ZuAtomRef("bee"), found));
    EXPECT_EQ(found->RetParent(), q);
    found = ZuViewRef();
    q->Delete();
    EXPECT_EQ(app->CountNamedViews(), 0u);
}

TEST_F(AppTest, WindowsReportTheListAndTheActiveWindowToTheApplication)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    app->AttachObserver(watcher, ZuAtomRef("notify_window_list_changed"), ZuAtomRef("OnList"), 0);
    app->AttachObserver(watcher, ZuAtomRef("notify_active_window_changed"), ZuAtomRef("OnActive"),
                        0);
    ZuWindowRef w = NewTestWindow(10, 10);
    EXPECT_EQ(watcher->log, "list ");
    w->SysChangedActive(true);
    w->SysChangedActive(false);
    EXPECT_EQ(watcher->log, "list active active ");
    watcher->log.clear();
    w->Delete();
    EXPECT_EQ(watcher->log, "list ");
    app->DetachObserver(watcher);
    watcher->Delete();
}

TEST_F(AppTest, TheMainWindowIsToldAndTheListReportsItsChanges)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    app->AttachObserver(watcher, ZuApp::notify_window_list_changed, ZuAtomRef("Told"), 0);
    ZuWindowRef w1 = NewTestWindow(10, 10);
    EXPECT_EQ(g_log, "Told ");
    // A window inserted twice counts twice.
    app->InsertWindow(w1);
    EXPECT_EQ(app->RetWindowNum(), 2u);
    app->RemoveWindow(w1);

    g_log.clear();
    app->AttachObserver(watcher, ZuApp::notify_main_window_changed, ZuAtomRef("Told"), 0);
    EXPECT_TRUE(app->SetMainWindow(w1));
    EXPECT_TRUE(app->SetMainWindow(w1));
    EXPECT_EQ(g_log, "Told ");
    EXPECT_EQ(app->RetMainWindow(), w1);
    EXPECT_TRUE(w1->RetStyle().TestBit(ZU_WINSTYLE_MAIN));
    ZuValueRef num;
    EXPECT_TRUE(ZuObject::QueryData(app, ZuStringRef("window_num"), num));
    EXPECT_EQ(num->RetCard32(), 1u);
    EXPECT_TRUE(app->SetMainWindow(ZuWindowNull));
    EXPECT_FALSE(w1->RetStyle().TestBit(ZU_WINSTYLE_MAIN));
    w1->Delete();
    app->DetachObserver(watcher);
}

TEST_F(AppTest, ActivationReordersTheWindowsAndReportsOnce)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    app->AttachObserver(watcher, ZuApp::notify_app_activated, ZuAtomRef("Told"), 0);
    app->AttachObserver(watcher, ZuApp::notify_app_deactivated, ZuAtomRef("Told"), 0);
    EXPECT_FALSE(app->IsAppActive());
    app->NotifyActiveApp(true);
    app->NotifyActiveApp(true);
    EXPECT_TRUE(app->IsAppActive());
    EXPECT_EQ(app->reorders, 1u);
    EXPECT_EQ(g_log, "Told ");
    app->NotifyActiveApp(false);
    app->NotifyActiveApp(false);
    EXPECT_EQ(app->reorders, 1u);
    EXPECT_EQ(g_log, "Told Told ");
    app->DetachObserver(watcher);
}

// Activation brings the main window, then the ordinary windows, then the
// tool windows to the front, each window's modal window following it: the
// last ends on top. Hidden and topmost windows are not moved.
TEST_F(AppTest, ReorderingPutsTheMainWindowFirstAndModalWindowsAfterTheirOwner)
{
    auto make = [](std::initializer_list<ZuWinStyleBit> bits, bool show) {
        ZuWinStyle style;
        for (ZuWinStyleBit b : bits)
            style.SetBit(b);
        ZuWindowRef w = ZuNew<ZuWindow>(Zuvi_app_zone);
        w->InitGeom(10, 10, 60, 40, ZuStringRef("w"), style);
        if (show)
            w->ShowNormal();
        return w;
    };
    auto hwnd = [](const ZuWindowRef& w) {
        const ZuGrailWindowRef& screen = w->RetScreenWindow();
        return screen.IsValid() && screen->RetPrivateWindowInfo() != nullptr
                   ? screen->RetPrivateWindowInfo()->hwnd
                   : nullptr;
    };
    ZuWindowRef tool = make({ZU_WINSTYLE_FRAMELESS, ZU_WINSTYLE_TOOL}, true);
    ZuWindowRef plain = make({ZU_WINSTYLE_FRAMELESS}, true);
    ZuWindowRef hidden = make({ZU_WINSTYLE_FRAMELESS}, false);
    ZuWindowRef main = make({ZU_WINSTYLE_FRAMELESS}, true);
    ZuWindowRef modal = make({ZU_WINSTYLE_FRAMELESS}, false);
    modal->SetModalWindowParent(plain);
    modal->ShowNormal();
    app->SetMainWindow(main);
    // Shuffle the screen order first.
    plain->ActivateAsFrontWindow(true);
    main->ActivateAsFrontWindow(true);
    modal->ActivateAsFrontWindow(true);
    tool->ActivateAsFrontWindow(true);

    EXPECT_TRUE(app->ReorderWindows());
    std::vector<HWND> order;
    std::vector<HWND> ours = {hwnd(main), hwnd(plain), hwnd(tool), hwnd(modal)};
    for (HWND h = GetWindow(nullptr, GW_HWNDFIRST); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
        if (std::find(ours.begin(), ours.end(), h) != ours.end())
            order.push_back(h);
    EXPECT_EQ(order, (std::vector<HWND>{hwnd(modal), hwnd(tool), hwnd(plain), hwnd(main)}));
    for (ZuWindowRef* w : {&modal, &tool, &plain, &hidden, &main})
        (*w)->Delete();
}

TEST_F(AppTest, IdleSyncModeLeavesTheWindowsToTheIdleCall)
{
    ZuWindowRef w = NewTestWindow(20, 20);
    TFlushCountRef port = ZuNew<TFlushCount>(nullptr);
    port->Initialise(16, 20, 20);
    w->SetGrailPort(port);
    // What the window delayed so far goes; then nothing is left to flush.
    app->SyncWindows(false);
    port->flushes = 0;
    EXPECT_FALSE(app->SyncWindows(false));

    w->AddDelayedDisplay(ZuRect(2, 2, 5, 5), false);
    app->SetIdleSyncMode(true);
    EXPECT_FALSE(app->SyncWindows(false));
    EXPECT_EQ(port->flushes, 0u);
    EXPECT_FALSE(w->RetDelayedRect().IsEmpty());
    EXPECT_TRUE(app->RetIdleSyncMode());

    EXPECT_TRUE(app->SyncWindows(true));
    EXPECT_FALSE(app->RetIdleSyncMode());
    EXPECT_EQ(port->flushes, 1u);
    EXPECT_TRUE(w->RetDelayedRect().IsEmpty());

    // Out of the mode, the loop's own call synchronises.
    w->AddDelayedDisplay(ZuRect(0, 0, 1, 1), false);
    EXPECT_TRUE(app->SyncWindows(false));
    EXPECT_EQ(port->flushes, 2u);
    w->SetGrailPort(ZuGrailPortRef());
    w->Delete();
    port->Delete();
}

// The windows are walked for what they delayed only when some window was
// given damage since the last walk. A seeded random run of damage (to
// windows before and after one another in the list, given by another
// window's drawing during a walk, to a window out of the list that joins
// it after a walk) leaves after each walk what walking every window would
// still find, and the next walk draws exactly that.
TEST_F(AppTest, AWalkSkippedWithoutNewDamageDrawsWhatEveryWalkWouldDraw)
{
    std::vector<ZuWindowRef> windows;
    std::vector<TFlushCountRef> ports;
    for (int i = 0; i < 5; ++i) {
        windows.push_back(NewTestWindow(20, 20));
        ports.push_back(ZuNew<TFlushCount>(nullptr));
        ports.back()->Initialise(16, 20, 20);
        windows.back()->SetGrailPort(ports.back());
    }
    app->SyncWindows(false);
    // The last window leaves the list: walks pass it by until it joins.
    ASSERT_TRUE(app->RemoveWindow(windows.back()));
    bool out = true;
    std::mt19937 random(20261216);
    auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    auto damage = [&](int i) {
        const double x = pick(0, 15), y = pick(0, 15);
        windows[size_t(i)]->AddDelayedDisplay(ZuRect(x, y, x + 3, y + 3), pick(0, 3) == 0);
    };
    auto pending = [&](bool listed_only) {
        std::vector<bool> held;
        for (size_t i = 0; i < windows.size(); ++i)
            held.push_back(!(listed_only && out && i + 1 == windows.size()) &&
                           !windows[i]->RetDelayedRect().IsEmpty());
        return held;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        switch (pick(0, 4)) {
        case 0:
            break; // nothing new
        case 1:
        case 2:
            for (int n = pick(1, 3); n > 0; --n)
                damage(pick(0, int(windows.size()) - 1));
            break;
        case 3: {
            // A window's drawing gives another damage, before or after it.
            const int a = pick(0, 3), b = pick(0, 3);
            damage(a);
            ports[size_t(a)]->flushed = [&, b] { damage(b); };
            break;
        }
        case 4:
            if (out) {
                ASSERT_TRUE(app->InsertWindow(windows.back()));
                out = false;
            } else {
                ASSERT_TRUE(app->RemoveWindow(windows.back()));
                out = true;
            }
            break;
        }
        const std::vector<bool> before = pending(true);
        const bool any = std::find(before.begin(), before.end(), true) != before.end();
        EXPECT_EQ(app->SyncWindows(pick(0, 1) == 1), any);
        // What a walk of every window still finds now, the next walk
        // draws, and only that.
        const std::vector<bool> left = pending(true);
        const bool left_any = std::find(left.begin(), left.end(), true) != left.end();
        std::vector<unsigned> flushes;
        for (const TFlushCountRef& p : ports)
            flushes.push_back(p->flushes);
        EXPECT_EQ(app->SyncWindows(false), left_any);
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(ports[i]->flushes - flushes[i], left[i] ? 1u : 0u) << i;
    }
    if (out) {
        ASSERT_TRUE(app->InsertWindow(windows.back()));
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        windows[i]->SetGrailPort(ZuGrailPortRef());
        windows[i]->Delete();
        ports[i]->Delete();
    }
}

// Work put off by an object is done before anything else runs (another
// responder's tick, an event, the windows' delayed drawing, a report), once,
// and not before its owner's own tick, which is left to do it or not;
// cancelled, or done by another object's putting off, it is not done again.
TEST_F(AppTest, WorkPutOffIsDoneOnceBeforeAnythingButItsOwnersTick)
{
    static std::string log;
    TTickStepsRef owner = ZuNew<TTickSteps>(nullptr), other = ZuNew<TTickSteps>(nullptr);
    owner->step = [](int) {
        log += "owner ";
        return false;
    };
    other->step = [](int) {
        log += "other ";
        return false;
    };
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    ASSERT_TRUE(app->AttachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"),
                                         ZuStringRef("Heard"), 4));
    ZuDataSlotRef def = Named("def");
    ZuWindowRef window = NewTestWindow(20, 20);
    app->SyncWindows(false);
    std::int64_t t = 1700000000000;
    app->HandleTick(t, false);
    auto put_off = [&](const ZuObjectRef& by) {
        ZuApp::PutOff(by.RetRawObject(), [](ZuObject*) { log += "work "; });
    };
    auto tick = [&](const ZuObjectRef& responder) {
        app->InsertTickResponder(responder, 10, 1, false);
        t += 10;
        app->HandleTick(t, true);
    };
    // What each way does, then what a settling after it still does.
    struct Case {
        const char* what;
        std::function<void()> then;
        const char* want;
        const char* left;
    };
    const Case cases[] = {
        {"the owner's tick", [&] { tick(owner); }, "owner ", "work "},
        {"another's tick", [&] { tick(other); }, "work other ", ""},
        {"the windows' delayed drawing",
         [&] {
             window->AddDelayedDisplay(ZuRect(0, 0, 5, 5), false);
             app->SyncWindows(false);
         },
         "work ", ""},
        {"a report",
         [&] {
             app->ReportAsync(def, ZuAtomRef("notify_Modify"));
             app->FireAsyncEvents();
         },
         "work ", ""},
        {"a walk with nothing to draw, no report",
         [&] {
             app->SyncWindows(false);
             app->FireAsyncEvents();
         },
         "", "work "},
        {"cancelled",
         [&] {
             ZuApp::CancelPutOff(owner.RetRawObject());
             tick(other);
         },
         "other ", ""},
        {"put off by another", [&] { put_off(other); }, "work ", "work "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        put_off(owner);
        c.then();
        EXPECT_EQ(log, c.want);
        log.clear();
        ZuApp::SettlePutOff();
        EXPECT_EQ(log, c.left);
    }
    app->DetachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"), ZuStringRef("Heard"), 4);
    // The application's end drops what is still put off: no later
    // application does it.
    log.clear();
    put_off(owner);
    ZuApp::Kill();
    app = ZuNew<TTestApp>(nullptr);
    ZuApp::Initialise(app);
    ZuApp::SettlePutOff();
    EXPECT_EQ(log, "");
}

TEST_F(AppTest, ReportsAreQueuedOncePerObjectAndDeliveredUnderTheirPath)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    EXPECT_TRUE(app->AttachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"),
                                         ZuStringRef("Heard"), 4));
    EXPECT_TRUE(app->AttachAsyncObserver(watcher, ZuAtomPathRef("ghi.notify_Modify"),
                                         ZuStringRef("Heard"), 5));
    EXPECT_EQ(app->CountAsyncObservers(), 2u);
    EXPECT_FALSE(
        app->AttachAsyncObserver(ZuObjectNull, ZuAtomPathRef("x"), ZuStringRef("Heard"), 0));
    EXPECT_FALSE(app->ReportAsync(ZuObjectNull, ZuAtomRef("notify_Modify")));

    ZuDataSlotRef def = Named("def"), ghi = Named("ghi");
    EXPECT_TRUE(app->ReportAsync(def, ZuAtomRef("notify_Modify")));
    EXPECT_TRUE(app->ReportAsync(def, ZuAtomRef("notify_Modify")));
    EXPECT_TRUE(app->ReportAsync(ghi, ZuAtomRef("notify_Modify")));
    EXPECT_EQ(app->CountAsyncEvents(), 2u);
    EXPECT_TRUE(app->RetFiredAsyncEvent().IsInvalid());

    EXPECT_TRUE(app->FireAsyncEvents());
    // In the order of the reporting objects, each once.
    std::string want = def.RetRawObject() < ghi.RetRawObject()
                           ? "Heard(def.notify_Modify,4) Heard(ghi.notify_Modify,5) "
                           : "Heard(ghi.notify_Modify,5) Heard(def.notify_Modify,4) ";
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(app->CountAsyncEvents(), 0u);
    EXPECT_TRUE(app->RetFiredAsyncEvent().IsInvalid());
    EXPECT_FALSE(app->FireAsyncEvents());

    ZuAtomPathRef path;
    ZuObjectRef actor, observer;
    unsigned id = 0;
    EXPECT_TRUE(app->GetAttachedAsync(0, path, actor, observer, id));
    EXPECT_EQ(observer, watcher);
    EXPECT_TRUE(ZuAtomRef(actor) == "Heard");
    EXPECT_FALSE(app->GetAttachedAsync(2, path, actor, observer, id));

    // Detaching takes the record off the application and off the observer.
    EXPECT_TRUE(app->DetachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"),
                                         ZuStringRef("Heard"), 4));
    EXPECT_EQ(app->CountAsyncObservers(), 1u);
    g_log.clear();
    app->ReportAsync(def, ZuAtomRef("notify_Modify"));
    app->FireAsyncEvents();
    EXPECT_EQ(g_log, "");
    app->DetachAsyncObserver(watcher, ZuAtomPathRef("ghi.notify_Modify"), ZuStringRef("Heard"), 5);
    EXPECT_EQ(app->CountAsyncObservers(), 0u);
}

TEST_F(AppTest, AReportMadeDuringDeliveryWaitsForTheNextFire)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    ZuDataSlotRef def = Named("def");
    app->AttachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"), ZuStringRef("Heard"), 1);
    app->AttachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Again"), ZuStringRef("Heard"), 2);
    watcher->report_from = def;
    app->ReportAsync(def, ZuAtomRef("notify_Modify"));
    EXPECT_TRUE(app->FireAsyncEvents());
    EXPECT_EQ(g_log, "Heard(def.notify_Modify,1) ");
    EXPECT_EQ(app->CountAsyncEvents(), 1u);
    EXPECT_TRUE(app->FireAsyncEvents());
    EXPECT_EQ(g_log, "Heard(def.notify_Modify,1) Heard(def.notify_Again,2) ");
    app->DetachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"), ZuStringRef("Heard"), 1);
    app->DetachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Again"), ZuStringRef("Heard"), 2);
}

// An observer that throws has each report once, and the other observers
// too: every report taken goes to each of its observers, the first fault
// goes on once all are delivered and the second is told on the debugger
// output; nothing stays pending, and the next delivery brings the reports
// made after it, and only those.
TEST_F(AppTest, AnObserverThatThrowsTakesEachReportOnceAndTheOthersStillDo)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    ZuDataSlotRef def = Named("def"), ghi = Named("ghi");
    const struct {
        const char* path;
        const char* actor;
        unsigned id;
    } attached[] = {
        {"def.notify_Modify", "Faulty", 1},
        {"def.notify_Modify", "Heard", 2},
        {"ghi.notify_Modify", "Faulty", 3},
        {"ghi.notify_Modify", "Heard", 4},
    };
    for (const auto& a : attached)
        app->AttachAsyncObserver(watcher, ZuAtomPathRef(a.path), ZuStringRef(a.actor), a.id);
    auto times = [](const std::string& what) {
        int n = 0;
        for (size_t at = 0; (at = g_log.find(what, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };

    DebugCapture capture;
    app->ReportAsync(def, ZuAtomRef("notify_Modify"));
    app->ReportAsync(ghi, ZuAtomRef("notify_Modify"));
    EXPECT_ANY_THROW(app->FireAsyncEvents());
    EXPECT_EQ(times("Faulty(def.notify_Modify,1) "), 1) << g_log;
    EXPECT_EQ(times("Heard(def.notify_Modify,2) "), 1) << g_log;
    EXPECT_EQ(times("Faulty(ghi.notify_Modify,3) "), 1) << g_log;
    EXPECT_EQ(times("Heard(ghi.notify_Modify,4) "), 1) << g_log;
    EXPECT_EQ(app->CountAsyncEvents(), 0u);
    EXPECT_TRUE(app->RetFiredAsyncEvent().IsInvalid());
    EXPECT_EQ(capture.DebugText().find("dx < MAX_LINE_LENGTH"), capture.DebugText().rfind("dx <"))
        << capture.DebugText();
    EXPECT_NE(capture.DebugText().find("dx < MAX_LINE_LENGTH"), std::string::npos);
    EXPECT_TRUE(capture.Boxes().empty());

    g_log.clear();
    app->ReportAsync(ghi, ZuAtomRef("notify_Modify"));
    EXPECT_ANY_THROW(app->FireAsyncEvents());
    EXPECT_EQ(g_log, "Faulty(ghi.notify_Modify,3) Heard(ghi.notify_Modify,4) ");
    g_log.clear();
    EXPECT_FALSE(app->FireAsyncEvents());
    EXPECT_EQ(g_log, "");
    for (const auto& a : attached)
        app->DetachAsyncObserver(watcher, ZuAtomPathRef(a.path), ZuStringRef(a.actor), a.id);
}

TEST_F(AppTest, TickRespondersFormADeltaList)
{
    const std::int64_t t0 = 1700000000000;
    EXPECT_EQ(app->HandleTick(t0, false), -1);
    TTickerRef a = Ticker("a"), b = Ticker("b"), c = Ticker("c");
    app->InsertTickResponder(a, 100, 1, false);
    app->InsertTickResponder(b, 100, 2, false);
    // Shorter: goes first, and the node after it keeps only the rest.
    app->InsertTickResponder(c, 30, 3, false);
    EXPECT_EQ(app->HandleTick(t0, false), 30);
    EXPECT_EQ(app->HandleTick(t0 + 10, false), 20);
    EXPECT_EQ(app->HandleTick(t0 + 30, true), 70);
    EXPECT_EQ(g_log, "c:3 ");
    // Overdue without firing: 0 and nobody called.
    EXPECT_EQ(app->HandleTick(t0 + 120, false), 0);
    EXPECT_EQ(g_log, "c:3 ");
    // Due at the same time: in insertion order; the call answers what it
    // computed before firing, the next one finds the list empty.
    EXPECT_EQ(app->HandleTick(t0 + 120, true), 0);
    EXPECT_EQ(g_log, "c:3 a:1 b:2 ");
    EXPECT_EQ(app->HandleTick(t0 + 130, true), -1);

    // Replacing drops the responder's earlier entry of that id; removing
    // by all ids drops every entry.
    app->InsertTickResponder(a, 50, 1, false);
    app->InsertTickResponder(a, 20, 1, true);
    app->InsertTickResponder(a, 40, 9, false);
    EXPECT_EQ(app->HandleTick(t0 + 130, false), 20);
    app->RemoveTickResponder(a, 0, true);
    EXPECT_EQ(app->HandleTick(t0 + 130, false), -1);
}

// Views, windows and controls are responders, and every responder is a tick
// handler: a view given to the tick list is called with its id.
TEST_F(AppTest, ARespondersTickReachesItsOverride)
{
    TProbeView::log.clear();
    TProbeViewRef view = TProbeView::Make("v");
    EXPECT_TRUE(view->SupportsInterface(&ZuiTickHandler::interface));
    const std::int64_t t0 = 1700000000000;
    app->HandleTick(t0, false);
    app->InsertTickResponder(view, 10, 4, false);
    app->HandleTick(t0 + 10, true);
    EXPECT_EQ(TProbeView::log, "v:Tick4 ");
    // A plain responder takes its tick and does nothing.
    ZuResponderRef plain = ZuNew<ZuResponder>(nullptr);
    EXPECT_TRUE(plain->SupportsInterface(&ZuiTickHandler::interface));
    app->InsertTickResponder(plain, 10, 5, false);
    app->HandleTick(t0 + 20, true);
    EXPECT_EQ(TProbeView::log, "v:Tick4 ");
}

// A tick whose responder throws is spent all the same, and the list is as
// the responder left it: one that asked for no other tick is not called
// again, one that asked for another before it threw is called then. The
// responder due after it is called at the next call, and each responder
// is held by its waiting ticks only.
TEST_F(AppTest, ATickThatThrowsIsSpentAndTheListIsAsTheResponderLeftIt)
{
    const struct {
        const char* name;
        bool again;
    } cases[] = {{"asked for no other tick", false}, {"asked for another", true}};
    std::int64_t t = 1700000000000;
    app->HandleTick(t, false);
    for (const auto& c : cases) {
        g_log.clear();
        TTickStepsRef faulty = ZuNew<TTickSteps>(nullptr);
        faulty->step = [&](int tick) -> bool {
            g_log += "faulty:" + std::to_string(tick) + " ";
            if (tick == 1) {
                if (c.again)
                    ZuApp::Current()->InsertTickResponder(faulty, 5, 0, false);
                throw "dx < MAX_LINE_LENGTH";
            }
            return false;
        };
        TTickerRef after = Ticker("after");
        const unsigned held[2] = {faulty->RetRefCount(), after->RetRefCount()};
        app->InsertTickResponder(faulty, 10, 0, false);
        app->InsertTickResponder(after, 10, 2, false);
        EXPECT_ANY_THROW(app->HandleTick(t += 10, true)) << c.name;
        EXPECT_EQ(g_log, "faulty:1 ") << c.name;
        EXPECT_EQ(faulty->RetRefCount(), held[0] + (c.again ? 1 : 0)) << c.name;
        EXPECT_EQ(app->HandleTick(t, false), 0) << c.name;
        app->HandleTick(t, true);
        EXPECT_EQ(g_log, "faulty:1 after:2 ") << c.name;
        EXPECT_EQ(after->RetRefCount(), held[1]) << c.name;
        EXPECT_EQ(app->HandleTick(t, false), c.again ? 5 : -1) << c.name;
        app->HandleTick(t += 5, true);
        EXPECT_EQ(app->HandleTick(t, false), -1) << c.name;
        EXPECT_EQ(g_log, c.again ? "faulty:1 after:2 faulty:2 " : "faulty:1 after:2 ") << c.name;
        EXPECT_EQ(faulty->RetRefCount(), held[0]) << c.name;
    }
}

// A responder that asks for its next tick from its own tick has its entry
// back (RenewTickResponder): it comes again when due, and no handle to it
// is made or let go on the way (the collector's count of releases stays);
// outside its tick, for another id, or once renewed, the renewal is
// refused. Whatever the tick does after the renewal (throws, or removes
// its entries) leaves the list as it left it.
TEST_F(AppTest, ATickRenewedFromItsOwnTickComesAgainAndLetsGoOfNoHandle)
{
    enum After { NOTHING, THROW, REMOVE, RENEW_AGAIN, OTHER_ID };
    const struct {
        const char* name;
        After after;
        bool again;
    } cases[] = {
        {"renewed", NOTHING, true},
        {"renewed, then thrown", THROW, true},
        {"renewed, then its entries removed", REMOVE, false},
        {"renewed twice", RENEW_AGAIN, true},
        {"renewed for another id", OTHER_ID, false},
    };
    std::int64_t t = 1700000000000;
    app->HandleTick(t, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        TTickStepsRef r = ZuNew<TTickSteps>(nullptr);
        std::vector<bool> renewed;
        r->step = [&](int tick) -> bool {
            g_log += "r:" + std::to_string(tick) + " ";
            if (tick > 3)
                return false;
            const unsigned id = c.after == OTHER_ID ? 7 : 0;
            renewed.push_back(ZuApp::Current()->RenewTickResponder(r.Resolve(), 5, id));
            if (c.after == RENEW_AGAIN) {
                EXPECT_FALSE(ZuApp::Current()->RenewTickResponder(r.Resolve(), 5, 0));
            }
            if (c.after == REMOVE)
                ZuApp::Current()->RemoveTickResponder(r, 0, false);
            if (c.after == THROW)
                throw "dx < MAX_LINE_LENGTH";
            return false;
        };
        EXPECT_FALSE(app->RenewTickResponder(r.Resolve(), 5, 0)) << "outside its tick";
        const unsigned held = r->RetRefCount();
        app->InsertTickResponder(r, 10, 0, false);
        // The releases of the ticks renewed after the first (the first
        // brings the windows up to date; the last, not renewed, lets go of
        // its entry's handle).
        unsigned long releases[2] = {0, 0};
        for (int i = 0; i < 4; ++i) {
            t += i == 0 ? 10 : 5;
            if (c.after == THROW && i < 3)
                EXPECT_ANY_THROW(app->HandleTick(t, true));
            else
                app->HandleTick(t, true);
            if (i == 0 || i == 2)
                releases[i / 2] = ZuObjectRef::RetReleaseCount();
        }
        if (c.again) {
            EXPECT_EQ(g_log, "r:1 r:2 r:3 r:4 ");
            EXPECT_EQ(renewed, std::vector<bool>(3, true));
            EXPECT_EQ(releases[1], releases[0]);
        } else {
            EXPECT_EQ(g_log, "r:1 ");
        }
        EXPECT_EQ(app->HandleTick(t, false), -1);
        EXPECT_EQ(r->RetRefCount(), held);
    }
}

// The wall clock set back an hour counts as no time: the responder
// waiting for 40 ms ticks 40 ms after the step, through the event layer's
// wait, with event times and ticks read from the test clock.
TEST_F(AppTest, AClockSetBackCountsAsNoTimeElapsed)
{
    W32_SetTestClock(1700000000000);
    const std::int64_t t0 = ZuTime::NowGMTAbsTime();
    app->HandleTick(t0, false);
    TTickerRef t = Ticker("t");
    t->quit = true;
    app->InsertTickResponder(t, 40, 7, false);

    W32_SetTestClock(1700000000000 - 3600 * 1000);
    EXPECT_EQ(app->HandleTick(ZuTime::NowGMTAbsTime(), false), 40);
    W32_AdvanceTestClock(25);
    EXPECT_EQ(app->HandleTick(ZuTime::NowGMTAbsTime(), false), 15);
    W32_AdvanceTestClock(15);
    ZuEventRef event = ZuEvent::Current();
    int passes = 0;
    while (event->WaitForEvent() && passes < 10)
        ++passes; // wake-ups posted by the insertion
    EXPECT_EQ(g_log, "t:7 ");
    EXPECT_EQ(event->RetTime(), t0 - 3600 * 1000 + 40);
}

TEST_F(AppTest, TheMainLoopFiresWhatIsPendingAndEndsOnAPostedQuit)
{
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    ZuDataSlotRef def = Named("def");
    app->AttachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"), ZuStringRef("Heard"), 1);
    app->ReportAsync(def, ZuAtomRef("notify_Modify"));
    // A responder due at once ticks during the first wait and quits.
    TTickerRef t = Ticker("t");
    t->quit = true;
    app->HandleTick(ZuTime::NowGMTAbsTime(), false);
    app->InsertTickResponder(t, 0, 1, false);
    app->MainEventLoop();
    EXPECT_EQ(g_log, "Heard(def.notify_Modify,1) t:1 ");
    app->DetachAsyncObserver(watcher, ZuAtomPathRef("def.notify_Modify"), ZuStringRef("Heard"), 1);
}

// An exception thrown while an event is handled ends that event only: the
// window's drawing throws as the loop starts, the first press throws, and
// the loop goes on to the second press, which displays the view anew and
// quits; the window is drawn once its view draws. The first fault is told
// in a box, the second on the debugger output.
TEST_F(AppTest, AFaultWhileAnEventIsHandledIsToldAndTheLoopGoesOn)
{
    ZuWindowRef w = SmallWindow();
    TFaultyViewRef v = ZuNew<TFaultyView>(Zuvi_app_zone);
    v->SetBox(ZuRect(0, 0, 59, 39));
    v->SetParent(w);
    w->ShowNormal();
    app->SyncWindows(false);
    const ZuGrailWindowRef& screen = w->RetScreenWindow();
    ASSERT_TRUE(screen.IsValid() && screen->RetPrivateWindowInfo() != nullptr);
    const HWND hwnd = screen->RetPrivateWindowInfo()->hwnd;
    // The view's green on the screen (which keeps fewer bits).
    auto green = [&] {
        std::uint32_t p = 0;
        W32_HeadlessWindowPixel(hwnd, 30, 20, p);
        return (p & 0xFF00FFu) == 0 && (p & 0xFF00u) >= 0xB000u;
    };
    ASSERT_TRUE(green());

    // Drawing that throws leaves the window's pass closed: many times over,
    // then the window draws again.
    v->draw_faults = 30;
    for (int i = 0; i < 30; ++i)
        EXPECT_ANY_THROW(w->Redraw(ZuRect(0, 0, 59, 39), false));
    w->Redraw(ZuRect(0, 0, 59, 39), false);

    DebugCapture capture;
    v->draw_faults = 1;
    v->press_faults = 1;
    w->Display(true);
    double ox = 0, oy = 0;
    w->GetWindowOrigin(ox, oy);
    for (unsigned buttons : {0u, unsigned(MK_LBUTTON), 0u, unsigned(MK_LBUTTON), 0u})
        W32_HeadlessMouse(int(ox) + 30, int(oy) + 20, buttons);
    app->MainEventLoop();
    EXPECT_EQ(g_log, "press ");
    EXPECT_EQ(v->draw_faults + v->press_faults, 0);
    EXPECT_TRUE(green());
    const std::vector<DebugCapture::Entry> boxes = capture.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find(
                  "error: Exception raised while an event was handled: dx < MAX_LINE_LENGTH"),
              std::string::npos)
        << boxes[0].text;
    EXPECT_NE(capture.DebugText().find("Exception raised while an event was handled: dy < "
                                       "MAX_LINE_LENGTH"),
              std::string::npos)
        << capture.DebugText();
    w->Delete();
}

// Presses queued faster than the window draws: the main loop takes what
// waits before it draws, as a window system sends its paint after the
// input, and draws once the queue is empty; input that keeps coming holds
// the drawing a tenth of a second at most (presses of 30 ms each: drawn
// once they held it that long, then at the end).
TEST_F(AppTest, QueuedInputIsTakenBeforeTheWindowsDrawForATenthOfASecondAtMost)
{
    W32_SetTestClock(1700000000000);
    ZuWindowRef w = SmallWindow();
    TSlowViewRef v = ZuNew<TSlowView>(Zuvi_app_zone);
    v->SetBox(ZuRect(0, 0, 59, 39));
    v->SetParent(w);
    w->ShowNormal();
    app->SyncWindows(false);
    double ox = 0, oy = 0;
    w->GetWindowOrigin(ox, oy);
    const struct {
        int press_ms;
        int presses;
        int draws;
    } cases[] = {{0, 1, 1}, {0, 10, 1}, {30, 10, 3}, {30, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.press_ms) + " ms, " + std::to_string(c.presses));
        v->press_ms = c.press_ms;
        v->presses = v->draws = 0;
        for (int i = 0; i < c.presses; ++i)
            for (unsigned buttons : {unsigned(MK_LBUTTON), 0u})
                W32_HeadlessMouse(int(ox) + 30, int(oy) + 20, buttons);
        ZuEvent::PostQuitEvent();
        app->MainEventLoop();
        EXPECT_EQ(v->presses, c.presses);
        EXPECT_EQ(v->draws, c.draws);
        W32_AdvanceTestClock(1000);
    }
    w->Delete();
}

// A close whose hiding throws (an observer of the window hidden) leaves
// the window hidden, and the next close finishes it: its screen window
// goes. Shown and closed again, it is as any window.
TEST_F(AppTest, ACloseWhoseHidingThrowsFinishesAtTheNextClose)
{
    ZuWindowRef w = SmallWindow();
    TAppWatcherRef watcher = ZuNew<TAppWatcher>(nullptr);
    w->AttachObserver(watcher, ZuWindow::notify_window_hidden, ZuAtomRef("Faulty"), 0);
    w->ShowNormal();
    ASSERT_TRUE(w->RetScreenWindow().IsValid());
    EXPECT_ANY_THROW(w->Close());
    EXPECT_EQ(g_log, "Faulty(-,0) ");
    EXPECT_FALSE(w->IsVisible());
    w->DetachObserver(watcher, ZuWindow::notify_window_hidden, ZuAtomRef("Faulty"), 0);
    w->Close();
    EXPECT_TRUE(w->RetScreenWindow().IsInvalid());
    w->ShowNormal();
    EXPECT_TRUE(w->IsVisible());
    w->Close();
    EXPECT_TRUE(w->RetScreenWindow().IsInvalid());
    w->Delete();
}

// A window whose drawing throws at every pass gives up its damage each
// time: each damage costs one drawing, however many times the loop waits,
// so the loop goes to sleep between ticks; the ticks fire, the window
// after it in the list is drawn each time, the first fault is told in a
// box and the others on the debugger output. Its damage once it draws
// again is drawn. A loop that drew it again before every wait would stop
// at the hundredth drawing, its ticks never fired.
// A responder that asks for its next tick as it is called (the caret's
// blink, the page's 50 ms tick) costs the loop one turn per tick: asking
// on the loop's own thread wakes nothing, and the loop still sleeps until
// the next tick is due and not longer.
TEST_F(AppTest, ATickAskedForOnTheLoopsThreadWakesTheLoopOnlyWhenDue)
{
    // Every event handled takes a report id; a tick is no event.
    unsigned first = 0, last = 0;
    TTickStepsRef ticker = ZuNew<TTickSteps>(nullptr);
    ticker->step = [&](int tick) {
        if (tick == 1)
            first = ZuObject::global_report_id;
        if (tick < 20)
            return true;
        last = ZuObject::global_report_id;
        ZuEvent::PostQuitEvent();
        return false;
    };
    app->HandleTick(ZuTime::NowGMTAbsTime(), false);
    app->InsertTickResponder(ticker, 0, 0, false);
    app->MainEventLoop();
    EXPECT_EQ(ticker->ticks, 20);
    EXPECT_EQ(last - first, 0u);
}

TEST_F(AppTest, ATickAskedForInTheIdleStepOfAWaitInsideATickIsCalledWhenDue)
{
    ZuWinStyle style;
    style.SetBit(ZU_WINSTYLE_FRAMELESS);
    ZuWindowRef w = ZuNew<ZuWindow>(Zuvi_app_zone);
    w->InitGeom(10, 10, 60, 40, ZuStringRef("w"), style);
    TFaultyViewRef v = ZuNew<TFaultyView>(Zuvi_app_zone);
    v->SetBox(ZuRect(0, 0, 59, 39));
    v->SetParent(w);
    w->ShowNormal();
    app->SyncWindows(false);

    TTickStepsRef inner = ZuNew<TTickSteps>(nullptr);
    inner->step = [](int) {
        ZuEvent::PostQuitEvent();
        return false;
    };
    bool asked = false;
    v->drawn = [&] {
        if (!asked)
            app->InsertTickResponder(inner, 5, 0, false);
        asked = true;
    };
    TTickStepsRef outer = ZuNew<TTickSteps>(nullptr);
    outer->step = [&](int) {
        // Drawn in the idle step of this wait only.
        app->SetIdleSyncMode(true);
        w->Display(true);
        const ZuEventRef& e = ZuEvent::Current();
        while (e->WaitForEvent())
            e->DispatchEvent();
        ZuEvent::PostQuitEvent();
        return false;
    };
    // Should a wait sleep past the tick, a wake-up from another thread
    // ends the test rather than the test's time.
    std::mutex m;
    std::condition_variable cv;
    bool over = false, woken = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return over; })) {
            woken = true;
            ZuEvent::PostWakeUpEvent();
        }
    });
    app->HandleTick(ZuTime::NowGMTAbsTime(), false);
    app->InsertTickResponder(outer, 0, 0, false);
    app->MainEventLoop();
    {
        std::lock_guard<std::mutex> lock(m);
        over = true;
    }
    cv.notify_all();
    watch.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(outer->ticks, 1);
    EXPECT_EQ(inner->ticks, 1);
    EXPECT_FALSE(woken) << "the wait slept past the tick asked for in its idle step";
    // The inner wait ended the outer one with its own quit: the quit the
    // outer responder posted is let go of.
    ZuEvent::PostQuitEvent();
    while (ZuEvent::Current()->WaitForEvent())
        ZuEvent::Current()->DispatchEvent();
    v->drawn = nullptr;
    w->Delete();
}

TEST_F(AppTest, AWindowWhoseDrawingAlwaysThrowsLetsTheLoopSleep)
{
    ZuWinStyle style;
    style.SetBit(ZU_WINSTYLE_FRAMELESS);
    ZuWindowRef w[2];
    TFaultyViewRef v[2];
    for (int i = 0; i < 2; ++i) {
        w[i] = ZuNew<ZuWindow>(Zuvi_app_zone);
        w[i]->InitGeom(10 + 100 * i, 10, 60, 40, ZuStringRef("w"), style);
        v[i] = ZuNew<TFaultyView>(Zuvi_app_zone);
        v[i]->SetBox(ZuRect(0, 0, 59, 39));
        v[i]->SetParent(w[i]);
        w[i]->ShowNormal();
    }
    app->NotifyActiveWindow(w[1]);
    ASSERT_TRUE(app->RetWindow(0) == w[0] && app->RetWindow(1) == w[1]);
    app->SyncWindows(false);
    auto green = [&](int i) {
        const ZuGrailWindowRef& screen = w[i]->RetScreenWindow();
        std::uint32_t p = 0;
        W32_HeadlessWindowPixel(screen->RetPrivateWindowInfo()->hwnd, 30, 20, p);
        return (p & 0xFF00FFu) == 0 && (p & 0xFF00u) >= 0xB000u;
    };
    ASSERT_TRUE(green(0) && green(1));

    DebugCapture capture;
    v[0]->draw_faults = 1000;
    v[0]->quit_at_draw = v[0]->draws + 100;
    const int first_draws[2] = {v[0]->draws, v[1]->draws};
    // Both windows damaged at the start and at each of six ticks; at the
    // seventh the first one draws again; the eighth quits.
    std::vector<int> draws_at_tick;
    TTickStepsRef ticker = ZuNew<TTickSteps>(nullptr);
    ticker->step = [&](int tick) {
        draws_at_tick.push_back(v[0]->draws - first_draws[0]);
        if (tick <= 6) {
            w[0]->Display(true);
            w[1]->Display(true);
        } else if (tick == 7) {
            v[0]->draw_faults = 0;
            w[0]->Display(true);
        } else {
            ZuEvent::PostQuitEvent();
            return false;
        }
        return true;
    };
    w[0]->Display(true);
    w[1]->Display(true);
    app->HandleTick(ZuTime::NowGMTAbsTime(), false);
    app->InsertTickResponder(ticker, 0, 0, false);
    app->MainEventLoop();

    EXPECT_EQ(ticker->ticks, 8);
    EXPECT_EQ(draws_at_tick, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(v[0]->draws - first_draws[0], 8);
    EXPECT_EQ(v[1]->draws - first_draws[1], 7);
    EXPECT_TRUE(green(0));
    EXPECT_TRUE(green(1));
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_NE(capture.Boxes()[0].text.find(
                  "Exception raised while an event was handled: dx < MAX_LINE_LENGTH"),
              std::string::npos);
    std::string text = capture.DebugText();
    int told = 0;
    for (size_t at = 0; (at = text.find("dx < MAX_LINE_LENGTH", at)) != std::string::npos; ++at)
        ++told;
    EXPECT_EQ(told, 6);
    for (ZuWindowRef& window : w)
        window->Delete();
}
