#include "si/app.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "sd/common/sd_file.h"
#include "sd/win32/sd_win32clipboard.h"
#include "sd/win32/sd_event.h"
#include "si/asyncobs.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/event.h"
#include "si/flagscope.h"
#include "si/gcthread.h"
#include "si/globallock.h"
#include "si/grailwdo.h"
#include "si/itickhandler.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "si/pubdata.h"
#include "si/rtclass.h"
#include "si/thread.h"
#include "si/time.h"
#include "si/typedef.h"
#include "si/values.h"

ZU_IMPLEMENT_CLASS(ZuApp, "si/app", ZU_CLASS_SINGLETON | ZU_CLASS_NOT_STORED)

ZuAtomRef ZuApp::notify_window_list_changed;
ZuAtomRef ZuApp::notify_active_window_changed;
ZuAtomRef ZuApp::notify_app_activated;
ZuAtomRef ZuApp::notify_app_deactivated;
ZuAtomRef ZuApp::notify_main_window_changed;

unsigned ZuApp::current_num = 0;
std::uint64_t ZuApp::stack_base = 0;
bool ZuApp::stack_upward = false;
std::int64_t ZuApp::last_tick_time = 0;
bool ZuApp::last_tick_set = false;
std::uintptr_t ZuApp::memory_report_address = 0;

ZU_EXPORT_NOTIFY(ZuApp, window_list_changed, "notify_window_list_changed",
                 &ZuApp::notify_window_list_changed)
ZU_EXPORT_NOTIFY(ZuApp, active_window_changed, "notify_active_window_changed",
                 &ZuApp::notify_active_window_changed)
ZU_EXPORT_NOTIFY(ZuApp, app_activated, "notify_app_activated", &ZuApp::notify_app_activated)
ZU_EXPORT_NOTIFY(ZuApp, app_deactivated, "notify_app_deactivated", &ZuApp::notify_app_deactivated)
ZU_EXPORT_NOTIFY(ZuApp, main_window_changed, "notify_main_window_changed",
                 &ZuApp::notify_main_window_changed)

// The published data and the notifications that tell of their changes.
static Zuvi_NotifyExport zuvi_notify_ZuApp_main_window(&ZuAppRef::RetRuntime(),
                                                       "notify_main_window_changed", "main_window",
                                                       nullptr);
static Zuvi_NotifyExport zuvi_notify_ZuApp_window_list(&ZuAppRef::RetRuntime(),
                                                       "notify_window_list_changed", "window_list",
                                                       nullptr);
static Zuvi_NotifyExport zuvi_notify_ZuApp_window_num(&ZuAppRef::RetRuntime(),
                                                      "notify_window_list_changed", "window_num",
                                                      nullptr);
static Zuvi_NotifyExport zuvi_notify_ZuApp_active_window(&ZuAppRef::RetRuntime(),
                                                         "notify_active_window_changed",
                                                         "active_window", nullptr);

struct ZuApp::TickNode {
    TickNode* next = nullptr;
    TickNode* prev = nullptr;
    ZuObjectRef responder;
    int delay = 0; // from the node before (from now for the head)
    unsigned id = 0;
};

namespace {

ZuAppRef& CurrentApp()
{
    static ZuAppRef app;
    return app;
}

ZuApp* AppOf(ZuObject* object)
{
    return static_cast<ZuApp*>(object);
}

void GetMainWindow(ZuValueRef& value, ZuObject* object)
{
    value = ZuValueRef(ZuObjectRef(AppOf(object)->RetMainWindow()));
}

bool SetMainWindowData(const ZuValueRef& value, ZuObject* object)
{
    ZuObjectRef o = value.IsValid() ? value->RetObject() : ZuObjectRef();
    if (o.IsValid() && !o->IsKindOf(ZuWindowRef::RetRuntime()))
        return false;
    return AppOf(object)->SetMainWindow(ZuWindowRef(o));
}

void GetWindowList(ZuValueRef& value, ZuObject* object)
{
    value = ZuValueRef(ZuObjectRef(AppOf(object)->RetWindowList()));
}

void GetWindowNum(ZuValueRef& value, ZuObject* object)
{
    value = ZuValueRef(AppOf(object)->RetWindowNum());
}

void GetActiveWindow(ZuValueRef& value, ZuObject* object)
{
    value = ZuValueRef(ZuObjectRef(AppOf(object)->RetActiveWindow()));
}

void GetAppDirectory(ZuValueRef& value, ZuObject* object)
{
    value = ZuValueRef(ZuObjectRef(AppOf(object)->RetAppDirectory()));
}

void GetZuviDirectory(ZuValueRef& value, ZuObject* object)
{
    value = ZuValueRef(ZuObjectRef(AppOf(object)->RetZuviDirectory()));
}

void DeclareAppData(ZuRuntime* runtime)
{
    static Zuvi_PubDataDef items[] = {
        {&ZuAppRef::RetRuntime(), "main_window", "main document window", &ZuWindow_type, true, true,
         &GetMainWindow, &SetMainWindowData},
        {&ZuAppRef::RetRuntime(), "window_list", "List of windows", &ZuList_type, true, false,
         &GetWindowList, nullptr},
        {&ZuAppRef::RetRuntime(), "window_num", "Number of windows", &Card32_type, true, false,
         &GetWindowNum, nullptr},
        {&ZuAppRef::RetRuntime(), "active_window", "Active window", &ZuWindow_type, true, false,
         &GetActiveWindow, nullptr},
        {&ZuAppRef::RetRuntime(), "app_directory", "Application directory", &ZuString_type, true,
         false, &GetAppDirectory, nullptr},
        {&ZuAppRef::RetRuntime(), "zuvi_directory", "Zuvi system directory", &ZuString_type, true,
         false, &GetZuviDirectory, nullptr},
    };
    for (Zuvi_PubDataDef& item : items)
        runtime->PublishData(item);
}

Zuvi_PubDataExport app_data(&DeclareAppData, ZuAppRef::RetRuntime());

// What the event layer asks of the application while it waits: its next
// tick, or the end of the user's rest when memory waits to go back, if
// sooner (the wait then ends, and the idle turn gives it back).
int TickLink(std::int64_t now, bool fire)
{
    const ZuAppRef& app = CurrentApp();
    if (app.IsInvalid())
        return -1;
    const int tick = app->HandleTick(now, fire);
    if (fire)
        return tick;
    int rest = app->RetGiveBackDelay(now);
    // Rested, and memory still to go back: the idle turn before this wait
    // gave way to input, which the wait takes first; it tries again a
    // little later should that input not count.
    if (rest == 0)
        rest = 50;
    if (rest < 0)
        return tick;
    return tick < 0 ? rest : std::min(tick, rest);
}

// The give-back's look at the input queue, between its pieces: at most
// once a millisecond (a look asks the display for what it sent).
bool InputCame()
{
    // A clock set back looks again at once.
    static std::int64_t last = 0;
    const std::int64_t now = ZuTime::NowGMTAbsTime();
    if (now >= last && now - last < 1)
        return false;
    last = now;
    return ZuEvent::InputPending();
}

// Whether a local of a frame below the caller's lies above an address:
// the stack grows upward. The comparison is made here, so that no address
// of a local outlives its frame.
__attribute__((noinline)) bool DeeperLocalLiesAbove(std::uint64_t address)
{
    volatile char here = 0;
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(&here)) > address;
}

