// The attributes palette as the user and the program meet it: the default
// definitions of start-up in every card, the tabs and the closed-path
// switch shown for the kinds in use, falling back to another page, the
// several-definitions warning, its reports under "def", the modified
// kinds the page view applies to the selection, and the card tabs clicked
// after the selection changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/button.h"
#include "app/closedef.h"
#include "app/colorcompopane.h"
#include "app/colordef.h"
#include "app/defdlg.h"
#include "app/gralinetext.h"
#include "app/grapolyr.h"
#include "app/grarect.h"
#include "app/misc.h"
#include "app/penbasepane.h"
#include "app/pageview.h"
#include "app/pendef.h"
#include "app/selectobject.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "si/adorner.h"
#include "si/cardtab.h"
#include "si/icon.h"
#include "si/texttagb.h"
#include "tests/app/pageshelltest.h"
#include "tests/app/panetest.h"
#include "tests/app/shelltest.h"

namespace {

std::string ClassOf(const ZuObjectRef& o)
{
    return o.IsValid() ? o->RetRuntime()->RetClassName() : "";
}

class DefDlgTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        dlg = app->RetDefDlg();
        ASSERT_TRUE(dlg.IsValid());
        listener = ZuNew<TDefListener>(Zuvi_app_zone);
        app->AttachAsyncObserver(listener, ZuAtomPathRef("def.notify_Modify"), ZuTextRef("Modify"),
                                 0);
    }
    void TearDown() override
    {
        app->FireAsyncEvents();
        app->DetachAsyncObserver(listener, ZuAtomPathRef("def.notify_Modify"), ZuTextRef("Modify"),
                                 0);
        listener = TDefListenerRef();
        dlg = CDefDlgRef();
        ShellTest::TearDown();
    }
    void Open()
    {
        dlg->Hide(false);
        Pump();
    }
    std::string Reports()
    {
        app->FireAsyncEvents();
        std::string out = listener->log;
        listener->log.clear();
        return out;
    }
    // A click at the middle of a view of the dialog (boxes are in window
    // coordinates).
    void ClickOn(const ZuViewRef& v)
    {
        const ZuRect& b = v->RetBox();
        W32_AdvanceTestClock(1000);
        Click(dlg->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    }
    void ClickCard(int page, int card)
    {
        const ZuCardStackRef stack = dlg->RetCardStack(page);
        stack->UpdateTabGeometry();
        ClickOn(ZuViewRef(ZuObjectRef(stack->RetTabs()[unsigned(card)])));
    }
    unsigned Cards(int page)
    {
        const ZuCardStackRef stack = dlg->RetCardStack(page);
        stack->UpdateTabGeometry();
        return stack->RetTabCount();
    }
    static bool Shown(const ZuViewRef& v) { return v.IsValid() && v->RetParent().IsValid(); }
    std::string ShownTabs()
    {
        std::string out;
        for (int p = 0; p < 5; ++p)
            out += Shown(dlg->RetTabButton(p)) ? char('0' + p) : '-';
        return out;
    }
    std::vector<int> Modified()
    {
        const int* list = nullptr;
        int count = 0;
        dlg->RetModifiedKinds(&list, &count);
        return std::vector<int>(list, list + count);
    }
    void Colour(int kind, int index, double& r, double& g, double& b)
    {
        // A copy, so that looking at stored colours changes nothing shown.
        CColorDefRef c = CColorDefRef(ZuObjectRef(NewDefinition(20)));
        c->CopyFrom(dlg->RetDefinition(kind));
        c->SetCount(10);
        c->SetIndex(index);
        c->GetRGB(r, g, b);
    }

    // Whether the window shows the picture of a button in that state: every
    // opaque pixel of the picture, drawn alone, where the button's picture
    // view centres it (give or take the pixel its rounding may take).
    bool ShowsPicture(const ZuViewRef& button, ZuCtrlState state)
    {
        const ZuIconRef icon(CButtonRef(button)->RetContents());
        if (icon.IsInvalid())
            return false;
        double dx = 0, dy = 0;
        icon->GetIconSize(dx, dy);
        const int w = int(dx), h = int(dy);
        if (w <= 0 || h <= 0)
            return false;
        unsigned grounds[2] = {0x00FF00FFu, 0x0000FF00u};
        ZuGrailPixmapRef alone[2];
        for (int g = 0; g < 2; ++g) {
            alone[g] = NewPixmap(32, w, h);
            alone[g]->BeginDraw(0, 0, w - 1, h - 1);
            alone[g]->SetForeColor(ZuColorPixel(grounds[g]));
            alone[g]->FillRect(0, 0, w - 1, h - 1);
            alone[g]->RetAdorner()->DrawIcon(0, 0, icon->RetIcon(), state, 0, 0);
            alone[g]->EndDraw();
        }
        // The screen window holds the frame: its pixels start at the
        // frame's corner.
        double left = 0, top = 0;
        dlg->RetWindow()->GetFrameOffset(left, top);
        const ZuRect& b = icon->RetBox();
        const int x0 = int(left + b.X1() + (b.DX() - dx) / 2);
        const int y0 = int(top + b.Y1() + (b.DY() - dy) / 2);
        bool shown = false;
        for (int oy = -1; oy <= 1 && !shown; ++oy)
            for (int ox = -1; ox <= 1 && !shown; ++ox) {
                int opaque = 0, same = 0;
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i) {
                        const unsigned p = Pixel(alone[0], i, j) & 0xFFFFFF;
                        if (p != (Pixel(alone[1], i, j) & 0xFFFFFF))
                            continue;
                        ++opaque;
                        same += Near(WindowPixel(dlg->RetWindow(), x0 + ox + i, y0 + oy + j), p);
                    }
                shown = opaque > 20 && same == opaque;
            }
        for (ZuGrailPixmapRef& a : alone)
            a->Delete();
        return shown;
    }

    CDefDlgRef dlg;
    TDefListenerRef listener;
};

