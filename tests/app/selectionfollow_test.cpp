// What the user reads after an edit, in the whole shell driven by the
// pointer, the menus and the palette: the attributes palette after an
// object without a shadow is picked, and what the next object drawn takes;
// the properties window after turns, mirrors, moves, a new page format and
// "Nouveau", beside the status line; and what one click of a drawing tool
// that wants a drag leaves on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/cornerdef.h"
#include "app/defdlg.h"
#include "app/defview.h"
#include "app/document.h"
#include "app/fontpane.h"
#include "app/graarrow.h"
#include "app/graline.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/positiondef.h"
#include "app/propertydlg.h"
#include "app/selectobject.h"
#include "app/textlinearrow.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "tests/app/pageshelltest.h"
#include "tests/app/setuptest.h"

namespace {

// Rows of the bar's menus (separators count).
const unsigned kFileMenu = 0, kObjectsMenu = 2, kViewMenu = 3;
const unsigned kNewRow = 0, kSetupRow = 0, kPropertiesRow = 4;
// Palette codes: the pages "Dessiner" and "Modifier", the selection tool,
// the rectangle and the regular polygon.
const int kDrawPage = 0, kModifyPage = 1, kSelectTool = 6, kRectTool = 11, kPolygonTool = 14;
// The rectangle's rows "Début X" and "Inclinaison".
const int kStartX = 2, kAngle = 8;

class SelectionFollowTest : public PageShellOn<SetupTest> {
protected:
    void SetUp() override
    {
        PageShellOn<SetupTest>::SetUp();
        props = CPropertyDlgRef(app->RetPropertyDlg());
        ASSERT_TRUE(props.IsValid());
    }
    void TearDown() override
    {
        props = CPropertyDlgRef();
        PageShellOn<SetupTest>::TearDown();
    }
    CGraObjectRef LastObject()
    {
        const CTreeNodeRef last = Layer()->RetLastChild();
        return last.IsValid() ? CGraObjectRef(last->RetObject()) : CGraObjectRef();
    }
    CToolPaletteRef Palette() const { return CToolPaletteRef(app->RetToolPalette()); }
    void ClickPage(const DPoint& page)
    {
        const DPoint w = WindowPoint(page);
        Click(Main()->RetWindow(), w.x, w.y);
    }
    void DragPage(const DPoint& a, const DPoint& b)
    {
        Mouse(a, 0);
        Mouse(a, MK_LBUTTON);
        Mouse(DPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}, MK_LBUTTON);
        Mouse(b, MK_LBUTTON);
        Mouse(b, 0);
    }
    // The selection tool, from the palette.
    void SelectionTool()
    {
        ASSERT_TRUE(ClickPaletteEntry(Palette(), kModifyPage));
        ASSERT_TRUE(ClickPaletteEntry(Palette(), kSelectTool));
    }
    void DrawingTool(int code)
    {
        ASSERT_TRUE(ClickPaletteEntry(Palette(), kDrawPage));
        ASSERT_TRUE(ClickPaletteEntry(Palette(), code));
    }
    // "Vue" > "Propriétés".
    void ShowProperties()
    {
        ChooseMenuRow(kViewMenu, kPropertiesRow);
        ASSERT_TRUE(props->IsVisible());
    }
    std::string Field(int i) const
    {
        const ZuTextTagRef tag = Main()->RetInfoTag(i);
        return tag.IsValid() && tag->RetText().IsValid() ? tag->RetText()->AccessLatin() : "?";
    }
    // The number after a label in the status line's object field.
    std::string StatusValue(const char* label) const
    {
        const std::string f = Field(2);
        const std::size_t at = f.find(label);
        if (at == std::string::npos)
            return "?";
        const std::size_t from = at + std::string(label).size();
        return f.substr(from, f.find(' ', from) - from);
    }
    std::string Row(int row) const
    {
        const CTextLineArrowRef e = props->RetEntry(row);
        return e.IsValid() && e->RetText().IsValid() ? e->RetText()->AccessLatin() : "?";
    }
    // Each row of the properties window against the one selected
    // object's own value, written in the row's unit; the first that
    // differs, empty when none does.
    std::string RowsAgainstObject()
    {
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        if (sel->GetSelectedCount() != 1 || node.IsInvalid())
            return "not one object selected";
        const CGraObjectRef o(node->RetObject());
        for (int i = 0; i < o->GetPropertyCount(); i++) {
            double v = 0.0;
            int unit = 0;
            if (props->RetEntry(i).IsInvalid() || !o->GetPropertyValue(i, v) ||
                !o->GetPropertyUnit(i, unit))
                continue;
            char want[64];
            FormatInUnit(want, sizeof want, v, unit);
            if (Row(i) != want)
                return "row " + std::to_string(i) + " shows " + Row(i) + ", the object " + want;
        }
        return "";
    }

