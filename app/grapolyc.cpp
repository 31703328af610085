/*
 * Draws and edits a chain of cubic Bezier segments. Each vertex holds a main point p with the
 * control points s1 before it and s2 after it, and a segment runs from p and s2 of one vertex to
 * s1 and p of the next; the paint says whether the chain closes. Handle n is s1, p or s2 of vertex
 * n / 3, and edits by handle or by property go through MoveHandleLinked, which keeps the control
 * points in line with the vertex's mode. Transform works from what SaveGeometry stored, so that
 * call has to come first. Drawing, shadow, measuring and hit testing share AppendPath as their one
 * source of the outline.
 */
#include "app/grapolyc.h"
#include "app/hitindex.h"

#include <cmath>

#include "app/graport.h"
#include "app/polychain.h"
#include "app/graprops.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraPolyCurve, "app/grapolyc", ZU_CLASS_PLAIN)

namespace {

// Texts in Latin-1. The range of "Choix point" ends at the count.
const GraProperty kProperties[CGraPolyCurve::PROPERTIES] = {
    {"Position X", "Position horizontale", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position verticale", 0x8C0, 0, -2000.0, 2000.0, 0.0, -1},
    {"Choix point", "Num\xe9ro du point \xe0 modifier", 0xD00, 14, 1.0, 0.0, 1.0, -1},
    {"Position X", "Position point principal", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position point principal", 0x842, 0, -2000.0, 2000.0, 0.0, -1},
    {"Distance S1", "Distance point secondaire 1", 0x821, 0, 0.0, 2000.0, 0.0, -1},
    {"Angle S1", "Inclinaison point secondaire 1 [degr\xe9s]", 0x842, 13, 0.0, 6.283185307,
     0.3926990816875, -1},
    {"Distance S2", "Distance point secondaire 2", 0x821, 0, 0.0, 2000.0, 0.0, -1},
    {"Angle S2", "Inclinaison point secondaire 2 [degr\xe9s]", 0x8C0, 13, 0.0, 6.283185307,
     0.3926990816875, -1},
};

const GraPropertyTable kTable{kProperties, GraPropertyTable::WITHOUT_OPTIONS};

// The comparison needs no tolerance for collapsed control points: SetPoints and CMD_STRAIGHT make
// them by plain assignment, and Offset adds the same amounts to both points.
bool Same(const DPoint& a, const DPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Samples of the nearest-point search on a segment.
const int kNearestSteps = 1000;

} // namespace

CGraPolyCurve::CGraPolyCurve()
{
    paint.Create();
}

CGraPolyCurve::~CGraPolyCurve() {}

const GraPropertyTable* CGraPolyCurve::PropertyTable() const
{
    return &kTable;
}

void CGraPolyCurve::Delete()
{
    paint.Delete();
    CGraObject::Delete();
}

// The view holds the addresses of this object's own arrays and count, so inserting, removing or
// selecting through it changes the object directly. It must not outlive the object.
VertexChain<CurveVertex> CGraPolyCurve::Chain() const
{
    // The const operations only read through the view.
    CGraPolyCurve* self = const_cast<CGraPolyCurve*>(this);
    return VertexChain<CurveVertex>{self->vertices, self->saved,    &self->count,
                                    &self->chosen,  self->selected, MAX_HANDLES};
}

void CGraPolyCurve::CopyFrom(const CGraObjectRef& other)
{
    const CGraPolyCurve* o = CGraPolyCurveRef(other).CheckAndResolve();
    // Copying an object onto itself ends here, before its definitions and vertices would be both
    // source and target.
    if (o == this)
        return;
    CGraObject::CopyFrom(other);
    edit_mode = o->edit_mode;
    editing = o->editing;
    paint.CopyFrom(o->paint);
    Chain().CopyFrom(o->Chain());
    box = o->box;
    // The box was just replaced directly, so the hit index has to be told.
    CHitIndex::NoteChange(this);
    saved_width = o->saved_width;
}

bool CGraPolyCurve::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Courbes de B\xe9zier");
    return true;
}

int CGraPolyCurve::GetIconId(int variant) const
{
    return IconOfVariant(variant, 22, 32);
}

// ---------------------------------------------------------------- geometry helpers

DPoint CGraPolyCurve::GetCentroid() const
{
    return Chain().Centroid();
}

void CGraPolyCurve::Offset(double dx, double dy)
{
    for (int i = 0; i < count; i++) {
        // All three points move together, which leaves the shape and each vertex's mode intact.
        for (DPoint* q : {&vertices[i].s1, &vertices[i].p, &vertices[i].s2}) {
            q->x += dx;
            q->y += dy;
        }
    }
}

int CGraPolyCurve::NextIndex(int i) const
{
    return Chain().Next(i);
}

int CGraPolyCurve::PrevIndex(int i) const
{
    return Chain().Prev(i);
}

bool CGraPolyCurve::IsSegment(int s) const
{
    return Chain().IsSegment(s, paint.IsClosed());
}

DPoint& CGraPolyCurve::HandlePoint(int n)
{
    // Handle 7, for example, is p of vertex 2. The number is not checked here: callers test
    // IsHandle first.
    CurveVertex& v = vertices[n / 3];
    return n % 3 == 0 ? v.s1 : n % 3 == 1 ? v.p : v.s2;
}

const DPoint& CGraPolyCurve::HandlePoint(int n) const
{
    const CurveVertex& v = vertices[n / 3];
    return n % 3 == 0 ? v.s1 : n % 3 == 1 ? v.p : v.s2;
}

// Finds where the opposite control point goes after one was moved. With p at (0,0), the moved
// point at (3,4) and the other at (-10,0), symmetric gives (-3,-4), while smooth keeps the
// distance of 10 and gives (-6,-8). In any other mode the other point stays put.
DPoint CGraPolyCurve::CounterpartPoint(int mode, const DPoint& p, const DPoint& other,
                                       const DPoint& moved)
{
    // A collapsed control point is never pulled out.
    if (Same(other, p))
        return other;
    if (mode == MODE_SYMMETRIC)
        return MirrorPoint(moved, p);
    if (mode == MODE_SMOOTH)
        return PointTowards(p, MirrorPoint(moved, p), Distance(p, other));
    return other;
}

void CGraPolyCurve::MoveHandleLinked(int n, const DPoint& point)
{
    if (!IsHandle(n))
        return;
    CurveVertex& v = vertices[n / 3];
    switch (n % 3) {
    case 0:
        v.s1 = point;
        v.s2 = CounterpartPoint(v.mode, v.p, v.s2, v.s1);
        break;
    case 1: {
        // The shift is taken before p is overwritten. Both control points follow by the same
        // amount, so the mode needs no correction.
        const double dx = point.x - v.p.x;
        const double dy = point.y - v.p.y;
        v.s1 = DPoint{v.s1.x + dx, v.s1.y + dy};
        v.s2 = DPoint{v.s2.x + dx, v.s2.y + dy};
        v.p = point;
        break;
    }
    default:
        v.s2 = point;
        v.s1 = CounterpartPoint(v.mode, v.p, v.s1, v.s2);
        break;
    }
}

// Places a freshly inserted vertex on the segment it divides without changing the curve's shape.
// It expects the neighbours to hold the control points of the undivided segment still, and v.p to
// hold the wanted position, which serves only to find the nearest parameter t.
void CGraPolyCurve::FitVertexToCurve(int i)
{
    if (i < 0 || i >= count)
        return;
    CurveVertex& p = vertices[PrevIndex(i)];
    CurveVertex& q = vertices[NextIndex(i)];
    CurveVertex& v = vertices[i];
    double t = BezierNearest(p.p, p.s2, q.s1, q.p, v.p, kNearestSteps);
    // A negative answer from the search gives no usable parameter, so the segment is split in the
    // middle.
    if (t < 0.0)
        t = 0.5;
    // The split puts s1, p and s2 on one line but in general at different distances, which is what
    // the smooth mode keeps.
    v.mode = MODE_SMOOTH;
    v.p = BezierPoint(p.p, p.s2, q.s1, q.p, t);
    // De Casteljau's split of the segment at t.
    const DPoint a = InterpolatePoint(p.s2, q.s1, t);
    // The order matters: the point a needs both old control points, and the new vertex's control
    // points need the shortened ones. For points at 0, 3, 6 and 9 on a line with t = 0.5, a is
    // 4.5, p.s2 becomes 1.5, q.s1 7.5, v.s1 3 and v.s2 6.
    p.s2 = InterpolatePoint(p.p, p.s2, t);
    q.s1 = InterpolatePoint(q.p, q.s1, 1.0 - t);
    v.s1 = InterpolatePoint(p.s2, a, t);
    v.s2 = InterpolatePoint(q.s1, a, 1.0 - t);
}

// ---------------------------------------------------------------- handles

int CGraPolyCurve::GetHandleCount() const
{
    return 3 * count;
}

int CGraPolyCurve::GetHandleType(int n) const
{
    if (!IsHandle(n))
        return 0;
    // On an open chain the first s1 and the last s2 shape no segment; with three vertices these
    // are handles 0 and 8. They get the same type as collapsed control points.
    if (!paint.IsClosed() && (n == 0 || n == 3 * count - 1))
        return 1;
    if (n % 3 == 1)
        return n / 3 == chosen ? 9 : 2;
    return Same(HandlePoint(n), vertices[n / 3].p) ? 1 : 3;
}

DPoint CGraPolyCurve::GetHandlePosition(int n) const
{
    return IsHandle(n) ? HandlePoint(n) : DPoint{0.0, 0.0};
}

void CGraPolyCurve::SetHandlePosition(int n, const DPoint& p)
{
    // Sets the one point as given: neither the opposite control point nor the chosen vertex
    // follows, unlike in MoveHandle.
    if (IsHandle(n))
        HandlePoint(n) = p;
}

void CGraPolyCurve::MoveHandle(int n, const DPoint& p)
{
    if (!IsHandle(n))
        return;
    MoveHandleLinked(n, p);
    chosen = n / 3;
}

void CGraPolyCurve::SelectHandle(int n)
{
    Chain().Select(editing, n);
}

bool CGraPolyCurve::IsHandleSelected(int n) const
{
    return Chain().IsSelected(editing, n);
}

bool CGraPolyCurve::SaveGeometry(const ChangeRecord&)
{
    Chain().Save();
    // Kept beside the points so that repeated transforms scale the pen from its starting width and
    // do not compound.
    saved_width = paint.PenWidth();
    return true;
}

// Recomputes the points from the saved ones, so it can be called again and again during one drag
// without errors adding up.
bool CGraPolyCurve::Transform(const ChangeRecord& change, int flags)
{
    const bool any = Chain().AnySelected();
    for (int i = 0; i < count; i++) {
        // A nonzero mark holds a point back. Marking p leaves the whole vertex as it is, while
        // marking only a control point keeps that point still and moves the rest.
        if (selected[3 * i + 1] != 0)
            continue;
        DPoint p = saved[i].p;
        DPoint s1 = saved[i].s1;
        TransformPoints(p, s1, change);
        // TransformPoints changes both points it gets, so the second control point needs its own
        // fresh copy of the saved p. The result in p2 is not used.
        DPoint p2 = saved[i].p;
        DPoint s2 = saved[i].s2;
        TransformPoints(p2, s2, change);
        vertices[i].p = p;
        if (selected[3 * i] == 0)
            vertices[i].s1 = s1;
        if (selected[3 * i + 2] == 0)
            vertices[i].s2 = s2;
    }
    // The pen is scaled only when no point is marked, that is when the change applies to the whole
    // object.
    if (!any)
        paint.View().ScalePen(saved_width, change, flags);
    return true;
}

bool CGraPolyCurve::AcceptsChange(const ChangeRecord&)
{
    return true;
}

bool CGraPolyCurve::SetPoints(const DPoint* points, int)
{
    if (points == nullptr || count >= MAX_VERTICES)
        return false;
    CurveVertex& v = vertices[count];
    // A new vertex starts with both control points collapsed onto p; PlacePoint then pulls them
    // out.
    v.s1 = v.p = v.s2 = points[0];
    v.mode = MODE_SYMMETRIC;
    v.end = 1;
    // The end flag moves along, so that it stands on the newest vertex and no longer on the one
    // before.
    if (count >= 1)
        vertices[count - 1].end = 0;
    count++;
    return true;
}

void CGraPolyCurve::PlacePoint(const DPoint& p, int)
{
    if (count == 0)
        return;
    CurveVertex& v = vertices[count - 1];
    // The pointer sets the outgoing control point and s1 mirrors it: with p at (10,10) and the
    // pointer at (14,13), s1 becomes (6,7).
    v.s2 = p;
    v.s1 = MirrorPoint(v.s2, v.p);
}

bool CGraPolyCurve::DragPoint(const DPoint& p, int flags)
{
    PlacePoint(p, flags);
    // False tells the caller that the vertex array is full and no further point can follow.
    return count < MAX_VERTICES;
}

bool CGraPolyCurve::CanRemovePoint() const
{
    return count > 1;
}

void CGraPolyCurve::RemoveLastPoint()
{
    Chain().RemoveLast();
}

void CGraPolyCurve::ConstrainPoint(int, int, DPoint&) const {}

// ---------------------------------------------------------------- palette and editing

void CGraPolyCurve::GetPropertyLayout(int handle, int segment, int, int, int* out) const
{
    if (out == nullptr)
        return;
    out = BeginPalette(out);
    bool wrote = false;
    if (segment != -1 && IsSegment(segment)) {
        out = PaletteEntry(out, CMD_ADD);
        *out++ = -3;
        const CurveVertex& a = vertices[segment];
        const CurveVertex& b = vertices[NextIndex(segment)];
        // Straightening is offered only while at least one of the segment's two control points
        // stands away from its vertex.
        if (!(Same(a.s2, a.p) && Same(b.s1, b.p)))
            out = PaletteEntry(out, CMD_STRAIGHT);
        out = PaletteEntry(out, CMD_CURVE);
        wrote = true;
    }
    if (handle != -1 && IsHandle(handle)) {
        const int mode = vertices[handle / 3].mode;
        out = PaletteEntry(out, CMD_SYMMETRIC, 4, mode == MODE_SYMMETRIC ? 1 : 0);
        out = PaletteEntry(out, CMD_SMOOTH, 4, mode == MODE_SMOOTH ? 1 : 0);
        out = PaletteEntry(out, CMD_ANGULAR, 4, mode == MODE_ANGULAR ? 1 : 0);
        // Removal is offered on main points only, and only while two vertices would remain, the
        // same limit EditPoints applies.
        if (count > 2 && handle % 3 == 1) {
            *out++ = -3;
            out = PaletteEntry(out, CMD_REMOVE);
        }
        wrote = true;
    }
    EndPalette(out, wrote);
}

void CGraPolyCurve::EditPoints(int handle, int segment, const DPoint& point, int command)
{
    if (segment != -1 && IsSegment(segment)) {
        const int s = segment;
        if (command == CMD_ADD && count < MAX_VERTICES) {
            // The new vertex lands at s + 1. On the closing segment that is the end of the array,
            // and its next neighbour wraps round to vertex 0.
            Chain().Insert(s);
            vertices[s + 1].p = point;
            FitVertexToCurve(s + 1);
        } else if (command == CMD_STRAIGHT) {
            CurveVertex& a = vertices[s];
            CurveVertex& b = vertices[NextIndex(s)];
            // A cubic whose control points lie on its ends is a straight line. The control points
            // on the far sides of both vertices stay, so the neighbouring segments keep their
            // shape.
            a.s2 = a.p;
            b.s1 = b.p;
        } else if (command == CMD_CURVE) {
            CurveVertex& a = vertices[s];
            CurveVertex& b = vertices[NextIndex(s)];
            // Each control point goes a quarter of the way along the chord: for ends at 0 and 8
            // they land on 2 and 6. The segment still looks straight but now has handles to pull.
            const DPoint m = MidPoint(a.p, b.p);
            a.s2 = MidPoint(a.p, m);
            b.s1 = MidPoint(b.p, m);
            a.mode = MODE_SMOOTH;
            // The outer control point is turned into line with the new inner one, which changes
            // the neighbouring segment too. A collapsed one stays collapsed.
            a.s1 = CounterpartPoint(MODE_SMOOTH, a.p, a.s1, a.s2);
            b.mode = MODE_SMOOTH;
            b.s2 = CounterpartPoint(MODE_SMOOTH, b.p, b.s2, b.s1);
        }
    }
    if (handle != -1 && IsHandle(handle)) {
        const int v = handle / 3;
        if (command >= CMD_SYMMETRIC && command <= CMD_ANGULAR) {
            // The commands run in the same order as the modes, which count from 1. Only the mode
            // is recorded; the control points adapt when one of them is next moved through
            // MoveHandleLinked.
            vertices[v].mode = short(command - CMD_SYMMETRIC + 1);
        } else if (command == CMD_REMOVE && count >= 3) {
            Chain().Remove(v);
        }
    }
}

// ---------------------------------------------------------------- properties

bool CGraPolyCurve::GetPropertyRange(int n, double& min, double& max) const
{
    if (!CGraObject::GetPropertyRange(n, min, max))
        return false;
    // The table holds 0 as the upper limit here, since the number of vertices is known only to the
    // object.
    if (n == 2)
        max = double(count);
    return true;
}

bool CGraPolyCurve::GetPropertyValue(int n, double& out) const
{
    if (!kTable.Has(n))
        return false;
    if (n < 2) {
        const DPoint c = PageToUserPoint(GetCentroid());
        out = n == 0 ? c.x : c.y;
        return true;
    }
    // The chosen index can lie outside the chain, so it is checked before each use as an index.
    if (chosen < 0 || chosen >= count)
        return false;
    const CurveVertex& v = vertices[chosen];
    switch (n) {
    case 2:
        out = chosen + 1;
        break;
    case 3:
        out = PageToUserPoint(v.p).x;
        break;
    case 4:
        out = PageToUserPoint(v.p).y;
        break;
    case 5:
        out = Distance(v.p, v.s1);
        break;
    case 6:
        out = Inclination(v.p, v.s1);
        break;
    case 7:
        out = Distance(v.p, v.s2);
        break;
    default:
        out = Inclination(v.p, v.s2);
        break;
    }
    return true;
}

bool CGraPolyCurve::SetPropertyValue(int n, double value)
{
    // A value that is no number moves nothing.
    if (!kTable.Has(n) || !std::isfinite(value))
        return false;
    if (n < 2) {
        const DPoint c = PageToUserPoint(GetCentroid());
        if (n == 0)
            Offset(value - c.x, 0.0);
        else
            Offset(0.0, value - c.y);
        return chosen >= 0 && chosen < count;
    }
    if (n == 2) {
        // A negative result is stored as well; properties 3 to 8 then answer false until a vertex
        // is chosen again.
        chosen = PointOfNumber(value, count);
        return chosen >= 0;
    }
    if (chosen < 0 || chosen >= count)
        return false;
    const CurveVertex& v = vertices[chosen];
    const int base = 3 * chosen;
    switch (n) {
    case 3: {
        // The untouched coordinate goes through user coordinates and back with the new one, so
        // that the point is converted as a whole.
        const DPoint u = PageToUserPoint(v.p);
        MoveHandleLinked(base + 1, UserToPagePoint(DPoint{value, u.y}));
        break;
    }
    case 4: {
        const DPoint u = PageToUserPoint(v.p);
        MoveHandleLinked(base + 1, UserToPagePoint(DPoint{u.x, value}));
        break;
    }
    case 5:
        // A new distance keeps the control point's present angle, and case 6 keeps the distance
        // for a new angle. Going through MoveHandleLinked lets the opposite control point follow
        // the mode.
        MoveHandleLinked(base, PolarPoint(v.p, value, Inclination(v.p, v.s1)));
        break;
    case 6:
        MoveHandleLinked(base, PolarPoint(v.p, Distance(v.p, v.s1), value));
        break;
    case 7:
        MoveHandleLinked(base + 2, PolarPoint(v.p, value, Inclination(v.p, v.s2)));
        break;
    default:
        MoveHandleLinked(base + 2, PolarPoint(v.p, Distance(v.p, v.s2), value));
        break;
    }
    return true;
}

bool CGraPolyCurve::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    if (!kTable.Has(n))
        return false;
    if (n < 2) {
        a = b = GetCentroid();
        kind = n == 0 ? 2 : 3;
        return true;
    }
    if (chosen < 0 || chosen >= count)
        return false;
    const CurveVertex& v = vertices[chosen];
    static const int kinds[PROPERTIES] = {2, 3, 1, 2, 3, 4, 7, 4, 7};
    kind = kinds[n];
    a = v.p;
    // The second point is the control point that the distance or angle is measured to: s1 for
    // properties 5 and 6, s2 for 7 and 8. For the others both points are p.
    b = n < 5 ? v.p : n < 7 ? v.s1 : v.s2;
    return true;
}

// ---------------------------------------------------------------- definitions and editing

bool CGraPolyCurve::GetDebugText(ZuStringRef& out) const
{
    SetVertexDebugText(out, count);
    return true;
}

void CGraPolyCurve::GetDefinitionKinds(int* out) const
{
    // The list ends with 0.
    SetKinds(out, {10, 11, 12, 15, 18, 20, 21, 22, 25, 100, 102, 101, 105, 0});
}

int CGraPolyCurve::GetEditMode() const
{
    return edit_mode;
}

bool CGraPolyCurve::SetEditMode(int mode)
{
    edit_mode = mode;
    // Marks made in one edit mode are not carried into the next.
    Chain().ClearMarks();
    return true;
}

int CGraPolyCurve::IsEditing() const
{
    return editing;
}

bool CGraPolyCurve::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraPolyCurve::GetDefinition(int kind, ZuObjectRef& out) const
{
    // The paint's answer is final for its own kinds: a refusal there is not passed on to the base
    // class.
    if (PolyPaint::IsKind(kind))
        return paint.Get(kind, out);
    return CGraObject::GetDefinition(kind, out);
}

bool CGraPolyCurve::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (PolyPaint::IsKind(kind))
        return paint.Set(kind, def);
    return CGraObject::SetDefinition(kind, def);
}

