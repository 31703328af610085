/*
 * Models a regular polygon or star from two points, a centre and one vertex, plus three
 * definitions: a shape with the side count, star switch and indentation, and an outer and an inner
 * corner. The other outline points are worked out on demand by rotating the vertex about the
 * centre, so no point list has to be kept in step. BuildOutline turns them into corners and sides
 * on a port; hit test, drawing, shadow and bounding box each run it and so agree on the outline. A
 * drag calls SaveGeometry first, and Transform then starts from the saved values each time.
 */
#include "app/grapolyr.h"
#include "app/hitindex.h"

#include <cmath>
#include <cstdio>

#include "app/graport.h"
#include "app/graprops.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraPolyReg, "app/grapolyr", ZU_CLASS_PLAIN)

namespace {

// Texts in Latin-1. A polygon that is not a star hides the indentation and
// the inner corners.
const GraProperty kProperties[CGraPolyReg::PROPERTIES] = {
    {"Centre X", "Centre du polygone", 2081, 0, -2000.0, 2000.0, 0.0, -1},
    {"Centre Y", "Centre du polygone", 2114, 0, -2000.0, 2000.0, 0.0, -1},
    {"Rayon", "Rayon", 2049, 0, -2000.0, 2000.0, 0.0, -1},
    {"Inclinaison", "Inclinaison par-rapport \xe0 l'horizontale", 2176, 13, 0.0, 6.283185307,
     0.3926990816875, -1},
    {"Nb de c\xf4t\xe9s", "Nombre de c\xf4t\xe9s", 128, 10, 3.0, 50.0, 1.0, 50},
    {"Renfoncement", "Renfoncement des branches de l'\xe9toile", 2054, 12, 0.0, 1.0, 0.1, 50},
    {"Retrait ext.", "Retrait des coins ext\xe9rieurs", 2176, 0, 0.0, 2000.0, 0.0, 30},
    {"Retrait int.", "Retrait des coins int\xe9rieurs", 2180, 0, 0.0, 2000.0, 0.0, 31},
};

// The row order is a contract: the case numbers in GetPropertyValue, SetPropertyValue and
// GetPropertyHandles and the entries of kStarFlags follow it. The last column of a row is the
// definition kind its value lives in (50 shape, 30 outer corner, 31 inner corner), or -1 when the
// value comes from the centre and vertex.
const GraPropertyTable kTable{kProperties, GraPropertyTable::WITH_OPTIONS};

// The flags of a star's rows.
const int kStarFlags[CGraPolyReg::PROPERTIES] = {2081, 2114, 2049, 2176, 128, 2050, 2049, 2176};

// A value as an int for the debugging text; one beyond an int's reach, or
// no number, gives 0.
int Truncated(double v)
{
    // Converting a double outside int's range, or a NaN, is undefined in C++, so the test has to
    // come before the cast.
    return std::isfinite(v) && Abs(v) < 2e9 ? int(v) : 0;
}

} // namespace

// A new polygon starts with a definition of its own in each of the seven places. Restoring and
// SetDefinition can replace them later, which is why the geometry methods still test IsValid and
// fall back to a default.
CGraPolyReg::CGraPolyReg()
    : pen(ZuNew<CPenDef>()), stroke_colour(ZuNew<CColorDef>()), fill(ZuNew<CMotifDef>()),
      fill_colour(ZuNew<CColorDef>()), shape(ZuNew<CPolyRegDef>()), outer(ZuNew<CCornerDef>()),
      inner(ZuNew<CCornerDef>())
{}

CGraPolyReg::~CGraPolyReg()
{
    GraPaintExtras::Free(extras);
}

const GraPropertyTable* CGraPolyReg::PropertyTable() const
{
    return &kTable;
}

// The object's own definitions go first and the base class last, so the base part is still whole
// while they are being deleted.
void CGraPolyReg::Delete()
{
    Paint().Delete();
    DeleteDefinitions(shape, inner, outer);
    CGraObject::Delete();
}