const int kAllKinds[] = {10, 15, 11, 12,  20,  25,  21,  22,  50,  51, 40,
                         41, 30, 31, 100, 105, 101, 102, 120, 125, 0};

} // namespace

TEST_F(DefDlgTest, StartUpLeavesEachCardWithItsDefaultDefinition)
{
    const ZuRect box = dlg->RetWindow()->RetWindowBox();
    EXPECT_EQ(box.X1(), 300);
    EXPECT_EQ(box.Y1(), 300);
    EXPECT_EQ(box.DX(), 413);
    EXPECT_EQ(box.DY(), 257);
    EXPECT_FALSE(dlg->RetWindow()->IsVisible());

    const struct {
        int kind;
        const char* cls;
        int value;
    } cards[] = {{10, "CPenDef", -2},     {15, "CColorDef", 52},  {11, "CPatternDef", -2},
                 {12, "CPulsarDef", -2},  {20, "CMotifDef", 60},  {25, "CColorDef", 52},
                 {21, "CPatternDef", -2}, {22, "CPulsarDef", -2}, {50, "CPolyRegDef", -2},
                 {51, "CArcDef", -2},     {40, "CArrowDef", 66},  {41, "CArrowDef", 67},
                 {30, "CCornerDef", -2},  {31, "CCornerDef", -2}, {100, "CPositionDef", -2},
                 {105, "CColorDef", 53},  {101, "CMotifDef", 60}, {102, "CPatternDef", -2},
                 {120, "CFontDef", -2},   {125, "CColorDef", 52}};
    for (const auto& c : cards) {
        SCOPED_TRACE(c.kind);
        const CDefRef def = dlg->RetDefinition(c.kind);
        ASSERT_TRUE(def.IsValid());
        EXPECT_EQ(ClassOf(def), c.cls);
        if (c.value != -2) {
            EXPECT_EQ(def->GetValue(), c.value);
        }
        EXPECT_EQ(def->GetCount(), 1);
        EXPECT_EQ(def->GetIndex(), 0);
    }
    EXPECT_DOUBLE_EQ(CPenDefRef(ZuObjectRef(dlg->RetDefinition(10)))->GetWidth(), 0.5);
    // Only the first colour is in use; the others stay stored.
    const struct {
        int kind, index;
        double r, g, b;
    } colours[] = {{15, 0, 0, 0, 0}, {15, 1, 1, 0, 0},           {15, 5, 0, 1, 1},
                   {25, 0, 0, 1, 1}, {25, 5, 1, 0, 1},           {25, 7, 0.5, 0.5, 0.5},
                   {25, 9, 0, 0, 0}, {105, 0, 0.75, 0.75, 0.75}, {125, 0, 0, 0, 0}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.kind * 100 + c.index);
        double r = -1, g = -1, b = -1;
        Colour(c.kind, c.index, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-6);
        EXPECT_NEAR(g, c.g, 1e-6);
        EXPECT_NEAR(b, c.b, 1e-6);
    }
    // Both corner kinds come from one object.
    EXPECT_TRUE(dlg->RetDefinition(30)->IsEqualCurrent(dlg->RetDefinition(31)));

    // Kinds outside the table have nothing; kind 18 is the switch.
    EXPECT_FALSE(dlg->RetDefinition(7).IsValid());
    EXPECT_FALSE(dlg->SetDefinition(7, dlg->RetDefinition(10)));
    EXPECT_FALSE(dlg->HasPane(7));
    dlg->EnablePane(7, false);
    EXPECT_FALSE(dlg->RetPane(7).IsValid());
    const CDefRef closed = dlg->RetDefinition(18);
    ASSERT_EQ(ClassOf(closed), "CCloseDef");
    EXPECT_FALSE(CCloseDefRef(ZuObjectRef(closed))->GetClosed());
    CCloseDefRef on = ZuNew<CCloseDef>(Zuvi_app_zone);
    on->SetClosed(true);
    EXPECT_TRUE(dlg->SetDefinition(18, CDefRef(ZuObjectRef(on))));
    EXPECT_TRUE(dlg->RetCloseSwitch()->RetSwitchState());
    EXPECT_TRUE(CCloseDefRef(ZuObjectRef(dlg->RetDefinition(18)))->GetClosed());
    EXPECT_FALSE(dlg->SetDefinition(18, dlg->RetDefinition(10)));
}

