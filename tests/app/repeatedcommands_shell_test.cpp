// Commands a user repeats all session long, through the menus as the user
// chooses them, leave nothing behind: the first of each may build what is
// made once (a submenu's pictures, an atom, a cache), every later one
// leaves the live handles where the first left them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/filenamedlg.h"
#include "app/graobject.h"
#include "app/pageview.h"
#include "app/setupdlg.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/memzone.h"
#include "si/objectref.h"
#include "tests/app/shelltest.h"

namespace {

class RepeatedCommandsTest : public ShellTest {
protected:
    CPageViewRef View() const { return CPageViewRef(Main()->RetPageView()); }
    // The events, then the answers reported meanwhile, as the main loop
    // serves them.
    void Serve()
    {
        Pump();
        app->FireAsyncEvents();
        Pump();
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
    // A document of a few objects saved under the name, for "Ouvrir...".
    void SaveDocument(const std::string& name)
    {
        CTreeNodeRef layer;
        View()->RetDocument()->GetTree()->GetNode(layer, 0, 0);
        for (int i = 0; i < 3; ++i) {
            CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
            node->SetObject(NewGraObject(CGraObjectRef::RetRuntime()));
            node->InsertLastChild(layer);
        }
        ASSERT_TRUE(View()->SaveDocument(ZuStringRef((scratch.Path() + "/" + name).c_str())));
    }
};

TEST_F(RepeatedCommandsTest, EachCycleAfterTheFirstLeavesTheLiveHandlesWhereTheFirstLeftThem)
{
    SaveDocument("cycle.lumbra");
    struct Case {
        const char* what;
        std::function<void()> cycle;
        // Whether the cycle did what it stands for.
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Nouveau",
         [&] {
             ChooseMenuRow(0, 0);
             Serve();
         },
         [&] { return !View()->RetFileName().IsValid(); }},
        {"Ouvrir",
         [&] {
             ChooseMenuRow(0, 1);
             Serve();
             Type("cycle");
             Serve();
         },
         [&] { return View()->RetFileName().IsValid(); }},
        {"R\xe9glages",
         [&] {
             ChooseMenuRow(3, 0);
             Serve();
             const CSetupDlgRef dlg = app->RetSetupDlg();
             const int shown = int(dlg->RetCardStack()->RetActiveView());
             dlg->RetPane(shown)->Action(ZuAtomRef("OnClose"), ZuObjectRef(), 0);
             Serve();
         },
         [&] { return !app->RetSetupDlg()->RetWindow()->IsVisible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.cycle();
        ASSERT_TRUE(c.done());
        const ShellFootprint first = ShellFootprint::Now();
        for (int i = 0; i < 50; ++i)
            c.cycle();
        ASSERT_TRUE(c.done());
        const ShellFootprint last = ShellFootprint::Now();
        EXPECT_EQ(last.handles, first.handles);
    }
}

} // namespace