GraPaint CGraPolyReg::Paint() const
{
    // The const operations only read through the view.
    CGraPolyReg* self = const_cast<CGraPolyReg*>(this);
    // The view holds the addresses of the members, not the definitions themselves, so a Set,
    // Restore or CopyFrom through it changes this object. It costs nothing to rebuild per call and
    // must not outlive the object.
    return GraPaint{&self->pen, &self->stroke_colour, &self->extras, &self->fill,
                    &self->fill_colour};
}

// Takes over the whole state, including the saved geometry and the handle selection, so a
// Transform on the copy starts from the same values as on the source. Copying an object onto
// itself returns before anything is touched.
void CGraPolyReg::CopyFrom(const CGraObjectRef& other)
{
    const CGraPolyReg* o = CGraPolyRegRef(other).CheckAndResolve();
    if (o == this)
        return;
    CGraObject::CopyFrom(other);
    edit_mode = o->edit_mode;
    editing = o->editing;
    Paint().CopyFrom(o->Paint());
    CloneInto(shape, o->shape);
    CloneInto(outer, o->outer);
    CloneInto(inner, o->inner);
    centre = o->centre;
    vertex = o->vertex;
    spare = o->spare;
    box = o->box;
    // The box has just been assigned directly, so the hit index has to be told here;
    // RestoreInstance does the same after reading the box.
    CHitIndex::NoteChange(this);
    saved_centre = o->saved_centre;
    saved_vertex = o->saved_vertex;
    saved_outer = o->saved_outer;
    saved_inner = o->saved_inner;
    saved_width = o->saved_width;
    selected[0] = o->selected[0];
    selected[1] = o->selected[1];
}

bool CGraPolyReg::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Polygone r\xe9gulier");
    return true;
}

int CGraPolyReg::GetIconId(int variant) const
{
    return IconOfVariant(variant, 24, 34);
}

// ---------------------------------------------------------------- geometry

int CGraPolyReg::GetSides() const
{
    // A definition read from a file may hold any count: the outline keeps
    // to what a polygon can be drawn with.
    const int n = shape.IsValid() ? shape->GetSides() : CPolyRegDef::MIN_SIDES;
    // The limits also keep the divisor in GetOuterPoint away from zero. A count of 0 is drawn with
    // 3 sides and one of 200 with 50, while the definition keeps the count it holds.
    if (n < CPolyRegDef::MIN_SIDES)
        return CPolyRegDef::MIN_SIDES;
    if (n > CPolyRegDef::MAX_SIDES)
        return CPolyRegDef::MAX_SIDES;
    return n;
}

bool CGraPolyReg::IsStar() const
{
    return shape.IsValid() && shape->IsStar();
}

double CGraPolyReg::GetIndentation() const
{
    return shape.IsValid() ? Clamp01(shape->GetIndentation()) : 0.0;
}

// Indices run in half steps from 0 to 2 * sides - 1: even ones are corners, odd ones the
// directions midway between them, where a star has its inner points. With 5 sides a step is 36
// degrees, the corners are 0, 2, 4, 6, 8 and the inner points 1, 3, 5, 7, 9. Index 0 is the vertex
// itself.
DPoint CGraPolyReg::GetOuterPoint(int k) const
{
    return RotatePoint(vertex, centre, k * (kTwoPi / (2 * GetSides())));
}

DPoint CGraPolyReg::GetInnerPoint(int k) const
{
    // The indentation is the share of the way from the outer circle to the centre: with radius 100
    // and 0.25 the inner points lie 75 from the centre.
    return InterpolatePoint(GetOuterPoint(k), centre, GetIndentation());
}

int CGraPolyReg::NextIndex(int k) const
{
    // Wraps over the half steps, not the sides: with 5 sides, 9 is followed by 0. Going from
    // corner to corner therefore takes two calls.
    return k + 1 >= 2 * GetSides() ? 0 : k + 1;
}

int CGraPolyReg::PrevIndex(int k) const
{
    return k - 1 < 0 ? 2 * GetSides() - 1 : k - 1;
}

double CGraPolyReg::InsetOf(const CCornerDefRef& corner)
{
    return corner.IsValid() ? corner->GetLength() : 0.0;
}

int CGraPolyReg::KindOf(const CCornerDefRef& corner)
{
    // A missing corner counts as sharp, which matches the length 0 that InsetOf gives for it.
    return corner.IsValid() ? corner->GetValue() : int(CCornerDef::SHARP);
}