TEST_F(DefDlgTest, TheKindsInUseChooseTheTabsTheSwitchAndThePage)
{
    Open();
    const int stroke[] = {10, 15, 11, 12, 0};
    dlg->SetUsedKinds(stroke, nullptr);
    EXPECT_EQ(ShownTabs(), "0----");
    EXPECT_FALSE(Shown(dlg->RetCloseSwitch()));
    EXPECT_EQ(Cards(0), 4u);

    const int closed[] = {10, 18, 25, 0};
    dlg->SetUsedKinds(closed, nullptr);
    EXPECT_EQ(ShownTabs(), "01---");
    EXPECT_TRUE(Shown(dlg->RetCloseSwitch()));
    // Only the used cards are offered.
    EXPECT_EQ(Cards(0), 1u);

    dlg->SetUsedKinds(nullptr, nullptr);
    EXPECT_EQ(ShownTabs(), "-----");
    EXPECT_FALSE(Shown(dlg->RetCloseSwitch()));

    // Clicks on the tab buttons and on the cards.
    dlg->SetUsedKinds(kAllKinds, nullptr);
    EXPECT_EQ(ShownTabs(), "01234");
    ClickOn(dlg->RetTabButton(2));
    EXPECT_EQ(dlg->RetCurrentPage(), 2);
    EXPECT_TRUE(Shown(dlg->RetCardStack(2)));
    EXPECT_FALSE(Shown(dlg->RetCardStack(0)));
    ClickCard(2, 4);
    EXPECT_EQ(dlg->RetCurrentEntry(2), 4);
    EXPECT_TRUE(Shown(dlg->RetPane(30)));
    ClickOn(dlg->RetTabButton(1));
    EXPECT_EQ(dlg->RetCurrentPage(), 1);
    ClickCard(1, 1);
    EXPECT_EQ(dlg->RetCurrentEntry(1), 1);
    EXPECT_TRUE(Shown(dlg->RetPane(25)));

    // The entry stays while its kind is used, else the page's first used
    // one; a page left without kinds gives way in the order 0 1 2 4 3.
    const int fill[] = {20, 25, 0};
    dlg->SetUsedKinds(fill, nullptr);
    EXPECT_EQ(dlg->RetCurrentPage(), 1);
    EXPECT_EQ(dlg->RetCurrentEntry(1), 1);
    const int motif[] = {20, 0};
    dlg->SetUsedKinds(motif, nullptr);
    EXPECT_EQ(dlg->RetCurrentEntry(1), 0);
    const int shadow_font[] = {100, 120, 0};
    dlg->SetUsedKinds(shadow_font, nullptr);
    EXPECT_EQ(dlg->RetCurrentPage(), 4);
    const int shadow[] = {105, 100, 0};
    dlg->SetUsedKinds(shadow, nullptr);
    EXPECT_EQ(dlg->RetCurrentPage(), 3);
    EXPECT_TRUE(Shown(dlg->RetCardStack(3)));
    // A page whose first kind is not used is passed over.
    const int odd[] = {105, 0};
    dlg->SetUsedKinds(odd, nullptr);
    EXPECT_EQ(dlg->RetCurrentPage(), 3);

    // The text about the selection, with its mark before it.
    dlg->SetSelectionInfo(ZuStringRef("2 objets"));
    EXPECT_STREQ(dlg->RetInfoTag()->RetText()->AccessLatin(), "2 objets");
    EXPECT_TRUE(Shown(dlg->RetInfoSeparator()));
    dlg->SetSelectionInfo(ZuStringRef(""));
    EXPECT_STREQ(dlg->RetInfoTag()->RetText()->AccessLatin(), "Aucun objet s\xe9lectionn\xe9");
    EXPECT_FALSE(Shown(dlg->RetInfoSeparator()));

    // Tags outside the pages are refused.
    CButtonRef stray = ZuNew<CButton>(Zuvi_app_zone);
    stray->SetUserTag(110);
    EXPECT_FALSE(dlg->OnClickDef(ZuObjectRef(stray), 0));
    stray->SetUserTag(99);
    EXPECT_FALSE(dlg->OnClickDef(ZuObjectRef(stray), 0));
    stray->Delete();
}