    // The text typed over the whole of an entry, clicked at a window point;
    // a return after it when asked.
    void TypeInto(const ZuWindowRef& window, double x, double y, const char* text, bool enter)
    {
        Click(window, x, y);
        // The page shown again for the focus first, as time passes between
        // the click and the typing.
        app->FireAsyncEvents();
        Pump();
        auto key = [](UINT vk, UINT scan, bool down) { W32_HeadlessKey(vk, scan, false, down); };
        key(VK_HOME, 0x47, true);
        key(VK_HOME, 0x47, false);
        key(VK_SHIFT, 0x2A, true);
        key(VK_END, 0x4F, true);
        key(VK_END, 0x4F, false);
        key(VK_SHIFT, 0x2A, false);
        for (const char* k = text; *k != 0; ++k) {
            key(UINT(*k), 0, true);
            key(UINT(*k), 0, false);
        }
        if (enter) {
            key(VK_RETURN, 0x1C, true);
            key(VK_RETURN, 0x1C, false);
        }
        Pump();
        app->FireAsyncEvents();
        Pump();
    }
    void TypeInto(const ZuWindowRef& window, const CTextLineArrowRef& entry, const char* text,
                  bool enter)
    {
        ASSERT_TRUE(entry.IsValid());
        const ZuRect& e = entry->RetBox();
        TypeInto(window, e.X1() + 10, e.Y1() + e.DY() / 2, text, enter);
    }
    // "Attributs" shown at a page of its buttons and the card of that
    // label, chosen with clicks.
    void ShowCard(int page, const std::string& label)
    {
        const CDefDlgRef defs = app->RetDefDlg();
        defs->Hide(false);
        Pump();
        const ZuRect& b = defs->RetTabButton(page)->RetBox();
        Click(defs->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
        const ZuCardStackRef stack = defs->RetCardStack(page);
        stack->UpdateTabGeometry();
        const ZuCardTabArray& tabs = stack->RetTabs();
        for (unsigned i = 0; i < tabs->TotalCount(); ++i) {
            const ZuCardTabRef tab(ZuObjectRef(tabs[i]));
            ZuViewRef text;
            if (tab->RetContents().IsValid())
                tab->RetContents()->GetFirstChild(text);
            if (text.IsInvalid() || !text->IsKindOf(ZuTextTagBaseRef::RetRuntime()) ||
                label != ZuTextTagBaseRef(ZuObjectRef(text))->RetText()->AccessLatin())
                continue;
            const ZuRect& t = tab->RetBox();
            Click(defs->RetWindow(), t.X1() + t.DX() / 2, t.Y1() + t.DY() / 2);
            return;
        }
        FAIL() << "no card " << label;
    }
    // The one selected object's description, as the status line should
    // show it.
    std::string SelectedDescription()
    {
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        ZuStringRef d;
        if (sel->GetSelectedCount() != 1 || node.IsInvalid() ||
            !CGraObjectRef(node->RetObject())->GetDebugText(d) || d.IsInvalid())
            return "not one object selected";
        return d->AccessLatin();
    }

    // The pointer away from the page view, on the main window's top left
    // corner.
    void PointerAway()
    {
        double ox = 0, oy = 0;
        Main()->RetWindow()->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox) + 2, int(oy) + 2, 0);
        Pump();
    }
    // What the main window shows at a point of the window (its pixels
    // count its frame too).
    std::uint32_t PixelAt(const DPoint& window)
    {
        ZuRect frame;
        Main()->RetWindow()->GetFrameGeometry(frame);
        return WindowPixel(Main()->RetWindow(), int(window.x - frame.X1()),
                           int(window.y - frame.Y1()));
    }
    // What it shows of a part of the page, 10 pixels around it for the
    // handles' pictures.
    std::vector<std::uint32_t> PagePixels(const DRect& page)
    {
        const DPoint a = WindowPoint(DPoint{page.x1, page.y1});
        const DPoint b = WindowPoint(DPoint{page.x2, page.y2});
        ZuRect frame;
        Main()->RetWindow()->GetFrameGeometry(frame);
        app->SyncWindows(true);
        const HWND hwnd = Hwnd(Main()->RetWindow());
        std::vector<std::uint32_t> out;
        for (double y = std::min(a.y, b.y) - 10; y <= std::max(a.y, b.y) + 10; ++y)
            for (double x = std::min(a.x, b.x) - 10; x <= std::max(a.x, b.x) + 10; ++x) {
                std::uint32_t p = 0xDEADBEEF;
                W32_HeadlessWindowPixel(hwnd, int(x - frame.X1()), int(y - frame.Y1()), p);
                out.push_back(p & 0xFFFFFF);
            }
        return out;
    }
    // Whether a handle's picture stands on a page point: its red fills
    // most of the 3 x 3 pixels there (the selection's frame, a line, does
    // not).
    bool HandleAt(const DPoint& page)
    {
        const DPoint w = WindowPoint(page);
        int red = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::uint32_t p = PixelAt(DPoint{w.x + dx, w.y + dy});
                red += (p >> 16 & 0xFF) >= 0xC0 && (p >> 8 & 0xFF) <= 0x48 && (p & 0xFF) <= 0x48;
            }
        return red >= 6;
    }
    // Nothing selected, then the object under the page point picked by a
    // click of the selection tool.
    void PickAgain(const DPoint& at)
    {
        ClickPage(DPoint{80, -80});
        ASSERT_EQ(sel->GetSelectedCount(), 0);
        ClickPage(at);
        ASSERT_EQ(sel->GetSelectedCount(), 1);
    }
    // Where a click picks an object of that box: a text anywhere in it, a
    // rectangle on its outline.
    static DPoint PickPoint(bool text, const DRect& box)
    {
        const DPoint middle{(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
        return text ? middle : DPoint{box.x1 + 0.3, middle.y};
    }

    CPropertyDlgRef props;
};

// The status line's object field at the size the window opens with, for a
// rectangle: picked, moved, resized by a corner and turned on the box of
// the rotation tool, the field shows the object's own description each
// time, and the whole of it fits the field, the angle ("a=") included.
TEST_F(SelectionFollowTest, TheStatusLineShowsEveryValueAfterAMoveAResizeAndATurn)
{
    const ZuTextTagRef field = Main()->RetInfoTag(2);
    ASSERT_TRUE(field.IsValid());
    const auto expectShown = [&](const std::string& what) {
        ASSERT_EQ(sel->GetSelectedCount(), 1) << what;
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        ZuStringRef description;
        ASSERT_TRUE(CGraObjectRef(node->RetObject())->GetDebugText(description)) << what;
        EXPECT_EQ(Field(2), description->AccessLatin()) << what;
        double dx = 0, dy = 0;
        field->GetMinSize(dx, dy);
        EXPECT_LE(std::floor(dx), field->RetBox().DX()) << what << ": " << Field(2);
    };
    const struct {
        const char* what;
        CTreeNodeRef node;
        const char* last;
        // A point of its outline, away from its handles.
        DPoint grab;
    } objects[] = {
        {"a rectangle", Rect(-60, -30, -25, -12), " a=", {-42.5, -30}},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.what);
        Layer()->RemoveAllChildren();
        o.node->InsertLastChild(Layer());
        view->Redraw(true);
        SelectionTool();
        sel->EndSelection();
        ClickPage(o.grab);
        expectShown("picked");
        EXPECT_NE(Field(2).find(o.last), std::string::npos) << Field(2);
        DragPage(o.grab, DPoint{o.grab.x + 10, o.grab.y + 10});
        expectShown("moved");
        // Its second handle (the end, a corner) dragged out.
        DPoint corner{};
        ASSERT_TRUE(CGraObjectRef(o.node->RetObject())->GetHandle(1, corner));
        DragPage(corner, DPoint{corner.x + 12, corner.y + 9});
        expectShown("resized");
        // Turned by a corner of the box, about its centre.
        ASSERT_TRUE(ClickPaletteEntry(Palette(), CSelectObject::MODE_ROTATE));
        ASSERT_TRUE(sel->IsBoxShown());
        const DPoint from = sel->GetHandlePoint(1), centre = sel->GetHandlePoint(4);
        const DPoint to{centre.x + (from.x - centre.x) * 0.5 - (from.y - centre.y) * 0.87,
                        centre.y + (from.x - centre.x) * 0.87 + (from.y - centre.y) * 0.5};
        const std::string before = Field(2);
        DragPage(from, to);
        expectShown("turned");
        EXPECT_NE(Field(2), before);
    }
}

} // namespace

