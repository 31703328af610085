/*
 * Works on an object's stroke and fill definitions through pointers to the object's own handles:
 * copying, looking up and replacing by kind, pruning, setting them on the port, storing and
 * restoring. The pen, the fill and the two colours are reached directly, while the brushes and
 * pulsars lie in a separate block that exists only while it has something to hold. Code that fills
 * the block goes through Writable, and DropEmpty afterwards frees it again if all four handles are
 * empty. A nestable per-thread scope for sharing definitions, with its counter, stands beside
 * this.
 */
#include "app/grapaint.h"

#include "app/graport.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/storage.h"

namespace {

// The null test lets GraPaint::Delete pass each field without first asking whether the object has
// a fill; Empty below does the same.
template <class R>
void DeleteDefinition(R* field)
{
    if (field != nullptr && field->IsValid())
        (*field)->Delete();
}

template <class R>
void Empty(R* field)
{
    if (field != nullptr)
        *field = R();
}

// A missing colour cannot be hit, nor one whose transparency is exactly 1.0; at 0.99 it still can.
bool Hittable(const CColorDefRef& colour)
{
    return colour.IsValid() && colour->GetTransparency() != 1.0;
}

// A depth rather than a flag, so that scopes may nest: with two open, closing the inner one goes
// from 2 to 1 and Active still answers true. Each thread has its own depth.
thread_local int sharing = 0;
// Nothing resets this count, so the number for one operation is the difference of two readings
// taken on the same thread.
thread_local unsigned long long shared = 0;

} // namespace

SharedDefinitions::SharedDefinitions()
{
    ++sharing;
}

SharedDefinitions::~SharedDefinitions()
{
    --sharing;
}

bool SharedDefinitions::Active()
{
    return sharing > 0;
}

unsigned long long SharedDefinitions::RetSharedCount()
{
    return shared;
}

void SharedDefinitions::CountShared()
{
    ++shared;
}

bool GraPaintExtras::IsEmpty() const
{
    return stroke_brush.IsInvalid() && stroke_pulsar.IsInvalid() && fill_brush.IsInvalid() &&
           fill_pulsar.IsInvalid();
}

void* GraPaintExtras::AllocIn(const void* where, unsigned size)
{
    // In the object's zone, as the object itself.
    ZuMemZone* zone = nullptr;
    // `where` serves only to find a zone; an address that lies in none falls back to the
    // application's zone.
    if (!ZuMemZone::FindZone(where, zone) || zone == nullptr)
        zone = Zuvi_app_zone;
    return zone->Alloc(size, "GraPaintExtras", __LINE__, ZU_SRC_FILE);
}

void GraPaintExtras::Free(GraPaintExtras*& extras)
{
    GraPaintExtras* block = extras;
    if (block == nullptr)
        return;
    // `extras` refers to the object's own field, which is cleared before the destructor runs, so
    // that nothing reached from there finds a block half destroyed.
    extras = nullptr;
    // The block was built in raw zone memory, so destruction and release are two steps; AllocIn
    // may have used either zone, hence the release that takes a block of any zone.
    block->~GraPaintExtras();
    ZuMemZone::FreeAnyZone(block, __LINE__, ZU_SRC_FILE);
}

// Const although it may allocate, because the write goes through a pointer to the object's field
// and leaves the GraPaint itself alone. The reference is good only until DropEmpty or Free
// releases the block.
GraPaintExtras& GraPaint::Writable() const
{
    if (*extras == nullptr)
        *extras = make != nullptr ? make(extras) : GraPaintExtras::MakeIn<GraPaintExtras>(extras);
    return **extras;
}

void GraPaint::DropEmpty() const
{
    if (*extras != nullptr && (*extras)->IsEmpty())
        GraPaintExtras::Free(*extras);
}

