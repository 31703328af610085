// Every numeric field of the attribute panes as the user ends the typing
// in it: out of range or no number at all, then Return, Tab, a click off
// the field (in the pane's window or another one), or a step of its
// arrows. The field then shows what the definition holds, as the pane
// shows it when the object is selected again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/arrowdef.h"
#include "app/arrowpane.h"
#include "app/colorcompopane.h"
#include "app/colordef.h"
#include "app/cornerdef.h"
#include "app/cornerpane.h"
#include "app/fontdef.h"
#include "app/fontpane.h"
#include "app/motifdef.h"
#include "app/motifdegpane.h"
#include "app/motifhachpane.h"
#include "app/motiftilepane.h"
#include "app/patterndef.h"
#include "app/patternpane.h"
#include "app/pendef.h"
#include "app/penbasepane.h"
#include "app/penmotifpane.h"
#include "app/polyrdef.h"
#include "app/polyrpane.h"
#include "app/positiondef.h"
#include "app/positionpane.h"
#include "app/pulsardef.h"
#include "app/pulsarpane.h"
#include "si/except.h"
#include "tests/app/panetest.h"
#include "tests/support/probes.h"
#include "tests/support/typing.h"
#include "w32/headless.h"

namespace {

class PaneFieldsTest : public PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        other = NewShownWindow(420, 260, 60, 40);
        Pump();
    }
    void TearDown() override
    {
        if (pane.IsValid())
            pane->Delete();
        pane = CDefPaneRef();
        other = ZuWindowRef();
        PaneTest::TearDown();
    }
    template <class T>
    void Open(int kind, const CDefRef& def)
    {
        if (pane.IsValid())
            pane->Delete();
        pane = MakePane<T>(kind);
        ASSERT_TRUE(pane->SetDef(def));
        pane->Refresh();
        Pump();
    }
    // A click in the middle of a view of the pane's window.
    void ClickOn(const ZuViewRef& v)
    {
        const ZuRect& b = v->RetBox();
        Click(b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    }
    // The text lines the pane shows and lets the user type in, in the
    // order of its views.
    void Lines(const ZuViewRef& v, std::vector<ZuTextLineRef>& out)
    {
        ZuViewRef child;
        bool more = v->GetFirstChild(child);
        while (more && child.IsValid()) {
            const bool shown = !child->RetState().TestBit(ZU_VIEW_NO_DISPLAY);
            if (shown && child->IsKindOf(ZuTextLineRef::RetRuntime())) {
                if (child->RetState().TestBit(ZU_VIEW_IS_ENABLED))
                    out.push_back(ZuTextLineRef(ZuObjectRef(child)));
            } else if (shown) {
                Lines(child, out);
            }
            ZuViewRef next;
            more = child->GetNextSibling(next);
            child = next;
        }
    }
    static std::string Text(const ZuTextLineRef& line) { return Latin(line->RetText()); }
    // Selects the whole text of the line and types the keys over it.
    void TypeOver(const ZuTextLineRef& line, const char* typed)
    {
        ClickOn(line);
        Typing typing([this] { Pump(); });
        typing.EraseLine();
        typing.Type(typed);
    }
    enum End { RETURN, TAB, CLICK_OFF, OTHER_WINDOW, PLUS, PAGE_DOWN };
    void Finish(End end, const ZuTextLineRef& line)
    {
        switch (end) {
        case RETURN:
            Tap(VK_RETURN, 0x1C);
            break;
        case TAB:
            Tap(VK_TAB, 0x0F);
            break;
        case CLICK_OFF:
            // Right of the pane, where its window shows nothing.
            Click(375, 100);
            break;
        case OTHER_WINDOW: {
            double ox = 0, oy = 0;
            other->GetWindowOrigin(ox, oy);
            Advance(1000);
            for (unsigned buttons : {0u, unsigned(MK_LBUTTON), 0u}) {
                W32_HeadlessMouse(int(ox + 30), int(oy + 20), buttons);
                Pump();
            }
            break;
        }
        case PLUS:
            ClickOn(ZuViewRef(CTextLineArrowRef(ZuObjectRef(line))->RetPlusArrow()));
            break;
        case PAGE_DOWN:
            Tap(VK_NEXT, 0x51);
            break;
        }
    }

    // Each pane in states that show its fields: the pen with its four
    // dash pairs and the limit angle, each row, mode, tab or kind of the
    // panes that show other fields for each.
    struct Opening {
        std::string name;
        std::function<void()> open;
    };
    std::vector<Opening> Openings()
    {
        std::vector<Opening> openings;
        openings.push_back({"pen", [&] {
                                CPenDefRef pen = ZuNew<CPenDef>(Zuvi_app_zone);
                                pen->SetJoin(0);
                                for (int k = 0; k < 4; ++k) {
                                    pen->SetDash(k, 1 + k);
                                    pen->SetGap(k, 2 + k);
                                }
                                Open<CPenBasePane>(10, CDefRef(ZuObjectRef(pen)));
                            }});
        for (int shape : {67, 68, 69})
            openings.push_back({"arrow " + std::to_string(shape), [&, shape] {
                                    Open<CArrowPane>(
                                        40, CDefRef(ZuObjectRef(ZuNew<CArrowDef>(Zuvi_app_zone))));
                                    pane->SetValue(shape);
                                    pane->Refresh();
                                    Pump();
                                }});
        openings.push_back({"corner", [&] {
                                Open<CCornerPane>(
                                    30, CDefRef(ZuObjectRef(ZuNew<CCornerDef>(Zuvi_app_zone))));
                            }});
        openings.push_back(
            {"font",
             [&] { Open<CFontPane>(120, CDefRef(ZuObjectRef(ZuNew<CFontDef>(Zuvi_app_zone)))); }});
        openings.push_back({"position", [&] {
                                Open<CPositionPane>(
                                    100, CDefRef(ZuObjectRef(ZuNew<CPositionDef>(Zuvi_app_zone))));
                            }});
        openings.push_back({"star", [&] {
                                CPolyRegDefRef star = ZuNew<CPolyRegDef>(Zuvi_app_zone);
                                star->SetValue(CPolyRegDef::STAR);
                                Open<CPolyRegPane>(50, CDefRef(ZuObjectRef(star)));
                            }});
        openings.push_back({"hatching", [&] {
                                CMotifDefRef hatch = ZuNew<CMotifDef>(Zuvi_app_zone);
                                hatch->SetValue(62);
                                Open<CMotifHachPane>(20, CDefRef(ZuObjectRef(hatch)));
                            }});
        for (int row = 0; row < 7; ++row)
            openings.push_back({"tiling row " + std::to_string(row), [&, row] {
                                    CMotifDefRef tiles = ZuNew<CMotifDef>(Zuvi_app_zone);
                                    tiles->SetValue(64);
                                    Open<CMotifSpecPane>(20, CDefRef(ZuObjectRef(tiles)));
                                    ClickOn(ZuViewRef(CMotifSpecPaneRef(pane)->RetRowButton(row)));
                                }});
        for (int mode = 0; mode < 5; ++mode)
            openings.push_back({"pen motif mode " + std::to_string(mode), [&, mode] {
                                    Open<CPenMotifPane>(
                                        10, CDefRef(ZuObjectRef(ZuNew<CPenDef>(Zuvi_app_zone))));
                                    ClickOn(ZuViewRef(CPenMotifPaneRef(pane)->RetModeButton(mode)));
                                }});
        for (int tab = 0; tab < 12; ++tab)
            openings.push_back({"pulsar tab " + std::to_string(tab), [&, tab] {
                                    // Every value follows every modulator, so
                                    // that every tab's rows are in use.
                                    CPulsarDefRef pulsar = ZuNew<CPulsarDef>(Zuvi_app_zone);
                                    for (int j = 0; j < 16; ++j)
                                        pulsar->SetValueKind(j, 31);
                                    Open<CPulsarPane>(12, CDefRef(ZuObjectRef(pulsar)));
                                    pane->SetValue(191);
                                    pane->Refresh();
                                    Pump();
                                    const CPulsarPaneRef shown(pane);
                                    if (tab < shown->RetTabCount())
                                        ClickOn(ZuViewRef(shown->RetTabIcon(tab)));
                                }});
        for (int type = 0; type < 5; ++type)
            openings.push_back({"gradient type " + std::to_string(type), [&, type] {
                                    CColorDefRef colours = ZuNew<CColorDef>(Zuvi_app_zone);
                                    colours->SetCount(10);
                                    dialog->defs[25] = CDefRef(ZuObjectRef(colours));
                                    CMotifDefRef gradient = ZuNew<CMotifDef>(Zuvi_app_zone);
                                    gradient->SetValue(61);
                                    Open<CMotifDegPane>(20, CDefRef(ZuObjectRef(gradient)));
                                    ClickOn(ZuViewRef(CMotifDegPaneRef(pane)->RetTypeButton(type)));
                                }});
        openings.push_back({"brush", [&] {
                                CPatternDefRef brush = ZuNew<CPatternDef>(Zuvi_app_zone);
                                brush->LoadPrefab(0);
                                Open<CPatternPane>(11, CDefRef(ZuObjectRef(brush)));
                            }});
        for (int model : {CColorDef::MODEL_RGB, CColorDef::MODEL_CMYK, CColorDef::MODEL_HSB,
                          CColorDef::MODEL_GRAY})
            openings.push_back({"colour model " + std::to_string(model), [&, model] {
                                    Open<CColorCompoPane>(
                                        25, CDefRef(ZuObjectRef(ZuNew<CColorDef>(Zuvi_app_zone))));
                                    pane->SetValue(model);
                                    pane->Refresh();
                                    Pump();
                                }});
        return openings;
    }

    CDefPaneRef pane;
    ZuWindowRef other;
};

} // namespace