bool CGraPolyCurve::PruneDefinitions()
{
    paint.Prune();
    return CGraObject::PruneDefinitions();
}

bool CGraPolyCurve::GetMissingDefinitions(int* kinds, int* n) const
{
    // The paint and the base class append to the same list through the same counter.
    paint.AddMissing(kinds, n);
    return CGraObject::GetMissingDefinitions(kinds, n);
}

// ---------------------------------------------------------------- drawing and hit tests

void CGraPolyCurve::AppendPath(CGraPortRef& port) const
{
    // An open chain of n vertices gives n - 1 curves and a closed one n. A single vertex of an
    // open chain therefore draws nothing here.
    for (int i = 0; i + 1 < count; i++)
        port->DrawCurve(vertices[i].p, vertices[i].s2, vertices[i + 1].s1, vertices[i + 1].p);
    // Without a vertex there is nothing to close.
    if (paint.IsClosed() && count > 0) {
        const CurveVertex& last = vertices[count - 1];
        port->DrawCurve(last.p, last.s2, vertices[0].s1, vertices[0].p);
    }
}

bool CGraPolyCurve::Draw(CGraPortRef& port, int flags)
{
    const bool outline = (flags & (8 | 16)) != 0;
    // Flags 8 and 16 ask for the editing outline with its control lines, which excludes filling.
    const bool fill = flags != 0 && !outline;
    paint.SetForDraw(port, flags);
    if (outline) {
        // With flag 8 alone, an open chain leaves out the lines to the first s1 and the last s2,
        // as these shape no segment. Flag 16 shows them too.
        const bool all = (flags & 16) != 0 || paint.IsClosed();
        for (int i = 0; i < count; i++) {
            const CurveVertex& v = vertices[i];
            if (all || i != 0)
                port->DrawLine(v.p, v.s1);
            if (all || i != count - 1)
                port->DrawLine(v.p, v.s2);
        }
        // A lone vertex with collapsed control points would leave nothing to see, so a cross marks
        // it.
        if (count == 1 && Same(vertices[0].p, vertices[0].s1) &&
            Same(vertices[0].p, vertices[0].s2)) {
            DrawVertexCross(port, vertices[0].p);
        }
    }
    PaintOutline(port, fill, paint.IsClosed(), [&] { AppendPath(port); });
    return true;
}

