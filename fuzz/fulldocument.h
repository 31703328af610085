// A document holding every kind of drawing object, each with every
// definition it takes, for the seeds of the targets that read documents: a
// corpus of bare objects opens documents that draw nothing. Its two pages
// hold, over their layers, lines, rectangles, curve chains, free and
// regular polygons, arrows, lines of text and arcs, alone and in a group,
// with each pen kind, each of the prefabricated brushes, constant and
// varying pulsars, each fill kind and gradient, each corner, arrow head,
// arc shape and shadow position; its sample lists hold a definition of
// every type.
#ifndef FUZZ_FULLDOCUMENT_H
#define FUZZ_FULLDOCUMENT_H

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/closedef.h"
#include "app/cornerdef.h"
#include "app/def.h"
#include "app/docfile.h"
#include "app/document.h"
#include "app/gragroup.h"
#include "app/gralinetext.h"
#include "app/graobject.h"
#include "app/misc.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/polyrdef.h"
#include "app/positiondef.h"
#include "app/pulsardef.h"
#include "app/samplelist.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/classfactory.h"
#include "si/string.h"

#include <limits>
#include <string>
#include <vector>

namespace zuvi_fuzz_full {

template <class R>
R New()
{
    return R(
        ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, "fuzz/fulldocument")));
}

inline CTreeNodeRef Attach(const ZuObjectRef& o, const CTreeNodeRef& parent)
{
    CTreeNodeRef n = New<CTreeNodeRef>();
    n->SetObject(o);
    n->InsertLastChild(parent);
    return n;
}

// A definition of `type` in its `v`-th variant.
inline CDefRef Definition(int type, int v)
{
    CDefRef def = NewDefinition(type);
    if (def.IsInvalid())
        return def;
    switch (type) {
    case 10:
        def->SetValue(v % 2 ? CPenDef::KIND_FANCY : CPenDef::KIND_PLAIN);
        break;
    case 11:
        CPatternDefRef(def)->LoadPrefab(v % CPatternDef::PREFAB_COUNT);
        break;
    case 12: {
        CPulsarDefRef pulsar(def);
        pulsar->SetValue(v % 2 ? CPulsarDef::VARIABLE : CPulsarDef::CONSTANT);
        if (v % 2) {
            pulsar->SetValueKind(0, CPulsarDef::OSCILLATOR | CPulsarDef::RANDOM |
                                        CPulsarDef::ENVELOPE);
            pulsar->SetOscillator(CPulsarDef::SINE + unsigned(v / 2 % 4), 5.0, 0.25, 0.5);
        }
        break;
    }
    case 15:
        CCloseDefRef(def)->SetClosed(v % 2 == 0);
        break;
    case 30: {
        CMotifDefRef motif(def);
        motif->SetValue(CMotifDef::KIND_UNIFORM + v % 5);
        if (v % 5 == 1)
            motif->SetGradientType(CMotifDef::GRADIENT_AXIAL + v / 5 % 5);
        break;
    }
    case 40: {
        CPolyRegDefRef shape(def);
        shape->SetValue(v % 2 ? CPolyRegDef::STAR : CPolyRegDef::POLYGON);
        shape->SetSides(3 + v % 6);
        break;
    }
    case 41:
        def->SetValue(221);
        CArcDefRef(def)->SetMode(222 + v % 4);
        break;
    case 50:
        def->SetValue(CCornerDef::SHARP + v % 6);
        break;
    case 60:
        def->SetValue(66 + v % 4);
        CArrowDefRef(def)->SetFlags(v % 2);
        break;
    case 70:
        def->SetValue(CPositionDef::TOP_LEFT + v % 5);
        break;
    default:
        break;
    }
    return def;
}

