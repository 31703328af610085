/*
 * Gives drawing objects their common base: most virtual methods here refuse or answer empty, while
 * the shadow, the stored box, the outline helpers and the record do real work. The shadow's four
 * definitions live in one block that exists only while a definition is held; writers get it from
 * WritableShadow and finish with DropEmptyShadow. A derived class hands its path over as a
 * callback, so the same drawing code can be painted, measured, hit tested and cast as a shadow.
 * Measuring stores the box, shadow included, and notifies CHitIndex; HitOutline then uses that box
 * to turn points away before asking the port. BeginShadow and EndShadow work as a pair around the
 * shadow's drawing.
 */
#include "app/graobject.h"
#include "app/hitindex.h"

#include <cmath>
#include <new>
#include <type_traits>

#include "app/grapaint.h"
#include "app/graport.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/event.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CGraObject, "app/graobject", ZU_CLASS_PLAIN)

CGraObject::CGraObject() {}

CGraObject::~CGraObject()
{
    // The block was built by placement new in zone memory, so its destructor is run by hand and
    // the memory goes back through FreeAnyZone; a plain delete would not match that allocation.
    if (shadow != nullptr) {
        shadow->~ShadowPart();
        ZuMemZone::FreeAnyZone(shadow, __LINE__, ZU_SRC_FILE);
    }
}

// Hands the four definitions to DeleteDefinitions, then frees the block if that left them all
// invalid; otherwise the destructor frees it. The tree node handle is let go before the base class
// finishes.
void CGraObject::Delete()
{
    if (shadow != nullptr) {
        DeleteDefinitions(shadow->position, shadow->motif, shadow->pattern, shadow->colour);
        DropEmptyShadow();
    }
    tree_node = CTreeNodeRef();
    ZuObject::Delete();
}

// Allocates the block on first use. A caller that may leave all four handles invalid must call
// DropEmptyShadow afterwards, and must not use the returned reference past that call, since the
// block may be gone.
CGraObject::ShadowPart& CGraObject::WritableShadow()
{
    if (shadow == nullptr) {
        // In the object's zone, as the object itself.
        void* block =
            AllocPart(unsigned(sizeof(ShadowPart)), "CGraObject shadow", __LINE__, ZU_SRC_FILE);
        shadow = ::new (block) ShadowPart();
    }
    return *shadow;
}

void CGraObject::DropEmptyShadow()
{
    // One valid handle is enough to keep the block, even when it is not the position and so no
    // shadow shows.
    if (shadow != nullptr && shadow->position.IsInvalid() && shadow->motif.IsInvalid() &&
        shadow->pattern.IsInvalid() && shadow->colour.IsInvalid()) {
        ShadowPart* part = shadow;
        // The member is cleared before the block is destroyed, so shadow never points at freed
        // memory.
        shadow = nullptr;
        part->~ShadowPart();
        ZuMemZone::FreeAnyZone(part, __LINE__, ZU_SRC_FILE);
    }
}

// ---------------------------------------------------------------- copying and the tree

void CGraObject::CopyFrom(const CGraObjectRef& other)
{
    const CGraObject* o = other.CheckAndResolve();
    // Copying onto itself would clone each definition into the handle it is read from.
    if (o == this)
        return;
    // With no block on either side nothing is allocated. If only this object has one, its four
    // handles are emptied and DropEmptyShadow frees it, so the copy ends up without a shadow as
    // well. The tree node and the box are not copied here.
    if (o->shadow != nullptr || shadow != nullptr) {
        ShadowPart& mine = WritableShadow();
        if (o->shadow != nullptr) {
            CloneInto(mine.position, o->shadow->position);
            CloneInto(mine.motif, o->shadow->motif);
            CloneInto(mine.pattern, o->shadow->pattern);
            CloneInto(mine.colour, o->shadow->colour);
        } else {
            mine.position = CPositionDefRef();
            mine.motif = CMotifDefRef();
            mine.pattern = CPatternDefRef();
            mine.colour = CColorDefRef();
        }
        DropEmptyShadow();
    }
    shown = o->shown;
}

void CGraObject::SetTreeNode(const CTreeNodeRef& node)
{
    tree_node = node;
}

CTreeNodeRef CGraObject::GetTreeNode() const
{
    return tree_node;
}

bool CGraObject::GetTypeName(ZuStringRef&) const
{
    return false;
}

