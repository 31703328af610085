// GraPaint: the stroke and fill definitions of a drawing object, by
// attribute kind: 10 pen, 11 stroke brush, 12 stroke pulsar, 15 stroke
// colour, and for the objects that fill, 20 fill, 21 fill brush, 22 fill
// pulsar, 25 fill colour. The objects keep the pen, the colours and the
// fill as fields of their own (their stored records and subclasses name
// them); the brushes and pulsars, which only a fancy pen or a special fill
// asks for, lie in a block of the object's (GraPaintExtras), made when one
// is set and gone when it holds nothing again. GraPaint points at them, so
// that what every object does with them (supplying, pruning, copying,
// handing them to the port, storing them) is written once. An object
// without a fill leaves the fill's pointers empty.
//
// CloneInto and SetChecked are the one way a definition handed to an object
// gets into a field; DeleteDefinitions the one way an object lets its own
// go.
#ifndef LUMBRA_APP_GRAPAINT_H
#define LUMBRA_APP_GRAPAINT_H

#include "app/colordef.h"
#include "app/def.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/pulsardef.h"

#include <new>

ZU_FORWARD(CGraPort)
class ZuStorageRef;
struct ChangeRecord;

// While one lives on a thread, the copies that thread makes of drawing
// objects (their CopyFrom) hold their definitions' own objects rather than
// clones of them. An edit that changes no definition in place (a move, a
// turn, a fill that then sets new definitions of its kinds) makes its
// copies in one: the undo step keeps the old object whole at the cost of
// what the edit changes. Never around SetDefinition: a definition handed
// to an object is always cloned. Counts the definitions shared.
class SharedDefinitions {
public:
    SharedDefinitions();
    ~SharedDefinitions();
    SharedDefinitions(const SharedDefinitions&) = delete;
    SharedDefinitions& operator=(const SharedDefinitions&) = delete;
    static bool Active();
    // How many definitions copies have shared on this thread.
    static unsigned long long RetSharedCount();
    static void CountShared();
};

// A clone of the definition into the handle (the same object when shared);
// an empty definition empties the handle.
template <class R>
void CloneAlways(R& field, const ZuObjectRef& def)
{
    if (def.IsInvalid()) {
        field = R();
        return;
    }
    CDefRef out;
    CDefRef(def)->CloneTo(out);
    field = out;
}

// What a copy of an object takes of the other's definition: a clone, or
// within SharedDefinitions the definition itself.
template <class R>
void CloneInto(R& field, const ZuObjectRef& def)
{
    if (def.IsValid() && SharedDefinitions::Active() && def->IsKindOf(R::RetRuntime())) {
        field = R(def);
        SharedDefinitions::CountShared();
        return;
    }
    CloneAlways(field, def);
}

// The clone when def is empty or of the field's class; false, nothing
// changed, for a definition of another class.
template <class R>
bool SetChecked(R& field, const ZuObjectRef& def)
{
    if (def.IsValid() && !def->IsKindOf(R::RetRuntime()))
        return false;
    CloneAlways(field, def);
    return true;
}

// Delete on each set definition, in order, then each handle emptied: all
// are deleted before any handle lets its definition go.
template <class... R>
void DeleteDefinitions(R&... fields)
{
    ((fields.IsValid() ? fields->Delete() : void()), ...);
    ((fields = R()), ...);
}

// The block of an object's brushes and pulsars. An object may keep rarely
// set parts of its own in the same block: a class derived from this one,
// made by the object's maker (GraPaint::make), that says when its own parts
// are at their defaults too.
struct GraPaintExtras {
    CPatternDefRef stroke_brush;
    CPulsarDefRef stroke_pulsar;
    CPatternDefRef fill_brush;
    CPulsarDefRef fill_pulsar;

    GraPaintExtras() = default;
    GraPaintExtras(const GraPaintExtras&) = delete;
    GraPaintExtras& operator=(const GraPaintExtras&) = delete;
    virtual ~GraPaintExtras() = default;
    // Whether the block holds nothing to keep: then it goes.
    virtual bool IsEmpty() const;