// An object of drawing kind `kind` (GetGraObjectRuntime) near (x, y), each
// of its definitions in variant v.
inline CGraObjectRef Object(int kind, int v, double x, double y)
{
    CGraObjectRef o = NewGraObject(GetGraObjectRuntime(kind));
    if (o.IsInvalid())
        return o;
    const DPoint a{x, y};
    const DPoint b{x + 12.0, y + 7.0};
    const DPoint box[2] = {a, b};
    switch (kind) {
    case 11:
    case 14:
        o->SetPoints(box, 2);
        break;
    case 12:
    case 13:
        for (DPoint p : {a, DPoint{x + 8.0, y + 9.0}, b, DPoint{x + 2.0, y + 6.0}}) {
            o->SetPoints(&p, 1);
            if (kind == 12)
                o->DragPoint(DPoint{p.x + 2.0, p.y + 3.0}, 0);
        }
        break;
    case 16: {
        o->SetHandlePosition(0, a);
        o->SetHandlePosition(1, b);
        CGraLineTextRef(o)->SetText(ZuStringRef(v % 2 ? "\xc9t\xe9 (\\)" : "Bonjour"));
        break;
    }
    default:
        o->SetPoints(&a, 1);
        o->PlacePoint(b, 0);
        break;
    }
    int kinds[64] = {};
    o->GetDefinitionKinds(kinds);
    kinds[63] = 0;
    for (const int* k = kinds; *k != 0; ++k) {
        const CDefRef def = Definition(GetDefTypeOfKind(*k), v + *k);
        if (def.IsValid())
            o->SetDefinition(*k, def);
    }
    return o;
}

} // namespace zuvi_fuzz_full

// The document, reset and filled; the caller deletes it.
inline CDocumentRef Zuvi_FuzzFullDocument()
{
    using namespace zuvi_fuzz_full;
    CDocumentRef doc = New<CDocumentRef>();
    doc->Reset();
    doc->AddGuide(true, 10.0);
    doc->AddGuide(false, -5.0);
    // One attribute kind of each definition type.
    const int codes[] = {10, 11, 12, 15, 18, 20, 30, 40, 50, 51, 100, 120};
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        const CSampleListRef list = doc->GetSampleList(i);
        list->InsertNew(0);
        for (int code : codes) {
            const CDefRef def = Definition(GetDefTypeOfKind(code), i);
            if (def.IsValid())
                list->SetDef(0, code, def);
        }
    }
    const int kinds[] = {10, 11, 12, 13, 14, 15, 16, 18};
    const CTreeNodeRef root = doc->GetTree()->RetRoot();
    int v = 0;
    for (int page = 0; page < 2; ++page) {
        const CTreeNodeRef p = Attach(New<CGraObjectRef>(), root);
        for (int layer = 0; layer < 2; ++layer) {
            const CTreeNodeRef l = Attach(New<CGraObjectRef>(), p);
            // Alone, each kind in its variant...
            for (int k = 0; k < int(sizeof kinds / sizeof kinds[0]); ++k, ++v) {
                const CGraObjectRef o = Object(kinds[k], v, -90.0 + 20.0 * k, -60.0 + 30.0 * layer);
                if (o.IsValid())
                    Attach(o, l);
            }
            // ... and some in a group.
            const CGraGroupRef group = New<CGraGroupRef>();
            const CTreeNodeRef g = Attach(group, l);
            for (int k = 0; k < 3; ++k, ++v) {
                const CGraObjectRef o = Object(kinds[(k * 3 + page) % 8], v, 20.0 * k, 40.0);
                if (o.IsValid())
                    Attach(o, g);
            }
            const DPoint corners[2] = {{0.0, 40.0}, {52.0, 47.0}};
            group->SetPoints(corners, 2);
        }
    }
    return doc;
}