namespace {

// A brush or pulsar of the block: into the block when there is one or when
// the value is a definition; an empty one where there is no block is there
// already.
template <class R>
void PutExtra(const GraPaint& paint, R GraPaintExtras::*field, const R& value)
{
    if (*paint.extras == nullptr && value.IsInvalid())
        return;
    paint.Writable().*field = value;
    paint.DropEmpty();
}

template <class R>
bool SetExtra(const GraPaint& paint, R GraPaintExtras::*field, const ZuObjectRef& def)
{
    // The class is checked before Writable, so that a refused definition neither makes a block nor
    // touches the one there.
    if (def.IsValid() && !def->IsKindOf(R::RetRuntime()))
        return false;
    if (*paint.extras == nullptr && def.IsInvalid())
        return true;
    const bool done = SetChecked(paint.Writable().*field, def);
    // Runs whatever SetChecked answered: emptying the last handle, or a refusal on a block just
    // made, would otherwise leave an empty block behind.
    paint.DropEmpty();
    return done;
}

// The brush or pulsar; the empty handle without the block.
template <class R>
const ZuObjectRef& Extra(const GraPaint& paint, R GraPaintExtras::*field)
{
    if (*paint.extras != nullptr)
        return (*paint.extras)->*field;
    return ZuObjectNull;
}

// The brush and pulsar of one side (stroke or fill) copied from theirs,
// or emptied when they have no block.
void CopySide(GraPaintExtras& mine, const GraPaintExtras* theirs,
              CPatternDefRef GraPaintExtras::*brush, CPulsarDefRef GraPaintExtras::*pulsar)
{
    if (theirs != nullptr) {
        CloneInto(mine.*brush, theirs->*brush);
        CloneInto(mine.*pulsar, theirs->*pulsar);
    } else {
        mine.*brush = CPatternDefRef();
        mine.*pulsar = CPulsarDefRef();
    }
}

} // namespace

// Goes in two passes: the definitions are deleted while their handles are still in place, then the
// handles are emptied, after which the block can be freed.
void GraPaint::Delete() const
{
    DeleteDefinition(pen);
    if (*extras != nullptr) {
        DeleteDefinition(&(*extras)->stroke_brush);
        DeleteDefinition(&(*extras)->stroke_pulsar);
    }
    DeleteDefinition(stroke_colour);
    DeleteDefinition(fill);
    if (*extras != nullptr) {
        DeleteDefinition(&(*extras)->fill_brush);
        DeleteDefinition(&(*extras)->fill_pulsar);
    }
    DeleteDefinition(fill_colour);
    Empty(pen);
    if (*extras != nullptr) {
        GraPaintExtras& x = **extras;
        x.stroke_brush = CPatternDefRef();
        x.stroke_pulsar = CPulsarDefRef();
        x.fill_brush = CPatternDefRef();
        x.fill_pulsar = CPulsarDefRef();
        DropEmpty();
    }
    Empty(stroke_colour);
    Empty(fill);
    Empty(fill_colour);
}

void GraPaint::CopyFrom(const GraPaint& o) const
{
    CloneInto(*pen, *o.pen);
    const GraPaintExtras* theirs = *o.extras;
    // A block on either side is enough: theirs to copy from, or mine to be emptied. From here on
    // mine exists whenever theirs does, so the fill side below need only test mine.
    if (theirs != nullptr || *extras != nullptr)
        CopySide(Writable(), theirs, &GraPaintExtras::stroke_brush, &GraPaintExtras::stroke_pulsar);
    CloneInto(*stroke_colour, *o.stroke_colour);
    if (HasFill()) {
        CloneInto(*fill, *o.fill);
        if (*extras != nullptr)
            CopySide(**extras, theirs, &GraPaintExtras::fill_brush, &GraPaintExtras::fill_pulsar);
        CloneInto(*fill_colour, *o.fill_colour);
    }
    // Left to the end because both sides write the same block; freeing it after the stroke could
    // take it away before the fill's brush and pulsar are copied.
    DropEmpty();
}

bool GraPaint::HasKind(int kind) const
{
    // Get and Set rely on this test before they follow the fill pointers, which an object without
    // a fill need not have.
    return IsStrokeKind(kind) || (HasFill() && IsFillKind(kind));
}