ZuDictRef NewDict(ZuMemZone* zone, bool duplicates, bool keys_equal, bool values_equal)
{
    ZuDictRef d = ZuNew<ZuDict>(zone, __LINE__, ZU_SRC_FILE);
    d->SetAllowDuplicates(duplicates);
    d->SetCompKeyUsingIsEqual(keys_equal);
    d->SetCompValueUsingIsEqual(values_equal);
    return d;
}

// The memory report of function key 10: what the zones know of the
// address.
void ReportMemory(std::uintptr_t address)
{
    const void* p = reinterpret_cast<const void*>(address);
    ZuMemZone* zone = nullptr;
    const char* name = nullptr;
    const char* file = nullptr;
    unsigned line = 0;
    if (ZuMemZone::FindZone(p, zone) && zone != nullptr &&
        zone->AboutBasePointer(p, name, line, file))
        Zuvi_Trace("Memory report %p: %s allocated at %s:%u\n", p, name ? name : "?",
                   file ? file : "?", line);
    else
        Zuvi_Trace("Memory report %p: not a block of any zone\n", p);
}

bool Holds(const ZuListRef& list, const ZuObjectRef& object)
{
    unsigned index = 0;
    return list->Find(object, index);
}

// The library's start-up (si/maininit): the application is made by the
// class name "App" and held typed, so that a program whose "App" is no
// application stops the start-up with an exception. Shut-down kills it
// first, while the managers it may use still exist; a start-up that fails
// after installing it kills it where it was installed.
ZuAppRef& StartedApp()
{
    static ZuAppRef app;
    return app;
}

void MakeApplication()
{
    StartedApp() =
        ZuAppRef(ZuObjectRef(ZuClassFactory::New("App", Zuvi_app_zone, __LINE__, ZU_SRC_FILE)));
}

void DropApplication()
{
    StartedApp() = ZuAppNull;
}

void InstallApplication()
{
    ZuApp::Initialise(StartedApp());
}

void KillApplication()
{
    if (ZuApp::Current().IsValid())
        ZuApp::Kill();
}

void StartApplication()
{
    StartedApp()->Initialise(true);
}

void RunApplication()
{
    StartedApp()->MainEventLoop();
}

const ZuObjectRef& CurrentAsObject()
{
    return CurrentApp();
}

// What the screen windows ask of the application.
bool AppActiveLink()
{
    const ZuAppRef& app = CurrentApp();
    return !app.IsValid() || app->IsAppActive();
}

void ReorderLink()
{
    const ZuAppRef& app = CurrentApp();
    if (app.IsValid())
        app->ReorderWindows();
}

void ActiveAppLink(bool active)
{
    const ZuAppRef& app = CurrentApp();
    if (app.IsValid())
        app->NotifyActiveApp(active);
}

struct StartSteps {
    StartSteps()
    {
        Zuvi_grail_window_links.app_active = &AppActiveLink;
        Zuvi_grail_window_links.reorder_windows = &ReorderLink;
        Zuvi_grail_window_links.notify_active_app = &ActiveAppLink;
        Zuvi_SetStartStep("application", &MakeApplication, &DropApplication);
        Zuvi_SetStartStep("application install", &InstallApplication, &KillApplication);
        Zuvi_SetStartStep("application start", &StartApplication, nullptr);
        Zuvi_SetStartStep("main event loop", &RunApplication, &KillApplication);
        Zuvi_SetApplicationAccessor(&CurrentAsObject);
    }
} start_steps;

} // namespace

// ---------------------------------------------------------------- life

