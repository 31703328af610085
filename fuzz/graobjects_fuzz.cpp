// Restores a drawing object (line, arc, arrow or any other the stream
// names) from arbitrary bytes: the input is one stored object, as a
// document holds it. Whatever the bytes, reading must end in an object or a
// ZuExcStream, never in a crash or an abort. An object that was read stores
// and restores to the same state, stores again the same bytes, and is put
// to work (handles, properties,
// transforms, drawing, boxes and hits on a port without a target).
//
// With GRAOBJECTS_FUZZ_SEEDS set to a directory, the first run writes seeds
// there: a line, arcs of each shape and arrows with each head, some with a
// shadow and a fancy pen, and the inputs earlier runs found.
#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/graarc.h"
#include "app/graarrow.h"
#include "app/graline.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/pulsardef.h"
#include "fuzz/foundinputs.h"
#include "fuzz/fulldocument.h"
#include "fuzz/graharness.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

void WriteSeeds(const ZuFuzzStorageRef& storage, const char* dir)
{
    const DPoint a{1.0, 2.0};
    CGraLineRef line = Zuvi_FuzzNew<CGraLine>();
    line->SetPoints(&a, 1);
    line->PlacePoint(DPoint{10.0, 12.0}, 0);
    Zuvi_FuzzWriteSeed(dir, "line", storage->StoreOf(line));
    Zuvi_FuzzShade(line, 118);
    CPenDefRef fancy = Zuvi_FuzzNew<CPenDef>();
    fancy->SetValue(CPenDef::KIND_FANCY);
    line->SetDefinition(10, fancy);
    line->SetDefinition(11, Zuvi_FuzzNew<CPatternDef>());
    line->SetDefinition(12, Zuvi_FuzzNew<CPulsarDef>());
    Zuvi_FuzzWriteSeed(dir, "line-fancy-shadow", storage->StoreOf(line));
    for (int shape = 222; shape <= 225; shape++) {
        CGraArcRef arc = Zuvi_FuzzNew<CGraArc>();
        CArcDefRef def = Zuvi_FuzzNew<CArcDef>();
        def->SetValue(221);
        def->SetMode(shape);
        arc->SetDefinition(51, def);
        arc->SetPoints(&a, 1);
        arc->PlacePoint(DPoint{6.0, -3.0}, 0);
        arc->SetPropertyValue(6, 0.5);
        if (shape == 225)
            Zuvi_FuzzShade(arc, 118);
        Zuvi_FuzzWriteSeed(dir, "arc-" + std::to_string(shape), storage->StoreOf(arc));
    }
    for (int head = 66; head <= 69; head++) {
        CGraArrowRef arrow = Zuvi_FuzzNew<CGraArrow>();
        CArrowDefRef def = Zuvi_FuzzNew<CArrowDef>();
        def->SetValue(head);
        def->SetFlags(head == 67 ? 1 : 0);
        arrow->SetDefinition(40, def);
        arrow->SetDefinition(41, def);
        arrow->SetPoints(&a, 1);
        arrow->PlacePoint(DPoint{30.0, 2.0}, 0);
        if (head == 67)
            Zuvi_FuzzShade(arrow, 118);
        Zuvi_FuzzWriteSeed(dir, "arrow-" + std::to_string(head), storage->StoreOf(arrow));
    }
    // Far numbers: arcs of a million radians, or of an infinite angle, and
    // dashes short and long, each drawn at a bounded cost.
    {
        using namespace zuvi_fuzz_far;
        const CGraObjectRef arcs[] = {
            Arc(223, 0.0, 0.0, 0.5, 1e6), Arc(225, 0.0, 0.0, -1e6, 0.5),
            Arc(224, 0.0, 0.0, 1e6, 2e6),
            Arc(223, 0.0, 0.0, 0.0, std::numeric_limits<double>::infinity())};
        int n = 0;
        for (const CGraObjectRef& arc : arcs) {
            SetEach(arc, 10, Dashed(0.01, 0.02, 1e9));
            Zuvi_FuzzWriteSeed(dir, "far-arc-" + std::to_string(n++), storage->StoreOf(arc));
        }
        Zuvi_FuzzWriteSeed(dir, "far-dashes-short",
                           storage->StoreOf(Line(-1e4, 1e4, 0.0, Dashed(1e-4, 1e-4, 1e12))));
        Zuvi_FuzzWriteSeed(dir, "far-dashes-long",
                           storage->StoreOf(Line(-90.0, 90.0, 0.0, Dashed(1e9, 1e-9, -1e9))));
        CPenDefRef brush = Zuvi_FuzzNew<CPenDef>();
        brush->SetValue(CPenDef::KIND_FANCY);
        brush->SetMotifParam(1e-9);
        const CGraObjectRef brushed = Line(-1e4, 1e4, 0.0, brush);
        SetEach(brushed, 11, zuvi_fuzz_full::Definition(11, 2));
        Zuvi_FuzzWriteSeed(dir, "far-brush-steps", storage->StoreOf(brushed));
    }
    // Found: a phantom, read where a drawing object is expected, that stands
    // for an object of another class.
    static const std::uint8_t phantom_for_object[] = {
        0x45, 0x44, 0x50, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x14, 0x14, 0x14, 0x14, 0x0A, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x14, 0x00,
        0x00, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x15, 0x04, 0xFC, 0xFC, 0x33, 0x31, 0x15, 0x0A,
        0x2B, 0x30, 0xFB, 0xE6, 0x16, 0x00, 0xF0, 0x60, 0x00, 0x00, 0x00, 0x11, 0x15, 0xDC, 0xFD,
        0xFC, 0x15, 0xDC, 0xFD, 0xFC, 0x15, 0xDC, 0xFD, 0xFC, 0x15, 0xDC, 0xFD, 0xFC, 0x15, 0xDC,
        0xFD, 0xFC, 0x15, 0xDC, 0xFD, 0xFC, 0x15, 0xDC, 0xFD, 0xFC, 0x15, 0xDC, 0xFD, 0xFC, 0x15,
        0xDC, 0xFD, 0xFD, 0xFE, 0x15, 0x01, 0x1C, 0x1C, 0xFD, 0xFC, 0xFE, 0x15, 0xDE, 0xFD, 0x43,
        0x05, 0x80, 0x51, 0x02, 0xFC, 0x1D, 0xFC, 0xFD, 0x1D, 0xFC, 0xFD, 0x00, 0x00, 0x00, 0xFD,
        0xFC, 0xFE, 0x08, 0x1C, 0xFE, 0x1C, 0x70, 0x01, 0x00, 0x15, 0x0A, 0xFC, 0xFC, 0x15, 0x31,
        0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFC, 0x15,
        0x32, 0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFC,
        0x15, 0x32, 0xFD, 0xFC, 0x15, 0x32, 0xFD, 0xFD, 0xFE, 0x15, 0x01, 0x1C, 0x1C, 0xFD, 0xFC,
        0x15, 0x0A, 0xFC, 0xFC, 0x32, 0x32, 0x32, 0x32, 0x32, 0xFD, 0xFC, 0x32, 0x32, 0x32, 0x32,
        0x32, 0xFD, 0xFC, 0x32, 0x32, 0x32, 0x32, 0x32, 0xFD, 0xFC, 0x32, 0x32, 0x32, 0x32, 0x32,
        0xFD, 0xFC, 0x32, 0x32, 0x32, 0x32, 0x32, 0xFD, 0xFC, 0x32, 0x32, 0x32, 0x32, 0x7F, 0x5D,
        0xFF, 0xFE, 0x11, 0x92, 0x1F, 0xB5, 0x44, 0x11, 0x11, 0x38, 0x5A, 0x75, 0x4F, 0x62, 0x6A,
        0x65, 0x63, 0x0A, 0x31, 0x00, 0x11, 0x7F, 0xFF, 0x31, 0xFE, 0x11, 0x92, 0x44, 0x44, 0x44,
        0x44, 0x3F, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x28,
        0x44, 0x44, 0x44, 0x40, 0x25,
    };
    Zuvi_FuzzWriteSeed(
        dir, "found-phantom",
        std::vector<std::uint8_t>(std::begin(phantom_for_object), std::end(phantom_for_object)));
    for (const auto& found : Zuvi_FoundDrawingInputs())
        Zuvi_FuzzWriteSeed(dir, found.first, found.second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZuviFuzzGraRuntime& runtime = Zuvi_FuzzRuntime<ZuviFuzzGraRuntime>(
        "graobjects_fuzz", "GRAOBJECTS_FUZZ_TRACE", "GRAOBJECTS_FUZZ_SEEDS", WriteSeeds);
    Zuvi_FuzzGraObjectInput(runtime, data, size, true);
    return 0;
}