// True means that the object has this kind, not that a definition is set: kind 11 without a block
// answers true with an empty `out`. On false, `out` is untouched.
bool GraPaint::Get(int kind, ZuObjectRef& out) const
{
    if (!HasKind(kind))
        return false;
    const GraPaintExtras* x = *extras;
    switch (kind) {
    case 10:
        out = *pen;
        break;
    case 11:
        out = x != nullptr ? x->stroke_brush : ZuObjectNull;
        break;
    case 12:
        out = x != nullptr ? x->stroke_pulsar : ZuObjectNull;
        break;
    case 15:
        out = *stroke_colour;
        break;
    case 20:
        out = *fill;
        break;
    case 21:
        out = x != nullptr ? x->fill_brush : ZuObjectNull;
        break;
    case 22:
        out = x != nullptr ? x->fill_pulsar : ZuObjectNull;
        break;
    default:
        out = *fill_colour;
        break;
    }
    return true;
}

bool GraPaint::Set(int kind, const ZuObjectRef& def) const
{
    if (!HasKind(kind))
        return false;
    switch (kind) {
    case 10:
        return SetChecked(*pen, def);
    case 11:
        return SetExtra(*this, &GraPaintExtras::stroke_brush, def);
    case 12:
        return SetExtra(*this, &GraPaintExtras::stroke_pulsar, def);
    case 15:
        return SetChecked(*stroke_colour, def);
    case 20:
        return SetChecked(*fill, def);
    case 21:
        return SetExtra(*this, &GraPaintExtras::fill_brush, def);
    case 22:
        return SetExtra(*this, &GraPaintExtras::fill_pulsar, def);
    default:
        return SetChecked(*fill_colour, def);
    }
}

// The counterpart of AddMissing: what is dropped here for a plain pen or a fill that is not
// special is what AddMissing asks for otherwise. A missing pen or fill decides nothing, and its
// brush and pulsar stay.
void GraPaint::Prune() const
{
    if (*extras == nullptr)
        return;
    GraPaintExtras& x = **extras;
    if (pen->IsValid() && (*pen)->GetValue() == CPenDef::KIND_PLAIN) {
        x.stroke_brush = CPatternDefRef();
        x.stroke_pulsar = CPulsarDefRef();
    }
    if (HasFill() && fill->IsValid() && (*fill)->GetValue() != CMotifDef::KIND_SPECIAL) {
        x.fill_brush = CPatternDefRef();
        x.fill_pulsar = CPulsarDefRef();
    }
    DropEmpty();
}

void GraPaint::AddMissing(int* kinds, int* count) const
{
    const GraPaintExtras* x = *extras;
    // A pen that is not plain, on an object without a block, adds both 11 and 12.
    if (pen->IsValid() && (*pen)->GetValue() != CPenDef::KIND_PLAIN) {
        if (x == nullptr || x->stroke_brush.IsInvalid())
            AddUniqueKind(kinds, count, 11);
        if (x == nullptr || x->stroke_pulsar.IsInvalid())
            AddUniqueKind(kinds, count, 12);
    }
    if (HasFill() && fill->IsValid() && (*fill)->GetValue() == CMotifDef::KIND_SPECIAL) {
        if (x == nullptr || x->fill_brush.IsInvalid())
            AddUniqueKind(kinds, count, 21);
        if (x == nullptr || x->fill_pulsar.IsInvalid())
            AddUniqueKind(kinds, count, 22);
    }
}

CPatternDefRef GraPaint::StrokeBrush() const
{
    return *extras != nullptr ? (*extras)->stroke_brush : CPatternDefRef();
}

CPulsarDefRef GraPaint::StrokePulsar() const
{
    return *extras != nullptr ? (*extras)->stroke_pulsar : CPulsarDefRef();
}

void GraPaint::ScalePen(double width, const ChangeRecord& change, int flags) const
{
    // Scales by the mean of the two absolute factors: width 2.0 with factors 3 and -1 gives 2.0 *
    // (3 + 1) / 2 = 4.0. It starts from the width passed in, not from the pen's current one, so
    // repeated calls with the same width do not compound.
    if ((flags & 2) != 0 && change.kind == 2 && pen->IsValid())
        (*pen)->SetWidth(width * (Abs(change.c.x) + Abs(change.c.y)) / 2.0);
}