ZuApp::ZuApp()
{
    if (current_num != 0)
        Zuvi_ErrorAbort("Failed assertion: ZuApp::current_num == 0", __LINE__, ZU_SRC_FILE);
    ZuEvent::Initialise();
    // Another program's request for the clipboard writes the promised
    // stream, which makes and drops handles: it waits while this thread
    // is in the middle of a walk of them (the collector's pass, which
    // looks at the input queue and so takes the display's events).
    Zuvi_Win32Clipboard::ServeOutsideWalks();
    build_enabled = true;
    app_active = false;
    idle_sync_mode = false;
    window_list = ZuNew<ZuList>(RetMemZone(), __LINE__, ZU_SRC_FILE);
    window_list->SetInsertMode(false);
    tick_head = tick_tail = nullptr;
    window_count = 0;
    event_time = 0;
    async_observers = NewDict(RetMemZone(), true, true, true);
    pending_events = NewDict(RetMemZone(), false, false, true);
    spare_events = NewDict(RetMemZone(), false, false, true);
    named_views = NewDict(RetMemZone(), true, false, false);
    app_directory = Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_APP);
    zuvi_directory = Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI);
    SetUserName(ZuAtomRef("Application"));
}

ZuApp::~ZuApp()
{
    FreeTickNodes();
    ZuEvent::Kill();
}

void ZuApp::FreeTickNodes()
{
    while (tick_head != nullptr) {
        TickNode* node = tick_head;
        tick_head = node->next;
        node->~TickNode();
        Zuvi_sys_zone->Free(node, __LINE__, ZU_SRC_FILE);
    }
    tick_tail = nullptr;
}

const ZuAppRef& ZuApp::Current()
{
    return CurrentApp();
}

void ZuApp::Initialise(const ZuAppRef& app)
{
    if (current_num != 0)
        Zuvi_ErrorAbort("Failed assertion: ZuApp::current_num == 0", __LINE__, ZU_SRC_FILE);
    if (stack_base == 0) {
        volatile char here = 0;
        stack_base = std::uint64_t(reinterpret_cast<std::uintptr_t>(&here));
        stack_upward = DeeperLocalLiesAbove(stack_base);
    }
    CurrentApp() = app;
    current_num = 1;
    Zuvi_event_links.handle_tick = &TickLink;
    Zuvi_event_links.idle = &ZuApp::IdleTurn;
}

void ZuApp::Kill()
{
    if (current_num != 1)
        Zuvi_ErrorAbort("Failed assertion: ZuApp::current_num == 1", __LINE__, ZU_SRC_FILE);
    ZuAppRef& app = CurrentApp();
    // What a view put off goes with it: nothing is shown any more, and no
    // later application (the next test of a suite) does it.
    CancelPutOff(nullptr);
    if (app.IsValid()) {
        // A window's deletion takes it off the list, so the list is read
        // first.
        std::vector<ZuWindowRef> windows;
        ZuWindowRef w;
        for (unsigned i = 0; app->GetWindow(i, w); ++i)
            windows.push_back(w);
        w = ZuWindowNull;
        for (ZuWindowRef& window : windows)
            if (window.IsValid())
                window->Delete();
        windows.clear();
        if (app->window_list.IsValid())
            app->window_list->RemoveAll();
        app->Delete();
        app->MarkAsDeadButOne(app);
    }
    Zuvi_event_links.handle_tick = nullptr;
    Zuvi_event_links.idle = nullptr;
    app = ZuAppNull;
    current_num = 0;
}

bool ZuApp::IsOnStack(const void* address)
{
    return IsOnStack(std::uint64_t(reinterpret_cast<std::uintptr_t>(address)));
}

bool ZuApp::IsOnStack(std::uint64_t address)
{
    if (!ZuThread::IsMainThread() || stack_base == 0)
        return false;
    volatile char here = 0;
    std::uint64_t top = std::uint64_t(reinterpret_cast<std::uintptr_t>(&here));
    if (stack_upward) {
        if (!(top > stack_base))
            Zuvi_ErrorAbort("Failed assertion: top > ZuApp::stack_base", __LINE__, ZU_SRC_FILE);
        return address >= stack_base && address <= top;
    }
    if (!(top < stack_base))
        Zuvi_ErrorAbort("Failed assertion: top < ZuApp::stack_base", __LINE__, ZU_SRC_FILE);
    return address >= top && address <= stack_base;
}

void ZuApp::Initialise(bool build)
{
    InsertField(ZuAtomRef("Application"), ZuObjectRef(this));
    build_enabled = build;
    // No builder class belongs to the library: asking the class factory for
    // an unknown class would end the start-up, so building stays off unless
    // the program brings one.
    ZuRuntimeRef rt;
    if (build && ZuClassFactory::GetClass("ZuBuilder", rt))
        SetBuilder(ZuObjectRef(ZuClassFactory::New(rt, RetMemZone(), __LINE__, ZU_SRC_FILE)));
}

bool ZuApp::SetBuilder(const ZuObjectRef& b)
{
    builder = b;
    return true;
}

bool ZuApp::GetBuilder(ZuObjectRef& out) const
{
    out = builder;
    return true;
}

const ZuObjectRef& ZuApp::RetBuilder() const
{
    return builder;
}

bool ZuApp::IsBuildEnabled() const
{
    return build_enabled && builder.IsValid();
}

void ZuApp::StoreInstance(const ZuStorageRef&)
{
    Zuvi_ErrorAbort("Trying to store Application", __LINE__, ZU_SRC_FILE);
}