double CGraPolyReg::DrawnInset(const DPoint& corner, const DPoint& towards, double inset)
{
    // The corners at both ends of a side meet at most at its middle: a
    // larger inset would draw the cuts across each other and outside the
    // shape.
    const double half = 0.5 * Distance(corner, towards);
    // On a side of 40 an inset of 30 is drawn as 20, so the cuts from both ends just touch. The
    // limit is needed even with LimitInsets, because a corner set by SetDefinition or read from a
    // file does not pass through that method.
    return inset > half ? half : inset;
}

// The point where the outline arrives at corner k and the corner begins, lying on the side that
// comes from the previous point. A length of 0 or a sharp corner gives the corner point itself, so
// start and end coincide and the sides meet there.
DPoint CGraPolyReg::GetOuterCornerStart(int k) const
{
    const DPoint c = GetOuterPoint(k);
    const double inset = InsetOf(outer);
    if (inset == 0.0 || KindOf(outer) == CCornerDef::SHARP)
        return c;
    // A star's side comes from the inner point one half step back, a plain polygon's from the
    // corner two half steps back. Corner 0 of a pentagon thus looks to index 9 as a star and to
    // index 8 otherwise.
    const DPoint m =
        IsStar() ? GetInnerPoint(PrevIndex(k)) : GetOuterPoint(PrevIndex(PrevIndex(k)));
    return PointTowards(c, m, DrawnInset(c, m, inset));
}

DPoint CGraPolyReg::GetOuterCornerEnd(int k) const
{
    const DPoint c = GetOuterPoint(k);
    const double inset = InsetOf(outer);
    if (inset == 0.0 || KindOf(outer) == CCornerDef::SHARP)
        return c;
    const DPoint m =
        IsStar() ? GetInnerPoint(NextIndex(k)) : GetOuterPoint(NextIndex(NextIndex(k)));
    return PointTowards(c, m, DrawnInset(c, m, inset));
}

DPoint CGraPolyReg::GetInnerCornerStart(int i) const
{
    const DPoint c = GetInnerPoint(i);
    const double inset = InsetOf(inner);
    if (inset == 0.0 || KindOf(inner) == CCornerDef::SHARP)
        return c;
    // Inner points exist only at odd indices, so both neighbours are outer corners whatever the
    // index.
    const DPoint m = GetOuterPoint(PrevIndex(i));
    return PointTowards(c, m, DrawnInset(c, m, inset));
}

DPoint CGraPolyReg::GetInnerCornerEnd(int i) const
{
    const DPoint c = GetInnerPoint(i);
    const double inset = InsetOf(inner);
    if (inset == 0.0 || KindOf(inner) == CCornerDef::SHARP)
        return c;
    const DPoint m = GetOuterPoint(NextIndex(i));
    return PointTowards(c, m, DrawnInset(c, m, inset));
}

// ---------------------------------------------------------------- handles and geometry

int CGraPolyReg::GetHandleCount() const
{
    return HANDLES;
}

// Handles 0 and 1 are the centre and the vertex. Handle 2 (indentation) counts as a side handle
// only on a star, 3 (outer corner) only when that corner is not sharp, and 4 (inner corner) only
// when both hold for the inner one.
int CGraPolyReg::GetHandleType(int n) const
{
    switch (n) {
    case 0:
    case 1:
        return HANDLE_CORNER;
    case 2:
        return IsStar() ? HANDLE_SIDE : 1;
    case 3:
        return KindOf(outer) == CCornerDef::SHARP ? 1 : HANDLE_SIDE;
    case 4:
        return KindOf(inner) != CCornerDef::SHARP && IsStar() ? HANDLE_SIDE : 1;
    default:
        return 0;
    }
}

DPoint CGraPolyReg::FirstNeighbour() const
{
    // The far end of the side leaving the vertex. Handles 3 and 4 are measured along this side, so
    // GetHandlePosition and SetHandlePosition must use the same end.
    return IsStar() ? GetInnerPoint(1) : GetOuterPoint(2);
}

