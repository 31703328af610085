// The whole program of the page benchmarks, started headless (its App,
// main window and palettes) on the test clock, with the selection tool in
// hand; input injected as the display reports it, each step pumped as the
// main loop serves events. Included by one file of each program.
#ifndef BENCH_PAGESHELL_H
#define BENCH_PAGESHELL_H

#include "app/app.h"
#include "app/colordef.h"
#include "app/grarect.h"
#include "app/mainwindow.h"
#include "app/motifdef.h"
#include "app/pageview.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "bench/densepage.h"
#include "sd/common/sd_file.h"
#include "sd/win32/sd_event.h"
#include "sd/win32/sd_grailwdo.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/fontman.h"
#include "si/grailwdo.h"
#include "si/lookman.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "w32/headless.h"
#include "w32/module.h"
#include "w32/systime.h"
#include "w32/winuser.h"

#include <cmath>
#include <cstdlib>

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

class PageShell {
public:
    PageShell()
    {
        setenv("ZUVI_BACKEND", "headless", 1);
        unsetenv("ZUVI_DIR");
        Zuvi_StartServices();
        Zuvi_SetGfxMemoryHooks();
        font_man = ZuNew<ZuFontMan>(Zuvi_app_zone);
        ZuFontMan::InitSystemFontMan(font_man);
        ZuLookMan::Initialise();
        WNDCLASSEXA wc;
        if (!GetClassInfoExA(nullptr, Zuvi_GrWindowRec::RetClassName(), &wc))
            Zuvi_GrWindowRec::GlobalInit(GetModuleHandleA(nullptr));
        W32_SetTestClock(1700000000000LL);
        app = AppRef(ZuObjectRef(ZuClassFactory::New("App", nullptr, __LINE__, "bench")));
        if (app.IsInvalid())
            std::abort();
        ZuApp::Initialise(app);
        app->NotifyActiveApp(true);
        app->Initialise(true);
        Pump();
        view = CPageViewRef(app->RetMainWindowObject()->RetPageView());
        if (view.IsInvalid())
            std::abort();
        ChooseTool(6);
    }
    void Pump()
    {
        app->SyncWindows(true);
        ZuEvent::PostQuitEvent();
        const ZuEventRef& e = ZuEvent::Current();
        while (e->WaitForEvent())
            e->DispatchEvent();
        app->SyncWindows(true);
        // As the loop ends every event: what was let go of is deleted.
        ZuObjectRef::RealiseDeletions();
    }
    const ZuWindowRef& Window() const { return app->RetMainWindowObject()->RetWindow(); }
    HWND Hwnd() const
    {
        const ZuGrailWindowRef& screen = Window()->RetScreenWindow();
        return screen.IsValid() && screen->RetPrivateWindowInfo() != nullptr
                   ? screen->RetPrivateWindowInfo()->hwnd
                   : nullptr;
    }
    // The screen point of a page point.
    void ScreenPoint(const DPoint& page, int& x, int& y)
    {
        DPoint p = page;
        view->PageToView(p);
        double ox = 0, oy = 0;
        Window()->GetWindowOrigin(ox, oy);
        x = int(std::lround(ox + p.x));
        y = int(std::lround(oy + p.y));
    }
    void Mouse(int x, int y, unsigned buttons)
    {
        W32_HeadlessMouse(x, y, buttons);
        Pump();
    }
    void ClickAt(int x, int y)
    {
        Mouse(x, y, 0);
        Mouse(x, y, MK_LBUTTON);
        Mouse(x, y, 0);
    }
    void ClickPage(const DPoint& page)
    {
        int x = 0, y = 0;
        ScreenPoint(page, x, y);
        ClickAt(x, y);
    }
    // A click on the tool palette's entry of that code, on the palette's
    // page of that code (1: the selection and text tools; 0: the shapes).
    void ChooseTool(int code, int on = 1)
    {
        CToolPaletteRef palette(app->RetToolPalette());
        for (int page : {on, code})
            for (int n = 0; n < CToolPalette::kMaxItems; n++) {
                const CToolPalette::Item& it = palette->RetItem(n);
                if (it.code != page)
                    continue;
                double ox = 0, oy = 0;
                palette->RetWindow()->GetWindowOrigin(ox, oy);
                ClickAt(int(ox + (it.x1 + it.x2) / 2), int(oy + (it.y1 + it.y2) / 2));
                break;
            }
        if (view->RetPaletteTool(2) != code)
            std::abort();
    }
    CTreeNodeRef Layer()
    {
        CTreeNodeRef layer;
        view->RetSelectObject()->GetEditParent(layer);
        return layer;
    }
    // That many filled rectangles in a grid over the page, each `share` of
    // its cell across, put under `above` (on top of the layer without it),
    // measured as the dense pages are (bench/densepage.h); the grid's
    // columns and cell size are given back.
    void AddSpreadRectangles(int count, const CTreeNodeRef& above, int& columns, DPoint& cell,
                             double share = 0.5)
    {
        CColorDefRef colour = Make<CColorDefRef>();
        colour->SetRGB(0.2, 0.4, 0.8);
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        const dense::Grid grid(count);
        columns = grid.columns;
        cell = grid.cell;
        dense::AddRectangles(view, Layer(), above, count, share, dense::PaintAll(fill, colour));
        view->SetRenderNeeded(true);
        view->RefreshDisplay(true);
        Pump();
    }

    AppRef app;
    CPageViewRef view;

private:
    ZuFontManRef font_man;
};

#endif