// A rectangle picked with "Modifier" > "Sélection", then let go by a route
// other than a click on the page: "Dessiner" on the palette, or the
// document saved. The status line names the page and the layer, and the
// palette keeps no button of a selection ("Dupliquer", the mirrors, the
// turns, "Supprimer", "Terminer"), on "Dessiner" as on "Modifier".
TEST_F(SelectionFollowTest, ThePaletteKeepsNoCommandOfASelectionThatWent)
{
    const int kSelectionCommands[] = {80, 93, 94, 107, 108, 109, 71, 70};
    const auto shows = [&](int code) {
        for (int n = 0; n < CToolPalette::kMaxItems; ++n)
            if (Palette()->RetItem(n).code == code)
                return true;
        return false;
    };
    const struct {
        const char* what;
        int page; // the palette's page after the route
        std::function<void()> route;
    } routes[] = {
        {"Dessiner", kDrawPage, [&] { ASSERT_TRUE(ClickPaletteEntry(Palette(), kDrawPage)); }},
        {"saved", kModifyPage,
         [&] {
             const std::string path = scratch.Path() + "/picked.lumbra";
             ASSERT_TRUE(view->SaveDocument(ZuStringRef(path.c_str())));
             Pump();
         }},
    };
    Rect(-60, -30, -25, -12);
    view->Redraw(true);
    for (const auto& r : routes) {
        SCOPED_TRACE(r.what);
        SelectionTool();
        PickAgain(DPoint{-42.5, -30});
        for (int code : kSelectionCommands)
            ASSERT_TRUE(shows(code)) << code << " is not shown with the rectangle picked";
        r.route();
        ASSERT_EQ(sel->GetSelectedCount(), 0);
        EXPECT_EQ(Field(1), "  Page 1, Calque A");
        EXPECT_EQ(view->RetPaletteTool(1), r.page);
        for (int code : kSelectionCommands)
            EXPECT_FALSE(shows(code)) << code << " is shown with nothing selected";
        // "Attributs" stays on "Dessiner", for the next objects drawn.
        EXPECT_EQ(shows(30), r.page == kDrawPage);
    }
}

// A rectangle of an unchanged document, picked with the selection tool by
// a click on its outline and by a band around it: the pick alone leaves
// the document unchanged and nothing to undo, either way.
TEST_F(SelectionFollowTest, APickByABandChangesTheDocumentNoMoreThanAClick)
{
    Rect(-60, -30, -25, -12);
    view->Redraw(true);
    const CDocumentRef doc = view->RetDocument();
    const struct {
        const char* what;
        std::function<void()> pick;
    } picks[] = {
        {"a click",
         [&] {
             ClickPage(DPoint{-42.5, -30});
         }},
        {"a band",
         [&] {
             DragPage(DPoint{-70, -40}, DPoint{-15, -5});
         }},
    };
    SelectionTool();
    for (const auto& p : picks) {
        SCOPED_TRACE(p.what);
        ClickPage(DPoint{80, -80});
        ASSERT_EQ(sel->GetSelectedCount(), 0);
        doc->SetModified(false);
        p.pick();
        ASSERT_EQ(sel->GetSelectedCount(), 1);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(sel->CanUndo());
    }
}