namespace zuvi_fuzz_far {

using zuvi_fuzz_full::New;

// `def` as each of the object's definitions of its type.
inline void SetEach(const CGraObjectRef& o, int type, const CDefRef& def)
{
    int kinds[64] = {};
    o->GetDefinitionKinds(kinds);
    kinds[63] = 0;
    for (const int* k = kinds; *k != 0; ++k)
        if (GetDefTypeOfKind(*k) == type)
            o->SetDefinition(*k, def);
}

// A plain pen 1 wide with five dash pairs of `dash` and `gap` and the offset.
inline CPenDefRef Dashed(double dash, double gap, double offset)
{
    CPenDefRef pen = New<CPenDefRef>();
    pen->SetValue(CPenDef::KIND_PLAIN);
    pen->SetWidth(1.0);
    for (int i = 0; i < 5; ++i) {
        pen->SetDash(i, dash);
        pen->SetGap(i, gap);
    }
    pen->SetDashOffset(offset);
    return pen;
}

// An arc of `shape` about (x, y) from angle a1 to a2 (radians).
inline CGraObjectRef Arc(int shape, double x, double y, double a1, double a2)
{
    const CGraObjectRef o = zuvi_fuzz_full::Object(18, 0, x, y);
    CArcDefRef def = New<CArcDefRef>();
    def->SetValue(221);
    def->SetMode(shape);
    SetEach(o, 41, def);
    o->SetPropertyValue(4, a1);
    o->SetPropertyValue(5, a2);
    return o;
}

// A line from (x1, y) to (x2, y) drawn with `pen`.
inline CGraObjectRef Line(double x1, double x2, double y, const CPenDefRef& pen)
{
    const CGraObjectRef o = zuvi_fuzz_full::Object(10, 0, x1, y);
    const DPoint a{x1, y};
    o->SetPoints(&a, 1);
    o->PlacePoint(DPoint{x2, y}, 0);
    SetEach(o, 10, pen);
    return o;
}

// A rectangle near (x, y) filled with `fill`.
inline CGraObjectRef Filled(double x, double y, const CMotifDefRef& fill)
{
    const CGraObjectRef o = zuvi_fuzz_full::Object(11, 0, x, y);
    SetEach(o, 30, fill);
    return o;
}

inline CMotifDefRef Motif(int kind)
{
    CMotifDefRef m = New<CMotifDefRef>();
    m->SetValue(kind);
    return m;
}

} // namespace zuvi_fuzz_far

