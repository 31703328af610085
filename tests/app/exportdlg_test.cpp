// The export dialog as the user meets it: the first opening, the name rule
// of the formats, points and real length kept in step through the ratio
// and the resolution, monochrome formats without anti-aliasing, settings
// kept between openings, and the checks of what callers hand in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "app/exportdlg.h"
#include "si/classfactory.h"
#include "si/except.h"
#include "si/memzone.h"
#include "tests/support/debugcapture.h"
#include "tests/support/dialogs.h"
#include "tests/support/probes.h"

namespace {

class ExportDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        dlg = ZuNew<CExportDlg>(Zuvi_app_zone);
        ASSERT_TRUE(dlg->Build(300, 300));
        answers->watched = dlg->RetWindow();
        Bind("export.notify_button1");
        Bind("export.notify_button2");
    }
    void TearDown() override
    {
        dlg->Delete();
        dlg = CExportDlgRef();
        DialogTest::TearDown();
    }
    std::string Name() { return Text(dlg->RetNameField()->RetText()); }
    double Shown(CExportDlg::Entry e) { return dlg->RetEntry(e)->GetValue(); }
    struct Settings {
        double size[2];
        int resolution, bits, aa;
        char device[CExportDlg::DEVICE_SIZE];
    };
    Settings Get()
    {
        Settings s;
        std::memset(&s, 0, sizeof s);
        dlg->GetSettings(s.size, &s.resolution, &s.bits, s.device, &s.aa);
        return s;
    }
    // The user picks a format: the list selects the row and reports it, as
    // a click on the row does.
    void Pick(int row)
    {
        dlg->RetFormatList()->Select(row);
        dlg->OnClickList();
    }
    // Replaces an entry's text by typing, as the user does.
    void TypeInto(CExportDlg::Entry e, const char* text)
    {
        double x = 0, y = 0;
        dlg->RetEntry(e)->GetOrigin(x, y);
        ClickIn(dlg->RetWindow(), x + 10, y + 10);
        Tap(VK_END, 0x4F);
        for (int i = 0; i < 8; ++i)
            Tap(VK_BACK, 0x0E);
        Type(text);
    }
    std::string Switches()
    {
        std::string s;
        for (int i = 0; i < 3; ++i) {
            const ZuSwitchRef sw = dlg->RetSwitch(i);
            s += sw->RetSwitchState() ? "on" : "off";
            s += sw->RetState().TestBit(ZU_VIEW_IS_ENABLED) ? " " : "(grey) ";
        }
        return s;
    }

    // Every entry's text, in entry order, "|" after each.
    std::string EntryTexts()
    {
        std::string out;
        for (int e = 0; e < CExportDlg::ENTRIES; ++e)
            out += Text(dlg->RetEntry(CExportDlg::Entry(e))->RetText()) + "|";
        return out;
    }
    // Selects an entry's whole text and types over it, as the user does.
    void TypeOver(CExportDlg::Entry e, const char* text)
    {
        const ZuRect& b = dlg->RetEntry(e)->RetBox();
        ClickIn(dlg->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
        Tap(VK_HOME, 0x47);
        Key(VK_SHIFT, 0x2A, true);
        Tap(VK_END, 0x4F);
        Key(VK_SHIFT, 0x2A, false);
        Tap(VK_BACK, 0x0E);
        Type(text);
    }

    CExportDlgRef dlg;
};

TEST_F(ExportDlgTest, TheFirstOpeningWaitsForANameBeforeTheGreyGifExtension)
{
    dlg->Open(w);
    EXPECT_EQ(Name(), ".gif");
    EXPECT_EQ(dlg->RetFormatList()->RetSelected(), 1);
    EXPECT_STREQ(ExportFormatTable[1].label, "GIF niveaux de gris");
    EXPECT_EQ(Switches(), "off off on ");
    EXPECT_EQ(Text(dlg->RetWindow()->RetTitle()), "Exporter");

    // "Exporter" (Return) does nothing with the extension alone.
    PressReturn();
    EXPECT_TRUE(dlg->RetWindow()->IsVisible());
    EXPECT_EQ(answers->log, "");

    Tap(VK_HOME, 0x47);
    Type("carte");
    EXPECT_EQ(Name(), "carte.gif");
    PressReturn();
    EXPECT_FALSE(dlg->RetWindow()->IsVisible());
    EXPECT_EQ(answers->log, "export.notify_button1 ");
    EXPECT_EQ(Text(dlg->RetFilename()), "carte.gif");
    const Settings s = Get();
    EXPECT_EQ(s.size[0], 1000.0);
    EXPECT_EQ(s.size[1], 1000.0);
    EXPECT_EQ(s.resolution, 300);
    EXPECT_EQ(s.bits, 8);
    EXPECT_STREQ(s.device, "gifgray");
    EXPECT_EQ(s.aa, 2);

    // Escape cancels with the second answer.
    answers->log.clear();
    dlg->Open(w);
    PressEscape();
    EXPECT_FALSE(dlg->RetWindow()->IsVisible());
    EXPECT_EQ(answers->log, "export.notify_button2 ");
}