DPoint CGraPolyReg::GetHandlePosition(int n) const
{
    switch (n) {
    case 0:
        return centre;
    case 1:
        return vertex;
    case 2:
        return GetInnerPoint(1);
    case 3:
        // Uses the length kept in the definition, without the half-side limit applied when
        // drawing.
        return PointTowards(vertex, FirstNeighbour(), InsetOf(outer));
    case 4:
        return PointTowards(FirstNeighbour(), vertex, InsetOf(inner));
    default:
        return DPoint{0.0, 0.0};
    }
}

void CGraPolyReg::LimitInsets()
{
    // Inner and outer point 0 share a direction, so their distance is radius times indentation: 40
    // for radius 100 and indentation 0.4. That depth caps both lengths on a star; a plain
    // polygon's outer corner is capped at half a side instead. Lengths are only ever cut here, so
    // enlarging the shape afterwards does not bring back an earlier length.
    const double depth = Distance(GetOuterPoint(0), GetInnerPoint(0));
    const double outerLimit = IsStar() ? depth : Distance(GetOuterPoint(0), GetOuterPoint(2)) * 0.5;
    if (outer.IsValid() && outer->GetLength() > outerLimit)
        outer->SetLength(outerLimit);
    if (inner.IsValid() && inner->GetLength() > depth)
        inner->SetLength(depth);
}

void CGraPolyReg::SetHandlePosition(int n, const DPoint& p)
{
    switch (n) {
    case 0:
        centre = p;
        break;
    case 1:
        vertex = p;
        break;
    case 2:
        // The drag point is reduced to its position along the line from outer point 1 to the
        // centre, so moving sideways has no effect of its own, and the clamp stops it at either
        // end.
        if (shape.IsValid())
            shape->SetIndentation(Clamp01(LineParam(GetOuterPoint(1), centre, p)));
        break;
    case 3:
        if (outer.IsValid())
            outer->SetLength(Distance(vertex, p));
        break;
    case 4:
        if (inner.IsValid())
            inner->SetLength(Distance(FirstNeighbour(), p));
        break;
    default:
        return;
    }
    // Moving the centre, the vertex or the indentation can shorten the sides, so the corner
    // lengths are fitted again after each accepted handle.
    LimitInsets();
}

void CGraPolyReg::SelectHandle(int n)
{
    // Only the centre and the vertex can be selected; the test on n also keeps the index within
    // the two entries of selected.
    if (editing != 0 && (n == 0 || n == 1))
        selected[n] = true;
}

bool CGraPolyReg::IsHandleSelected(int n) const
{
    return editing != 0 && (n == 0 || n == 1) && selected[n];
}

// Must run before the first Transform of a drag, which reads these values and not the current
// ones. A missing corner is saved as length 0.
bool CGraPolyReg::SaveGeometry(const ChangeRecord&)
{
    saved_centre = centre;
    saved_vertex = vertex;
    saved_outer = InsetOf(outer);
    saved_inner = InsetOf(inner);
    saved_width = Paint().PenWidth();
    return true;
}

// Each point restarts from its saved place, so repeated calls during one drag do not add up. A
// selected point stays where it is, which lets the other one move against it.
bool CGraPolyReg::Transform(const ChangeRecord& change, int flags)
{
    if (!selected[0]) {
        centre = saved_centre;
        TransformPoints(centre, centre, change);
    }
    if (!selected[1]) {
        vertex = saved_vertex;
        TransformPoints(vertex, vertex, change);
    }
    if (!selected[0] && !selected[1] && (flags & 2) != 0 && change.kind == 2) {
        // Corner lengths and pen width have no direction, so they take the mean of the two factors
        // without their signs: factors 2 and -1 give 1.5, and a saved length of 10 becomes 15.
        // With a handle selected this is skipped, since only part of the shape is changing.
        const double f = (Abs(change.c.x) + Abs(change.c.y)) * 0.5;
        if (outer.IsValid())
            outer->SetLength(f * saved_outer);
        if (inner.IsValid())
            inner->SetLength(f * saved_inner);
        if (pen.IsValid())
            pen->SetWidth(f * saved_width);
    }
    return true;
}

bool CGraPolyReg::AcceptsChange(const ChangeRecord&)
{
    return true;
}

