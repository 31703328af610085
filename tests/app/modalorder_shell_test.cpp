// A modal dialog over the palettes, as a user meets it with clicks: each
// dialog of the file menu, opened over the page, stays in front of every
// other window of the program whatever palettes open or are clicked
// meanwhile ("Attributs" and "Echantillons" shown, clicks into those and
// into "Outils", "Pages", "Calques" and "Propriétés" opened before): its
// whole box shows it on the screen, and a click in it reaches it; it
// keeps the keys, and a click in a palette acts on nothing there. The
// boxes close with Escape where they have a cancel, the "A propos de..."
// picture too. Palettes clicked come in front of each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/colorcompopane.h"
#include "app/colordef.h"
#include "app/defdlg.h"
#include "app/document.h"
#include "app/exportdlg.h"
#include "app/misc.h"
#include "app/filenamedlg.h"
#include "app/pagedlg.h"
#include "app/printdlg.h"
#include "app/propertydlg.h"
#include "app/questiondlg.h"
#include "app/sampledlg.h"
#include "app/splashwindow.h"
#include "app/toolpalette.h"
#include "tests/app/shelltest.h"

namespace {

class ModalOrderTest : public ShellTest {
protected:
    // The window's box on the screen, its frame included.
    static RECT ScreenBox(const ZuWindowRef& w)
    {
        RECT r{0, 0, 0, 0};
        GetWindowRect(Hwnd(w), &r);
        return r;
    }
    // The program's shown windows above this one, by title ("" for none).
    static std::string WindowsAbove(const ZuWindowRef& w)
    {
        std::string above;
        for (HWND h = GetWindow(nullptr, GW_HWNDFIRST); h != nullptr && h != Hwnd(w);
             h = GetWindow(h, GW_HWNDNEXT))
            if (IsWindowVisible(h) && !IsIconic(h)) {
                char title[100] = {};
                GetWindowTextA(h, title, sizeof title);
                above += std::string(above.empty() ? "" : ", ") + title;
            }
        return above;
    }
    // Whether the dialog is shown whole and first: no window of the program
    // above it, every pixel of its box on the screen its own.
    ::testing::AssertionResult InFront(const ZuWindowRef& dialog)
    {
        app->SyncWindows(true);
        if (!dialog->IsVisible())
            return ::testing::AssertionFailure() << "the dialog is not shown";
        const std::string above = WindowsAbove(dialog);
        if (!above.empty())
            return ::testing::AssertionFailure() << "above the dialog: " << above;
        const RECT r = ScreenBox(dialog);
        for (int y = r.top; y < r.bottom; y += 3)
            for (int x = r.left; x < r.right; x += 3) {
                std::uint32_t own = 0;
                W32_HeadlessWindowPixel(Hwnd(dialog), x - r.left, y - r.top, own);
                if ((W32_HeadlessScreenPixel(x, y) & 0xFFFFFF) != (own & 0xFFFFFF))
                    return ::testing::AssertionFailure()
                           << "the screen shows another window at " << x << ", " << y;
            }
        return ::testing::AssertionSuccess();
    }
    CToolPaletteRef Tools() const { return CToolPaletteRef(app->RetToolPalette()); }
    // A palette the program shows while a dialog is up, as "Outils" shows
    // it at a click when no dialog is.
    template <class Palette>
    void OpenMeanwhile(const Palette& palette)
    {
        palette->Hide(false);
        LetDelayedCommandsRun();
    }
    ZuWindowRef AttributesWindow() const { return app->RetDefDlg()->RetWindow(); }
    ZuWindowRef SamplesWindow() const { return CSampleDlgRef(app->RetSampleDlg())->RetWindow(); }
    // A click into a window where it shows beside the dialog: one of its
    // corners outside the dialog's box. False when it has none.
    bool ClickBeside(const ZuWindowRef& w, const ZuWindowRef& dialog)
    {
        const RECT r = ScreenBox(w), box = ScreenBox(dialog);
        for (const POINT p : {POINT{r.right - 4, r.bottom - 4}, POINT{r.left + 4, r.bottom - 4},
                              POINT{r.right - 4, r.top + 4}, POINT{r.left + 4, r.top + 4}}) {
            if (p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom)
                continue;
            ClickScreen(p.x, p.y);
            return true;
        }
        return false;
    }
    // A click at a point of the screen.
    void ClickScreen(int x, int y)
    {
        W32_HeadlessMouse(x, y, 0);
        Pump();
        W32_HeadlessMouse(x, y, MK_LBUTTON);
        Pump();
        W32_HeadlessMouse(x, y, 0);
        Pump();
    }
    // A key pressed and let go.
    void Key(UINT vk)
    {
        W32_HeadlessKey(vk, 0, false, true);
        Pump();
        W32_HeadlessKey(vk, 0, false, false);
        Pump();
        LetDelayedCommandsRun();
    }
};

// Each modal dialog the file menu opens: its row of "Fichier" and its
// window.
struct ModalRoute {
    const char* name;
    unsigned row;
    ZuWindowRef (*window)(const AppRef&);
};

const ModalRoute kModalRoutes[] = {
    {"Ouvrir", 1, [](const AppRef& a) { return a->RetFilenameOpen()->RetWindow(); }},
    {"Enregistrer sous", 3, [](const AppRef& a) { return a->RetFilenameSave()->RetWindow(); }},
    {"Imprimer", 5, [](const AppRef& a) { return CPrintDlgRef(a->RetPrintDlg())->RetWindow(); }},
    {"Exporter", 6, [](const AppRef& a) { return a->RetExportDlg()->RetWindow(); }},
};

TEST_F(ModalOrderTest, AModalDialogStaysInFrontOfThePalettesOpenedAndClickedMeanwhile)
{
    // "Pages", "Calques" and "Propriétés" open before the dialogs.
    const CPageDlgRef pages(app->RetPageDlg()), layers(app->RetLayerDlg());
    const CPropertyDlgRef properties(app->RetPropertyDlg());
    pages->Hide(false);
    layers->Hide(false);
    properties->Hide(false);
    Pump();
    const struct {
        const char* name;
        ZuWindowRef window;
    } open_before[] = {{"Pages", pages->RetWindow()},
                       {"Calques", layers->RetWindow()},
                       {"Propri\xE9t\xE9s", properties->RetWindow()}};
    for (const ModalRoute& route : kModalRoutes) {
        SCOPED_TRACE(route.name);
        ChooseMenuRow(0, route.row);
        const ZuWindowRef dialog = route.window(app);
        ASSERT_TRUE(dialog->IsModal());
        ASSERT_TRUE(InFront(dialog));
        // "Attributs" opens meanwhile (the palette's buttons take no
        // clicks while the dialog is up): where the dialog lies, under it.
        OpenMeanwhile(app->RetDefDlg());
        ASSERT_TRUE(AttributesWindow()->IsVisible());
        EXPECT_TRUE(InFront(dialog)) << "after \"Attributs\"";
        // "Echantillons", a click into "Attributs", "Modifier" in "Outils".
        OpenMeanwhile(CSampleDlgRef(app->RetSampleDlg()));
        ASSERT_TRUE(SamplesWindow()->IsVisible());
        EXPECT_TRUE(InFront(dialog)) << "after \"Echantillons\"";
        const RECT attributes = ScreenBox(AttributesWindow());
        const RECT box = ScreenBox(dialog);
        // A point of "Attributs" outside the dialog, where it shows.
        const int x = attributes.right > box.right ? attributes.right - 4 : attributes.left + 4;
        const int y = attributes.bottom > box.bottom ? attributes.bottom - 4 : attributes.top + 4;
        ClickScreen(x, y);
        EXPECT_TRUE(InFront(dialog)) << "after a click into \"Attributs\"";
        ASSERT_TRUE(ClickPaletteEntry(Tools(), 1));
        EXPECT_TRUE(InFront(dialog)) << "after \"Modifier\"";
        int clicked = 0;
        for (const auto& palette : open_before) {
            ASSERT_TRUE(palette.window->IsVisible()) << palette.name;
            if (ClickBeside(palette.window, dialog)) {
                ++clicked;
                EXPECT_TRUE(InFront(dialog)) << "after a click into " << palette.name;
            }
        }
        EXPECT_EQ(clicked, 3) << "a palette lies under the dialog whole";
        // A click on its title gives it the keys; Escape closes it. The
        // palettes go for the next dialog.
        ClickScreen(box.left + 40, box.top + 6);
        EXPECT_EQ(GetFocus(), Hwnd(dialog)) << "the click did not reach the dialog";
        Key(VK_ESCAPE);
        EXPECT_FALSE(dialog->IsVisible()) << "Escape left the dialog open";
        app->RetDefDlg()->Hide(true);
        CSampleDlgRef(app->RetSampleDlg())->Hide(true);
        Pump();
    }
}

// While a modal dialog is up it keeps the keys: "Attributs" opened from
// "Outils" and then clicked into leaves them with the dialog, which
// Escape cancels.
TEST_F(ModalOrderTest, TheDialogKeepsTheKeysWhenAPaletteIsOpenedOrClicked)
{
    for (const ModalRoute& route : kModalRoutes) {
        SCOPED_TRACE(route.name);
        ChooseMenuRow(0, route.row);
        const ZuWindowRef dialog = route.window(app);
        ASSERT_TRUE(dialog->IsModal());
        ASSERT_EQ(GetFocus(), Hwnd(dialog));
        OpenMeanwhile(app->RetDefDlg());
        ASSERT_TRUE(AttributesWindow()->IsVisible());
        EXPECT_EQ(GetFocus(), Hwnd(dialog)) << "after \"Attributs\" opened";
        ASSERT_TRUE(ClickBeside(AttributesWindow(), dialog));
        ASSERT_TRUE(AttributesWindow()->IsVisible());
        EXPECT_EQ(GetFocus(), Hwnd(dialog)) << "after a click into \"Attributs\"";
        EXPECT_TRUE(InFront(dialog));
        Key(VK_ESCAPE);
        EXPECT_FALSE(dialog->IsVisible()) << "Escape left the dialog open";
        app->RetDefDlg()->Hide(true);
        Pump();
    }
}

// While a modal dialog is up the user answers it first: a click in a
// palette beside it ("Attributs" open on the stroke's colour, "Outils")
// changes nothing there, the current colour and the palette's page stay,
// and the dialog stays in front with the keys. Once the dialog is closed
// the same clicks act.
TEST_F(ModalOrderTest, AClickInAPaletteActsOnNothingWhileAModalDialogIsUp)
{
    ASSERT_TRUE(ClickPaletteEntry(Tools(), 0));
    ASSERT_TRUE(ClickPaletteEntry(Tools(), 30));
    LetDelayedCommandsRun();
    const CDefDlgRef attributes = app->RetDefDlg();
    ASSERT_TRUE(AttributesWindow()->IsVisible());
    // The stroke's colour card, its field of colours shown.
    const ZuCardStackRef stack = attributes->RetCardStack(0);
    stack->UpdateTabGeometry();
    const ZuRect& tab = ZuViewRef(ZuObjectRef(stack->RetTabs()[1u]))->RetBox();
    Click(AttributesWindow(), tab.X1() + tab.DX() / 2, tab.Y1() + tab.DY() / 2);
    const CColorCompoPaneRef pane(ZuObjectRef(attributes->RetPane(15)->RetShownPane()));
    ASSERT_TRUE(pane.IsValid());
    const ZuRect& field = pane->RetField()->RetBox();
    // The colour at the field's corner, far from what is current.
    const double fx = field.X1() + 3, fy = field.Y1() + 3;
    auto stroke = [&] {
        CColorDefRef c = CColorDefRef(ZuObjectRef(NewDefinition(20)));
        c->CopyFrom(attributes->RetDefinition(15));
        double r = 0, g = 0, b = 0;
        c->GetRGB(r, g, b);
        return std::vector<double>{r, g, b};
    };
    auto shows = [&](int code) {
        for (int n = 0; n < CToolPalette::kMaxItems; n++)
            if (Tools()->RetItem(n).code == code)
                return true;
        return false;
    };
    const std::vector<double> colour = stroke();
    ASSERT_FALSE(shows(6)) << "\"Outils\" is not on \"Dessiner\"";
    for (const ModalRoute& route : kModalRoutes) {
        SCOPED_TRACE(route.name);
        ChooseMenuRow(0, route.row);
        const ZuWindowRef dialog = route.window(app);
        ASSERT_TRUE(dialog->IsModal());
        // Both palettes clear of the dialog, where a click reaches them.
        const RECT box = ScreenBox(dialog);
        AttributesWindow()->SetWindowOrigin(box.right + 10, 20);
        Tools()->RetWindow()->SetWindowOrigin(box.left - 200 > 0 ? box.left - 200 : 0, 20);
        Pump();
        ASSERT_GE(ScreenBox(Tools()->RetWindow()).right, 1);
        ASSERT_LE(ScreenBox(Tools()->RetWindow()).right, box.left);
        Click(AttributesWindow(), fx, fy);
        EXPECT_EQ(stroke(), colour) << "the click in \"Attributs\" changed the colour";
        ASSERT_TRUE(ClickPaletteEntry(Tools(), 1));
        LetDelayedCommandsRun();
        EXPECT_FALSE(shows(6)) << "the click in \"Outils\" turned its page";
        EXPECT_TRUE(InFront(dialog));
        EXPECT_EQ(GetFocus(), Hwnd(dialog));
        Key(VK_ESCAPE);
        ASSERT_FALSE(dialog->IsVisible()) << "Escape left the dialog open";
    }
    // No dialog: the same clicks act.
    Click(AttributesWindow(), fx, fy);
    EXPECT_NE(stroke(), colour) << "a click in the field changes no colour";
    ASSERT_TRUE(ClickPaletteEntry(Tools(), 1));
    LetDelayedCommandsRun();
    EXPECT_TRUE(shows(6)) << "\"Modifier\" turns no page";
}

// Two palettes that overlap: a click on the one under the other brings it
// in front, its whole box on the screen its own, "Outils" too, which is
// never activated; it stays there when the application orders its
// windows again, as it does at each activation (the page clicked under a
// window manager).
TEST_F(ModalOrderTest, APaletteClickedComesInFrontOfTheOtherAndStays)
{
    ASSERT_TRUE(ClickPaletteEntry(Tools(), 0));
    ASSERT_TRUE(ClickPaletteEntry(Tools(), 30));
    LetDelayedCommandsRun();
    const ZuWindowRef tools = Tools()->RetWindow(), attributes = AttributesWindow();
    ASSERT_TRUE(attributes->IsVisible());
    // "Attributs" over the lower part of "Outils", whose title shows above
    // it; the title of "Attributs" beside "Outils".
    const RECT t = ScreenBox(tools);
    attributes->SetWindowOrigin(t.left + 30, t.top + 120);
    Pump();
    const RECT a = ScreenBox(attributes);
    ASSERT_LT(a.left, t.right);
    ASSERT_LT(a.top, t.bottom);
    ASSERT_TRUE(InFront(attributes));
    const struct {
        const char* name;
        ZuWindowRef window;
        POINT title;
    } clicks[] = {{"Outils", tools, {t.left + 20, t.top + 6}},
                  {"Attributs", attributes, {t.right + 100, a.top + 6}},
                  {"Outils", tools, {t.left + 20, t.top + 6}}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        ClickScreen(click.title.x, click.title.y);
        EXPECT_TRUE(InFront(click.window));
        app->ReorderWindows();
        Pump();
        EXPECT_TRUE(InFront(click.window)) << "once the windows are ordered again";
    }
}

// The boxes that have a cancel, and the picture of "A propos de...", close
// with Escape once they have the keys, as a user opens them: the question
// of "Nouveau" over a changed drawing ("Annuler": the drawing stays), and
// the picture, which Return closes too.
TEST_F(ModalOrderTest, EscapeClosesTheQuestionAndTheAboutPicture)
{
    const ZuWindowRef question = app->RetQuestionFileSave()->RetWindow();
    app->RetDocument()->SetModified(true);
    const CDocumentRef drawing = app->RetDocument();
    ChooseMenuRow(0, 0);
    ASSERT_TRUE(question->IsVisible());
    EXPECT_TRUE(question->IsModal());
    EXPECT_TRUE(InFront(question));
    Key(VK_ESCAPE);
    EXPECT_FALSE(question->IsVisible()) << "Escape left the question open";
    EXPECT_EQ(app->RetDocument(), drawing);
    EXPECT_TRUE(app->RetDocument()->IsModified());

    const ZuWindowRef about = app->RetSplashWindow()->RetWindow();
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key == VK_ESCAPE ? "Escape" : "Return");
        ChooseMenuRow(4, 2);
        ASSERT_TRUE(about->IsVisible());
        EXPECT_EQ(GetFocus(), Hwnd(about));
        Key(key);
        EXPECT_FALSE(about->IsVisible()) << "the picture stays";
    }
}

} // namespace