TEST_F(ExportDlgTest, TheFormatsExtensionReplacesOnlyTheNamesOwnExtension)
{
    struct Case {
        int row;
        const char* typed;
        const char* confirmed;
    } cases[] = {
        {10, "carte.old", "carte.png"},
        {10, "dessin", "dessin.png"},
        {16, "a.b.c", "a.b.jpg"},
        {14, "plan.tif", "plan.tif"},
        {7, "", ".bmp"},
        // A dot in a folder's name is no extension.
        {12, "/tmp/v1.2/dessin", "/tmp/v1.2/dessin.png"},
        {12, "/tmp/v1.2/dessin.old", "/tmp/v1.2/dessin.png"},
        {4, "./page", "./page.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Pick(c.row);
        dlg->Open(w);
        Tap(VK_END, 0x4F);
        for (int i = 0; i < 30; ++i)
            Tap(VK_BACK, 0x0E);
        Type(c.typed);
        DebugCapture capture;
        const bool confirmed = dlg->OnFile();
        EXPECT_EQ(confirmed, std::strlen(c.confirmed) > 4);
        EXPECT_EQ(Text(dlg->RetFilename()), c.confirmed);
        EXPECT_EQ(Name(), c.confirmed);
        // Without a name nothing is written, and the user is told so.
        if (confirmed) {
            EXPECT_TRUE(capture.Boxes().empty());
        } else {
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_EQ(capture.LastBox().text, std::string("Impossible de cr\xe9"
                                                          "er l'image \xab ") +
                                                  c.confirmed +
                                                  " \xbb :\nle nom du fichier est vide.");
        }
    }
    // The name set by the program takes the extension too, and the
    // caller's string keeps its text.
    ZuStringRef given("/home/u/r\xe9sum\xe9.v2/carte");
    dlg->SetFilename(given);
    EXPECT_EQ(Text(dlg->RetFilename()), "/home/u/r\xe9sum\xe9.v2/carte.bmp");
    EXPECT_EQ(Text(given), "/home/u/r\xe9sum\xe9.v2/carte");
}

TEST_F(ExportDlgTest, PointsAndRealLengthFollowTheRatioAndTheResolution)
{
    dlg->SetRatio(2.0);
    EXPECT_EQ(Shown(CExportDlg::HEIGHT_PT), 500.0);
    dlg->Open(w);
    TypeInto(CExportDlg::WIDTH_PT, "600");
    EXPECT_EQ(Shown(CExportDlg::WIDTH_PT), 600.0);
    EXPECT_EQ(Shown(CExportDlg::HEIGHT_PT), 300.0);
    EXPECT_NEAR(Shown(CExportDlg::WIDTH_MM), 50.8, 1e-9);
    EXPECT_NEAR(Shown(CExportDlg::HEIGHT_MM), 25.4, 1e-9);
    Settings s = Get();
    EXPECT_EQ(s.size[0], 600.0);
    EXPECT_EQ(s.size[1], 300.0);

    // The real height drives the width through the ratio.
    TypeInto(CExportDlg::HEIGHT_MM, "50.8");
    s = Get();
    EXPECT_NEAR(s.size[1], 600.0, 1e-9);
    EXPECT_NEAR(s.size[0], 1200.0, 1e-9);

    // Ratio 0: sizes change independently; the resolution changes the real
    // length of the same image.
    dlg->SetRatio(0);
    double size[2] = {1000, 1000};
    dlg->SetSettings(size, 300, 8, "gifgray", 2);
    // The entries show real lengths to the hundredth.
    EXPECT_NEAR(Shown(CExportDlg::WIDTH_MM), 84.67, 1e-9);
    TypeInto(CExportDlg::RESOLUTION, "150");
    s = Get();
    EXPECT_EQ(s.resolution, 150);
    EXPECT_EQ(s.size[0], 1000.0);
    EXPECT_EQ(s.size[1], 1000.0);
    EXPECT_NEAR(Shown(CExportDlg::WIDTH_MM), 169.33, 1e-9);
    EXPECT_NEAR(Shown(CExportDlg::HEIGHT_MM), 169.33, 1e-9);
    TypeInto(CExportDlg::WIDTH_PT, "400");
    s = Get();
    EXPECT_EQ(s.size[0], 400.0);
    EXPECT_EQ(s.size[1], 1000.0);
    PressEscape();
}

// The dialog's own writing into its fields cut short by a throw (an
// observer of the field throws): the typing that follows is taken.
TEST_F(ExportDlgTest, AWritingCutShortByAThrowLeavesTheEntriesTakingTheTyping)
{
    const TestThrowerRef thrower = TestThrower::Make();
    const struct {
        const char* name;
        std::function<ZuObjectRef()> field;
        std::function<void()> write;
    } cases[] = {
        {"sizes from the caller", [&] { return ZuObjectRef(dlg->RetEntry(CExportDlg::WIDTH_PT)); },
         [&] {
             const double size[2] = {700, 500};
             dlg->SetSettings(size, 300, 24, "png16m", 1);
         }},
        {"the name of another format", [&] { return ZuObjectRef(dlg->RetNameField()); },
         [&] { Pick(2); }},
    };
    dlg->Open(w);
    int resolution = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        thrower->Watch(c.field(), "notify_auto_text_changed");
        thrower->armed = true;
        EXPECT_THROW(c.write(), ZuExcAccess);
        thrower->armed = false;
        c.field()->DetachObserver(ZuObjectRef(thrower));
        resolution += 25;
        TypeInto(CExportDlg::RESOLUTION, std::to_string(resolution).c_str());
        Tap(VK_TAB, 0x0F);
        EXPECT_EQ(Get().resolution, resolution);
    }
    PressEscape();
}