int CGraObject::GetIconId(int variant) const
{
    return IconOfVariant(variant, 0, 10);
}

// Helper for GetIconId: a class passes its two icon numbers, and a variant other than 0 or 1 gives
// -1. The base passes 0 and 10, so variant 1 gives 10.
int CGraObject::IconOfVariant(int variant, int first, int second)
{
    if (variant == 0)
        return first;
    if (variant == 1)
        return second;
    return -1;
}

void CGraObject::SetFlag(bool s)
{
    shown = s;
}

bool CGraObject::GetFlag() const
{
    return shown;
}

// ---------------------------------------------------------------- handles and geometry

int CGraObject::GetHandleCount() const
{
    return 0;
}

int CGraObject::GetHandleType(int) const
{
    return 0;
}

DPoint CGraObject::GetHandlePosition(int) const
{
    return DPoint{0.0, 0.0};
}

// Refuses handles of type 0 and 1 and leaves out untouched for them. Since the base GetHandleType
// answers 0, a class must override it before any handle is returned here.
bool CGraObject::GetHandle(int n, DPoint& out) const
{
    const int type = GetHandleType(n);
    if (type == 0 || type == 1)
        return false;
    out = GetHandlePosition(n);
    return true;
}

void CGraObject::SetHandlePosition(int, const DPoint&) {}

// Goes through the virtual SetHandlePosition, so a class that overrides only that one also gets
// its handles moved.
void CGraObject::MoveHandle(int n, const DPoint& p)
{
    SetHandlePosition(n, p);
}

void CGraObject::SelectHandle(int) {}

bool CGraObject::IsHandleSelected(int) const
{
    return false;
}

bool CGraObject::SaveGeometry(const ChangeRecord&)
{
    return false;
}

bool CGraObject::Transform(const ChangeRecord&, int)
{
    return false;
}

bool CGraObject::AcceptsChange(const ChangeRecord&)
{
    return false;
}

void CGraObject::EmptyHook(int, int, int) {}

bool CGraObject::SetPoints(const DPoint*, int)
{
    return false;
}

void CGraObject::PlacePoint(const DPoint&, int) {}

// Passes n on as the flags of PlacePoint. The false result does not mean that the point was
// refused.
bool CGraObject::DragPoint(const DPoint& p, int n)
{
    PlacePoint(p, n);
    return false;
}

bool CGraObject::CanRemovePoint() const
{
    return true;
}

void CGraObject::RemoveLastPoint() {}

// ---------------------------------------------------------------- properties

const GraPropertyTable* CGraObject::PropertyTable() const
{
    // Without a table HasProperties is false, the count is 0 and the getters below use their
    // fallbacks. A class that returns a table has flags, units, names, ranges, steps and options
    // read from it, but must still override the value methods, which never consult it.
    return nullptr;
}

bool CGraObject::HasProperties() const
{
    return PropertyTable() != nullptr;
}

void CGraObject::GetPropertyLayout(int, int, int, int, int* out) const
{
    // Only the first entry is written, and out may be null.
    if (out != nullptr)
        *out = -1;
}

void CGraObject::EditPoints(int, int, const DPoint&, int) {}

int CGraObject::GetPropertyCount() const
{
    const GraPropertyTable* properties = PropertyTable();
    return properties != nullptr ? properties->Count() : 0;
}

bool CGraObject::GetPropertyFlags(int n, int& out) const
{
    const GraPropertyTable* properties = PropertyTable();
    if (properties != nullptr)
        return properties->Flags(n, out);
    out = 0;
    return false;
}

bool CGraObject::GetPropertyUnit(int n, int& out) const
{
    const GraPropertyTable* properties = PropertyTable();
    if (properties != nullptr)
        return properties->Unit(n, out);
    // Unlike flags, step and option, the unit succeeds without a table and answers 0.
    out = 0;
    return true;
}

bool CGraObject::GetPropertyName(int n, ZuStringRef& out) const
{
    const GraPropertyTable* properties = PropertyTable();
    return properties != nullptr && properties->Name(n, out);
}

bool CGraObject::GetPropertyDescription(int n, ZuStringRef& out) const
{
    const GraPropertyTable* properties = PropertyTable();
    return properties != nullptr && properties->Description(n, out);
}