void ZuApp::RestoreInstance(const ZuStorageRef&)
{
    Zuvi_ErrorAbort("Trying to restore Application", __LINE__, ZU_SRC_FILE);
}

void ZuApp::Delete()
{
    if (window_list.IsValid())
        window_list->RemoveAll();
    if (named_views.IsValid())
        named_views->RemoveAll();
    main_window = ZuWindowNull;
    active_window = ZuWindowNull;
    builder = ZuObjectRef();
    ZuDataSlot::Delete();
}

// ---------------------------------------------------------------- main loop

void ZuApp::FinishEvent()
{
    // The memory this frees, and what a document that went leaves holding
    // itself, go back to the system once the user rests (IdleTurn): the
    // pass and the trim cost a big drawing a tenth of a second, which
    // neither the next pixels nor the user's next gesture need wait for.
    ZuObjectRef::RealiseDeletions();
    // The rest is counted from here; a wake-up (a tick asked for) is none
    // of the user's.
    const ZuEventRef& event = ZuEvent::Current();
    const ZuAppRef& app = CurrentApp();
    if (app.IsValid() && (event.IsInvalid() || event->RetType() != ZU_EVENT_WAKE_UP)) {
        app->last_event_end = ZuTime::NowGMTAbsTime();
        // The collector's pass waits for the same rest.
        Zuvi_NoteEventEnd(app->last_event_end);
    }
}

namespace {

// Tells of the exception being handled, which escaped the handling of an
// event: the loop's first in a message box, the later ones on the debugger
// output, so that a fault met at every event does not hold the user in
// boxes.
void TellEventFault(bool& told)
{
    char text[400];
    int line = __LINE__;
    const char* file = ZU_SRC_FILE;
    try {
        throw;
    } catch (const ZuException& e) {
        std::snprintf(text, sizeof text, "Zuvi exception raised while an event was handled");
        if (e.RetThrowSrcFile() != nullptr) {
            line = int(e.RetThrowSrcLine());
            file = e.RetThrowSrcFile();
        }
    } catch (const std::exception& e) {
        std::snprintf(text, sizeof text, "Exception raised while an event was handled: %s",
                      e.what());
    } catch (const char* e) {
        // The raster engine's refusals are fixed texts.
        std::snprintf(text, sizeof text, "Exception raised while an event was handled: %s",
                      e != nullptr ? e : "");
    } catch (...) {
        std::snprintf(text, sizeof text, "Unknown exception raised while an event was handled");
    }
    if (told) {
        Zuvi_DebugString(text, line, file);
        return;
    }
    told = true;
    Zuvi_ErrorPrint(text, line, file);
}

} // namespace

// An exception that escapes the handling of an event (its handlers, the
// drawing and the reports that follow it) ends that event only: it is told,
// and the loop goes on with the next event, the document as the handlers
// left it.
void ZuApp::MainEventLoop()
{
    fault_told = false;
    try {
        FireAsyncEvents();
        SyncWindows(false);
    } catch (...) {
        TellEventFault(fault_told);
    }

    ZuThreadRef collector = ZuNew<ZuThread>(RetMemZone(), __LINE__, ZU_SRC_FILE);
    collector->SetPerformer(ZuNew<GCThread>(RetMemZone(), __LINE__, ZU_SRC_FILE));
    bool collecting = collector->Run();

    ZuEventRef event = ZuEvent::Current();
    bool running = event.IsValid();
    while (running) {
        try {
            running = event->WaitForEvent();
            if (running)
                HandleEvent(event);
        } catch (...) {
            TellEventFault(fault_told);
        }
    }

    collector->RequestStop();
    while (collecting && !collector->IsDead()) {}
    collector->Delete();
}

void ZuApp::HandleEvent(const ZuEventRef& event)
{
    SettlePutOff();
    ZuObject::NewReportID();
    event_time = event->RetTime();
    if (event->RetType() == ZU_EVENT_KEY_DOWN && event->RetKey().type == ZU_KEY_FUNCTION) {
        if (event->RetKey().code == 10)
            ReportMemory(memory_report_address);
        else if (event->RetKey().code == 11)
            Zuvi_CollectGarbage(false);
    }
    event->DispatchEvent();
    const bool draw = !HoldDrawing();
    if (draw)
        SyncWindows(false);
    FireAsyncEvents();
    if (draw)
        SyncWindows(false);
    FinishEvent();
}

int ZuApp::RetGiveBackDelay(std::int64_t now) const
{
    if (!Zuvi_GiveBackWanted())
        return -1;
    // A clock set back counts as no rest yet (the idle turn starts the
    // rest again from its reading).
    const std::int64_t rested = now - last_event_end;
    if (rested < 0)
        return kRestBeforeGiveBack;
    return rested >= kRestBeforeGiveBack ? 0 : int(kRestBeforeGiveBack - rested);
}

// Input already queued is taken before the windows draw, as a window system
// sends its paint after the input: keys typed faster than a redraw (digits
// in a field the view follows) fold into one redraw of what they left. The
// wait draws them once the queue is empty (IdleTurn); input that never
// stops still shows itself, the windows drawn when it has held them that
// long.
bool ZuApp::HoldDrawing()
{
    constexpr std::int64_t kHoldAtMost = 100; // milliseconds
    if (!ZuEvent::InputPending() && !ZuEvent::AwaitInput()) {
        drawing_held_since = -1;
        return false;
    }
    const std::int64_t now = ZuTime::NowGMTAbsTime();
    if (drawing_held_since < 0 || now < drawing_held_since)
        drawing_held_since = now;
    if (now - drawing_held_since >= kHoldAtMost) {
        drawing_held_since = -1;
        return false;
    }
    return true;
}