// A rectangle with a shadow picked, then an object without one (its
// shadow handles empty, as objects drawn without a shadow are stored): the
// card "Ombre" shows "Pas d'ombre", and the rectangle drawn next has no
// shadow. For an arrow and for a line.
TEST_F(SelectionFollowTest, PickingAnObjectWithoutAShadowMakesNoShadowCurrent)
{
    const CGraRectRef shadowed(Rect(-100, -60, -75, -20)->RetObject());
    CPositionDefRef shadow = Make<CPositionDefRef>();
    shadow->SetValue(CPositionDef::BOTTOM_RIGHT);
    ASSERT_TRUE(shadowed->SetDefinition(100, shadow));
    CGraArrowRef arrow = Make<CGraArrowRef>();
    arrow->SetHandlePosition(0, DPoint{-100, 10});
    arrow->SetHandlePosition(1, DPoint{-70, 40});
    Attach(arrow);
    CGraLineRef line = Make<CGraLineRef>();
    const DPoint start{-40, 10};
    line->SetPoints(&start, 1);
    line->PlacePoint(DPoint{-10, 40}, 0);
    Attach(line);
    for (const CGraObjectRef& plain : {CGraObjectRef(arrow), CGraObjectRef(line)}) {
        ZuObjectRef none;
        ASSERT_TRUE(plain->GetDefinition(100, none));
        ASSERT_TRUE(none.IsInvalid());
    }
    view->Redraw(true);
    Pump();

    const CDefDlgRef defs = app->RetDefDlg();
    const CDefViewRef card = defs->RetPane(100);
    ASSERT_TRUE(card.IsValid());
    // The style button shown pressed, as the value it stands for.
    auto pressed = [&]() {
        int on = -1;
        for (int s = 0; s < CDefView::SLOTS; s++) {
            const ZuViewRef b = card->RetTagged(CDefView::STYLE_TAG + s);
            if (b.IsValid() && b->RetState().TestBit(ZU_VIEW_IS_ON))
                on = card->RetStyleKey(s);
        }
        return on;
    };
    const struct {
        const char* what;
        DPoint at;    // where the plain object is clicked
        DPoint drawn; // where the next rectangle is drawn from
    } cases[] = {
        {"arrow", {-85, 25}, {20, -80}},
        {"line", {-25, 25}, {60, -80}},
    };
    for (const auto& c : cases) {
        SelectionTool();
        ClickPage(DPoint{-100, -40});
        ASSERT_EQ(sel->GetSelectedCount(), 1) << c.what;
        ASSERT_EQ(pressed(), CPositionDef::BOTTOM_RIGHT) << c.what;
        ClickPage(c.at);
        ASSERT_EQ(sel->GetSelectedCount(), 1) << c.what;
        EXPECT_EQ(pressed(), CPositionDef::NO_SHADOW) << c.what;

        DrawingTool(kRectTool);
        DragPage(c.drawn, DPoint{c.drawn.x + 25, c.drawn.y + 20});
        const CGraObjectRef made = LastObject();
        ASSERT_TRUE(made.IsValid() && made->IsKindOf(CGraRectRef::RetRuntime())) << c.what;
        ZuObjectRef position;
        ASSERT_TRUE(made->GetDefinition(100, position));
        EXPECT_TRUE(position.IsInvalid() ||
                    CPositionDefRef(position)->GetValue() == CPositionDef::NO_SHADOW)
            << c.what << ": the new rectangle has a shadow";
    }
}

// With the properties window shown, each command of "Objets" that turns
// or mirrors the picked rectangle: every row shows the rectangle's new
// values, "Inclinaison" as the status line's angle.
TEST_F(SelectionFollowTest, ThePropertiesFollowEachTurnAndMirror)
{
    Rect(-60, -30, -20, -10);
    view->Redraw(true);
    SelectionTool();
    ClickPage(DPoint{-60, -20});
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    ShowProperties();
    ASSERT_EQ(RowsAgainstObject(), "");
    ASSERT_EQ(Row(kAngle), "0.0");

    const struct {
        unsigned row;
        const char* what;
    } commands[] = {
        {8, "1/4 de tour"},           {5, "Miroir horizontal"},
        {6, "Miroir vertical"},       {9, "1/2 tour"},
        {10, "3/4 de tour"},          {8, "1/4 de tour again"},
        {6, "Miroir vertical again"},
    };
    std::string last = Row(kAngle);
    int changed = 0;
    for (const auto& c : commands) {
        ChooseMenuRow(kObjectsMenu, c.row);
        ASSERT_EQ(sel->GetSelectedCount(), 1) << c.what;
        EXPECT_EQ(RowsAgainstObject(), "") << c.what;
        EXPECT_EQ(Row(kAngle), StatusValue(" a=")) << c.what;
        changed += Row(kAngle) != last;
        last = Row(kAngle);
    }
    // The first turn reads 90 degrees, and the angle did move along.
    EXPECT_GE(changed, 3);
}

// Two rectangles picked with a box and dragged by the pointer: "Position
// X" and "Position Y" show the new centre of the two.
TEST_F(SelectionFollowTest, ThePositionOfSeveralObjectsFollowsTheirMove)
{
    Rect(-60, -30, -40, -10);
    Rect(-30, -30, -10, -10);
    view->Redraw(true);
    SelectionTool();
    DragPage(DPoint{-70, 0}, DPoint{0, -40});
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    ShowProperties();
    auto centre = [&](int axis) {
        const DPoint c = PageToUserPoint(sel->GetCenter());
        char text[64];
        FormatInUnit(text, sizeof text, axis == 0 ? c.x : c.y, 0);
        return std::string(text);
    };
    const std::string x0 = Row(0);
    ASSERT_EQ(x0, centre(0));
    DragPage(DPoint{-50, -20}, DPoint{-20, 10});
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    EXPECT_NE(centre(0), x0);
    EXPECT_EQ(Row(0), centre(0));
    EXPECT_EQ(Row(1), centre(1));
}

