// The program's main window with its page view and selection at hand, and
// objects put straight onto the current layer, as the editing tests need;
// over the plain shell, or over a fixture built on it that a test needs as
// well (PageShellOn<SetupTest>).
#ifndef TESTS_APP_PAGESHELLTEST_H
#define TESTS_APP_PAGESHELLTEST_H

#include <cmath>

#include "app/grarect.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "si/classfactory.h"
#include "tests/app/newobject.h"
#include "tests/app/shelltest.h"

template <class Shell>
class PageShellOn : public Shell {
protected:
    void SetUp() override
    {
        Shell::SetUp();
        view = CPageViewRef(this->Main()->RetPageView());
        ASSERT_TRUE(view.IsValid());
        sel = view->RetSelectObject();
    }
    void TearDown() override
    {
        sel = CSelectObjectRef();
        view = CPageViewRef();
        Shell::TearDown();
    }
    // The selection tool, chosen on the palette as a user chooses it.
    void ChooseSelectionTool()
    {
        CToolPaletteRef palette(this->app->RetToolPalette());
        ASSERT_TRUE(palette.IsValid());
        ASSERT_TRUE(this->ClickPaletteEntry(palette, 1));
        ASSERT_TRUE(this->ClickPaletteEntry(palette, 6));
        ASSERT_EQ(view->RetPaletteTool(2), 6);
    }
    // The node that new objects go under: the current layer or the entered
    // group.
    CTreeNodeRef Layer()
    {
        CTreeNodeRef layer;
        sel->GetEditParent(layer);
        return layer;
    }
    // The object as the last child of that node, with its box measured.
    CTreeNodeRef Attach(const CGraObjectRef& o)
    {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(o);
        n->InsertLastChild(Layer());
        CGraPortRef port = view->RetMainPort();
        o->UpdateBoundingBox(port);
        return n;
    }
    // The main window's point of a page point, in whole pixels.
    DPoint WindowPoint(const DPoint& page)
    {
        DPoint p = page;
        view->PageToView(p);
        return DPoint{std::round(p.x), std::round(p.y)};
    }
    // The pointer at a page point with the MK_ buttons held.
    void Mouse(const DPoint& page, unsigned buttons)
    {
        const DPoint w = WindowPoint(page);
        double ox = 0, oy = 0;
        this->Main()->RetWindow()->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox + w.x), int(oy + w.y), buttons);
        this->Pump();
    }
    // Pressed at one page point, dragged in three moves and released at
    // another, as a user drags; then what the main loop delivers after.
    void Drag(const DPoint& from, const DPoint& to)
    {
        Mouse(from, 0);
        Mouse(from, MK_LBUTTON);
        for (int i = 1; i <= 3; ++i)
            Mouse(DPoint{from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3},
                  MK_LBUTTON);
        Mouse(to, 0);
        this->LetDelayedCommandsRun();
        this->app->FireAsyncEvents();
        this->Pump();
    }
    CTreeNodeRef Rect(double x1, double y1, double x2, double y2)
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        r->SetPoints(corners, 2);
        return Attach(r);
    }

    CPageViewRef view;
    CSelectObjectRef sel;
};

using PageShellTest = PageShellOn<ShellTest>;

// The same with "Modifier" and "Sélection" chosen, where the gestures on
// the page's objects begin.
class PageShellSelectingTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ChooseSelectionTool();
    }
};

#endif