bool CGraPolyReg::SetPoints(const DPoint* points, int n)
{
    if (points == nullptr)
        return false;
    centre = points[0];
    // A single point gives a polygon of radius 0, which PlacePoint then opens up by moving the
    // vertex.
    vertex = n >= 2 ? points[1] : points[0];
    return true;
}

void CGraPolyReg::PlacePoint(const DPoint& p, int flags)
{
    DPoint q = p;
    ConstrainPoint(flags, 1, q);
    vertex = q;
}

void CGraPolyReg::ConstrainPoint(int flags, int which, DPoint& point) const
{
    if ((flags & 2) == 0)
        return;
    // Each defining point is constrained relative to the other one: the centre against the vertex,
    // the vertex against the centre.
    SnapToAxis(which == 0 ? vertex : centre, point);
}

// ---------------------------------------------------------------- properties

void CGraPolyReg::GetPropertyLayout(int, int, int, int, int* out) const
{
    SetPlainLayout(out);
}

bool CGraPolyReg::GetPropertyFlags(int n, int& out) const
{
    // The base call must come first: its refusal is the only check on n before kStarFlags is
    // indexed.
    if (!CGraObject::GetPropertyFlags(n, out))
        return false;
    if (IsStar())
        out = kStarFlags[n];
    return true;
}

bool CGraPolyReg::GetPropertyRange(int n, double& min, double& max) const
{
    // A position that would put a defining point off the page is refused:
    // the range given is the one taken.
    double current = 0.0;
    if ((n == 0 || n == 1) && GetPropertyValue(n, current)) {
        // Both points are tested because setting the centre carries the vertex along by the same
        // amount.
        const DPoint points[2] = {centre, vertex};
        if (ShiftRangeOnPage(points, 2, n, current, min, max))
            return true;
    }
    return CGraObject::GetPropertyRange(n, min, max);
}

bool CGraPolyReg::GetPropertyValue(int n, double& out) const
{
    switch (n) {
    case 0:
        out = PageToUserPoint(centre).x;
        return true;
    case 1:
        out = PageToUserPoint(centre).y;
        return true;
    case 2:
        out = Distance(centre, vertex);
        return true;
    case 3:
        // The angle is taken at the centre, between the horizontal and the vertex. The 100 only
        // gives the horizontal a direction; its size does not affect the result.
        out = AngleBetween(centre, DPoint{centre.x + 100.0, centre.y}, vertex);
        return true;
    case 4:
        out = GetSides();
        return true;
    case 5:
        out = GetIndentation();
        return true;
    case 6:
        out = InsetOf(outer);
        return true;
    case 7:
        out = InsetOf(inner);
        return true;
    default:
        return false;
    }
}

// Positions are worked out on the copies c and w and taken over at the end only if they pass the
// tests there. The cases for sides, indentation and corners write to their definition and leave
// both copies as they were.
bool CGraPolyReg::SetPropertyValue(int n, double v)
{
    // A value that is no number changes nothing (nor can it be truncated).
    if (!kTable.Has(n) || !std::isfinite(v))
        return false;
    DPoint c = centre;
    DPoint w = vertex;
    switch (n) {
    case 0:
    case 1: {
        // The shift is measured in user coordinates and applied to both points, which keeps radius
        // and angle: from X 30 to 50, centre and vertex both move by 20.
        const DPoint u = PageToUserPoint(centre);
        const double dx = n == 0 ? v - u.x : 0.0;
        const double dy = n == 1 ? v - u.y : 0.0;
        c = DPoint{c.x + dx, c.y + dy};
        w = DPoint{w.x + dx, w.y + dy};
        break;
    }
    case 2: {
        // The present angle is read first, so that only the distance from the centre changes.
        double a = 0.0;
        GetPropertyValue(3, a);
        w = PolarPoint(centre, v, a);
        break;
    }
    case 3:
        w = PolarPoint(centre, Distance(centre, vertex), v);
        break;
    // The value is held within 1e9 either way before the cast, because int(v) is undefined for a
    // double an int cannot hold. A fraction is cut off: 5.9 gives 5.
    case 4:
        // The definition keeps the count within 3 .. 50.
        if (shape.IsValid())
            shape->SetSides(v < -1e9 ? -1000000000 : v > 1e9 ? 1000000000 : int(v));
        break;
    case 5:
        if (shape.IsValid())
            shape->SetIndentation(v);
        break;
    case 6:
        if (outer.IsValid())
            outer->SetLength(v < 0.0 ? 0.0 : v);
        break;
    default:
        if (inner.IsValid())
            inner->SetLength(v < 0.0 ? 0.0 : v);
        break;
    }
    // Centre and vertex must differ, or there would be no radius and no angle to rotate from; a
    // radius of 0 is therefore refused, as is a point off the page.
    if ((c.x == w.x && c.y == w.y) || !IsPointOnPage(c) || !IsPointOnPage(w))
        return false;
    centre = c;
    vertex = w;
    LimitInsets();
    return true;
}