bool CGraObject::GetPropertyRange(int n, double& min, double& max) const
{
    const GraPropertyTable* properties = PropertyTable();
    if (properties != nullptr)
        return properties->Range(n, min, max);
    // The range also succeeds without a table, so a caller gets usable limits of -2000 to 2000.
    min = -2000.0;
    max = 2000.0;
    return true;
}

bool CGraObject::GetPropertyStep(int n, double& out) const
{
    const GraPropertyTable* properties = PropertyTable();
    if (properties != nullptr)
        return properties->Step(n, out);
    out = 0.0;
    return false;
}

bool CGraObject::GetPropertyOption(int n, int& out) const
{
    const GraPropertyTable* properties = PropertyTable();
    if (properties != nullptr)
        return properties->Option(n, out);
    out = -1;
    return false;
}

bool CGraObject::GetPropertyValue(int, double& out) const
{
    out = 0.0;
    return false;
}

bool CGraObject::SetPropertyValue(int, double)
{
    return false;
}

bool CGraObject::GetPropertyHandles(int, DPoint&, DPoint&, int& kind) const
{
    kind = 0;
    return false;
}

// ---------------------------------------------------------------- text

bool CGraObject::HasText() const
{
    return false;
}

bool CGraObject::ShowCaret(CGraPortRef&)
{
    return false;
}

bool CGraObject::TextClick(CGraPortRef&, const DPoint&, DPoint&, DPoint&)
{
    return false;
}

bool CGraObject::TextSetCursor(CGraPortRef&, const DPoint&)
{
    return false;
}

bool CGraObject::TextExtendSelection(CGraPortRef&, const DPoint&)
{
    return false;
}

bool CGraObject::TextEndSelection(CGraPortRef&, const DPoint&)
{
    return false;
}

bool CGraObject::TextHandleEvent(CGraPortRef&, const ZuEventRef&)
{
    return false;
}

bool CGraObject::TextCommand(CGraPortRef&, ZuStringRef&)
{
    return false;
}

bool CGraObject::TextSetSelection(CGraPortRef&, ZuStringRef&)
{
    return false;
}

bool CGraObject::TextReplace(CGraPortRef&, const ZuStringRef&)
{
    return false;
}

bool CGraObject::GetCaret(CGraPortRef&, DPoint&, DPoint&, bool)
{
    return false;
}

bool CGraObject::IsTextEmpty() const
{
    return true;
}

// ---------------------------------------------------------------- definitions and editing

bool CGraObject::GetDebugText(ZuStringRef&) const
{
    return false;
}

void CGraObject::GetDefinitionKinds(int* out) const
{
    SetKinds(out, {0});
}

int CGraObject::GetEditMode() const
{
    return 0;
}

bool CGraObject::SetEditMode(int)
{
    return false;
}

int CGraObject::IsEditing() const
{
    return 0;
}

bool CGraObject::SetEditing(int)
{
    return false;
}

// True means that the kind is one of the four shadow kinds, not that a definition is set: the
// caller must still test out for validity.
bool CGraObject::GetDefinition(int kind, ZuObjectRef& out) const
{
    // Kinds are sorted out before the block is looked at, so a foreign kind gets false and an
    // untouched out whether or not a block exists.
    switch (kind) {
    case SHADOW_POSITION:
    case SHADOW_MOTIF:
    case SHADOW_PATTERN:
    case SHADOW_COLOR:
        break;
    default:
        return false;
    }
    if (shadow == nullptr) {
        out = ZuObjectNull;
        return true;
    }
    switch (kind) {
    case SHADOW_POSITION:
        out = shadow->position;
        break;
    case SHADOW_MOTIF:
        out = shadow->motif;
        break;
    case SHADOW_PATTERN:
        out = shadow->pattern;
        break;
    // Only SHADOW_COLOR can arrive here, as the first switch has refused the kinds outside the
    // four.
    default:
        out = shadow->colour;
        break;
    }
    return true;
}