// One click with the regular polygon, which wants a drag: nothing is left
// under creation, so no dashed outline follows the pointer, on that tool
// or on the next one, and nothing enters the page.
TEST_F(SelectionFollowTest, AClickThePolygonRefusesLeavesNothingBehind)
{
    DrawingTool(kPolygonTool);
    const DPoint p{-40, 0}, q{-10, 20};
    // The view around the click, the pointer standing at q.
    auto picture = [&]() {
        Mouse(q, 0);
        app->SyncWindows(true);
        const DPoint a = WindowPoint(DPoint{p.x - 45, p.y + 45});
        const DPoint b = WindowPoint(DPoint{p.x + 45, p.y - 45});
        std::vector<std::uint32_t> out;
        for (int y = int(a.y); y <= int(b.y); y += 1)
            for (int x = int(a.x); x <= int(b.x); x += 1)
                out.push_back(WindowPixel(Main()->RetWindow(), x, y));
        return out;
    };
    const std::vector<std::uint32_t> clean = picture();
    const int before = Layer()->CountChildren();

    ClickPage(p);
    EXPECT_FALSE(sel->IsCreating());
    EXPECT_TRUE(sel->GetCreatedObject().IsInvalid());
    EXPECT_TRUE(picture() == clean) << "an outline follows the pointer";
    // Another tool, then the pointer over the page again.
    ASSERT_TRUE(ClickPaletteEntry(Palette(), kRectTool));
    EXPECT_TRUE(sel->GetCreatedObject().IsInvalid());
    EXPECT_TRUE(picture() == clean) << "an outline outlives the tool";
    EXPECT_EQ(Layer()->CountChildren(), before);

    // A drag with the same tool still draws a polygon.
    ASSERT_TRUE(ClickPaletteEntry(Palette(), kPolygonTool));
    DragPage(p, q);
    EXPECT_EQ(Layer()->CountChildren(), before + 1);
}

// A picked rectangle with the properties window shown, then "Réglages":
// the format A5 and the unit "Pouces". The rows follow each change, as
// the status line does, and again when the rectangle is picked anew. After
// "Fichier" > "Nouveau" the status line keeps no coordinates of the old
// document, and a rectangle of the new one shows millimetres.
TEST_F(SelectionFollowTest, ThePropertiesAndTheStatusLineFollowAFormatAndANewDocument)
{
    Rect(-60, -30, -20, -10);
    view->Redraw(true);
    SelectionTool();
    ClickPage(DPoint{-60, -20});
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    ShowProperties();
    ASSERT_EQ(RowsAgainstObject(), "");
    ASSERT_EQ(Row(kStartX), StatusValue("  X="));
    const std::string a4 = Row(kStartX);

    ChooseMenuRow(kViewMenu, kSetupRow);
    ASSERT_TRUE(Shown());
    ClickTab(0);
    ClickRow(Format()->RetFormatList(), 5); // "A5"
    ASSERT_EQ(Doc()->GetPageWidth(), 148.0);
    Pump();
    EXPECT_EQ(RowsAgainstObject(), "") << "after A5";
    EXPECT_NE(Row(kStartX), a4);
    EXPECT_EQ(Row(kStartX), StatusValue("  X="));

    ClickTab(4);
    ClickRow(Unit()->RetUnitList(), 4); // "Pouces"
    ASSERT_EQ(Doc()->GetUnit(0), 30);
    Pump();
    EXPECT_EQ(RowsAgainstObject(), "") << "in inches";
    EXPECT_EQ(Row(kStartX), StatusValue("  X="));
    dlg->Hide(true);
    Pump();

    // Picked again, with a click that does not move it.
    ClickPage(DPoint{-60, -20});
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    EXPECT_EQ(RowsAgainstObject(), "") << "picked again";

    // The pointer over the page, then "Nouveau" from the menu.
    Mouse(DPoint{0, 0}, 0);
    ASSERT_NE(Field(0), "");
    Doc()->SetModified(false);
    ChooseMenuRow(kFileMenu, kNewRow);
    ASSERT_NE(Doc()->GetUnit(0), 30);
    EXPECT_EQ(Field(0), "");
    Mouse(DPoint{0, 0}, 0);
    DPoint pointer = WindowPoint(DPoint{0, 0});
    view->ViewToPage(pointer);
    const DPoint middle = PageToUserPoint(view->Magnetize(pointer));
    char x[40], y[40];
    FormatInUnit(x, sizeof x, middle.x, 0);
    FormatInUnit(y, sizeof y, middle.y, 0);
    EXPECT_EQ(Field(0), std::string("  X=") + x + " Y=" + y);

    Rect(-60, -30, -20, -10);
    view->Redraw(true);
    SelectionTool();
    ClickPage(DPoint{-60, -20});
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    EXPECT_EQ(RowsAgainstObject(), "") << "in the new document";
    EXPECT_EQ(Row(kStartX), StatusValue("  X="));
}

// One value is rounded once: a rectangle's start in "Points" (main unit)
// and "Pouces" (second unit), where the status line and "Début X" show it,
// after the row's unit button and after a change of the main unit. Each
// start lies where rounding the points shown into inches (or back) gives
// another last digit than rounding the value itself.
TEST_F(SelectionFollowTest, OneValueIsRoundedOnceInEveryUnit)
{
    const struct {
        double user; // millimetres from the page's left edge
        const char* points;
        const char* inches;
    } cases[] = {
        {10.00, "28.3", "0.394"}, // the points shown read 0.393 in, 0.394 read 28.4 pt
        {10.03, "28.4", "0.395"}, // 28.4 pt reads 0.394 in
        {10.22, "29.0", "0.402"}, // 29.0 pt reads 0.403 in, 0.402 in reads 28.9 pt
    };
    ChooseMenuRow(kViewMenu, kSetupRow);
    ASSERT_TRUE(Shown());
    ClickTab(4);
    // "Points" lies below the rows shown: the list's down arrow first.
    const CScrollListRef list = Unit()->RetUnitList();
    for (int i = 0; i < 4 && list->RetFirst() + 8 <= 10; i++) {
        const ZuRect& arrows = list->RetScroller()->RetBox();
        ClickView(ZuViewRef(ZuObjectRef(list->RetScroller())), -1, arrows.DY() - 4);
    }
    ClickRow(list, 10 - list->RetFirst()); // "Points"
    ClickView(Unit()->RetSlotSwitch(1));
    ClickRow(list, 4 - list->RetFirst()); // "Pouces"
    ASSERT_EQ(Doc()->GetUnit(0), 50);
    ASSERT_EQ(Doc()->GetUnit(1), 30);
    ClickView(Unit()->RetSlotSwitch(0));
    dlg->Hide(true);
    const double left = UserToPagePoint(DPoint{0, 0}).x;
    double y = -60;
    for (const auto& c : cases) {
        Rect(left + c.user, y, left + c.user + 20, y + 10);
        y += 20;
    }
    view->Redraw(true);
    SelectionTool();
    ShowProperties();
    y = -60;
    for (const auto& c : cases) {
        ClickPage(DPoint{left + c.user + 10, y});
        y += 20;
        ASSERT_EQ(sel->GetSelectedCount(), 1) << c.user;
        EXPECT_EQ(StatusValue("  X="), c.points) << c.user;
        EXPECT_EQ(Row(kStartX), c.points) << c.user;
        // The row's unit button: the second unit, then the main one again.
        const ZuIconRef button = props->RetEntry(kStartX)->RetUnitButton();
        ASSERT_TRUE(button.IsValid());
        double bx = 0, by = 0, bw = 0, bh = 0;
        button->GetOrigin(bx, by);
        button->GetSize(bw, bh);
        Click(props->RetWindow(), bx + bw / 2, by + bh / 2);
        EXPECT_EQ(Row(kStartX), c.inches) << c.user;
        Click(props->RetWindow(), bx + bw / 2, by + bh / 2);
        EXPECT_EQ(Row(kStartX), c.points) << c.user;
    }

    // The main unit becomes "Pouces": the row as the status line.
    ChooseMenuRow(kViewMenu, kSetupRow);
    ClickTab(4);
    ClickRow(list, 4 - list->RetFirst());
    ASSERT_EQ(Doc()->GetUnit(0), 30);
    EXPECT_EQ(StatusValue("  X="), cases[2].inches);
    EXPECT_EQ(Row(kStartX), cases[2].inches);
}