TEST_F(ExportDlgTest, AMonochromeFormatForcesAntiAliasingOffAndGreysTheOthers)
{
    dlg->Open(w);
    EXPECT_EQ(Switches(), "off off on ");
    Pick(13); // "TIFF monochrome (LZW)"
    EXPECT_EQ(Switches(), "on off(grey) off(grey) ");
    EXPECT_EQ(Get().aa, 0);
    EXPECT_EQ(Name(), ".tif");
    Pick(16); // "JPEG 16 milllions"
    EXPECT_EQ(Switches(), "on off off ");
    EXPECT_EQ(Get().aa, 0);
    EXPECT_STREQ(Get().device, "jpeg");
    EXPECT_EQ(Get().bits, 24);

    // A click on "Oui" chooses it, and only it is on.
    double x = 0, y = 0;
    dlg->RetSwitch(1)->GetOrigin(x, y);
    ClickIn(dlg->RetWindow(), x + 8, y + 8);
    EXPECT_EQ(Get().aa, 1);
    EXPECT_EQ(Switches(), "off on off ");

    // A click on the first row of the list, "GIF monochrome".
    dlg->RetFormatList()->Select(0);
    dlg->RetFormatList()->Select(-1);
    double lx = 0, ly = 0;
    dlg->RetFormatList()->GetOrigin(lx, ly);
    ClickIn(dlg->RetWindow(), lx + 40, ly + 4 + 8);
    EXPECT_EQ(dlg->RetFormatList()->RetSelected(), 0);
    EXPECT_STREQ(Get().device, "gifmono");
    EXPECT_EQ(Switches(), "on off(grey) off(grey) ");
    // A tag outside the choices changes nothing.
    ZuSwitchRef stray = ZuNew<ZuSwitch>(Zuvi_app_zone);
    stray->SetUserTag(103);
    EXPECT_FALSE(dlg->OnRadioAA(stray, 0));
    stray->Delete();
    EXPECT_EQ(Get().aa, 0);
    PressEscape();
}

TEST_F(ExportDlgTest, SettingsAndNameStayFromOneOpeningToTheNext)
{
    double size[2] = {640, 480};
    EXPECT_TRUE(dlg->SetSettings(size, 96, 24, "png16m", 1));
    dlg->Open(w);
    EXPECT_EQ(dlg->RetFormatList()->RetSelected(), 12);
    EXPECT_EQ(Switches(), "off on off ");
    Tap(VK_HOME, 0x47);
    Type("vue");
    PressReturn();
    EXPECT_EQ(answers->log, "export.notify_button1 ");

    dlg->Open(w);
    EXPECT_EQ(Name(), "vue.png");
    EXPECT_EQ(Shown(CExportDlg::WIDTH_PT), 640.0);
    EXPECT_EQ(Shown(CExportDlg::HEIGHT_PT), 480.0);
    EXPECT_EQ(Shown(CExportDlg::RESOLUTION), 96.0);
    const Settings s = Get();
    EXPECT_STREQ(s.device, "png16m");
    EXPECT_EQ(s.aa, 1);
    // A second Build builds nothing.
    EXPECT_FALSE(dlg->Build(0, 0));
    EXPECT_EQ(dlg->RetWindow()->RetWindowBox(), ZuRect(300, 300, 655, 515));
    PressEscape();
}