TEST_F(DefDlgTest, ThePenVariantEnablesTheBrushAndPulsarCards)
{
    Open();
    dlg->SetUsedKinds(kAllKinds, nullptr);
    // The plain pen of start-up leaves the brush and pulsar cards disabled.
    EXPECT_FALSE(dlg->RetPane(11)->IsViewEnabled());
    EXPECT_FALSE(dlg->RetPane(12)->IsViewEnabled());
    EXPECT_TRUE(dlg->RetPane(15)->IsViewEnabled());
    ClickCard(0, 0);
    const CDefViewRef pen = dlg->RetPane(10);
    ClickOn(pen->RetTagged(CDefView::STYLE_TAG + 1));
    EXPECT_EQ(dlg->RetDefinition(10)->GetValue(), 41);
    EXPECT_TRUE(dlg->RetPane(11)->IsViewEnabled());
    EXPECT_TRUE(dlg->RetPane(12)->IsViewEnabled());
    ClickCard(0, 2);
    EXPECT_TRUE(Shown(dlg->RetPane(11)));
    EXPECT_FALSE(dlg->RetPane(11)->RetShownPane() ==
                 dlg->RetPane(11)->RetPaneAt(CDefView::PLAIN_SLOT));
    ClickCard(0, 0);
    ClickOn(pen->RetTagged(CDefView::STYLE_TAG));
    EXPECT_FALSE(dlg->RetPane(11)->IsViewEnabled());
    EXPECT_TRUE(dlg->RetPane(11)->RetShownPane() ==
                dlg->RetPane(11)->RetPaneAt(CDefView::PLAIN_SLOT));
}

// The two variants of the "Pinceau" card are greyed while the pen is plain
// (a click on them does nothing): their pictures are drawn dimmed, and drawn
// as usual once the motif pen enables the card.
TEST_F(DefDlgTest, TheBrushVariantsLookDisabledWithAPlainPen)
{
    Open();
    dlg->SetUsedKinds(kAllKinds, nullptr);
    ASSERT_STREQ(CDefDlg::CardLabel(0, 2), "Pinceau");
    const CDefViewRef brush = dlg->RetPane(11);
    ASSERT_FALSE(brush->IsViewEnabled());
    ClickCard(0, 2);
    ASSERT_TRUE(Shown(brush));
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const ZuViewRef button = brush->RetTagged(CDefView::STYLE_TAG + slot);
        ASSERT_TRUE(button.IsValid());
        EXPECT_FALSE(button->RetState().TestBit(ZU_VIEW_IS_ENABLED));
        EXPECT_TRUE(ShowsPicture(button, ZU_CTRL_STATE_NORMAL_DIMMED));
        EXPECT_FALSE(ShowsPicture(button, ZU_CTRL_STATE_NORMAL));
    }

    ClickCard(0, 0);
    ClickOn(dlg->RetPane(10)->RetTagged(CDefView::STYLE_TAG + 1));
    ASSERT_TRUE(brush->IsViewEnabled());
    ClickCard(0, 2);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const ZuViewRef button = brush->RetTagged(CDefView::STYLE_TAG + slot);
        EXPECT_TRUE(ShowsPicture(button, ZU_CTRL_STATE_NORMAL));
        EXPECT_FALSE(ShowsPicture(button, ZU_CTRL_STATE_NORMAL_DIMMED));
    }
}

TEST_F(DefDlgTest, ReadingAKindHeldSeveralWaysClearsItsWarning)
{
    Open();
    const int used[] = {10, 15, 0};
    const int several[] = {15, 0};
    dlg->SetUsedKinds(used, several);
    EXPECT_TRUE(dlg->IsSeveral(15));
    EXPECT_FALSE(Shown(dlg->RetSeveralButton()));
    ClickCard(0, 1);
    EXPECT_TRUE(Shown(dlg->RetSeveralButton()));
    ClickCard(0, 0);
    EXPECT_FALSE(Shown(dlg->RetSeveralButton()));
    ClickCard(0, 1);
    ASSERT_TRUE(Shown(dlg->RetSeveralButton()));
    EXPECT_TRUE(dlg->RetDefinition(15).IsValid());
    EXPECT_FALSE(dlg->IsSeveral(15));
    EXPECT_FALSE(Shown(dlg->RetSeveralButton()));
}