TEST_F(PaneFieldsTest, EveryFieldShowsWhatTheDefinitionHoldsOnceTheTypingEnds)
{
    const std::vector<Opening> openings = Openings();
    const struct {
        const char* typed;
        End end;
    } cases[] = {
        {"-99999", RETURN}, {"99999", TAB},  {"12x", CLICK_OFF},
        {"", OTHER_WINDOW}, {"abc", RETURN}, {"1e999", TAB},
        {"-", CLICK_OFF},   {"99999", PLUS}, {"-99999", PAGE_DOWN},
    };
    int fields = 0;
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        o.open();
        std::vector<ZuTextLineRef> lines;
        Lines(pane, lines);
        const std::size_t count = lines.size();
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("field " + std::to_string(i));
            // Each field in a pane as it opens: a value typed into one may
            // change which others show (a dash pair of 0 and 0 goes).
            if (i > 0) {
                o.open();
                lines.clear();
                Lines(pane, lines);
                ASSERT_EQ(lines.size(), count);
            }
            const ZuTextLineRef line = lines[i];
            const bool numeric = line->IsKindOf(CTextLineArrowRef::RetRuntime());
            ++fields;
            for (const auto& c : cases) {
                if (!numeric && (c.end == PLUS || c.end == PAGE_DOWN))
                    continue;
                SCOPED_TRACE(std::string("\"") + c.typed + "\"");
                TypeOver(line, c.typed);
                ASSERT_EQ(Text(line), c.typed);
                Finish(c.end, line);
                const std::string shown = Text(line);
                // What the pane shows when the object is selected again.
                pane->Refresh();
                Pump();
                EXPECT_EQ(shown, Text(line));
            }
        }
    }
    // Every pane above has fields to type in.
    EXPECT_GE(fields, int(openings.size()));
}

