// A menu bar on the X server: a press on a bar item maps its submenu as a
// tool, top-most window just below the item; a drag into the submenu and
// a release on a command run it once, and the next press on the bar item
// opens its menu again; a press outside unmaps every menu window and
// reaches no window; the Escape key unmaps them too.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "si/array.h"
#include "si/commandfactory.h"
#include "si/control.h"
#include "si/gridlayout.h"
#include "si/menu.h"
#include "si/rtclass.h"
#include "si/viewpane.h"
#include "tests/support/controls.h"
// Last: it brings the X headers, whose macros clash with the library's names.
#include "tests/si/x11/x11app.h"

// Counts the commands the menus run.
ZU_HANDLE(TX11MenuCounter, ZuObject)
class TX11MenuCounter : public ZuObject {
    ZU_CLASS(TX11MenuCounter, ZuObject)
public:
    TX11MenuCounter() {}
    bool Run()
    {
        ++runs;
        return true;
    }
    int runs = 0;
};
ZU_CLASS_END(TX11MenuCounter)
ZU_IMPLEMENT_CLASS(TX11MenuCounter, "tests/si/x11/menu_x11_test", ZU_CLASS_PLAIN)
ZU_EXPORT_ACTOR(TX11MenuCounter, Run)

namespace {

// Fixture for the menu tests: SetUp builds one window holding a control and a bar with two
// submenus, and the tests drive it with pointer, button and key input on the X server. They then
// check both sides, the library's own state through the handles here and the server's through
// window ids.
class MenuX11 : public X11AppTest {
protected:
    void SetUp() override
    {
        X11AppTest::SetUp();
        if (!StartApplication())
            return;
        counter = ZuNew<TX11MenuCounter>();
        w = ZuNew<ZuWindow>(Zuvi_app_zone);
        w->InitGeom(100, 80, 240, 160, ZuStringRef("Fen\xEAtre"), ZuWinStyle());
        control = ZuNew<ZuControl>(Zuvi_app_zone);
        // This box covers window points 150 to 229 across and 110 to 149 down, so the outside
        // press at (190, 130) lands on the control. Moving either one means moving the other.
        control->SetBox(ZuRect(150, 110, 229, 149));
        control->SetParent(w);
        reports = TReportLog::Make();
        // The log stays empty as long as the control reports neither a press nor a click, which is
        // how a test proves that a press was swallowed.
        reports->Watch(control, {"notify_left_button_pressed", "notify_clicked"});
        ZuArrayRef items = ZuNew<ZuArray>(Zuvi_app_zone);
        // Insertion order gives the indexes passed to Item: 0 is "Fichier" and 1 is "Edition".
        items->Insert(ZuObjectRef(Submenu("Fichier", {"Ouvrir", "Fermer"})));
        items->Insert(ZuObjectRef(Submenu("Edition", {"Copier"})));
        bar = ZuNew<ZuMenu>(Zuvi_app_zone);
        bar->Initialise(items, ZU_MENU_LAYOUT_HORIZONTAL, ZU_MENU_POPUP_AUTO, ZU_MENU_ALIGN_BEGIN,
                        ZU_MENU_BORDER_3D, w, ZuStringRef(), ZuViewArchitectRef());
        w->ShowNormal();
    }
    void DeleteViews() override
    {
        // The bar was initialised with the window, so it is deleted first, while that window still
        // exists.
        bar->Delete();
        bar = ZuMenuRef();
        w->Delete();
        w = ZuWindowRef();
        control = ZuControlRef();
        reports->Delete();
        reports = TReportLogRef();
    }
    ZuCommandFactoryRef Command(const char* text)
    {
        ZuCommandFactoryRef f = ZuNew<ZuCommandFactory>(Zuvi_app_zone);
        // Every command acts on the one counter through its exported Run, so the counter must be
        // created before any factory, and runs counts commands whichever item was chosen.
        f->Initialise(ZuAtomPathRef(), counter, ZuAtomPathRef("Run"), true, false);
        f->DefineLabel(ZuAtomRef(), ZuStringRef(), ZuStringRef(text), ZuStringRef(), ZuStringRef());
        return f;
    }
    ZuCommandFactoryRef Submenu(const char* text, std::initializer_list<const char*> children)
    {
        ZuArrayRef list = ZuNew<ZuArray>(Zuvi_app_zone);
        for (const char* child : children)
            list->Insert(ZuObjectRef(Command(child)));
        // The parent entry is an ordinary command with children added, so it carries the Run
        // action too. A count of 0 after opening a menu therefore also shows that opening did not
        // run the parent.
        ZuCommandFactoryRef f = Command(text);
        f->SetChildFactories(list);
        return f;
    }
    std::vector<unsigned long> Atoms(unsigned long xid, const char* property)
    {
        std::vector<unsigned long> out;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // A property that is absent still returns Success but with null data, so the result is
        // then an empty list. The length 64 is in 32-bit units, which allows up to 64 atoms.
        if (XGetWindowProperty(peer, Window(xid), XInternAtom(peer, property, False), 0, 64, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            // Xlib hands back 32-bit items as an array of C longs, even where a long has 64 bits,
            // hence the cast to unsigned long.
            const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
            out.assign(items, items + count);
            XFree(data);
        }
        return out;
    }
    // The screen point of an item's centre, and the screen row of its
    // bottom edge.
    void Item(const ZuMenuRef& menu, unsigned index, int& x, int& y, int& bottom)
    {
        ZuRect r;
        menu->RetViewPane()->RetLayout()->GetViewBox(index, r);
        const ZuRect& pane = menu->RetViewPane()->RetBox();
        double ox = 0, oy = 0;
        menu->RetWindow()->GetWindowOrigin(ox, oy);
        // The item box is relative to the pane and the pane to the window, so the window's origin,
        // the pane's corner and the item's offset are added. With an origin at row 80, a pane at 0
        // and an item ending at 20, bottom is 100.
        x = int(ox + pane.X1() + r.X1() + r.DX() / 2);
        y = int(oy + pane.Y1() + r.Y1() + r.DY() / 2);
        bottom = int(oy + pane.Y1() + r.Y2());
    }

    ZuWindowRef w;
    ZuControlRef control;
    ZuMenuRef bar;
    TX11MenuCounterRef counter;
    TReportLogRef reports;
};

TEST_F(MenuX11, ABarOpensItsSubmenuBelowAndADragChoosesACommand)
{
    ZUVI_REQUIRE_XVFB();
    ASSERT_TRUE(PumpUntil([&] { return Mapped(XidOf(w)); }));

    int x = 0, y = 0, bottom = 0;
    Item(bar, 0, x, y, bottom);
    PointerAt(x, y);
    Settle();
    Button(true);
    // The button is still down here, so the menu has to open on the press itself. Validity is
    // tested first because the submenu handle is used right after it.
    ASSERT_TRUE(PumpUntil([&] {
        return bar->RetOpenSubmenu().IsValid() &&
               Mapped(XidOf(bar->RetOpenSubmenu()->RetMenuWindow()));
    }));
    ZuMenuRef file = bar->RetOpenSubmenu();
    // The id is kept as a plain number so that the server can still be asked about the window once
    // the menu has closed.
    const unsigned long sub = XidOf(file->RetMenuWindow());
    EXPECT_EQ(
        Atoms(sub, "_NET_WM_WINDOW_TYPE"),
        (std::vector<unsigned long>{XInternAtom(peer, "_NET_WM_WINDOW_TYPE_UTILITY", False)}));
    std::vector<unsigned long> state = Atoms(sub, "_NET_WM_STATE");
    // The state property is a list that may hold several atoms, so the wanted one is searched for
    // rather than compared with the whole.
    EXPECT_NE(
        std::find(state.begin(), state.end(), XInternAtom(peer, "_NET_WM_STATE_ABOVE", False)),
        state.end());
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(peer, Window(sub), DefaultRootWindow(peer), 0, 0, &sx, &sy, &child);
    // The submenu's top row directly follows the item's last one: if the item ends at row 100, the
    // submenu starts at 101.
    EXPECT_EQ(sy, bottom + 1);

    // With the button held onto "Fermer", then released there.
    int cx = 0, cy = 0, cb = 0;
    Item(file, 1, cx, cy, cb);
    PointerAt(cx, cy);
    Settle();
    // Checked before the release, while the drag is still on: the capture must belong to the
    // submenu's window.
    EXPECT_EQ(GetCapture(), file->RetMenuWindow()->RetScreenWindow()->RetPrivateWindowInfo()->hwnd);
    Button(false);
    ASSERT_TRUE(PumpUntil([&] { return counter->runs > 0; }));
    // Lets a wrongly repeated command arrive before the count is compared with exactly 1.
    Settle();
    EXPECT_EQ(counter->runs, 1);
    EXPECT_FALSE(Mapped(sub));

    // The next press on the same bar item opens its menu at once.
    PointerAt(x, y);
    Settle();
    Button(true);
    Settle();
    Button(false);
    EXPECT_TRUE(PumpUntil([&] {
        return bar->RetOpenSubmenu().IsValid() &&
               Mapped(XidOf(bar->RetOpenSubmenu()->RetMenuWindow()));
    }));
}

TEST_F(MenuX11, APressOutsideUnmapsEveryMenuWindowAndReachesNoWindow)
{
    ZUVI_REQUIRE_XVFB();
    ASSERT_TRUE(PumpUntil([&] { return Mapped(XidOf(w)); }));
    int x = 0, y = 0, bottom = 0;
    Item(bar, 0, x, y, bottom);
    PointerAt(x, y);
    Settle();
    Button(true);
    Settle();
    Button(false);
    ASSERT_TRUE(PumpUntil([&] {
        return bar->RetOpenSubmenu().IsValid() &&
               Mapped(XidOf(bar->RetOpenSubmenu()->RetMenuWindow()));
    }));
    const unsigned long sub = XidOf(bar->RetOpenSubmenu()->RetMenuWindow());

    double ox = 0, oy = 0;
    w->GetWindowOrigin(ox, oy);
    PointerAt(int(ox) + 190, int(oy) + 130);
    Settle();
    Button(true);
    Settle();
    // Waited for before the button comes up, so the press alone must close the menu.
    ASSERT_TRUE(PumpUntil([&] { return !Mapped(sub); }));
    Button(false);
    Settle();
    EXPECT_EQ(reports->log, "");
    EXPECT_EQ(counter->runs, 0);
    EXPECT_FALSE(bar->IsInTrackingMode());
}

// The Escape key unmaps the open menu; the next press on the bar opens
// the other item's menu at once.
TEST_F(MenuX11, EscapeClosesTheMenuAndTheNextPressOpensAnother)
{
    ZUVI_REQUIRE_XVFB();
    ASSERT_TRUE(PumpUntil([&] { return Mapped(XidOf(w)); }));
    auto press = [&](unsigned index) {
        int x = 0, y = 0, bottom = 0;
        Item(bar, index, x, y, bottom);
        PointerAt(x, y);
        Settle();
        Button(true);
        Settle();
        Button(false);
        // Any open submenu satisfies this, whatever the index, so a caller must see the previous
        // menu closed before pressing again.
        return PumpUntil([&] {
            return bar->RetOpenSubmenu().IsValid() &&
                   Mapped(XidOf(bar->RetOpenSubmenu()->RetMenuWindow()));
        });
    };
    ASSERT_TRUE(press(0));
    const unsigned long sub = XidOf(bar->RetOpenSubmenu()->RetMenuWindow());

    // XTest takes key codes, which depend on the server's keyboard mapping, so the keysym is
    // translated first.
    const KeyCode escape = XKeysymToKeycode(peer, XK_Escape);
    XTestFakeKeyEvent(peer, escape, True, 0);
    XTestFakeKeyEvent(peer, escape, False, 0);
    XFlush(peer);
    ASSERT_TRUE(PumpUntil([&] { return !Mapped(sub) && bar->RetOpenSubmenu().IsInvalid(); }));
    EXPECT_FALSE(bar->IsInTrackingMode());

    EXPECT_TRUE(press(1));
    EXPECT_EQ(counter->runs, 0);
}

} // namespace