bool CGraPolyCurve::DrawShadow(CGraPortRef& port, int flags)
{
    return DrawOutlineShadow(port, flags, paint.View(), [&] { AppendPath(port); });
}

bool CGraPolyCurve::UpdateBoundingBox(CGraPortRef& port)
{
    return MeasureOutline(port, paint.View(), paint.IsClosed(), [&] { AppendPath(port); });
}

bool CGraPolyCurve::MeasuresBoxAlone() const
{
    // True for exactly this class; an object of a derived class answers false.
    return RetRuntime() == CGraPolyCurveRef::RetRuntime();
}

bool CGraPolyCurve::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int fill)
{
    // The fill counts as a target only if the caller asks for it and it can be seen.
    const bool testFill = paint.FillVisible() && fill != 0;
    return HitOutline(port, paint.View(), p, zoom, testFill, paint.StrokeVisible(),
                      paint.IsClosed(), [&] { AppendPath(port); });
}

int CGraPolyCurve::HitTestSegment(CGraPortRef& port, const DPoint& p, double zoom, int)
{
    // The callback draws a single segment from vertex i to vertex j, so each can be tested by
    // itself.
    return HitSegment(port, paint.View(), box, p, zoom, count, paint.IsClosed(), [&](int i, int j) {
        port->DrawCurve(vertices[i].p, vertices[i].s2, vertices[j].s1, vertices[j].p);
    });
}

