// Opens a document file (".lumbra") made of arbitrary bytes and sends its
// drawing through the PostScript port to the interpreter, in its sandbox,
// as an export does: every object of every layer draws its shadow and
// itself into a display context, then the first ones measure their boxes
// and answer a hit test. Whatever the numbers the file holds (not numbers,
// infinities, huge values), the interpreter must be left as it was found:
// nothing on its operand stack, as many dictionaries and as deep an
// execution stack as before the input, and it still runs text.
//
// With DOCRENDER_FUZZ_SEEDS set to a directory, the first run writes seeds
// there: a new document, one holding every kind of drawing object,
// definition and brush, and two that the reading refuses: a group that
// holds itself, an object held twice (fuzz/fulldocument.h).
#include "app/document.h"
#include "app/graobject.h"
#include "app/graport.h"
#include "app/pageview.h"
#include "app/tree.h"
#include "app/treeit.h"
#include "app/treenode.h"
#include "fuzz/fulldocument.h"
#include "fuzz/gsdepths.h"
#include "fuzz/harness.h"
#include "ghost/gscontext.h"
#include "ghost/gslibmain.h"
#include "si/classfactory.h"
#include "si/string.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Objects drawn and measured at most per input: a file of a million
// objects costs the interpreter what it costs the program, not a finding.
const int kMostDrawn = 200;
const int kMostMeasured = 24;

std::string Scratch(const char* what)
{
    return Zuvi_FuzzScratch("lumbra-docrender-fuzz", what);
}

void WriteSeeds(const ZuFuzzStorageRef&, const char* dir)
{
    CDocumentRef plain = zuvi_fuzz_full::New<CDocumentRef>();
    plain->Reset();
    plain->WriteFile(ZuStringRef((std::string(dir) + "/new.lumbra").c_str()));
    CDocumentRef every = Zuvi_FuzzFullDocument();
    every->WriteFile(ZuStringRef((std::string(dir) + "/every-kind.lumbra").c_str()));
    Zuvi_FuzzWriteHeldTwice(dir);
    for (const bool brush : {false, true}) {
        CDocumentRef far = Zuvi_FuzzFarDocument(brush);
        far->WriteFile(ZuStringRef(
            (std::string(dir) + (brush ? "/far-brush.lumbra" : "/far-numbers.lumbra")).c_str()));
        far->Delete();
    }
    CDocumentRef huge = Zuvi_FuzzHugeBrushDocument();
    huge->WriteFile(ZuStringRef((std::string(dir) + "/far-brush-sizes.lumbra").c_str()));
    huge->Delete();
    plain->Delete();
    every->Delete();
}

struct Runtime : ZuviFuzzStorageRuntime {
    Runtime()
    {
        Zuvi_FuzzCheck(GSLazyStart() && GSRetLib() != nullptr && GSRetLib()->IsInitialised(),
                       "the interpreter starts");
        context = ZuNew<GSContext>(nullptr, __LINE__, "fuzz/docrender_fuzz");
        Zuvi_FuzzCheck(context->CreateContext(120, 170, GS_VIEW_RGB24), "a display context");
        Zuvi_FuzzCheck(Ask(context, before), "the interpreter answers");
    }
    ~Runtime() { context = GSContextRef(); }
    GSContextRef context;
    Depths before;
};

// Draws every layer's objects, then measures and hit-tests the first ones,
// as the page view does on a page it shows.
void Render(const CDocumentRef& doc, const GSContextRef& context)
{
    CGraPortRef port = ZuNew<CGraPort>(nullptr, __LINE__, "fuzz/docrender_fuzz");
    port->SetTarget(context);
    port->InitBinaryMode();
    port->InitGraphics();
    port->ErasePage();
    CGraTransform t;
    port->InitTransform(t);
    t.dx = doc->GetPageWidth() / 2.0;
    t.dy = doc->GetPageHeight() / 2.0;
    t.scale = CPageView::ZOOM_100 / 4.0;
    port->SetTransform(t);

    int drawn = 0;
    int measured = 0;
    for (int pass = 0; pass < 2; ++pass) {
        port->SetDeferred(pass == 0);
        for (CTreeNodeRef page = doc->GetTree()->RetRoot()->RetFirstChild(); page.IsValid();
             page = page->RetNext()) {
            for (CTreeNodeRef layer = page->RetFirstChild(); layer.IsValid();
                 layer = layer->RetNext()) {
                CTreeIt it;
                it.Init(layer, 1);
                CTreeNodeRef node;
                for (it.Next(node); node.IsValid(); it.Next(node)) {
                    ZuObjectRef& o = node->RetObject();
                    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
                        continue;
                    CGraObjectRef g(o);
                    if (pass == 0) {
                        if (drawn++ >= kMostDrawn)
                            break;
                        g->DrawShadow(port, 7);
                        g->Draw(port, 7);
                    } else {
                        if (measured++ >= kMostMeasured)
                            break;
                        (void)g->UpdateBoundingBox(port);
                        const DRect box = g->GetBoundingBox();
                        (void)g->HitTest(port, DPoint{(box.x1 + box.x2) / 2, box.y1}, 1.0, 1);
                    }
                }
            }
        }
        if (pass == 0)
            port->Flush();
    }
    port->Flush();
    port->SetTarget(GSContextRef());
    port->Delete();
    if (std::getenv("DOCRENDER_FUZZ_TRACE") != nullptr)
        std::fprintf(stderr, "docrender_fuzz: %d drawn, %d measured\n", drawn, measured);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Runtime& runtime = Zuvi_FuzzRuntime<Runtime>("docrender_fuzz", "DOCRENDER_FUZZ_TRACE",
                                                 "DOCRENDER_FUZZ_SEEDS", WriteSeeds);
    const std::string input = Scratch("input.lumbra");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        CDocumentRef doc = CDocument::ReadFile(ZuStringRef(input.c_str()));
        if (doc.IsValid()) {
            Render(doc, runtime.context);
            doc->Delete();
            Zuvi_FuzzCheckDepths(runtime.context, runtime.before);
        }
    }
    ZuObjectRef::RealiseDeletions();
    return 0;
}