TEST_F(ExportDlgTest, SettingsFromCallersAreCheckedAndSizesStayWithinTheEntries)
{
    const Settings before = Get();
    double size[2] = {800, 600};
    // A device that does not fit the 52-byte buffer is refused whole.
    const std::string too_long(CExportDlg::DEVICE_SIZE, 'x');
    EXPECT_FALSE(dlg->SetSettings(size, 150, 24, too_long.c_str(), 1));
    EXPECT_FALSE(dlg->SetSettings(size, 150, 24, nullptr, 1));
    EXPECT_FALSE(dlg->SetSettings(size, 150, 24, "png16m", 3));
    Settings after = Get();
    EXPECT_EQ(after.size[0], before.size[0]);
    EXPECT_EQ(after.resolution, before.resolution);
    EXPECT_STREQ(after.device, "gifgray");
    // The longest that fits is taken and given back whole.
    const std::string longest(CExportDlg::DEVICE_SIZE - 1, 'd');
    EXPECT_TRUE(dlg->SetSettings(size, 150, 24, longest.c_str(), 1));
    EXPECT_EQ(std::string(Get().device), longest);
    // A device of no row shows the first row.
    EXPECT_EQ(dlg->RetFormatList()->RetSelected(), 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SizeCase {
        double w, h;
        bool taken;
        double want_w, want_h, want_ratio;
    } sizes[] = {
        {2100, 2970, true, 2100, 2970, 2100.0 / 2970},
        {40000, 20000, true, 10000, 5000, 2.0},
        {0.25, 0.5, true, 1, 1, 0.5},
        {0, 100, false, 0, 0, 0},
        {-5, 100, false, 0, 0, 0},
        {nan, 100, false, 0, 0, 0},
        {100, inf, false, 0, 0, 0},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.w);
        const Settings was = Get();
        const double ratio_was = dlg->RetRatio();
        double given[2] = {c.w, c.h};
        EXPECT_EQ(dlg->SetSize(given), c.taken);
        const Settings s = Get();
        EXPECT_EQ(s.size[0], c.taken ? c.want_w : was.size[0]);
        EXPECT_EQ(s.size[1], c.taken ? c.want_h : was.size[1]);
        EXPECT_DOUBLE_EQ(dlg->RetRatio(), c.taken ? c.want_ratio : ratio_was);
        // What is written is what the entries show.
        EXPECT_EQ(Shown(CExportDlg::WIDTH_PT), s.size[0]);
        EXPECT_EQ(Shown(CExportDlg::HEIGHT_PT), s.size[1]);
    }

    struct RatioCase {
        double ratio;
        double stored;
        double height; // with the width 1000
    } ratios[] = {{4.0, 4.0, 250}, {1e-6, 1e-6, 10000}, {1e9, 1e9, 1}, {0, 0, 777},
                  {-2, 0, 777},    {nan, 0, 777},       {inf, 0, 777}};
    for (const RatioCase& c : ratios) {
        SCOPED_TRACE(c.ratio);
        size[0] = 1000;
        size[1] = 777;
        dlg->SetSettings(size, 300, 8, "gifgray", 2);
        EXPECT_TRUE(dlg->SetRatio(c.ratio));
        EXPECT_EQ(dlg->RetRatio(), c.stored);
        EXPECT_EQ(Get().size[1], c.height);
        EXPECT_EQ(Shown(CExportDlg::HEIGHT_PT), c.height);
    }
    // The coupling holds the height within its bounds too.
    dlg->SetRatio(0.001);
    dlg->Open(w);
    TypeInto(CExportDlg::WIDTH_PT, "5000");
    EXPECT_EQ(Get().size[1], 10000.0);
    EXPECT_EQ(Shown(CExportDlg::HEIGHT_PT), 10000.0);
    PressEscape();
}

