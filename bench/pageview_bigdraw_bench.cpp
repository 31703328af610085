// Two steps of a big drawing, each at N and N/4 filled rectangles on one
// A4 page (N = 16,000), all of them selected:
//
// - the attributes palette reporting again a fill colour the selection
//   already holds, as closing "Attributs" after a fill change did
//   (CPageView::DefModify with the fill colour's kind): it should cost a
//   comparison, not a copy of every object. Beside it, the fill change
//   itself: a new colour applied to every selected object.
// - the drag of the selection: K pointer motions waiting together, each
//   handled as the page view handles a drag motion (the selection follows,
//   the outlines of the selected objects are drawn through the
//   interpreter into the feedback), up to the outlines of the last one.
//   A motion that sees a later one waiting (a motion message posted to the
//   queue stands for it) leaves its feedback to that one. K = 1 is one
//   motion alone, the drag step itself; K = 8 is what a pointer moved
//   during one step leaves waiting.
//
// The rectangles' boxes are measured through the interpreter, as the
// program measures them.
#include "app/colordef.h"
#include "app/document.h"
#include "app/editshell.h"
#include "app/grarect.h"
#include "app/motifdef.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "bench/densepage.h"
#include "ghost/gscontext.h"
#include "si/classfactory.h"
#include "si/fontman.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "w32/winuser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

const int kFillColour = 25;

// The current definitions the attributes palette would hold: a plain fill
// and a fill colour the benchmark sets.
class Shell : public IEditShell {
public:
    CDefRef RetCurrentDefinition(int kind) const override
    {
        if (kind == kFillColour)
            return CDefRef(ZuObjectRef(colour));
        if (kind == 20)
            return CDefRef(ZuObjectRef(fill));
        return CDefRef();
    }
    CColorDefRef colour;
    CMotifDefRef fill;
};

struct Runtime {
    Runtime()
    {
        Zuvi_StartServices();
        font_man = ZuNew<ZuFontMan>(Zuvi_app_zone, __LINE__, "bench/pageview_bigdraw_bench");
        ZuFontMan::InitSystemFontMan(font_man);
        shell.colour = Make<CColorDefRef>();
        shell.colour->SetRGB(0.2, 0.4, 0.8);
        shell.fill = Make<CMotifDefRef>();
        shell.fill->SetValue(60);
        SetEditShell(&shell);
    }
    ZuFontManRef font_man;
    Shell shell;
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

// The page view over a document of n filled rectangles in a grid over the
// page, every one selected.
struct Drawing {
    CPageViewRef view;
    CSelectObjectRef selection;
};

Drawing MakeDrawing(int n)
{
    Runtime& rt = TheRuntime();
    const CDocumentRef doc = dense::EmptyDocument();
    Drawing d;
    d.view = Make<CPageViewRef>();
    const double zoom = 72 / 25.4;
    const uint32_t w = uint32_t(210.0 * zoom + 0.5), h = uint32_t(297.0 * zoom + 0.5);
    d.view->SetBox(ZuRect(0, 0, w - 1, h - 1));
    GSContextRef context = Make<GSContextRef>();
    if (!context->CreateContext(w, h, GS_VIEW_RGB24) ||
        !d.view->RetInteractionContext()->CreateContext(w, h, GS_VIEW_MONO))
        std::abort();
    d.view->SetContext(context);
    d.view->SetDocument(doc);
    d.view->RetView()->zoom = zoom;
    d.view->ResetDisplay();
    d.view->CentreOn(DPoint{0, 0});
    d.view->SetupRendering();
    d.selection = d.view->RetSelectObject();
    // The dense page, measured through the view's port, then all of it
    // taken by a band over the page.
    dense::AddRectangles(d.view, dense::LayerOf(doc), CTreeNodeRef(), n, 0.7,
                         dense::PaintAll(rt.shell.fill, rt.shell.colour));
    d.selection->StartBox(DPoint{-105, -148.5});
    d.selection->EndBox(DPoint{105, 148.5});
    d.selection->RubberBandSelect(false);
    if (d.selection->GetSelectedCount() != n)
        std::abort();
    return d;
}

Drawing& DrawingOf(int n)
{
    static std::map<int, Drawing> made;
    auto it = made.find(n);
    if (it == made.end())
        it = made.emplace(n, MakeDrawing(n)).first;
    return it->second;
}

// A fill colour set in the palette and reported, then the same colour
// reported again: what the second report costs.
void BM_AttributesClosed(benchmark::State& state)
{
    const int n = int(state.range(0));
    Drawing& d = DrawingOf(n);
    Runtime& rt = TheRuntime();
    const int kinds[1] = {kFillColour};
    rt.shell.colour->SetRGB(0.8, 0.1, 0.1);
    d.view->DefModify(kinds, 1);
    const int steps = d.selection->RetUndoList()->GetCount();
    for (auto _ : state)
        d.view->DefModify(kinds, 1);
    state.counters["new_steps"] = d.selection->RetUndoList()->GetCount() - steps;
    state.SetItemsProcessed(state.iterations() * n);
}

// A new fill colour at each iteration, applied to every selected object.
void BM_FillChanged(benchmark::State& state)
{
    const int n = int(state.range(0));
    Drawing& d = DrawingOf(n);
    Runtime& rt = TheRuntime();
    const int kinds[1] = {kFillColour};
    int round = 0;
    for (auto _ : state) {
        rt.shell.colour->SetRGB((round++ % 10) / 10.0, 0.5, 0.5);
        d.view->DefModify(kinds, 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// K motions of a drag of the selection waiting together.
void BM_DragStep(benchmark::State& state)
{
    const int n = int(state.range(0)), k = int(state.range(1));
    Drawing& d = DrawingOf(n);
    const DPoint press{1.0, 1.0};
    d.view->SelectPress(press, 0);
    const unsigned clears = d.view->RetFeedbackClearCount();
    int64_t motions = 0;
    double dx = 0;
    for (auto _ : state) {
        for (int i = 1; i <= k; ++i) {
            const bool later = i < k;
            if (later)
                PostMessageA(nullptr, WM_MOUSEMOVE, 0, 0);
            dx = dx > 20 ? 0 : dx + 0.5;
            d.view->SelectDrag(DPoint{press.x + dx, press.y + dx / 2}, 0);
            if (later) {
                MSG m;
                PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            }
            ++motions;
        }
    }
    state.counters["feedback_draws"] = benchmark::Counter(
        double(d.view->RetFeedbackClearCount() - clears) / double(state.iterations()));
    d.view->SelectRelease(press, 0);
    state.SetItemsProcessed(motions);
}

} // namespace

BENCHMARK(BM_AttributesClosed)->Arg(16000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillChanged)->Arg(16000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)
    ->Args({16000, 1})
    ->Args({4000, 1})
    ->Args({16000, 8})
    ->Args({4000, 8})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