// One lambda serves all four fields: the member pointer picks the handle, and the handle's type
// gives the class that def must belong to. An invalid def empties the field.
bool CGraObject::SetDefinition(int kind, const ZuObjectRef& def)
{
    // The block only for a definition to keep; emptying a missing one is
    // done already.
    auto set = [this, &def](auto ShadowPart::*field) {
        using R = typename std::remove_reference<decltype(ShadowPart().*field)>::type;
        // The class is checked before WritableShadow, so a refused definition allocates nothing.
        if (def.IsValid() && !def->IsKindOf(R::RetRuntime()))
            return false;
        if (def.IsInvalid() && shadow == nullptr)
            return true;
        const bool done = SetChecked(WritableShadow().*field, def);
        // Emptying the last field held frees the block again.
        DropEmptyShadow();
        return done;
    };
    switch (kind) {
    case SHADOW_POSITION:
        return set(&ShadowPart::position);
    case SHADOW_MOTIF:
        return set(&ShadowPart::motif);
    case SHADOW_PATTERN:
        return set(&ShadowPart::pattern);
    case SHADOW_COLOR:
        return set(&ShadowPart::colour);
    default:
        return false;
    }
}

// The position alone decides: it must be valid and differ from NO_SHADOW. A block holding only a
// motif, pattern or colour does not count, so a block may exist while this is false.
bool CGraObject::HasShadow() const
{
    return shadow != nullptr && shadow->position.IsValid() &&
           shadow->position->GetValue() != CPositionDef::NO_SHADOW;
}

bool CGraObject::PruneDefinitions()
{
    // A block without a visible shadow loses all four definitions, a NO_SHADOW position included.
    // An object with a visible shadow is left as it is.
    if (!HasShadow() && shadow != nullptr) {
        shadow->position = CPositionDefRef();
        shadow->motif = CMotifDefRef();
        shadow->pattern = CPatternDefRef();
        shadow->colour = CColorDefRef();
        DropEmptyShadow();
    }
    return true;
}

bool CGraObject::GetMissingDefinitions(int* kinds, int* count) const
{
    // Motif, pattern and colour are asked for only when a shadow shows. The position is never
    // reported, because HasShadow already requires it; that test also guarantees that the block
    // exists below.
    if (HasShadow()) {
        if (shadow->motif.IsInvalid())
            AddUniqueKind(kinds, count, SHADOW_MOTIF);
        if (shadow->pattern.IsInvalid())
            AddUniqueKind(kinds, count, SHADOW_PATTERN);
        if (shadow->colour.IsInvalid())
            AddUniqueKind(kinds, count, SHADOW_COLOR);
    }
    return true;
}

// ---------------------------------------------------------------- hit tests and drawing

bool CGraObject::HitTest(CGraPortRef&, const DPoint&, double, int)
{
    return false;
}

int CGraObject::HitTestSegment(CGraPortRef&, const DPoint&, double, int)
{
    return -1;
}

bool CGraObject::TextHitTest(CGraPortRef&, const DPoint&)
{
    return false;
}

bool CGraObject::Draw(CGraPortRef&, int)
{
    return false;
}

bool CGraObject::DrawShadow(CGraPortRef&, int)
{
    return false;
}

bool CGraObject::UpdateBoundingBox(CGraPortRef&)
{
    return false;
}

namespace {
// The object whose own measure may be queued: the members a group measures
// on the way, which the group then reads, are measured at once.
thread_local const CGraObject* queuingObject = nullptr;
} // namespace

// Runs UpdateBoundingBox with this object marked, which lets MeasureOutline queue its measure
// instead of waiting for it. The box may therefore still be the old one on return.
void CGraObject::QueueBoundingBox(CGraPortRef& port)
{
    // The previous mark is put back afterwards, so a queued measure started inside another one
    // does not lose the outer object's mark.
    const CGraObject* const before = queuingObject;
    queuingObject = this;
    UpdateBoundingBox(port);
    queuingObject = before;
}

// Takes over the box of another object shifted by an offset, without measuring. A box of 10, 10,
// 50, 30 moved by (5, -2) becomes 15, 8, 55, 28. Both objects must be of the same class and the
// offset finite; otherwise the box stays as it was and the result is false.
bool CGraObject::MoveBoxFrom(const CGraObjectRef& from, const DPoint& by)
{
    const CGraObject* o = from.IsValid() ? from.CheckAndResolve() : nullptr;
    if (o == nullptr || o->RetRuntime() != RetRuntime() || !std::isfinite(by.x) ||
        !std::isfinite(by.y))
        return false;
    box = DRect{o->box.x1 + by.x, o->box.y1 + by.y, o->box.x2 + by.x, o->box.y2 + by.y};
    CHitIndex::NoteChange(this);
    return true;
}

