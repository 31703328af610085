// What the user changes of what the document stores, through the settings
// window and the rulers, marks it changed, so that "Nouveau" asks first; a
// setting that leaves the value as it was, and a tool chosen in the
// palette, mark nothing.
#include <gtest/gtest.h>

#include <functional>

#include "app/questiondlg.h"
#include "app/ruler.h"
#include "tests/app/setuptest.h"

namespace {

class DocumentChangesTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        Open();
        // Guides go where the pointer is, not onto the grid.
        Settings()->switches[CView::GRID_MAGNETISM] = false;
    }
    // The events, then the answers reported meanwhile, as the main loop
    // serves them.
    void Serve()
    {
        Pump();
        app->FireAsyncEvents();
        Pump();
    }
    bool QuestionShown() const
    {
        const CQuestionDlgRef q = app->RetQuestionFileSave();
        return q.IsValid() && q->RetWindow().IsValid() && q->RetWindow()->IsVisible();
    }
    // The settings window in front with the tab shown.
    void ShowTab(int tab)
    {
        dlg->Hide(false);
        Pump();
        ClickTab(tab);
        ASSERT_EQ(dlg->RetCardStack()->RetActiveView(), unsigned(tab));
    }
    // A press on the horizontal ruler's middle, moved along it by dx and
    // released at dy from the ruler's top.
    void RulerDrag(double dx, double dy)
    {
        const CRulerRef ruler(ZuObjectRef(Main()->RetRulerH()));
        ASSERT_TRUE(ruler.IsValid());
        const ZuRect& b = ruler->RetBox();
        double ox = 0, oy = 0;
        Main()->RetWindow()->GetWindowOrigin(ox, oy);
        const int x = int(ox + b.X1() + b.DX() / 2), y = int(oy + b.Y1() + b.DY() / 2);
        const int ey = int(oy + b.Y1() + dy);
        W32_HeadlessMouse(x, y, 0);
        Pump();
        W32_HeadlessMouse(x, y, MK_LBUTTON);
        Pump();
        W32_HeadlessMouse(int(x + dx), ey, MK_LBUTTON);
        Pump();
        W32_HeadlessMouse(int(x + dx), ey, 0);
        Pump();
    }
    // A guide selected in the guides tab's list of vertical guides.
    void OneGuideSelected()
    {
        Doc()->AddGuide(false, 30.0);
        dlg->Update(4, 0);
        ClickRow(Guides()->RetGuideList(), 0);
    }
    void ChooseColourRow(int row)
    {
        const CScrollListRef list = Colors()->RetElementList();
        list->Select(row);
        list->Select(row > 0 ? row - 1 : 1);
        ClickRow(list, row - list->RetFirst());
    }
    struct Case {
        const char* what;
        int tab;
        std::function<void()> prepare;
        std::function<void()> act;
    };
    // Runs the case on an unchanged document.
    void Run(const Case& c)
    {
        if (c.prepare) {
            ShowTab(c.tab);
            c.prepare();
        }
        Doc()->SetModified(false);
        ShowTab(c.tab);
        c.act();
        Serve();
    }
};

} // namespace

TEST_F(DocumentChangesTest, EveryEditorOfAStoredFieldMarksTheDocumentAndNouveauAsks)
{
    const Case cases[] = {
        {"format", 0, nullptr, [&] { ClickRow(Format()->RetFormatList(), 3); }},
        {"orientation", 0, nullptr, [&] { ClickView(Format()->RetLandscapeSwitch(), 6); }},
        {"typed width", 0, nullptr, [&] { TypeInto(Format()->RetWidthEntry(), "300"); }},
        {"guide made on the ruler", 0, nullptr, [&] { RulerDrag(40, 8); }},
        {"guide moved on the ruler", 2, [&] { RulerDrag(0, 8); }, [&] { RulerDrag(60, 8); }},
        {"guide made in the tab", 2, nullptr,
         [&] {
             TypeInto(Guides()->RetPosition(), "40");
             ClickView(Guides()->RetCreateButton());
         }},
        {"guide typed in the tab", 2, [&] { OneGuideSelected(); },
         [&] { TypeInto(Guides()->RetPosition(), "60"); }},
        {"guide deleted in the tab", 2, [&] { OneGuideSelected(); },
         [&] { ClickView(Guides()->RetDeleteButton()); }},
        {"duplication offset", 3, nullptr, [&] { TypeInto(Dupl()->RetOffsetX(), "25"); }},
        {"main unit", 4, nullptr, [&] { ClickRow(Unit()->RetUnitList(), 2); }},
        {"secondary unit", 4, [&] { ClickView(Unit()->RetSlotSwitch(1)); },
         [&] { ClickRow(Unit()->RetUnitList(), 4); }},
        {"interface colour", 5, [&] { ChooseColourRow(1); },
         [&] { Drag(Colors()->RetColorSlider(1), 20, 20, 75, 60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(c);
        EXPECT_TRUE(Doc()->IsModified());
        // "Nouveau" asks; "Non" drops the change for a new document.
        View()->FileNew();
        Serve();
        ASSERT_TRUE(QuestionShown());
        app->RetQuestionFileSave()->OnClickButton2();
        Serve();
        EXPECT_FALSE(QuestionShown());
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetPageWidth(), 210.0);
        EXPECT_EQ(Doc()->GetGuideCount(false), 0);
    }
}

TEST_F(DocumentChangesTest, WhatLeavesTheValuesAsTheyWereMarksNothing)
{
    const Case cases[] = {
        {"the format shown", 0, nullptr, [&] { ClickRow(Format()->RetFormatList(), 4); }},
        {"the orientation shown", 0, nullptr, [&] { ClickView(Format()->RetPortraitSwitch(), 6); }},
        {"the width typed again", 0, nullptr, [&] { TypeInto(Format()->RetWidthEntry(), "210"); }},
        {"a guide made on the ruler and dropped beyond it", 0, nullptr,
         [&] { RulerDrag(40, -10); }},
        {"the offset typed again", 3, nullptr, [&] { TypeInto(Dupl()->RetOffsetX(), "10"); }},
        {"the unit chosen again", 4, nullptr, [&] { ClickRow(Unit()->RetUnitList(), 1); }},
        {"an element chosen", 5, nullptr, [&] { ChooseColourRow(2); }},
        {"a tool chosen in the palette", 0, nullptr,
         [&] {
             const int before = Doc()->GetToolChoice(0);
             View()->UpdateTool(0);
             View()->ClickTool(18, ZuEventRef());
             EXPECT_NE(Doc()->GetToolChoice(0), before);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(c);
        EXPECT_FALSE(Doc()->IsModified());
    }
    EXPECT_EQ(Doc()->GetGuideCount(false), 0);
    View()->FileNew();
    Serve();
    EXPECT_FALSE(QuestionShown());
}