// Three rectangles framed by a band and dragged, then the drag undone and
// redone twice with control-Z and control-A, the properties window shown:
// after each step the objects drawn with the selection's outline, the
// box and its handles, the count the selection keeps, the status line,
// "Propriétés" and "Attributs" all tell the same three objects.
TEST_F(SelectionFollowTest, UndoAndRedoLeaveTheSelectionAsEverythingShowsIt)
{
    Rect(-60, -30, -40, -10);
    Rect(-30, -30, -10, -10);
    Rect(0, -30, 20, -10);
    view->Redraw(true);
    SelectionTool();
    DragPage(DPoint{-70, 0}, DPoint{30, -40});
    ASSERT_EQ(sel->GetSelectedCount(), 3);
    ShowProperties();
    auto keys = [&](UINT letter) {
        W32_HeadlessKey(VK_CONTROL, 0, false, true);
        W32_HeadlessKey(letter, 0, false, true);
        W32_HeadlessKey(letter, 0, false, false);
        W32_HeadlessKey(VK_CONTROL, 0, false, false);
        LetDelayedCommandsRun();
        app->FireAsyncEvents();
        Pump();
    };
    const std::string none = "Aucun objet s\xe9lectionn\xe9";
    const struct {
        const char* step;
        UINT key; // 0: the drag
    } steps[] = {
        {"drag", 0}, {"undo", 'Z'}, {"redo", 'A'}, {"undo again", 'Z'}, {"redo again", 'A'}};
    for (const auto& s : steps) {
        if (s.key == 0)
            DragPage(DPoint{-50, -20}, DPoint{-35, 5});
        else
            keys(s.key);
        int outlined = 0;
        for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = n->RetNext())
            outlined += CGraObjectRef(n->RetObject())->GetEditMode() != 0;
        EXPECT_EQ(outlined, 3) << s.step;
        EXPECT_EQ(sel->GetSelectedCount(), 3) << s.step;
        // The box with its handles around them.
        DRect box{0, 0, 0, 0}, bounds{0, 0, 0, 0};
        ASSERT_TRUE(sel->GetSelectionBox(box)) << s.step;
        ASSERT_TRUE(sel->ComputeSelectionBounds(bounds)) << s.step;
        EXPECT_NEAR(std::min(box.x1, box.x2), bounds.x1, 0.01) << s.step;
        EXPECT_NEAR(std::max(box.y1, box.y2), bounds.y2, 0.01) << s.step;
        EXPECT_EQ(Field(1), "  3 objets s\xe9lectionn\xe9s") << s.step;
        const ZuTextTagRef empty = props->RetEmptyTag();
        EXPECT_FALSE(empty.IsValid() && empty->RetParent().IsValid()) << s.step;
        const ZuTextTagRef info = app->RetDefDlg()->RetInfoTag();
        ASSERT_TRUE(info.IsValid() && info->RetText().IsValid()) << s.step;
        EXPECT_EQ(std::string(info->RetText()->AccessLatin()), "3 objets s\xe9lectionn\xe9s")
            << s.step;
    }
}