// True only for an object whose definition of kind 10 is a fancy pen. The base GetDefinition
// refuses kind 10, so this stays false until a class supplies a pen. The class test comes before
// the conversion to a pen handle.
bool CGraObject::MeasureWhenOpened() const
{
    ZuObjectRef pen;
    return GetDefinition(10, pen) && pen.IsValid() && pen->IsKindOf(CPenDefRef::RetRuntime()) &&
           CPenDefRef(pen)->GetValue() == CPenDef::KIND_FANCY;
}

DRect CGraObject::GetBoundingBox() const
{
    return box;
}

// Same answer as GetBoundingBox here, but a class may widen that one, as CGraLineText does for its
// shadow, while this returns the stored box.
DRect CGraObject::GetMeasuredBox() const
{
    return box;
}

DRect CGraObject::GetHandlesBox() const
{
    // This local hides the member of the same name, so the stored box is not changed. It stays all
    // zero when there is no corner or side handle.
    DRect box{0.0, 0.0, 0.0, 0.0};
    bool first = true;
    const int n = GetHandleCount();
    for (int i = 0; i < n; ++i) {
        const int type = GetHandleType(i);
        if (type != HANDLE_CORNER && type != HANDLE_SIDE)
            continue;
        const DPoint p = GetHandlePosition(i);
        // The first handle seeds the box; otherwise the origin would be drawn in. Handles at (20,
        // 30) and (50, 40) give 20, 30, 50, 40.
        if (first) {
            box = DRect{p.x, p.y, p.x, p.y};
            first = false;
            continue;
        }
        box.x1 = Min(box.x1, p.x);
        box.y1 = Min(box.y1, p.y);
        box.x2 = Max(box.x2, p.x);
        box.y2 = Max(box.y2, p.y);
    }
    return box;
}

DRect CGraObject::GetOutlineBox() const
{
    const DRect b = GetBoundingBox();
    // The corners are put in order first, because the minimum and maximum below need x1 and y1 to
    // be the lower ones. A box of 40, 10, 20, 30 becomes 20, 10, 40, 30, and a handle at (50, 5)
    // then extends it to 20, 5, 50, 30.
    DRect r{Min(b.x1, b.x2), Min(b.y1, b.y2), Max(b.x1, b.x2), Max(b.y1, b.y2)};
    for (int i = 0, n = GetHandleCount(); i < n; ++i)
        if (GetHandleType(i) != 0) {
            const DPoint p = GetHandlePosition(i);
            r = DRect{Min(r.x1, p.x), Min(r.y1, p.y), Max(r.x2, p.x), Max(r.y2, p.y)};
        }
    return r;
}

// Stretches the box only on the sides where the shadow falls, keeping the object itself inside. An
// offset of (3, -2) turns 0, 0, 10, 10 into 0, -2, 13, 10. The box must have its corners in order.
void CGraObject::AddShadowToBox(DRect& box) const
{
    if (!HasShadow())
        return;
    const DPoint o = shadow->position->GetShadowOffset();
    if (o.x > 0.0)
        box.x2 += o.x;
    if (o.y > 0.0)
        box.y2 += o.y;
    if (o.x < 0.0)
        box.x1 += o.x;
    if (o.y < 0.0)
        box.y1 += o.y;
}

// Joins a to b around a corner in the style given by kind. The size is only compared with zero,
// which draws nothing; the shape comes from the three points. A kind not listed draws nothing
// either.
void CGraObject::DrawCorner(CGraPortRef& port, const DPoint& a, const DPoint& b,
                            const DPoint& corner, double size, int kind)
{
    if (size == 0.0)
        return;
    switch (kind) {
    case 111:
        port->DrawLine(a, b);
        break;
    case 112: {
        const DPoint m = CornerCentre(a, corner, b);
        port->DrawRoundCorner(a, corner, b, 0.95 * Distance(a, m));
        break;
    }
    // Kind 112 with corner and centre exchanged: m takes the corner's place in the call, and the
    // distance is measured from a to the corner.
    case 113: {
        const DPoint m = CornerCentre(a, corner, b);
        port->DrawRoundCorner(a, m, b, 0.95 * Distance(a, corner));
        break;
    }
    case 114: {
        const DPoint m = CornerCentre(a, corner, b);
        port->DrawLine(a, m);
        port->DrawLine(m, b);
        break;
    }
    default:
        break;
    }
}