// Each entry typed out of range or with no number, then Return, Tab, a
// click off it in the dialog or in another window, or a step of its
// arrows: every entry shows the settings held, as the dialog shows them
// when they are set again. "12x" in "Largeur" is a width of 12 shown as
// "12", not as "12x".
TEST_F(ExportDlgTest, EveryEntryShowsTheSettingsHeldOnceTheTypingEnds)
{
    const ZuWindowRef elsewhere = NewShownWindow(20, 560, 60, 40);
    dlg->Open(w);
    enum End { RETURN, TAB, CLICK_OFF, OTHER_WINDOW, PLUS, PAGE_DOWN };
    const struct {
        const char* typed;
        End end;
    } cases[] = {
        {"12x", RETURN},    {"-99999", TAB}, {"99999", CLICK_OFF},
        {"", OTHER_WINDOW}, {"abc", TAB},    {"1e999", CLICK_OFF},
        {"-", TAB},         {"99999", PLUS}, {"-99999", PAGE_DOWN},
    };
    for (int e = 0; e < CExportDlg::ENTRIES; ++e) {
        SCOPED_TRACE(e);
        const CExportDlg::Entry entry = CExportDlg::Entry(e);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("\"") + c.typed + "\"");
            TypeOver(entry, c.typed);
            ASSERT_EQ(Text(dlg->RetEntry(entry)->RetText()), c.typed);
            switch (c.end) {
            case RETURN:
                // "Exporter", which waits for a name: the dialog stays.
                PressReturn();
                ASSERT_TRUE(dlg->RetWindow()->IsVisible());
                break;
            case TAB:
                Tap(VK_TAB, 0x0F);
                break;
            case CLICK_OFF:
                // Below the last entry, where the dialog shows nothing.
                ClickIn(dlg->RetWindow(), 30, 210);
                break;
            case OTHER_WINDOW:
                ClickIn(elsewhere, 30, 20);
                break;
            case PLUS: {
                const ZuRect& b = dlg->RetEntry(entry)->RetPlusArrow()->RetBox();
                ClickIn(dlg->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
                break;
            }
            case PAGE_DOWN:
                Tap(VK_NEXT, 0x51);
                break;
            }
            const std::string shown = EntryTexts();
            const Settings held = Get();
            dlg->SetSettings(held.size, held.resolution, held.bits, held.device, held.aa);
            EXPECT_EQ(shown, EntryTexts());
        }
    }
    PressEscape();
}

// The arrows and Page Up / Page Down, several in a row on every entry: each
// step goes one step from the setting held, and every entry then shows
// the settings held.
TEST_F(ExportDlgTest, EveryStepGoesFromTheSettingHeldAndEveryEntryShowsIt)
{
    dlg->Open(w);
    enum Way { PLUS, MINUS, PAGE_UP, PAGE_DOWN };
    const Way ways[] = {PLUS, PLUS, PAGE_UP, PAGE_UP, MINUS, MINUS, PAGE_DOWN, PAGE_DOWN};
    for (int e = 0; e < CExportDlg::ENTRIES; ++e) {
        SCOPED_TRACE(e);
        const CTextLineArrowRef entry = dlg->RetEntry(CExportDlg::Entry(e));
        const ZuRect& b = entry->RetBox();
        ClickIn(dlg->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
        int k = 0;
        for (Way way : ways) {
            SCOPED_TRACE(++k);
            const double step = entry->GetStep();
            const double v = entry->GetValue() + (way == PLUS || way == PAGE_UP ? step : -step);
            const double expected = std::trunc((v + (v >= 0 ? step : -step) / 2) / step) * step;
            switch (way) {
            case PLUS:
            case MINUS: {
                const ZuIconRef arrow =
                    way == PLUS ? entry->RetPlusArrow() : entry->RetMinusArrow();
                const ZuRect& a = arrow->RetBox();
                ClickIn(dlg->RetWindow(), a.X1() + a.DX() / 2, a.Y1() + a.DY() / 2);
                break;
            }
            case PAGE_UP:
                Tap(VK_PRIOR, 0x49);
                break;
            case PAGE_DOWN:
                Tap(VK_NEXT, 0x51);
                break;
            }
            // A length in millimetres is held in points.
            EXPECT_NEAR(entry->GetValue(), expected, 0.01);
            const std::string shown = EntryTexts();
            const Settings held = Get();
            dlg->SetSettings(held.size, held.resolution, held.bits, held.device, held.aa);
            EXPECT_EQ(shown, EntryTexts());
        }
    }
    PressEscape();
}

} // namespace