TEST_F(DefDlgTest, TheSwitchReportsOnceAndEachModifiedKindIsListedOnce)
{
    Open();
    const int used[] = {10, 18, 0};
    dlg->SetUsedKinds(used, nullptr);
    Reports();
    ClickOn(dlg->RetCloseSwitch());
    EXPECT_TRUE(dlg->RetCloseSwitch()->RetSwitchState());
    EXPECT_EQ(Modified(), std::vector<int>{18});
    ClickOn(dlg->RetCloseSwitch());
    EXPECT_FALSE(dlg->RetCloseSwitch()->RetSwitchState());
    EXPECT_EQ(Modified(), std::vector<int>{18});
    // The page view takes the list when the report arrives.
    EXPECT_EQ(Reports(), "Modify ");
    EXPECT_TRUE(Modified().empty());

    // A kind is added once; the list never holds more than 100.
    for (int i = 0; i < 5; ++i)
        dlg->AddModifiedKind(25);
    EXPECT_EQ(Modified(), std::vector<int>{25});
    for (int k = 1; k <= 150; ++k)
        dlg->AddModifiedKind(k);
    const std::vector<int> list = Modified();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0], 25);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[99], 100);
    dlg->ClearModifiedKinds();
    EXPECT_TRUE(Modified().empty());
}

TEST_F(DefDlgTest, ThePageViewGivesTheModifiedKindsToTheSelection)
{
    const CPageViewRef view(Main()->RetPageView());
    const CSelectObjectRef sel = view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone);
    const DPoint corners[2] = {{-20, -20}, {20, 20}};
    rect->SetPoints(corners, 2);
    CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
    node->SetObject(rect);
    node->InsertLastChild(layer);
    sel->EndSelection();
    sel->AddToSelection(node);
    Pump();

    CColorDefRef fill(ZuObjectRef(dlg->RetDefinition(25)));
    fill->SetRGB(1, 0, 0);
    dlg->AddModifiedKind(25);
    dlg->NotifyChange(false, false);
    EXPECT_EQ(Reports(), "Modify ");
    EXPECT_TRUE(Modified().empty());
    // The selected rectangle (a copy of it, for undo) holds the red fill.
    CTreeNodeRef now;
    sel->GetFirstSelectedNode(now);
    ASSERT_TRUE(now.IsValid());
    ZuObjectRef held;
    ASSERT_TRUE(CGraObjectRef(now->RetObject())->GetDefinition(25, held));
    double r = 0, g = 0, b = 0;
    CColorDefRef(held)->GetRGB(r, g, b);
    EXPECT_NEAR(r, 1, 1e-6);
    EXPECT_NEAR(g, 0, 1e-6);
}

