// The main window's menu bar after its menus close, as a user meets it:
// "Fichier" opened with a click, the pointer slid along the titles (the
// open menu following it), then Escape; the titles read back from the
// window's pixels and from the bar's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "si/icontainer.h"
#include "si/viewprovider.h"
#include "tests/app/shelltest.h"

namespace {

class MenuBarTest : public ShellTest {
protected:
    // The pointer at a window point with the MK_ buttons held.
    void PointerAt(const ZuWindowRef& w, double x, double y, unsigned buttons)
    {
        double ox = 0, oy = 0;
        w->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox + x), int(oy + y), buttons);
        Pump();
    }
    void OnRow(const ZuMenuRef& menu, unsigned row, unsigned buttons)
    {
        double x = 0, y = 0;
        ASSERT_TRUE(MenuRowCentre(menu, row, x, y));
        PointerAt(menu->RetWindow(), x, y, buttons);
    }
    void Escape()
    {
        W32_HeadlessKey(VK_ESCAPE, 0x01, false, true);
        W32_HeadlessKey(VK_ESCAPE, 0x01, false, false);
        Pump();
    }
    // One pixel a title on the screen, just inside its top-left corner, in
    // the fill that lights it.
    std::vector<std::uint32_t> Titles()
    {
        const ZuMenuRef& bar = Main()->RetMenuBar();
        ZuiContainer* source = bar->RetViewPane()->RetProvider()->RetSourceInterface();
        const ZuRect& pane = bar->RetViewPane()->RetBox();
        double ox = 0, oy = 0, wx = 0, wy = 0;
        bar->GetOrigin(ox, oy);
        Main()->RetWindow()->GetWindowOrigin(wx, wy);
        app->SyncWindows(true);
        std::vector<std::uint32_t> out;
        for (unsigned i = 0; source != nullptr && i < source->TotalCount(); ++i) {
            ZuRect r;
            bar->RetViewPane()->RetLayout()->GetViewBox(i, r);
            out.push_back(W32_HeadlessScreenPixel(int(wx + ox + pane.X1() + r.X1() + 3),
                                                  int(wy + oy + pane.Y1() + r.Y1() + 3)));
        }
        return out;
    }
    // The titles whose state lights them.
    std::string LitTitles()
    {
        const ZuMenuRef& bar = Main()->RetMenuBar();
        std::string out;
        for (unsigned i = 0; i < 5; ++i) {
            ZuViewRef cell;
            if (!bar->RetViewPane()->RetProvider()->GetView(i, cell))
                continue;
            const ZuViewState& state = cell->RetState();
            if (state.TestBit(ZU_VIEW_IS_ON) || state.TestBit(ZU_VIEW_IS_HOT) ||
                state.TestBit(ZU_VIEW_IS_CLICKED))
                out += std::to_string(i) + " ";
        }
        return out;
    }
};

} // namespace

// "Fichier" clicked, the pointer slid to "Aide" (or down into "Vue" onto
// "Loupe", whose menu opens too), Escape: the menus close, "Aide" or
// "Vue" shows as it did before the menus opened, three times running.
TEST_F(MenuBarTest, EscapeAfterASlideLeavesNoTitleLit)
{
    const ZuMenuRef& bar = Main()->RetMenuBar();
    ASSERT_TRUE(bar.IsValid());
    const ZuWindowRef& main = Main()->RetWindow();
    // The pointer parked below the bar, on the page.
    auto park = [&] { PointerAt(main, 300, 300, 0); };
    park();
    const std::vector<std::uint32_t> rest = Titles();
    ASSERT_EQ(rest.size(), 5u);
    OnRow(bar, 4, 0);
    const std::uint32_t hovered = Titles()[4];
    ASSERT_NE(hovered, rest[4]);
    park();

    struct Case {
        const char* what;
        unsigned title;
        // The row of the title's menu the pointer goes down onto, if any.
        int row;
    };
    const Case cases[] = {{"slid to Aide", 4, -1}, {"slid to Vue, down onto Loupe", 3, 6}};
    for (const Case& c : cases)
        for (int turn = 1; turn <= 3; ++turn) {
            SCOPED_TRACE(std::string(c.what) + ", turn " + std::to_string(turn));
            OnRow(bar, 0, 0);
            OnRow(bar, 0, MK_LBUTTON);
            OnRow(bar, 0, 0);
            for (unsigned t = 1; t <= c.title; ++t) {
                OnRow(bar, t, 0);
                ASSERT_TRUE(bar->RetOpenSubmenu().IsValid());
                EXPECT_EQ(bar->RetSelectedItem(), t);
            }
            const std::uint32_t open = Titles()[c.title];
            ASSERT_NE(open, rest[c.title]);
            ASSERT_NE(open, hovered);
            if (c.row >= 0) {
                const ZuMenuRef menu = bar->RetOpenSubmenu();
                OnRow(menu, unsigned(c.row), 0);
                ASSERT_TRUE(menu->RetOpenSubmenu().IsValid());
            }

            Escape();
            EXPECT_TRUE(bar->RetOpenSubmenu().IsInvalid());
            EXPECT_FALSE(bar->IsInTrackingMode());
            EXPECT_NE(Titles()[c.title], open);
            park();
            EXPECT_EQ(LitTitles(), "");
            EXPECT_EQ(Titles(), rest);
        }
}