// An object picked, then changed by "Objets" (a turn, a mirror), by a new
// font size typed in "Attributs" or by a value typed in "Propriétés": the
// page shows the handles where the changed object stands, as it shows them
// when the object is picked again, and none where it stood.
TEST_F(SelectionFollowTest, TheHandlesStandOnTheObjectAfterEachEdit)
{
    const CDefDlgRef defs = app->RetDefDlg();
    enum Shape { RECTANGLE, ROUNDED, TEXT };
    enum Edit { MENU, FONT_SIZE, PROPERTY };
    const struct {
        const char* what;
        Shape shape;
        Edit edit;
        int row;           // of "Objets" or of "Propriétés"
        const char* typed; // into that row, or into the font's size
    } cases[] = {
        {"1/4 de tour", RECTANGLE, MENU, 8, nullptr},
        // The rounded corner's handle goes to the other side.
        {"Miroir horizontal", ROUNDED, MENU, 5, nullptr},
        {"1/2 tour of a text", TEXT, MENU, 9, nullptr},
        {"the font's size", TEXT, FONT_SIZE, -1, "30"},
        {"Largeur typed", RECTANGLE, PROPERTY, 6, "70"},
    };
    // The handles an object shows: kind and point.
    auto handles = [](const CGraObjectRef& o) {
        std::vector<std::vector<double>> out;
        for (int n = 0; n < o->GetHandleCount(); n++) {
            DPoint at;
            if (o->GetHandle(n, at))
                out.push_back({double(o->GetHandleType(n)), std::round(at.x), std::round(at.y)});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    double y = -60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTreeNodeRef node;
        if (c.shape == TEXT) {
            CGraLineTextRef t = Make<CGraLineTextRef>();
            t->SetText(ZuStringRef("Texte"));
            const DPoint ends[2] = {{-60, y}, {-50, y}};
            ASSERT_TRUE(t->SetPoints(ends, 2));
            node = Attach(t);
        } else {
            node = Rect(-60, y, -40, y + 10);
            if (c.shape == ROUNDED) {
                CCornerDefRef corner = Make<CCornerDefRef>();
                corner->SetValue(112);
                corner->SetLength(3.0);
                ASSERT_TRUE(CGraObjectRef(node->RetObject())->SetDefinition(30, corner));
            }
        }
        view->Redraw(true);
        SelectionTool();
        const CGraObjectRef was(node->RetObject());
        const DRect before = was->GetBoundingBox();
        PickAgain(PickPoint(c.shape == TEXT, before));
        if (HasFatalFailure())
            return;
        const std::vector<std::vector<double>> shownBefore = handles(was);
        switch (c.edit) {
        case MENU:
            ChooseMenuRow(kObjectsMenu, unsigned(c.row));
            break;
        case PROPERTY: {
            ShowProperties();
            // Each character typed changes the rectangle, the row keeps the
            // focus and its marks.
            const ZuRect& e = props->RetEntry(c.row)->RetBox();
            TypeInto(props->RetWindow(), e.X1() + 10, e.Y1() + e.DY() / 2, c.typed, false);
            break;
        }
        case FONT_SIZE: {
            defs->Hide(false);
            Pump();
            // "Mise en page", its card "Police".
            const ZuRect& b = defs->RetTabButton(4)->RetBox();
            Click(defs->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
            const CFontPaneRef pane(defs->RetPane(CGraLineText::FONT)->RetShownPane());
            ASSERT_TRUE(pane.IsValid());
            const ZuRect& e = pane->RetSizeEntry()->RetBox();
            TypeInto(defs->RetWindow(), e.X1() + 10, e.Y1() + e.DY() / 2, c.typed, true);
            defs->Hide(true);
            break;
        }
        }
        Pump();
        ASSERT_EQ(sel->GetSelectedCount(), 1);
        CTreeNodeRef now;
        sel->GetFirstSelectedNode(now);
        const CGraObjectRef changed(now->RetObject());
        ASSERT_NE(handles(changed), shownBefore) << "the edit left the handles where they were";
        const DRect after = changed->GetBoundingBox();
        const DRect both{std::min(before.x1, after.x1), std::min(before.y1, after.y1),
                         std::max(before.x2, after.x2), std::max(before.y2, after.y2)};
        PointerAway();
        const std::vector<std::uint32_t> edited = PagePixels(both);
        PickAgain(PickPoint(c.shape == TEXT, after));
        if (c.edit == PROPERTY) {
            // The row's marks again.
            const ZuRect& e = props->RetEntry(c.row)->RetBox();
            Click(props->RetWindow(), e.X1() + 10, e.Y1() + e.DY() / 2);
            app->FireAsyncEvents();
        }
        PointerAway();
        EXPECT_TRUE(PagePixels(both) == edited) << "the handles stay where the object stood";
        ClickPage(DPoint{80, -80});
        props->Hide(true);
        y += 35;
    }
}

// A line of text and a rectangle, each picked, then changed from a card of
// "Attributs" (the font's size twice, its stretch) or from "Propriétés": after each change
// the status line shows the object as it now is, as it shows it when the
// object is picked again.
TEST_F(SelectionFollowTest, TheStatusLineFollowsEveryCardAndPropertyEdit)
{
    const CDefDlgRef defs = app->RetDefDlg();
    // The nodes of the two objects, the copies an edit puts in their place.
    CTreeNodeRef objects[2];
    objects[0] = Rect(-60, -40, -30, -20);
    CGraLineTextRef t = Make<CGraLineTextRef>();
    t->SetText(ZuStringRef("Une ligne de texte"));
    const DPoint ends[2] = {{-60, 0}, {-50, 0}};
    ASSERT_TRUE(t->SetPoints(ends, 2));
    objects[1] = Attach(t);
    view->Redraw(true);
    const auto font = [&]() {
        return CFontPaneRef(defs->RetPane(CGraLineText::FONT)->RetShownPane());
    };
    const struct {
        const char* what;
        bool onText;
        std::function<void()> edit;
    } cases[] = {
        {"Taille 14", true,
         [&] {
             ShowCard(4, "Police");
             TypeInto(defs->RetWindow(), font()->RetSizeEntry(), "14", true);
         }},
        {"Taille 10", true,
         [&] {
             ShowCard(4, "Police");
             TypeInto(defs->RetWindow(), font()->RetSizeEntry(), "10", true);
         }},
        {"Etirement", true,
         [&] {
             ShowCard(4, "Police");
             TypeInto(defs->RetWindow(), font()->RetStretchEntry(), "50", true);
         }},
        {"Largeur in Propriétés", false,
         [&] {
             ShowProperties();
             TypeInto(props->RetWindow(), props->RetEntry(6), "50", false);
         }},
    };
    SelectionTool();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DRect box = CGraObjectRef(objects[c.onText]->RetObject())->GetBoundingBox();
        PickAgain(PickPoint(c.onText, box));
        if (HasFatalFailure())
            return;
        const std::string before = Field(2);
        c.edit();
        if (HasFatalFailure())
            return;
        Pump();
        ASSERT_EQ(sel->GetSelectedCount(), 1);
        const std::string now = SelectedDescription();
        EXPECT_NE(now, before) << "the edit changed nothing the status line shows";
        EXPECT_EQ(Field(2), now);
        defs->Hide(true);
        props->Hide(true);
        sel->GetFirstSelectedNode(objects[c.onText]);
        PickAgain(
            PickPoint(c.onText, CGraObjectRef(objects[c.onText]->RetObject())->GetBoundingBox()));
        EXPECT_EQ(Field(2), now) << "picked again";
        ClickPage(DPoint{80, -80});
    }
}

// A bar of 80 x 28.22 tilted by 30 degrees, picked with the properties
// window open: "Objets" > "Miroir horizontal" shows the same sides at 330
// degrees, "Miroir vertical" then 30 again, and each shown row is the
// bar's own value. (Each mirror gives one side the opposite sign, as the
// mirror of an upright bar always did: its first corner stays the image
// of its first corner.)
TEST_F(SelectionFollowTest, AMirroredTiltedBarShowsItsSidesAndTheMirroredTilt)
{
    const double tilt = 30.0 / 180.0 * 3.141592653589793;
    CGraRectRef bar = Make<CGraRectRef>();
    const DPoint corners[2] = {{-60, -60}, {20, -31.78}};
    bar->SetPoints(corners, 2);
    bar->SetPropertyValue(kAngle, tilt);
    Attach(bar);
    view->Redraw(true);
    SelectionTool();
    ShowProperties();
    PickAgain(DPoint{-60 + 0.3, -60 + 0.3});
    if (HasFatalFailure())
        return;
    const struct {
        unsigned row; // of "Objets"
        double width, height, angle;
    } steps[] = {{5, -80.0, 28.22, 2 * 3.141592653589793 - tilt}, {6, -80.0, -28.22, tilt}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        ChooseMenuRow(kObjectsMenu, step.row);
        app->FireAsyncEvents();
        Pump();
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        ASSERT_TRUE(node.IsValid());
        const CGraObjectRef o(node->RetObject());
        double width = 0, height = 0, angle = 0;
        o->GetPropertyValue(6, width);
        o->GetPropertyValue(7, height);
        o->GetPropertyValue(kAngle, angle);
        EXPECT_NEAR(width, step.width, 1e-6);
        EXPECT_NEAR(height, step.height, 1e-6);
        EXPECT_NEAR(angle, step.angle, 1e-6);
        EXPECT_EQ(RowsAgainstObject(), "");
    }
}

// A 40 mm square whose corners are cut by 100 mm, or by 1000, picked: the
// page shows the inset's handle on the drawn corner (the middle of the
// lower side), not 100 mm along; dragged from there towards the first
// corner, the inset follows the pointer, and control-Z gives the inset
// back as it was.
TEST_F(SelectionFollowTest, TheCornerHandleStandsOnTheDrawnCornerAndDrags)
{
    auto inset = [](const CTreeNodeRef& node) {
        double v = -1.0;
        EXPECT_TRUE(CGraObjectRef(node->RetObject())->GetPropertyValue(9, v));
        return v;
    };
    double y = -60;
    for (const double cut : {100.0, 1000.0}) {
        SCOPED_TRACE(cut);
        const CTreeNodeRef node = Rect(-60, y, -20, y + 40);
        CCornerDefRef corner = Make<CCornerDefRef>();
        corner->SetValue(112);
        corner->SetLength(cut);
        ASSERT_TRUE(CGraObjectRef(node->RetObject())->SetDefinition(30, corner));
        view->Redraw(true);
        SelectionTool();
        PickAgain(DPoint{-60 + 0.3, y + 20});
        if (HasFatalFailure())
            return;
        const DPoint drawn{-40, y};
        EXPECT_TRUE(HandleAt(drawn)) << "no handle on the drawn corner";
        if (cut == 100.0) {
            EXPECT_FALSE(HandleAt(DPoint{-60 + cut, y})) << "a handle 100 mm along";
        }

        DragPage(drawn, DPoint{-52, y});
        ASSERT_EQ(sel->GetSelectedCount(), 1);
        CTreeNodeRef now;
        sel->GetFirstSelectedNode(now);
        EXPECT_NEAR(inset(now), 8.0, 0.5);
        EXPECT_TRUE(HandleAt(DPoint{-52, y})) << "the handle does not follow";

        W32_HeadlessKey(VK_CONTROL, 0, false, true);
        W32_HeadlessKey('Z', 0, false, true);
        W32_HeadlessKey('Z', 0, false, false);
        W32_HeadlessKey(VK_CONTROL, 0, false, false);
        LetDelayedCommandsRun();
        app->FireAsyncEvents();
        Pump();
        EXPECT_EQ(Layer()->RetLastChild().Resolve(), node.Resolve());
        EXPECT_EQ(inset(node), cut) << "the undo lost the inset";
        ClickPage(DPoint{80, -80});
        y += 60;
    }
}

// An object selected alone shows its handles on itself and no other: the
// page's origin, away from it, shows what it showed before.
TEST_F(SelectionFollowTest, AnObjectSelectedAloneShowsNoHandleAtThePageOrigin)
{
    const CTreeNodeRef node = Rect(-60, -60, -40, -50);
    view->Redraw(true);
    PointerAway();
    const std::vector<std::uint32_t> before = PagePixels(DRect{0, 0, 0, 0});
    sel->SelectOnly(node);
    ASSERT_TRUE(sel->IsSelectedAlone());
    view->Redraw(true);
    Pump();
    EXPECT_TRUE(HandleAt(DPoint{-60, -60}));
    EXPECT_FALSE(HandleAt(DPoint{0, 0}));
    const std::vector<std::uint32_t> after = PagePixels(DRect{0, 0, 0, 0});
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
}