// The pen width's arrows and Page Up / Page Down, several in a row: each
// step goes one step from the width the selected object holds, the field
// shows it, and one undo gives the object's width back.
TEST_F(DefDlgTest, EveryStepOfThePenWidthGoesFromTheWidthHeldAndShowsIt)
{
    const CPageViewRef view(Main()->RetPageView());
    const CSelectObjectRef sel = view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone);
    const DPoint corners[2] = {{-20, -20}, {20, 20}};
    rect->SetPoints(corners, 2);
    CPenDefRef pen = ZuNew<CPenDef>(Zuvi_app_zone);
    pen->SetWidth(0.35);
    rect->SetDefinition(10, pen);
    CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
    node->SetObject(rect);
    node->InsertLastChild(layer);
    sel->EndSelection();
    sel->AddToSelection(node);
    // As a click of the selection tool shows what the object holds.
    sel->SetCurrentAll(rect);
    Open();
    Pump();
    const CPenBasePaneRef pane(ZuObjectRef(dlg->RetPane(10)->RetShownPane()));
    ASSERT_TRUE(pane.IsValid());
    const CTextLineArrowRef width = pane->RetWidthEntry();
    auto held = [&] {
        CTreeNodeRef now;
        sel->GetFirstSelectedNode(now);
        ZuObjectRef def;
        if (now.IsInvalid() || !CGraObjectRef(now->RetObject())->GetDefinition(10, def))
            return -1.0;
        return CPenDefRef(def)->GetWidth();
    };
    ASSERT_DOUBLE_EQ(held(), 0.35);
    ASSERT_EQ(std::string(width->RetText()->AccessLatin()), "0.35");
    enum Way { PLUS, MINUS, PAGE_UP, PAGE_DOWN };
    const Way ways[] = {PLUS, PLUS, PAGE_UP, PAGE_UP, MINUS, MINUS, PAGE_DOWN, PAGE_DOWN};
    const double steps[] = {0.4, 0.5, 0.6, 0.7, 0.6, 0.5, 0.4, 0.3};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k + 1);
        switch (ways[k]) {
        case PLUS:
            ClickOn(width->RetPlusArrow());
            break;
        case MINUS:
            ClickOn(width->RetMinusArrow());
            break;
        case PAGE_UP:
        case PAGE_DOWN: {
            if (k == 2 || k == 6)
                ClickOn(width);
            const bool up = ways[k] == PAGE_UP;
            W32_HeadlessKey(up ? VK_PRIOR : VK_NEXT, up ? 0x49 : 0x51, false, true);
            W32_HeadlessKey(up ? VK_PRIOR : VK_NEXT, up ? 0x49 : 0x51, false, false);
            Pump();
            break;
        }
        }
        app->FireAsyncEvents();
        Pump();
        EXPECT_NEAR(held(), steps[k], 1e-9);
        char shown[64];
        FormatInUnit(shown, sizeof shown, held(), width->GetUnit());
        EXPECT_EQ(std::string(width->RetText()->AccessLatin()), shown);
    }
    // The steps are one step of the history: Ctrl+Z in the window.
    W32_AdvanceTestClock(1000);
    W32_HeadlessKey(VK_CONTROL, 0x1D, false, true);
    W32_HeadlessKey('Z', 0x2C, false, true);
    W32_HeadlessKey('Z', 0x2C, false, false);
    W32_HeadlessKey(VK_CONTROL, 0x1D, false, false);
    Pump();
    app->FireAsyncEvents();
    Pump();
    EXPECT_DOUBLE_EQ(held(), 0.35);
    EXPECT_EQ(std::string(width->RetText()->AccessLatin()), "0.35");
}

// The palette's "Attributs" entry brings the window up, and the summary of
// the selection reaches it as the selection changes.
TEST_F(DefDlgTest, ThePaletteEntryShowsItAndTheSelectionIsSummarised)
{
    const CPageViewRef view(Main()->RetPageView());
    dlg->Hide(true);
    Pump();
    ASSERT_FALSE(dlg->RetWindow()->IsVisible());
    view->ClickTool(30, ZuEventRef());
    Pump();
    EXPECT_TRUE(dlg->RetWindow()->IsVisible());

    const CSelectObjectRef sel = view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone);
    const DPoint corners[2] = {{-20, -20}, {20, 20}};
    rect->SetPoints(corners, 2);
    CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
    node->SetObject(rect);
    node->InsertLastChild(layer);
    sel->EndSelection();
    sel->AddToSelection(node);
    view->UpdateStatus();
    ZuStringRef ours;
    ASSERT_TRUE(rect->GetTypeName(ours));
    EXPECT_STREQ(dlg->RetInfoTag()->RetText()->AccessLatin(), ours->AccessLatin());
    sel->EndSelection();
    view->UpdateStatus();
    EXPECT_STREQ(dlg->RetInfoTag()->RetText()->AccessLatin(), "Aucun objet s\xe9lectionn\xe9");
}

