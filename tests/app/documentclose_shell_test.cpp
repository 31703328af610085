// A document closed by "Nouveau" or by "Ouvrir" gives back what it held:
// after a drawing of hundreds of objects, turned, then one of them turned
// on its own with its handles shown, the live handles and the bytes in use
// in the zones come back to what the program held after the same command
// closed a small drawing, as the main loop leaves them once idle after the
// user has rested a second (not before: neither the pixels nor the user's
// next gesture wait for it), and input queued at the rest's end is taken
// first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/document.h"
#include "app/grarect.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/memzone.h"
#include "si/objectref.h"
#include "tests/app/shelltest.h"
#include "w32/kernel.h"
#include "w32/winuser.h"

namespace {

class DocumentCloseTest : public ShellTest {
protected:
    CPageViewRef View() const { return CPageViewRef(Main()->RetPageView()); }
    // The events, the answers reported meanwhile, then what the main loop
    // does after an event.
    void Serve()
    {
        Pump();
        app->FireAsyncEvents();
        Pump();
        ZuApp::FinishEvent();
    }
    // The loop's wait for the next event, the user having rested that long
    // (the test clock moved on): its idle turn runs, then a quit posted
    // once it sleeps ends the wait.
    void WaitIdle(int rested = ZuApp::kRestBeforeGiveBack)
    {
        W32_AdvanceTestClock(rested);
        const DWORD self = GetCurrentThreadId();
        const ZuEventRef& e = ZuEvent::Current();
        std::thread poster([self, &e] {
            while (!e->IsWaitingForEvent())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            PostThreadMessageA(self, WM_QUIT, 0, 0);
        });
        while (e->WaitForEvent())
            e->DispatchEvent();
        poster.join();
    }
    CTreeNodeRef Layer() const
    {
        CTreeNodeRef layer;
        View()->RetDocument()->GetTree()->GetNode(layer, 0, 0);
        return layer;
    }
    // n small rectangles put in the layer through the document's tree.
    void Draw(int n)
    {
        const CTreeNodeRef layer = Layer();
        for (int i = 0; i < n; ++i) {
            const double x = i % 50, y = i / 50;
            const DPoint corners[2] = {{x, y}, {x + 0.5, y + 0.5}};
            CGraRectRef r = ZuNew<CGraRect>(Zuvi_app_zone);
            r->SetPoints(corners, 2);
            CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
            node->SetObject(r);
            node->InsertLastChild(layer);
        }
    }
    // Every object selected and given a quarter turn (an undo step that
    // holds them all); then, when asked, the first one alone selected, its
    // handles shown, and turned on its own.
    void Edit(bool one)
    {
        const CSelectObjectRef selection = View()->RetSelectObject();
        for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = n->RetNext())
            selection->AddToSelection(n);
        View()->RefreshDisplay(false);
        Serve();
        ChooseMenuRow(2, 8); // "1/4 de tour"
        Serve();
        if (!one)
            return;
        selection->SelectOnly(Layer()->RetFirstChild());
        View()->RefreshDisplay(false);
        Serve();
        ChooseMenuRow(2, 8);
        Serve();
    }
    // A command of the "Fichier" menu, the changes dropped when the
    // program asks.
    void Choose(unsigned row)
    {
        ChooseMenuRow(0, row);
        Serve();
        if (app->RetQuestionFileSave()->RetWindow()->IsVisible()) {
            app->RetQuestionFileSave()->OnClickButton2(); // "Non"
            Serve();
        }
    }
    static void Type(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            W32_HeadlessKey(VK_PACKET, 0, false, true, c);
            W32_HeadlessKey(VK_PACKET, 0, false, false, c);
        }
        W32_HeadlessKey(VK_RETURN, 0x1C, false, true);
        W32_HeadlessKey(VK_RETURN, 0x1C, false, false);
    }
};

TEST_F(DocumentCloseTest, ClosingGivesBackWhatTheDrawingHeld)
{
    constexpr std::uint64_t kStays = 512 * 1024;
    // The document "Ouvrir" brings: one object.
    Draw(1);
    ASSERT_TRUE(View()->SaveDocument(ZuStringRef((scratch.Path() + "/one.lumbra").c_str())));
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Nouveau", [&] { Choose(0); }},
        {"Ouvrir",
         [&] {
             Choose(1);
             Type("one");
             Serve();
             ASSERT_TRUE(View()->RetFileName().IsValid());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A first cycle on a small drawing builds what is made once (the
        // save question's window, the palettes' pictures, and what the
        // page, which has the keys, keeps of a key it took).
        Draw(10);
        Edit(false);
        c.close();
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
        Serve();
        WaitIdle();
        const ShellFootprint empty = ShellFootprint::Now();
        Draw(600);
        Edit(true);
        const ShellFootprint full = ShellFootprint::Now();
        c.close();
        // After the event the drawing's objects that hold each other wait
        // for the loop's idle turn once the user has rested, which frees
        // them: not a turn before the rest, nor one at its end with a key
        // queued, which is taken first.
        const ShellFootprint after_event = ShellFootprint::Now();
        EXPECT_GT(after_event.handles, empty.handles + 3000);
        WaitIdle(ZuApp::kRestBeforeGiveBack - 1);
        EXPECT_EQ(ShellFootprint::Now().handles, after_event.handles) << "before the rest";
        W32_AdvanceTestClock(1);
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
        const ZuEventRef& e = ZuEvent::Current();
        ASSERT_TRUE(e->WaitForEvent());
        EXPECT_EQ(e->RetType(), ZU_EVENT_KEY_CHANGE); // the Shift held
        EXPECT_EQ(ShellFootprint::Now().handles, after_event.handles) << "the key first";
        e->DispatchEvent();
        W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
        Serve();
        WaitIdle();
        const ShellFootprint closed = ShellFootprint::Now();
        ASSERT_GT(full.handles, empty.handles + 6000);
        EXPECT_EQ(closed.handles, empty.handles)
            << "empty " << empty.handles << ", full " << full.handles;
        // What stays is the same whatever the drawing's size (pictures and
        // tables the first turn made), well under what the drawing took.
        ASSERT_GT(full.bytes, empty.bytes + 2 * kStays);
        EXPECT_LT(closed.bytes, empty.bytes + kStays)
            << "empty " << empty.bytes << ", full " << full.bytes;
    }
}

} // namespace