// The callback's drawing calls are gathered by the port between BeginPath and EndPath. The outline
// is always stroked; filling and closing are the caller's choice.
void CGraObject::PaintOutline(CGraPortRef& port, bool fill, bool close,
                              const std::function<void()>& outline)
{
    port->BeginPath();
    outline();
    port->EndPath(fill, true, close);
}

bool CGraObject::MeasureOutline(CGraPortRef& port, const GraPaint& stroke, bool close,
                                const std::function<void()>& outline)
{
    stroke.SetStroke(port);
    port->BeginBounds();
    outline();
    // Matches only the object that QueueBoundingBox marked. A member measured by a group is a
    // different object, so its box is ready when the group reads it.
    if (queuingObject == this) {
        // The mark serves a single measure; a further outline measured in the same
        // UpdateBoundingBox is answered at once.
        queuingObject = nullptr;
        // The callback captures a bare this, so the object must still exist when the port answers.
        // A failed answer leaves the box unchanged.
        port->QueueEndBounds(true, close, [this](bool ok, const DRect& answered) {
            if (!ok)
                return;
            DRect measured = answered;
            AddShadowToBox(measured);
            box = measured;
            CHitIndex::NoteChange(this);
        });
        // Here true means that the measure was queued, not that the box is up to date.
        return true;
    }
    DRect measured{0.0, 0.0, 0.0, 0.0};
    if (!port->EndBounds(measured, true, close))
        return false;
    // The shadow is added before the box is stored, so readers of the box must not add it a second
    // time.
    AddShadowToBox(measured);
    box = measured;
    CHitIndex::NoteChange(this);
    return true;
}

bool CGraObject::HitOutline(CGraPortRef& port, const GraPaint& stroke, const DPoint& p, double zoom,
                            bool testFill, bool testStroke, bool close,
                            const std::function<void()>& outline)
{
    // A stroke is hit within 3 units of the view (CGraPort::EndHitTest):
    // the box, measured finely, is widened by that pen's half at the zoom.
    const double reach = zoom > 0.0 && std::isfinite(zoom) ? 1.5 / zoom : 0.0;
    // At zoom 2 the box grows by 0.75 on each side, at zoom 0.1 by 15. A zoom that is zero,
    // negative or not finite adds nothing.
    const DRect near{box.x1 - reach, box.y1 - reach, box.x2 + reach, box.y2 + reach};
    // The wider box applies only when the stroke is tested. A zoom so small that the division
    // overflows falls back to the plain box. Passing this test is no hit yet, as the box also
    // covers the shadow; the port decides.
    if (!IsPointInRect(p, testStroke && std::isfinite(reach) ? near : box))
        return false;
    stroke.SetStroke(port);
    port->BeginHitTest();
    outline();
    return port->EndHitTest(p, zoom, testFill, testStroke, close);
}

// A null stroke gives a filled shadow only: BeginShadow gets an empty pen and answers false, which
// EndPath receives as its stroke choice. The path is always filled and closed.
void CGraObject::PaintShadowPath(CGraPortRef& port, const GraPaint* stroke,
                                 const std::function<void()>& outline)
{
    const bool stroked = stroke != nullptr ? BeginShadow(port, *stroke->pen, stroke->StrokeBrush(),
                                                         stroke->StrokePulsar())
                                           : BeginShadow(port, CPenDefRef());
    port->BeginPath();
    outline();
    port->EndPath(true, stroked, true);
    EndShadow(port);
}

bool CGraObject::DrawOutlineShadow(CGraPortRef& port, int flags, const GraPaint& stroke,
                                   const std::function<void()>& outline)
{
    // Nothing is painted outside the shadow pass or without a shadow, and the result is true all
    // the same.
    if (IsShadowPass(flags) && HasShadow())
        PaintShadowPath(port, &stroke, outline);
    return true;
}

bool CGraObject::DrawStrokeShadow(CGraPortRef& port, int flags, const GraPaint& stroke,
                                  const std::function<void()>& draw)
{
    // For an object drawn by strokes alone, an include of 0 leaves no line to cast. HasShadow is
    // tested before the position is read, since the block may be missing.
    if (!IsShadowPass(flags) || !HasShadow() || shadow->position->GetInclude() == 0.0)
        return true;
    BeginShadow(port, *stroke.pen, stroke.StrokeBrush(), stroke.StrokePulsar());
    draw();
    EndShadow(port);
    return true;
}