void GraPaint::SetStroke(CGraPortRef& port) const
{
    // Empty ones too: a brush the port kept from another object would
    // show on this one.
    port->UsePen(*pen);
    if (const GraPaintExtras* x = *extras) {
        port->UseStrokeBrush(x->stroke_brush);
        port->UseStrokePulsar(x->stroke_pulsar);
    } else {
        port->ClearStrokeExtras();
    }
}

void GraPaint::SetForDraw(CGraPortRef& port, int flags) const
{
    // The bits are independent: flags 3 set the stroke and its colour and leave the port's fill as
    // it was.
    if ((flags & 1) != 0)
        SetStroke(port);
    if ((flags & 2) != 0)
        port->UsePenColor(*stroke_colour);
    if ((flags & 4) != 0 && HasFill()) {
        port->UseFillColor(*fill_colour);
        port->UseMotif(*fill);
        if (const GraPaintExtras* x = *extras) {
            port->UseFillBrush(x->fill_brush);
            port->UseFillPulsar(x->fill_pulsar);
        } else {
            port->ClearFillExtras();
        }
    }
}

bool GraPaint::FillHittable(int fillAllowed) const
{
    // HasFill must come before the colour is followed, as in HasKind.
    return fillAllowed != 0 && HasFill() && Hittable(*fill_colour);
}

bool GraPaint::StrokeHittable() const
{
    return Hittable(*stroke_colour);
}

void GraPaint::StoreStroke(const ZuStorageRef& s) const
{
    // Four items are written even without a block, the brush and pulsar then as empty handles, so
    // the record keeps one shape. RestoreStroke must read in this same order.
    s << *pen << Extra(*this, &GraPaintExtras::stroke_brush)
      << Extra(*this, &GraPaintExtras::stroke_pulsar) << *stroke_colour;
}

namespace {

// Whether a handle read here stays as it is: the record ends or reaches a
// mark before any item.
bool KeepsObject(const ZuStorageRef& s)
{
    return s->CheckForEnd() || s->CheckForMark();
}

template <class R>
void RestoreOrDefault(const ZuStorageRef& s, R& field)
{
    // Only an object the storage made has an empty default here; where its
    // record ends early, it gets the default it would have started with.
    if (field.IsInvalid() && KeepsObject(s))
        field = R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
    else
        s >> field;
}

// A brush or pulsar read back: what the block holds read over (a record
// that ends or reaches a mark leaves it), kept as PutExtra keeps it.
template <class R>
void RestoreExtra(const ZuStorageRef& s, const GraPaint& paint, R GraPaintExtras::*field)
{
    // Read into a local handle first, so that an empty brush or pulsar in the record makes no
    // block on an object that has none.
    R read(Extra(paint, field));
    s >> read;
    PutExtra(paint, field, read);
}

} // namespace

void GraPaint::RestoreStroke(const ZuStorageRef& s) const
{
    RestoreOrDefault(s, *pen);
    RestoreExtra(s, *this, &GraPaintExtras::stroke_brush);
    RestoreExtra(s, *this, &GraPaintExtras::stroke_pulsar);
    RestoreOrDefault(s, *stroke_colour);
}

void GraPaint::StoreFill(const ZuStorageRef& s) const
{
    s << *fill << Extra(*this, &GraPaintExtras::fill_brush)
      << Extra(*this, &GraPaintExtras::fill_pulsar) << *fill_colour;
}

void GraPaint::RestoreFill(const ZuStorageRef& s) const
{
    RestoreOrDefault(s, *fill);
    RestoreExtra(s, *this, &GraPaintExtras::fill_brush);
    RestoreExtra(s, *this, &GraPaintExtras::fill_pulsar);
    RestoreOrDefault(s, *fill_colour);
}

void GraPaint::Store(const ZuStorageRef& s) const
{
    StoreStroke(s);
    // The mark separates the two halves: a stroke part that ends early stops at it, and the fill
    // still begins at its own first item. Restore has to pass it at the same place.
    s << ZuStorageSync::mark;
    StoreFill(s);
}

void GraPaint::Restore(const ZuStorageRef& s) const
{
    RestoreStroke(s);
    s >> ZuStorageSync::mark;
    RestoreFill(s);
}