// A colour field typed beyond its range holds the definition at its limit;
// a click elsewhere ends the typing, and the field shows what is held.
TEST_F(DefDlgTest, AColourFieldShowsWhatTheDefinitionHoldsWhereverAClickEndsTheTyping)
{
    const CPageViewRef view(Main()->RetPageView());
    CColorCompoPaneRef pane;
    struct Place {
        const char* name;
        std::function<void()> click;
    };
    const Place places[] = {
        {"the window's empty part",
         [&] {
             // The first spot, from the bottom left, where no view is.
             double w = 0, h = 0;
             dlg->RetWindow()->GetSize(w, h);
             for (double y = h - 4; y > 0; y -= 4)
                 for (double x = 4; x < w; x += 4) {
                     ZuViewRef under;
                     if (!dlg->RetWindow()->Detect(x, y, under, false)) {
                         Click(dlg->RetWindow(), x, y);
                         return;
                     }
                 }
             FAIL() << "no empty spot";
         }},
        {"the next field", [&] { ClickOn(pane->RetEntry(2)); }},
        {"the tool palette",
         [&] {
             ASSERT_TRUE(ClickPaletteEntry(CToolPaletteRef(app->RetToolPalette()),
                                           view->RetPaletteTool(0)));
         }},
        {"the main window's status line",
         [&] {
             const ZuRect& b = Main()->RetInfoTag(1)->RetBox();
             Click(Main()->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
         }},
    };
    // The stroke's colour card.
    Open();
    ClickCard(0, 1);
    pane = CColorCompoPaneRef(ZuObjectRef(dlg->RetPane(15)->RetShownPane()));
    ASSERT_TRUE(pane.IsValid());
    // Hue, saturation, brightness: the saturation runs from 0 to 100.
    pane->SetValue(CColorDef::MODEL_HSB);
    pane->Refresh();
    Pump();
    const ZuTextLineRef saturation = pane->RetEntry(1);
    auto shown = [&] { return std::string(saturation->RetText()->AccessLatin()); };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        ClickOn(saturation);
        W32_HeadlessKey(VK_END, 0x4F, false, true);
        W32_HeadlessKey(VK_END, 0x4F, false, false);
        for (int i = 0; i < 4; ++i) {
            W32_HeadlessKey(VK_BACK, 0x0E, false, true);
            W32_HeadlessKey(VK_BACK, 0x0E, false, false);
        }
        for (const char* c = "6080"; *c; ++c) {
            W32_HeadlessKey(UINT(*c), 0, false, true);
            W32_HeadlessKey(UINT(*c), 0, false, false);
        }
        Pump();
        ASSERT_EQ(shown(), "6080");
        W32_AdvanceTestClock(1000);
        p.click();
        EXPECT_EQ(shown(), "100");
        double held = 0;
        pane->RetDef()->GetComponent(1, held);
        EXPECT_EQ(held, 1.0);
    }
}

namespace {

// What the window shows of an area, pixel by pixel.
using Pixels = std::vector<std::uint32_t>;

// The attributes palette over the page, as the user works it: objects
// picked and dropped with clicks of the selection tool, the palette's page
// buttons and card tabs clicked where they show, and what the window shows
// read back.
class DefDlgPickTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        dlg = app->RetDefDlg();
        ASSERT_TRUE(dlg.IsValid());
    }
    void TearDown() override
    {
        dlg = CDefDlgRef();
        PageShellTest::TearDown();
    }
    // The palette "Attributs", then the selection tool, from the tool
    // palette.
    void OpenWithSelectionTool()
    {
        const CToolPaletteRef palette(app->RetToolPalette());
        ASSERT_TRUE(ClickPaletteEntry(palette, 30));
        ASSERT_TRUE(dlg->RetWindow()->IsVisible());
        ASSERT_TRUE(ClickPaletteEntry(palette, 1));
        ASSERT_TRUE(ClickPaletteEntry(palette, 6));
    }
    // A click of the selection tool at a page point.
    void ClickPage(const DPoint& page)
    {
        const DPoint w = WindowPoint(page);
        Click(Main()->RetWindow(), w.x, w.y);
    }
    void ClickDialog(const ZuRect& b)
    {
        W32_AdvanceTestClock(1000);
        Click(dlg->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    }
    // The page's button, when the palette shows another page.
    void OpenPage(int page)
    {
        if (dlg->RetCurrentPage() != page)
            ClickDialog(dlg->RetTabButton(page)->RetBox());
        ASSERT_EQ(dlg->RetCurrentPage(), page);
    }
    ZuCardTabRef Tab(int page, unsigned card)
    {
        const ZuCardTabArray& tabs = dlg->RetCardStack(page)->RetTabs();
        return card < tabs->TotalCount() ? ZuCardTabRef(ZuObjectRef(tabs[card])) : ZuCardTabRef();
    }
    // A click on a card's tab where the window shows it: the middle of
    // its box lies clear of its neighbours.
    void ClickTab(int page, unsigned card)
    {
        const ZuCardTabRef tab = Tab(page, card);
        ASSERT_TRUE(tab.IsValid());
        ClickDialog(tab->RetBox());
    }
    // What the window shows of a page's card stack: its tabs and its card.
    Pixels Shows(int page)
    {
        return BoxPixels(dlg->RetWindow(), dlg->RetCardStack(page)->RetBox());
    }
    // The label of each tab of a page, the one drawn as the active tab
    // marked with a "*".
    std::string Tabs(int page)
    {
        std::string out;
        for (unsigned i = 0; Tab(page, i).IsValid(); ++i) {
            const ZuCardTabRef tab = Tab(page, i);
            // The label is the text view the tab provider's view holds.
            ZuViewRef text;
            if (tab->RetContents().IsValid())
                tab->RetContents()->GetFirstChild(text);
            out += text.IsValid() && text->IsKindOf(ZuTextTagBaseRef::RetRuntime())
                       ? ZuTextTagBaseRef(ZuObjectRef(text))->RetText()->AccessLatin()
                       : "?";
            out += tab->RetState().TestBit(ZU_VIEW_IS_ON) ? "* " : " ";
        }
        return out;
    }

    CDefDlgRef dlg;
};