// ---------------------------------------------------------------- storage

void CGraPolyCurve::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    // The order of fields and sync marks is the record's format, and RestoreInstance has to read
    // it in the same sequence. The chosen vertex, the marks and the saved geometry are not written
    // here.
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    paint.Store(s);
    s << count << ZuStorageSync::repeat;
    for (int i = 0; i < count; i++) {
        const CurveVertex& v = vertices[i];
        s << ZuStorageSync::begin << v.s1.x << v.s1.y << v.p.x << v.p.y << v.s2.x << v.s2.y;
        s << int(v.mode) << int(v.end) << ZuStorageSync::end;
    }
    s << ZuStorageSync::end_repeat << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
}

void CGraPolyCurve::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    paint.Restore(s);
    const int stored = RestoreVertexCount(s, MAX_VERTICES);
    // The vertices are read into a local array, and the object takes over the count, vertices and
    // box only after the whole record has been read.
    CurveVertex read[MAX_VERTICES] = {};
    for (int i = 0; i < stored; i++) {
        CurveVertex& v = read[i];
        s >> ZuStorageSync::begin >> v.s1.x >> v.s1.y >> v.p.x >> v.p.y >> v.s2.x >> v.s2.y;
        s >> v.mode >> v.end >> ZuStorageSync::end;
    }
    s >> ZuStorageSync::end_repeat >> ZuStorageSync::mark;
    DRect b{0.0, 0.0, 0.0, 0.0};
    s >> b.x1 >> b.y1 >> b.x2 >> b.y2 >> ZuStorageSync::end;
    count = stored;
    for (int i = 0; i < count; i++)
        vertices[i] = read[i];
    box = b;
    CHitIndex::NoteChange(this);
}

DRect CGraPolyCurve::GetOutlineBox() const
{
    const DRect r = CGraObject::GetOutlineBox();
    // Draw may show the cross of a lone vertex, which has no extent of its own, so its box is
    // added here.
    return count == 1 ? UnionRect(r, VertexCrossBox(vertices[0].p)) : r;
}