// A document whose objects hold numbers far past what the cards let a user
// type, each of those that set how much is drawn: arcs of a million
// radians (and of an infinite angle), dashes short and long in many pairs
// with far offsets, a polygon of a hundred corners, a star of fifty sides,
// hatchings of no spacing, of wide lines and of level lines a million
// wide, special fills of far cell
// rooms and shears, gradients of far exponents and negative radii, a brush
// pen of the smallest step (alone with `brush`: its 10,000 copies are an
// input's worth). Each must cost the interpreter a bounded time; the
// caller deletes the document.
inline CDocumentRef Zuvi_FuzzFarDocument(bool brush)
{
    using namespace zuvi_fuzz_far;
    CDocumentRef doc = New<CDocumentRef>();
    doc->Reset();
    const CTreeNodeRef page =
        zuvi_fuzz_full::Attach(New<CGraObjectRef>(), doc->GetTree()->RetRoot());
    const CTreeNodeRef layer = zuvi_fuzz_full::Attach(New<CGraObjectRef>(), page);
    const auto add = [&layer](const CGraObjectRef& o) {
        if (o.IsValid())
            zuvi_fuzz_full::Attach(o, layer);
    };
    if (!brush) {
        const double infinity = std::numeric_limits<double>::infinity();
        add(Arc(223, -80.0, -60.0, 0.5, 1e6));
        add(Arc(225, -50.0, -60.0, -1e6, 0.5));
        add(Arc(224, -20.0, -60.0, 1e6, 2e6));
        add(Arc(223, 10.0, -60.0, 0.0, infinity));
        add(Line(-90.0, 90.0, -40.0, Dashed(1e-4, 1e-4, 1e12)));
        add(Line(-1e4, 1e4, -35.0, Dashed(0.01, 0.01, -1e9)));
        add(Line(-90.0, 90.0, -30.0, Dashed(1e9, 1e-9, 0.0)));
        add(Line(-90.0, 90.0, -25.0, Dashed(-1.0, 2.0, 3.0)));
        {
            const CGraObjectRef corners = NewGraObject(GetGraObjectRuntime(13));
            for (int i = 0; i < 100; ++i) {
                const DPoint p{-90.0 + 1.8 * i, -20.0 + (i % 2) * 6.0};
                corners->SetPoints(&p, 1);
            }
            SetEach(corners, 10, Dashed(0.001, 0.001, 0.0));
            add(corners);
        }
        {
            const CGraObjectRef star = zuvi_fuzz_full::Object(14, 1, 40.0, -20.0);
            CPolyRegDefRef shape = New<CPolyRegDefRef>();
            shape->SetValue(CPolyRegDef::STAR);
            shape->SetSides(50);
            SetEach(star, 40, shape);
            add(star);
        }
        {
            CMotifDefRef none = Motif(CMotifDef::KIND_HATCHING);
            none->SetHatchSpacing(0, 0.0);
            none->SetHatchThickness(0, 1.0);
            none->SetHatchAngle(0, 1e6);
            add(Filled(-90.0, 0.0, none));
            CMotifDefRef wide = Motif(CMotifDef::KIND_HATCHING);
            wide->SetHatchSpacing(0, 1e-9);
            wide->SetHatchThickness(0, 1e9);
            add(Filled(-70.0, 0.0, wide));
            // Level, upright and a whole turn back: lines a million wide
            // beside steps of 1 along them.
            const double angles[3] = {0.0, 1.5707963267948966, -6.283185307179586};
            for (int i = 0; i < 3; ++i) {
                CMotifDefRef level = Motif(CMotifDef::KIND_HATCHING);
                level->SetHatchSpacing(0, i == 0 ? 1e6 : 2e6);
                level->SetHatchThickness(0, 1e6);
                level->SetHatchAngle(0, angles[i]);
                add(Filled(-10.0 + 20.0 * i, 0.0, level));
            }
        }
        for (int varying = 0; varying < 2; ++varying) {
            CMotifDefRef special = Motif(CMotifDef::KIND_SPECIAL);
            special->SetOccupiedWidth(1e9);
            special->SetOccupiedHeight(-1e9);
            special->SetOffsetX(1e9);
            special->SetOffsetY(-1e9);
            special->SetPerspectiveX(-1e9);
            special->SetPerspectiveY(1e9);
            special->SetStepX(1e9);
            const CGraObjectRef o = Filled(-50.0 + 20.0 * varying, 0.0, special);
            SetEach(o, 11, zuvi_fuzz_full::Definition(11, 1));
            SetEach(o, 12, zuvi_fuzz_full::Definition(12, varying));
            add(o);
        }
        for (int type = CMotifDef::GRADIENT_AXIAL; type <= CMotifDef::GRADIENT_CURVES; ++type) {
            CMotifDefRef gradient = Motif(CMotifDef::KIND_GRADIENT);
            gradient->SetGradientType(type);
            for (int i = 0; gradient->SetGradientPoint(i, i % 3 == 2 ? -1e9 : 1e9); ++i) {}
            add(Filled(-90.0 + 20.0 * (type - CMotifDef::GRADIENT_AXIAL), 20.0, gradient));
        }
    } else {
        {
            CPenDefRef pen = New<CPenDefRef>();
            pen->SetValue(CPenDef::KIND_FANCY);
            pen->SetMotifParam(1e-9);
            const CGraObjectRef o = Line(-1e4, 1e4, 40.0, pen);
            SetEach(o, 11, zuvi_fuzz_full::Definition(11, 2));
            add(o);
        }
    }
    return doc;
}