// Whether the view lies inside the other (the card inside the stack's
// viewport, through the view that holds it).
bool Within(ZuViewRef view, const ZuViewRef& outer)
{
    while (view.IsValid() && !(view == outer))
        view = view->RetParent();
    return view.IsValid();
}

std::size_t Differing(const Pixels& a, const Pixels& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

} // namespace

// Whatever the selection does to a page of "Attributs" (the objects
// dropped and picked again, an object of another kind picked in between),
// the first click on any card's tab shows that card: the card, the tab
// drawn in front and the dialog's current kind agree, and the window shows
// what it showed for that tab before.
TEST_F(DefDlgPickTest, EachCardTabAnswersItsFirstClickAfterTheSelectionChanges)
{
    Rect(-100, -60, -75, -20);
    CGraPolyRegRef polygon = Make<CGraPolyRegRef>();
    const DPoint centre_vertex[2] = {{-87, 60}, {-87, 45}};
    polygon->SetPoints(centre_vertex, 2);
    Attach(polygon);
    CGraLineTextRef text = Make<CGraLineTextRef>();
    text->SetHandlePosition(0, DPoint{-100, 20});
    text->SetHandlePosition(1, DPoint{-70, 30});
    text->SetText(ZuStringRef("Texte"));
    Attach(text);
    view->Redraw(true);
    Pump();
    OpenWithSelectionTool();

    // Where a click picks each object: an edge, a vertex, the text.
    const DPoint on_rect{-100, -40}, on_polygon{-87, 45}, on_text{-85, 25}, empty{-40, -40};
    struct Row {
        int page;
        DPoint object;
        DPoint other;
        // The entries of the page the object's cards stand for, in order.
        std::vector<int> entries;
    } const rows[] = {
        {0, on_rect, on_text, {0, 1, 2, 3}}, {1, on_rect, on_text, {0, 1, 2, 3}},
        {2, on_polygon, on_rect, {0, 4, 5}}, {3, on_rect, on_text, {0, 1, 2, 3}},
        {4, on_text, on_rect, {0, 1}},
    };
    struct Change {
        const char* name;
        bool other;
    } const changes[] = {{"dropped and picked again", false},
                         {"another kind picked, then the object again", true}};

    for (const Row& row : rows) {
        SCOPED_TRACE("page " + std::to_string(row.page));
        const int page = row.page;
        const ZuCardStackRef stack = dlg->RetCardStack(page);
        ClickPage(row.object);
        ASSERT_EQ(sel->GetSelectedCount(), 1);
        OpenPage(page);
        const unsigned cards = unsigned(row.entries.size());
        // The tabs' labels, the one in front marked.
        auto labels = [&](unsigned front) {
            std::string out;
            for (unsigned i = 0; i < cards; ++i)
                out += std::string(CDefDlg::CardLabel(page, row.entries[i])) +
                       (i == front ? "* " : " ");
            return out;
        };
        auto expect_shown = [&](unsigned card, const Pixels* seen) {
            EXPECT_EQ(stack->RetActiveView(), card);
            EXPECT_EQ(Tabs(page), labels(card));
            EXPECT_EQ(dlg->RetCurrentEntry(page), row.entries[card]);
            const CDefViewRef pane = dlg->RetPane(dlg->RetSlotKind(page * 10 + row.entries[card]));
            ASSERT_TRUE(pane.IsValid());
            EXPECT_TRUE(Within(pane, stack->RetViewport()));
            if (seen != nullptr) {
                EXPECT_EQ(Differing(Shows(page), *seen), 0u);
            }
        };
        // What each card looks like, seen the first time.
        std::vector<Pixels> seen;
        for (unsigned card = 0; card < cards; ++card) {
            ClickTab(page, card);
            expect_shown(card, nullptr);
            seen.push_back(Shows(page));
        }
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            for (unsigned card = 0; card < cards; ++card) {
                SCOPED_TRACE("card " + std::to_string(card));
                OpenPage(page);
                ClickTab(page, card);
                expect_shown(card, &seen[card]);
                ClickPage(change.other ? row.other : empty);
                ASSERT_EQ(sel->GetSelectedCount(), change.other ? 1 : 0);
                ClickPage(row.object);
                ASSERT_EQ(sel->GetSelectedCount(), 1);
                OpenPage(page);
                ClickTab(page, card);
                expect_shown(card, &seen[card]);
            }
        }
    }
}