bool CGraPolyReg::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    kind = 0;
    switch (n) {
    case 0:
    case 1:
        a = b = centre;
        kind = n == 0 ? 2 : 3;
        return true;
    case 2:
    case 3:
        a = centre;
        b = vertex;
        kind = n == 2 ? 4 : 7;
        return true;
    case 5:
        a = GetHandlePosition(0);
        b = GetHandlePosition(2);
        kind = 4;
        return true;
    case 6:
        a = GetHandlePosition(1);
        b = GetHandlePosition(3);
        kind = 4;
        return true;
    case 7:
        a = GetHandlePosition(2);
        b = GetHandlePosition(4);
        kind = 4;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- definitions and editing

bool CGraPolyReg::GetDebugText(ZuStringRef& out) const
{
    const DPoint u = PageToUserPoint(centre);
    SetDebugText(out, {{"  X=", u.x, 0}, {" Y=", u.y, 0}});
    char tail[64];
    // Fits the 64 bytes: 12 characters of text, three numbers of at most 11 characters each as
    // Truncated bounds them, and the closing zero make 46.
    std::snprintf(tail, sizeof tail, " nb=%d re=%d ri=%d", GetSides(), Truncated(InsetOf(outer)),
                  Truncated(InsetOf(inner)));
    out->AppendString(tail);
    return true;
}

void CGraPolyReg::GetDefinitionKinds(int* out) const
{
    SetKinds(out, {10, 11, 12, 15, 20, 21, 22, 25, 30, 31, 50, 100, 102, 101, 105, 0});
}

int CGraPolyReg::GetEditMode() const
{
    return edit_mode;
}

bool CGraPolyReg::SetEditMode(int mode)
{
    edit_mode = mode;
    // A handle selection belongs to the mode it was made in and does not carry over to the next.
    selected[0] = selected[1] = false;
    return true;
}

int CGraPolyReg::IsEditing() const
{
    return editing;
}

bool CGraPolyReg::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraPolyReg::GetDefinition(int kind, ZuObjectRef& out) const
{
    // The paint is asked first, and the base class gets whatever neither the paint nor the three
    // own kinds cover. SetDefinition uses the same order, so a kind is read and written in the
    // same place.
    if (Paint().HasKind(kind))
        return Paint().Get(kind, out);
    switch (kind) {
    case 50:
        out = shape;
        return true;
    case 30:
        out = outer;
        return true;
    case 31:
        out = inner;
        return true;
    default:
        return CGraObject::GetDefinition(kind, out);
    }
}

bool CGraPolyReg::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (Paint().HasKind(kind))
        return Paint().Set(kind, def);
    switch (kind) {
    case 50:
        return SetChecked(shape, def);
    case 30:
        return SetChecked(outer, def);
    case 31:
        return SetChecked(inner, def);
    default:
        return CGraObject::SetDefinition(kind, def);
    }
}

bool CGraPolyReg::PruneDefinitions()
{
    Paint().Prune();
    return CGraObject::PruneDefinitions();
}

bool CGraPolyReg::GetMissingDefinitions(int* kinds, int* count) const
{
    Paint().AddMissing(kinds, count);
    return CGraObject::GetMissingDefinitions(kinds, count);
}

// ---------------------------------------------------------------- hit tests and drawing