// Shifts the port by the shadow's offset and loads the shadow's colours, motif and brushes. The
// result tells whether to stroke. False does not mean that nothing was changed: a shadow that is
// only filled has moved the transform too, so EndShadow must follow in either case.
bool CGraObject::BeginShadow(CGraPortRef& port, const CPenDefRef& pen, const CPatternDefRef& brush,
                             const CPulsarDefRef& pulsar)
{
    if (shadow == nullptr || shadow->position.IsInvalid())
        return false;
    bool stroked = true;
    const DPoint offset = shadow->position->GetShadowOffset();
    CGraTransform t;
    port->GetTransform(t);
    t.dx += offset.x;
    t.dy += offset.y;
    port->SetTransform(t);
    const double share = shadow->position->GetInclude();
    // The include value scales the pen: 0 means no stroke, 1 the object's own pen, and a value
    // such as 0.5 turns a width of 4 into 2.
    if (share == 0.0 || pen.IsInvalid()) {
        stroked = false;
    } else if (share == 1.0) {
        port->SetPen(pen);
    } else {
        // The width is changed on a copy, because setting it on pen would alter the definition the
        // object itself is drawn with.
        const CPenDefRef copy = ZuNew<CPenDef>();
        copy->CopyFrom(pen);
        copy->SetWidth(pen->GetWidth() * share);
        port->SetPen(copy);
    }
    // The brushes too, empty ones included: the port keeps those of the
    // last object drawn, and a fresh port (an export's) holds none.
    port->SetStrokeBrush(brush);
    port->SetStrokePulsar(pulsar);
    port->SetPenColor(shadow->colour);
    port->SetFillColor(shadow->colour);
    port->SetMotif(shadow->motif);
    port->SetFillBrush(shadow->pattern);
    port->SetFillPulsar(CPulsarDefRef());
    return stroked;
}

// Takes back the offset that BeginShadow added, under the same condition, so the shadow's position
// must not change between the two. Only the transform is undone; pen, colours and brushes stay as
// the shadow left them, for the next drawing to set.
void CGraObject::EndShadow(CGraPortRef& port)
{
    if (shadow == nullptr || shadow->position.IsInvalid())
        return;
    const DPoint offset = shadow->position->GetShadowOffset();
    CGraTransform t;
    port->GetTransform(t);
    t.dx -= offset.x;
    t.dy -= offset.y;
    port->SetTransform(t);
}

// ---------------------------------------------------------------- storage

void CGraObject::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    // Without a block four empty handles are written in the same order, so the record has one
    // layout and RestoreInstance need not know whether a shadow was there. The box is not stored
    // here.
    if (shadow != nullptr)
        s << ZuStorageSync::begin << shadow->position << shadow->motif << shadow->pattern
          << shadow->colour;
    else
        s << ZuStorageSync::begin << CPositionDefRef() << CMotifDefRef() << CPatternDefRef()
          << CColorDefRef();
    s << shown << ZuStorageSync::end;
}

void CGraObject::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    // Read into handles of their own, kept when the record is read and
    // when it ends early (what was read stays); in a block only when one
    // of them holds a definition.
    CPositionDefRef position;
    CMotifDefRef motif;
    CPatternDefRef pattern;
    CColorDefRef colour;
    // The handles start from the current definitions, so those that a short record does not reach
    // keep their present value.
    if (shadow != nullptr) {
        position = shadow->position;
        motif = shadow->motif;
        pattern = shadow->pattern;
        colour = shadow->colour;
    }
    auto keep = [&]() {
        // Nothing was held and nothing was read, so no block is allocated just to be dropped
        // again.
        if (shadow == nullptr && position.IsInvalid() && motif.IsInvalid() && pattern.IsInvalid() &&
            colour.IsInvalid())
            return;
        ShadowPart& part = WritableShadow();
        part.position = position;
        part.motif = motif;
        part.pattern = pattern;
        part.colour = colour;
        // A record of four empty handles read over an existing shadow ends here with the block
        // freed.
        DropEmptyShadow();
    };
    try {
        s >> ZuStorageSync::begin >> position >> motif >> pattern >> colour;
    } catch (...) {
        keep();
        // The error still reaches the caller once the definitions read so far have been kept.
        throw;
    }
    // Done before the flag is read, so a failure further on in the record no longer costs the
    // definitions.
    keep();
    shown = s->RestoreBool(shown);
    s >> ZuStorageSync::end;
}