void ZuApp::AwaitInputBeforeDrawing(int milliseconds)
{
    ZuEvent::AwaitInputFor(milliseconds);
}

namespace {

// The put-off work: the user-interface thread's alone.
const ZuObject* g_put_off_owner = nullptr;
void (*g_put_off_work)(ZuObject*) = nullptr;

} // namespace

void ZuApp::PutOff(const ZuObject* owner, void (*work)(ZuObject* owner))
{
    if (g_put_off_owner != nullptr && g_put_off_owner != owner)
        SettlePutOff();
    g_put_off_owner = owner;
    g_put_off_work = work;
}

void ZuApp::SettlePutOff()
{
    // Taken first: the work may put something off anew.
    const ZuObject* owner = g_put_off_owner;
    void (*work)(ZuObject*) = g_put_off_work;
    g_put_off_owner = nullptr;
    g_put_off_work = nullptr;
    if (owner != nullptr && work != nullptr)
        work(const_cast<ZuObject*>(owner));
}

void ZuApp::CancelPutOff(const ZuObject* owner)
{
    if (owner == nullptr || g_put_off_owner == owner) {
        g_put_off_owner = nullptr;
        g_put_off_work = nullptr;
    }
}

bool ZuApp::SyncWindows(bool idle)
{
    if (idle_sync_mode) {
        if (!idle)
            return false;
        ResetIdleSyncMode();
    }
    if (window_count == 0)
        return false;
    // Nothing delayed since the last walk: every window's delayed drawing
    // went then (drawn, or given up by a drawing that threw). The loop
    // asks several times a turn, and a program has dozens of windows.
    const std::uint64_t damage = ZuWindow::RetDamageCount();
    if (damage == walked_damage)
        return false;
    walked_damage = damage;
    SettlePutOff();
    bool flushed = false;
    ZuWindowRef w;
    for (unsigned i = 0; GetWindow(i, w); ++i) {
        // A window whose drawing throws has given its damage up: the fault
        // is told, and the windows after it are drawn all the same.
        try {
            if (w->RedrawDelayedDisplay() && w->RetGrailPort().IsValid()) {
                w->RetGrailPort()->Flush();
                flushed = true;
            }
        } catch (...) {
            TellEventFault(fault_told);
        }
    }
    return flushed;
}

// Nothing the idle call does may throw out of it: the wait it comes before
// would be cut short, and the loop would call it again at once, round and
// round without ever waiting.
void ZuApp::IdleTurn()
{
    const ZuAppRef& app = CurrentApp();
    if (app.IsInvalid())
        return;
    // The queue is empty: what input held is drawn now.
    app->drawing_held_since = -1;
    try {
        app->FireAsyncEvents();
        app->SyncWindows(true);
        // The windows drawn, the memory let go of goes back once the user
        // has rested (the wait ends then for it), in pieces that give way
        // to input: it is taken first, and the next rest gives back the
        // rest. A user who acts never waits for it.
        const std::int64_t now = ZuTime::NowGMTAbsTime();
        // A clock set back starts the rest again from its new reading,
        // rather than putting it off until the clock is back where it was.
        if (now < app->last_event_end)
            app->last_event_end = now;
        if (!ZuEvent::InputPending() && app->RetGiveBackDelay(now) == 0)
            Zuvi_GiveMemoryBack(&InputCame);
    } catch (...) {
        TellEventFault(app->fault_told);
    }
}

bool ZuApp::SetIdleSyncMode(bool on)
{
    idle_sync_mode = on;
    return true;
}

bool ZuApp::ResetIdleSyncMode()
{
    idle_sync_mode = false;
    return true;
}

bool ZuApp::RetIdleSyncMode() const
{
    return idle_sync_mode;
}

// ---------------------------------------------------------------- ticks

namespace {

// Whether this thread is calling tick responders (HandleTick firing).
thread_local bool calling_ticks = false;

// A change of the tick list wakes the waiting loop, which then reads the
// list again. A responder that asks for its next tick as it is called
// (the caret's blink, the page's 50 ms tick) is called by the loop's own
// wait, which reads the list again as soon as the call returns: a wake-up
// then would only cost one more empty turn of the loop per tick. A wait
// begun meanwhile (a box opened by the responder) is woken as ever.
void WakeWaitingLoop()
{
    if (calling_ticks && ZuThread::IsLoopThread()) {
        const ZuEventRef& event = ZuEvent::Current();
        if (event.IsValid() && !event->IsWaitingForEvent())
            return;
    }
    ZuEvent::PostWakeUpEvent();
}

} // namespace

bool ZuApp::InsertTickResponder(const ZuObjectRef& responder, int delay, unsigned id, bool replace)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
    if (replace)
        RemoveTickResponder(responder, id, false);
    void* block = Zuvi_sys_zone->Alloc(sizeof(TickNode), "ZuApp tick", __LINE__, ZU_SRC_FILE);
    TickNode* node = ::new (block) TickNode();
    node->responder = responder;
    node->id = id;
    LinkTickNode(node, delay);
    WakeWaitingLoop();
    return true;
}