// A showing of the definition cut short by a throw (an observer of one of
// the pane's fields throws as the pane writes into it) leaves the pane as
// it was: the typing that follows is taken, shown and reported as in a
// pane never cut short. The flags that keep a pane's handlers from taking
// its own writing for the user's are put back on every way out.
TEST_F(PaneFieldsTest, AShowingCutShortByAThrowLeavesEveryFieldTakingTheTyping)
{
    const TestThrowerRef thrower = TestThrower::Make();
    int cut = 0;
    for (const Opening& o : Openings()) {
        SCOPED_TRACE(o.name);
        o.open();
        std::vector<ZuTextLineRef> lines;
        Lines(pane, lines);
        const std::size_t count = lines.size();
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("field " + std::to_string(i));
            // The typing in a pane as it opens.
            if (i > 0) {
                o.open();
                lines.clear();
                Lines(pane, lines);
                ASSERT_EQ(lines.size(), count);
            }
            Reports();
            TypeOver(lines[i], "7");
            Tap(VK_RETURN, 0x1C);
            const std::string shown = Text(lines[i]);
            const std::string reports = Reports();
            const std::vector<int> codes = Codes(pane);

            // The same after a showing that threw.
            o.open();
            lines.clear();
            Lines(pane, lines);
            ASSERT_EQ(lines.size(), count);
            // A text the pane will write over when it shows its definition.
            lines[i]->SetText(ZuStringRef("-"));
            thrower->Watch(ZuObjectRef(lines[i]), "notify_auto_text_changed");
            thrower->armed = true;
            bool threw = false;
            try {
                pane->Refresh();
            } catch (const ZuException&) {
                threw = true;
            }
            thrower->armed = false;
            lines[i]->DetachObserver(ZuObjectRef(thrower));
            // A pane that takes its fields out while it writes them leaves
            // this one out until it is shown again: nothing to type in.
            if (!threw || !Shown(ZuViewRef(lines[i])))
                continue;
            ++cut;
            Pump();
            Reports();
            pane->ClearCodes();
            TypeOver(lines[i], "7");
            Tap(VK_RETURN, 0x1C);
            EXPECT_EQ(Text(lines[i]), shown);
            EXPECT_EQ(Reports(), reports);
            EXPECT_EQ(Codes(pane), codes);
        }
    }
    EXPECT_GT(cut, 0);
}

// The pen's width typed below its range: the pen holds 0, and the field
// shows it so.
TEST_F(PaneFieldsTest, ThePensWidthTypedBelowZeroShowsTheZeroHeld)
{
    CPenDefRef pen = ZuNew<CPenDef>(Zuvi_app_zone);
    Open<CPenBasePane>(10, CDefRef(ZuObjectRef(pen)));
    const CTextLineArrowRef width = CPenBasePaneRef(pane)->RetWidthEntry();
    TypeOver(ZuTextLineRef(ZuObjectRef(width)), "-3");
    ASSERT_EQ(Text(ZuTextLineRef(ZuObjectRef(width))), "-3");
    Tap(VK_RETURN, 0x1C);
    EXPECT_EQ(pen->GetWidth(), 0.0);
    EXPECT_EQ(Text(ZuTextLineRef(ZuObjectRef(width))), "0.00");
}