void CGraPolyReg::BuildOutline(CGraPortRef& port)
{
    // Counted in half steps: a triangle gives 6 and the corners 0, 2, 4, a five-pointed star gives
    // 10 and the inner points 1, 3, 5, 7, 9.
    const int last = 2 * GetSides();
    const double outerInset = InsetOf(outer);
    const int outerKind = KindOf(outer);
    // The last side ends on the first corner itself, so that the outline
    // closes exactly.
    if (!IsStar()) {
        for (int k = 0; k < last; k += 2) {
            const DPoint end = GetOuterCornerEnd(k);
            DrawCorner(port, GetOuterCornerStart(k), end, GetOuterPoint(k), outerInset, outerKind);
            // Index last would be the vertex rotated by a full turn, which rounding can leave
            // slightly off the start; hence the explicit 0.
            port->DrawLine(end, GetOuterCornerStart(k + 2 == last ? 0 : k + 2));
        }
        return;
    }
    const double innerInset = InsetOf(inner);
    const int innerKind = KindOf(inner);
    // Each pass covers one branch: the outer corner, the side going in, the inner corner and the
    // side out to the next branch.
    for (int i = 1; i < last; i += 2) {
        const int k = i - 1;
        const DPoint outerEnd = GetOuterCornerEnd(k);
        const DPoint innerStart = GetInnerCornerStart(i);
        const DPoint innerEnd = GetInnerCornerEnd(i);
        DrawCorner(port, GetOuterCornerStart(k), outerEnd, GetOuterPoint(k), outerInset, outerKind);
        port->DrawLine(outerEnd, innerStart);
        DrawCorner(port, innerStart, innerEnd, GetInnerPoint(i), innerInset, innerKind);
        port->DrawLine(innerEnd, GetOuterCornerStart(i + 1 == last ? 0 : i + 1));
    }
}

bool CGraPolyReg::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int fillAllowed)
{
    return HitOutline(port, Paint(), p, zoom, Paint().FillHittable(fillAllowed),
                      Paint().StrokeHittable(), true, [&] { BuildOutline(port); });
}

int CGraPolyReg::HitTestSegment(CGraPortRef& port, const DPoint& p, double zoom, int fillAllowed)
{
    // The sides are not told apart: a hit anywhere reports segment 0.
    return HitTest(port, p, zoom, fillAllowed) ? 0 : -1;
}

bool CGraPolyReg::Draw(CGraPortRef& port, int flags)
{
    // Flags of 0 ask for no fill either, so flags 1 fill while 0, 8 and 9 do not.
    const bool fillWanted = flags != 0 && (flags & (8 | 16)) == 0;
    Paint().SetForDraw(port, flags);
    // The outline modes show the radius.
    if ((flags & (8 | 16)) != 0)
        port->DrawLine(centre, vertex);
    PaintOutline(port, fillWanted, true, [&] { BuildOutline(port); });
    return true;
}

bool CGraPolyReg::DrawShadow(CGraPortRef& port, int flags)
{
    return DrawOutlineShadow(port, flags, Paint(), [&] { BuildOutline(port); });
}

bool CGraPolyReg::UpdateBoundingBox(CGraPortRef& port)
{
    return MeasureOutline(port, Paint(), true, [&] { BuildOutline(port); });
}

bool CGraPolyReg::MeasuresBoxAlone() const
{
    // Compares the object's runtime class with this exact one, so a derived class with a runtime
    // class of its own gets false and has to answer for itself.
    return RetRuntime() == CGraPolyRegRef::RetRuntime();
}

// ---------------------------------------------------------------- storage

void CGraPolyReg::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    Paint().Store(s);
    s << ZuStorageSync::mark;
    s << shape << outer << inner << ZuStorageSync::mark;
    s << centre.x << centre.y << vertex.x << vertex.y << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::mark;
    s << spare << ZuStorageSync::end;
}

// Values are taken as read, without range checks; GetSides, GetIndentation and DrawnInset limit
// them when they are used.
void CGraPolyReg::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    Paint().Restore(s);
    s >> ZuStorageSync::mark;
    s >> shape >> outer >> inner >> ZuStorageSync::mark;
    s >> centre.x >> centre.y >> vertex.x >> vertex.y >> ZuStorageSync::mark;
    s >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> ZuStorageSync::mark;
    CHitIndex::NoteChange(this);
    s >> spare >> ZuStorageSync::end;
}