bool ZuApp::RenewTickResponder(const ZuObject* responder, int delay, unsigned id)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
    TickNode* node = tick_firing;
    if (node == nullptr || tick_renewed || responder == nullptr ||
        node->responder.Resolve() != responder || node->id != id)
        return false;
    tick_renewed = true;
    LinkTickNode(node, delay);
    WakeWaitingLoop();
    return true;
}

void ZuApp::LinkTickNode(TickNode* node, int delay)
{
    // Past every node due at or before the same time, counting their
    // delays off; the node after takes the rest off its own.
    std::int64_t remaining = delay;
    TickNode* at = tick_head;
    while (at != nullptr && at->delay <= remaining) {
        remaining -= at->delay;
        at = at->next;
    }
    node->delay = int(remaining);
    node->next = at;
    node->prev = at != nullptr ? at->prev : tick_tail;
    if (node->prev != nullptr)
        node->prev->next = node;
    else
        tick_head = node;
    if (at != nullptr) {
        at->prev = node;
        at->delay -= node->delay;
    } else {
        tick_tail = node;
    }
}

bool ZuApp::RemoveTickResponder(const ZuObjectRef& responder, unsigned id, bool all_ids)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
    bool removed = false;
    TickNode* node = tick_head;
    while (node != nullptr) {
        TickNode* next = node->next;
        if (node->responder == responder && (all_ids || node->id == id)) {
            if (next != nullptr)
                next->delay += node->delay;
            (node->prev != nullptr ? node->prev->next : tick_head) = next;
            (next != nullptr ? next->prev : tick_tail) = node->prev;
            // The entry of the tick that runs, renewed: spent again, and
            // freed once that tick returns (its handle keeps the responder
            // until then).
            if (node == tick_firing) {
                node->next = node->prev = nullptr;
                tick_renewed = false;
            } else {
                node->~TickNode();
                Zuvi_sys_zone->Free(node, __LINE__, ZU_SRC_FILE);
            }
            removed = true;
        }
        node = next;
    }
    WakeWaitingLoop();
    return removed;
}

int ZuApp::HandleTick(std::int64_t time, bool fire)
{
    if (!last_tick_set) {
        last_tick_time = time;
        last_tick_set = true;
    }
    // A wall clock set back would give a negative span: count it as no
    // time, and measure from the new reading on.
    std::int64_t elapsed = time - last_tick_time;
    if (elapsed < 0)
        elapsed = 0;
    if (elapsed > INT_MAX)
        elapsed = INT_MAX;
    last_tick_time = time;

    int result = -1;
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
        if (tick_head != nullptr) {
            std::int64_t left = std::int64_t(tick_head->delay) - elapsed;
            tick_head->delay = int(left < INT_MIN ? INT_MIN : left);
            result = tick_head->delay > 0 ? tick_head->delay : 0;
        }
    }
    if (!fire)
        return result;

    bool took = false;
    for (;;) {
        TickNode* node;
        {
            ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
            node = tick_head;
            if (node == nullptr || node->delay > 0)
                break;
            tick_head = node->next;
            if (tick_head != nullptr) {
                tick_head->prev = nullptr;
                std::int64_t d = std::int64_t(tick_head->delay) + node->delay;
                tick_head->delay = int(d < INT_MIN ? INT_MIN : d);
            } else {
                tick_tail = nullptr;
            }
        }
        took = true;
        // The node is spent once taken off the list, whatever the
        // responder throws: a tick is called once, and the responder comes
        // again only if it asked for another tick before it threw, as it
        // would have without the throw. The ticks due after it are called
        // at the next call. A responder that asks for its next tick from
        // this one may have the node back (RenewTickResponder): it is on
        // the list again then, not spent. A tick within this one (a box
        // of its own waiting) has its own node meanwhile.
        struct Spent {
            ZuApp* app;
            TickNode* node;
            TickNode* outer;
            bool outerRenewed;
            ~Spent()
            {
                bool spent;
                {
                    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
                    spent = !app->tick_renewed;
                    app->tick_firing = outer;
                    app->tick_renewed = outerRenewed;
                }
                if (!spent)
                    return;
                node->~TickNode();
                Zuvi_sys_zone->Free(node, __LINE__, ZU_SRC_FILE);
            }
        } spent{this, node, nullptr, false};
        {
            ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
            spent.outer = tick_firing;
            spent.outerRenewed = tick_renewed;
            tick_firing = node;
            tick_renewed = false;
        }
        // The responder runs without the lock: it may insert or remove
        // responders itself. The node's own handle keeps it while it runs
        // (a copy would be one more handle let go at every tick).
        const ZuObjectRef& responder = node->responder;
        if (responder.IsValid() && responder->SupportsInterface(&ZuiTickHandler::interface)) {
            auto* handler = static_cast<ZuiTickHandler*>(
                responder->CastToInterface(&ZuiTickHandler::interface));
            if (handler != nullptr) {
                if (g_put_off_owner != responder.RetRawObject())
                    SettlePutOff();
                const ZuFlagScope calling(calling_ticks, true);
                handler->Tick(node->id);
            }
        }
    }
    if (took) {
        SyncWindows(true);
        FireAsyncEvents();
        SyncWindows(false);
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
        if (tick_head != nullptr)
            result = tick_head->delay > 0 ? tick_head->delay : 0;
    }
    return result;
}

std::int64_t ZuApp::RetEventTime() const
{
    return event_time;
}

// ---------------------------------------------------------------- windows

bool ZuApp::NotifyActiveWindow(const ZuWindowRef& window)
{
    if (window.IsValid()) {
        window_list->Remove(window, 0);
        window_list->PushTail(window);
    }
    active_window = window;
    QuickReport(notify_active_window_changed, 0);
    return true;
}