    // The block in the zone that holds `where` (the application's zone
    // when none does), built as T.
    template <class T>
    static GraPaintExtras* MakeIn(const void* where);
    // Destroys and frees the block; empties the pointer.
    static void Free(GraPaintExtras*& extras);

private:
    static void* AllocIn(const void* where, unsigned size);
};

struct GraPaint {
    CPenDefRef* pen;
    CColorDefRef* stroke_colour;
    // The object's block pointer (null while it has none).
    GraPaintExtras** extras;
    CMotifDefRef* fill = nullptr;
    CColorDefRef* fill_colour = nullptr;
    // What makes the block: the plain one when null.
    GraPaintExtras* (*make)(const void* where) = nullptr;

    // The block, made when missing.
    GraPaintExtras& Writable() const;
    // Frees the block when it holds nothing.
    void DropEmpty() const;

    bool HasFill() const { return fill != nullptr; }
    static bool IsStrokeKind(int kind)
    {
        return kind == 10 || kind == 11 || kind == 12 || kind == 15;
    }
    static bool IsFillKind(int kind)
    {
        return kind == 20 || kind == 21 || kind == 22 || kind == 25;
    }

    // Delete on each set definition, then every handle emptied.
    void Delete() const;
    // Clones of the other's definitions; the other has the same parts.
    void CopyFrom(const GraPaint& other) const;

    // Whether the kind is one of the object's (the fill's only with a fill).
    bool HasKind(int kind) const;
    // For the object's kinds: out is the definition, true; false for others.
    bool Get(int kind, ZuObjectRef& out) const;
    // For the object's kinds: SetChecked into the field; false for others.
    bool Set(int kind, const ZuObjectRef& def) const;
    // A plain pen drops the stroke brush and pulsar; a fill other than
    // special drops the fill brush and pulsar.
    void Prune() const;
    // A fancy pen asks for 11 and 12, a special fill for 21 and 22, when
    // missing.
    void AddMissing(int* kinds, int* count) const;
    double PenWidth() const { return pen->IsValid() ? (*pen)->GetWidth() : 0.0; }
    // The stroke's brush and pulsar; empty when the object has none.
    CPatternDefRef StrokeBrush() const;
    CPulsarDefRef StrokePulsar() const;
    // A scale of the whole object (change kind 2 with flags bit 2) gives
    // the pen the width it had (width) times the mean size of the factors.
    void ScalePen(double width, const ChangeRecord& change, int flags) const;

    // Pen, then the stroke brush and pulsar, each empty when the object
    // has none.
    void SetStroke(CGraPortRef& port) const;
    // The stroke setup with flag 1, the stroke colour with 2, and with 4
    // (for an object that fills) the fill colour, the fill and its brush
    // and pulsar (empty when the object has none).
    void SetForDraw(CGraPortRef& port, int flags) const;
    // Whether a hit test looks at the fill (asked for, and a fill colour
    // that is set and not wholly transparent) and at the stroke (a stroke
    // colour set and not wholly transparent).
    bool FillHittable(int fillAllowed) const;
    bool StrokeHittable() const;

    // The pen, stroke brush, stroke pulsar and stroke colour as objects.
    void StoreStroke(const ZuStorageRef& s) const;
    void RestoreStroke(const ZuStorageRef& s) const;
    // The fill, fill brush, fill pulsar and fill colour as objects.
    void StoreFill(const ZuStorageRef& s) const;
    void RestoreFill(const ZuStorageRef& s) const;
    // The stroke's four, mark, the fill's four: the records of the objects
    // that fill without a close definition.
    void Store(const ZuStorageRef& s) const;
    void Restore(const ZuStorageRef& s) const;
};

template <class T>
GraPaintExtras* GraPaintExtras::MakeIn(const void* where)
{
    void* block = AllocIn(where, unsigned(sizeof(T)));
    return ::new (block) T();
}

#endif