// A document of brush pens whose copies are sized a million (a far number
// in a file reads so): along a line from -10,000 to 10,000 and an arc of
// radius 10,000, each copy covering the page many times over. Each copy
// must cost the interpreter no more than the output it covers; the caller
// deletes the document.
inline CDocumentRef Zuvi_FuzzHugeBrushDocument()
{
    using namespace zuvi_fuzz_far;
    CDocumentRef doc = New<CDocumentRef>();
    doc->Reset();
    const CTreeNodeRef page =
        zuvi_fuzz_full::Attach(New<CGraObjectRef>(), doc->GetTree()->RetRoot());
    const CTreeNodeRef layer = zuvi_fuzz_full::Attach(New<CGraObjectRef>(), page);
    CPenDefRef pen = New<CPenDefRef>();
    pen->SetValue(CPenDef::KIND_FANCY);
    pen->SetMotifParam(50.0);
    pen->SetMotifPair(0, 1e6);
    pen->SetMotifPair(1, 1e6);
    const CGraObjectRef line = Line(-1e4, 1e4, 0.0, pen);
    SetEach(line, 11, zuvi_fuzz_full::Definition(11, 2));
    zuvi_fuzz_full::Attach(line, layer);
    const CGraObjectRef arc = Arc(223, 0.0, 0.0, 0.4, 2.0);
    arc->SetPropertyValue(2, 1e4);
    arc->SetPropertyValue(3, 1e4);
    SetEach(arc, 10, pen);
    SetEach(arc, 11, zuvi_fuzz_full::Definition(11, 2));
    zuvi_fuzz_full::Attach(arc, layer);
    return doc;
}

// Below `layer`, a group of a rectangle and an arc whose node also holds,
// with `itself`, two children that hold the group (a walk of its members
// without the group's guard branches twice at each level); without, the
// rectangle held by a second node of the layer too. A reading refuses
// both; a few bytes changed may make what it lets in. The answer is the
// nodes that hold an object again: emptied before the tree goes, each
// object is deleted once.
inline std::vector<CTreeNodeRef> Zuvi_FuzzHoldTwice(const CTreeNodeRef& layer, bool itself)
{
    using namespace zuvi_fuzz_full;
    const CGraGroupRef group = New<CGraGroupRef>();
    const CTreeNodeRef own = Attach(group, layer);
    const CGraObjectRef rect = Object(11, 0, 0.0, 0.0);
    Attach(rect, own);
    Attach(Object(18, 1, 10.0, 5.0), own);
    const DPoint corners[2] = {{0.0, 0.0}, {22.0, 12.0}};
    group->SetPoints(corners, 2);
    std::vector<CTreeNodeRef> again;
    for (int i = 0; i < (itself ? 2 : 1); ++i) {
        const CTreeNodeRef n = New<CTreeNodeRef>();
        n->InsertLastChild(itself ? own : layer);
        n->RetObject() = itself ? ZuObjectRef(group) : ZuObjectRef(rect);
        again.push_back(n);
    }
    return again;
}

// Writes into `dir` the documents of Zuvi_FuzzHoldTwice: a group that holds
// itself ("group-itself.lumbra") and an object held twice
// ("held-twice.lumbra"), as another program could write them (a save reads
// its file back, and the reading refuses them).
inline void Zuvi_FuzzWriteHeldTwice(const char* dir)
{
    using namespace zuvi_fuzz_full;
    for (const bool itself : {true, false}) {
        const CDocumentRef doc = New<CDocumentRef>();
        doc->Reset();
        const CTreeNodeRef page = Attach(New<CGraObjectRef>(), doc->GetTree()->RetRoot());
        const std::vector<CTreeNodeRef> again =
            Zuvi_FuzzHoldTwice(Attach(New<CGraObjectRef>(), page), itself);
        const std::string name =
            std::string(dir) + (itself ? "/group-itself.lumbra" : "/held-twice.lumbra");
        WriteArchiveFile(
            ZuStringRef(name.c_str()), [&doc](const ZuStorageRef& s) { s << doc; }, nullptr);
        for (const CTreeNodeRef& n : again)
            n->RetObject() = ZuObjectRef();
        doc->Delete();
    }
}

#endif