bool ZuApp::NotifyActiveApp(bool active)
{
    if (app_active == active)
        return true;
    app_active = active;
    if (active) {
        ReorderWindows();
        QuickReport(notify_app_activated, 0);
    } else {
        QuickReport(notify_app_deactivated, 0);
    }
    return true;
}

bool ZuApp::IsAppActive() const
{
    return app_active;
}

bool ZuApp::InsertWindow(const ZuWindowRef& window)
{
    window_list->PushTail(window);
    ++window_count;
    // What it was given to draw before it joined is drawn at the next walk.
    walked_damage = ~std::uint64_t(0);
    QuickReport(notify_window_list_changed, 0);
    return true;
}

bool ZuApp::RemoveWindow(const ZuWindowRef& window)
{
    if (!window.IsValid())
        return false;
    if (!window_list.IsValid() || !window_list->Remove(window, 0))
        Zuvi_ErrorAbort("Failed assertion: this->window_list->Remove (window)", __LINE__,
                        ZU_SRC_FILE);
    --window_count;
    if (active_window == window)
        active_window = ZuWindowNull;
    if (main_window == window)
        main_window = ZuWindowNull;
    QuickReport(notify_window_list_changed, 0);
    return true;
}

bool ZuApp::ReorderWindows()
{
    ZuListRef order = ZuNew<ZuList>(RetMemZone(), __LINE__, ZU_SRC_FILE);
    order->SetInsertMode(false);
    if (main_window.IsValid())
        order->PushTail(main_window);
    // The ordinary windows, then the tool windows; topmost and modal
    // windows are left where they are.
    for (int pass = 0; pass < 2; ++pass) {
        ZuWindowRef w;
        for (unsigned i = 0; GetWindow(i, w); ++i) {
            const ZuWinStyle& style = w->RetStyle();
            if (!w->IsVisible() || w->IsModal() || style.TestBit(ZU_WINSTYLE_TOPMOST) ||
                style.TestBit(ZU_WINSTYLE_TOOL) != (pass == 1) || Holds(order, w))
                continue;
            order->PushTail(w);
        }
    }
    // Each window's modal windows follow, and theirs follow them in turn.
    ZuObjectRef o;
    for (unsigned i = 0; order->Get(i, o); ++i) {
        ZuWindowRef w(o);
        if (!w.IsValid() || !w->HasModalWindow())
            continue;
        ZuWindowRef modal;
        for (unsigned k = 0; w->GetModalWindow(modal, k); ++k)
            order->PushTail(modal);
    }
    bool done = ZuGrailWindow::MakeFrontWindows(ZuBaseContainerRef(order));
    order->RemoveAll();
    order->Delete();
    return done;
}

bool ZuApp::SetMainWindow(const ZuWindowRef& window)
{
    if (window == main_window)
        return true;
    if (main_window.IsValid())
        main_window->NotifyMainWindow(false);
    main_window = window;
    QuickReport(notify_main_window_changed, 0);
    if (window.IsValid())
        window->NotifyMainWindow(true);
    return true;
}

const ZuWindowRef& ZuApp::RetMainWindow() const
{
    return main_window;
}

ZuListRef ZuApp::RetWindowList()
{
    return window_list;
}

unsigned ZuApp::RetWindowNum() const
{
    return window_count;
}

bool ZuApp::GetWindow(unsigned index, ZuWindowRef& out)
{
    ZuObjectRef o;
    if (!window_list.IsValid() || !window_list->Get(index, o) || !o.IsValid() ||
        !o->IsKindOf(ZuWindowRef::RetRuntime())) {
        out = ZuWindowNull;
        return false;
    }
    out = ZuWindowRef(o);
    return true;
}

ZuWindowRef ZuApp::RetWindow(unsigned index)
{
    ZuWindowRef w;
    GetWindow(index, w);
    return w;
}

const ZuWindowRef& ZuApp::RetActiveWindow() const
{
    return active_window;
}

const ZuStringRef& ZuApp::RetAppDirectory() const
{
    return app_directory;
}

const ZuStringRef& ZuApp::RetZuviDirectory() const
{
    return zuvi_directory;
}

// ---------------------------------------------------------------- named views

bool ZuApp::RegisterNamedView(const ZuAtomRef& name, const ZuViewRef& view)
{
    if (!name.IsValid() || !view.IsValid())
        return false;
    return named_views->Insert(name, view);
}

bool ZuApp::UnregisterNamedView(const ZuAtomRef& name, const ZuViewRef& view)
{
    if (!name.IsValid() || !view.IsValid())
        return false;
    return named_views->Remove(name, view, 0);
}

bool ZuApp::FindViewFromUserName(const ZuAtomRef& name, unsigned n, ZuViewRef& out)
{
    out = ZuViewNull;
    if (!name.IsValid())
        return false;
    ZuObjectRef value;
    if (!named_views->GetFromKey(name, value, n) || !value.IsValid() ||
        !value->IsKindOf(ZuViewRef::RetRuntime()))
        return false;
    out = ZuViewRef(value);
    return true;
}

bool ZuApp::FindViewFromUserName(const ZuAtomRef& name, ZuViewRef& out)
{
    return FindViewFromUserName(name, 0, out);
}

bool ZuApp::FindViewFromUserPath(const ZuAtomPathRef& path, unsigned n, ZuViewRef& out)
{
    ZuWindowRef w;
    for (unsigned i = 0; GetWindow(i, w); ++i) {
        unsigned count = 0;
        if (w->FindUserPath(path, n, out, count))
            return true;
        n -= count;
    }
    return false;
}

bool ZuApp::FindViewFromUserPath(const ZuAtomPathRef& path, ZuViewRef& out)
{
    ZuWindowRef w;
    for (unsigned i = 0; GetWindow(i, w); ++i)
        if (w->FindUserPath(path, out))
            return true;
    return false;
}

unsigned ZuApp::CountNamedViews()
{
    return named_views->TotalCount();
}

bool ZuApp::GetNamedView(unsigned index, ZuAtomRef& name, ZuViewRef& view)
{
    ZuObjectRef key, value;
    if (!named_views->Get(index, key, value)) {
        name = ZuAtomNull;
        view = ZuViewNull;
        return false;
    }
    name = ZuAtomRef(key);
    view = ZuViewRef(value);
    return true;
}

// ---------------------------------------------------------------- asynchronous reports

bool ZuApp::ReportAsync(const ZuObjectRef& object, const ZuAtomRef& event)
{
    if (!object.IsValid())
        return false;
    return ReportAsync(object, event, object->RetUserPath());
}

bool ZuApp::ReportAsync(const ZuObjectRef& object, const ZuAtomRef& event,
                        const ZuAtomPathRef& path)
{
    if (!object.IsValid())
        return false;
    ZuAtomPathRef full = path.IsValid() ? ZuAtomPathRef(path->Clone())
                                        : ZuNew<ZuAtomPath>(RetMemZone(), __LINE__, ZU_SRC_FILE);
    full->AddAtom(event);
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
    pending_events->Insert(object, full);
    return true;
}

bool ZuApp::FireAsyncEvents()
{
    ZuDictRef taken;
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
        if (pending_events->TotalCount() == 0)
            return false;
        taken = pending_events;
        pending_events = spare_events;
        spare_events = taken;
    }
    SettlePutOff();
    bool delivered = false;
    // Every report taken goes to each of its observers once, whatever one
    // of them throws: left in the set, a report would come again at a
    // later call, behind the reports made after it, and the other
    // observers would miss it. The first fault goes on once all are
    // delivered; the later ones are told on the debugger output.
    std::exception_ptr fault;
    bool later = true;
    ZuObjectRef object, path;
    while (taken->Get(0, object, path)) {
        fired_event = ZuAtomPathRef(path);
        ZuObjectRef record;
        for (unsigned n = 0; async_observers->GetFromKey(path, record, n); ++n) {
            if (record.IsInvalid() || !record->IsKindOf(ZuAsyncObsRef::RetRuntime()))
                continue;
            try {
                ZuAsyncObsRef(record)->Report(object);
            } catch (...) {
                if (fault)
                    TellEventFault(later);
                else
                    fault = std::current_exception();
            }
        }
        fired_event = ZuAtomPathNull;
        taken->Remove(0u);
        delivered = true;
    }
    if (fault)
        std::rethrow_exception(fault);
    return delivered;
}

ZuAtomPathRef ZuApp::RetFiredAsyncEvent() const
{
    return fired_event;
}

bool ZuApp::AttachAsyncObserver(const ZuObjectRef& observer, const ZuAtomPathRef& event,
                                const ZuTextRef& actor, unsigned id)
{
    if (!observer.IsValid() || !event.IsValid() || !actor.IsValid())
        return false;
    ZuAsyncObsRef record = ZuNew<ZuAsyncObs>(RetMemZone(), __LINE__, ZU_SRC_FILE);
    record->Initialise(event, observer, actor, id);
    return async_observers->Insert(event->Clone(), record);
}

bool ZuApp::DetachAsyncObserver(const ZuObjectRef& observer, const ZuAtomPathRef& event,
                                const ZuTextRef& actor, unsigned id)
{
    if (!observer.IsValid() || !event.IsValid() || !actor.IsValid())
        return false;
    ZuAsyncObsRef probe = ZuNew<ZuAsyncObs>(RetMemZone(), __LINE__, ZU_SRC_FILE);
    probe->Initialise(event, observer, actor, id);
    unsigned index = 0;
    ZuObjectRef key, record;
    if (async_observers->Find(event, probe, index) && async_observers->Get(index, key, record)) {
        async_observers->Remove(index);
        // The record leaves its observer's list too.
        if (record.IsValid())
            record->Delete();
    }
    probe->Delete();
    return true;
}

unsigned ZuApp::CountAsyncEvents() const
{
    return pending_events->TotalCount();
}

unsigned ZuApp::CountAsyncObservers() const
{
    return async_observers->TotalCount();
}

bool ZuApp::GetAttachedAsync(unsigned i, ZuAtomPathRef& event, ZuObjectRef& actor,
                             ZuObjectRef& observer, unsigned& id)
{
    ZuObjectRef key, value;
    if (!async_observers->Get(i, key, value) || !value.IsValid() ||
        !value->IsKindOf(ZuAsyncObsRef::RetRuntime()))
        return false;
    ZuAsyncObsRef record(value);
    event =
        record->RetEvent().IsValid() ? ZuAtomPathRef(record->RetEvent()->Clone()) : ZuAtomPathNull;
    ZuAtomPathRef actors = record->RetActors();
    if (actors.IsValid())
        actor = actors;
    else
        actor = record->RetActor(0);
    observer = record->RetObserver();
    id = record->RetId();
    return true;
}
