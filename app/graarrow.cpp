/*
 * Draws, measures, hit-tests, edits and stores a straight shaft that can carry a head at each end.
 * The geometry is held in two end points and two head definitions; ComputeHead turns these into
 * the points a to d of a head, and handles, drawing, hit tests and box measuring work from those
 * same points. Stroke work goes through a GraPaint view and end-point work through a LineEnds
 * view, both of which point into the object's own members, while constraints and properties are
 * passed to CGraLine's functions. Transform works from what SaveGeometry stored, so a save has to
 * come first. HitTest rejects by the box, so it relies on the last measured or restored box.
 */
#include "app/graarrow.h"
#include "app/hitindex.h"

#include "app/graline.h"
#include "app/graport.h"
#include "app/graprops.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraArrow, "app/graarrow", ZU_CLASS_PLAIN)

namespace {

// These numbers are compared directly with the head definition's GetValue, so they have to stay
// equal to the values it returns.
enum { NO_HEAD = 66, TRIANGLE = 67, ROUND = 68, TICK = 69 };

// The comparison is exact, without tolerance: two points that differ by a rounding error count as
// different and the shaft between them is still drawn.
bool Same(const DPoint& p, const DPoint& q)
{
    return p.x == q.x && p.y == q.y;
}

// The foot of p on the line through a and b; a when they coincide.
DPoint Foot(const DPoint& a, const DPoint& b, const DPoint& p)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double d2 = dx * dx + dy * dy;
    if (d2 == 0.0)
        return a;
    // t is the position of the foot as a fraction of a to b and is not clamped, so the foot may
    // lie beyond either point. With a (0,0), b (10,0) and p (4,3), t is 40 / 100 = 0.4 and the
    // foot is (4,0).
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / d2;
    return DPoint{a.x + dx * t, a.y + dy * t};
}

// The offset of p's foot from `from` along the unit direction of `towards`
// (a vector); 0.0 without a direction.
double OffsetAlong(const DPoint& from, const DPoint& towards, const DPoint& p)
{
    const double len = Distance(DPoint{0.0, 0.0}, towards);
    if (len == 0.0)
        return 0.0;
    // The dot product divided by the length gives a signed distance, negative when p lies behind
    // `from`. With from (0,0), towards (0,5) and p (3,2) it is 10 / 5 = 2.
    return ((p.x - from.x) * towards.x + (p.y - from.y) * towards.y) / len;
}

} // namespace

CGraArrow::CGraArrow()
    : pen(ZuNew<CPenDef>()), stroke_colour(ZuNew<CColorDef>()), start_head(ZuNew<CArrowDef>()),
      end_head(ZuNew<CArrowDef>())
{}

CGraArrow::~CGraArrow()
{
    // The extras block is held by a raw pointer, so it has to be freed here, unlike the
    // definitions held by references.
    GraPaintExtras::Free(extras);
}

const GraPropertyTable* CGraArrow::PropertyTable() const
{
    // Because the table is the line's, property numbers have to keep the meaning they have in the
    // CGraLine functions called further down.
    return &CGraLine::LineProperties();
}

void CGraArrow::Delete()
{
    Paint().Delete();
    DeleteDefinitions(start_head, end_head);
    CGraObject::Delete();
}

GraPaint CGraArrow::Paint() const
{
    // The const operations only read through the view.
    CGraArrow* self = const_cast<CGraArrow*>(this);
    // The view holds the addresses of these members, so a change made through it changes the arrow
    // itself, and it must not outlive the arrow.
    return GraPaint{&self->pen, &self->stroke_colour, &self->extras};
}

LineEnds CGraArrow::Ends() const
{
    // The const operations only read through the view.
    CGraArrow* self = const_cast<CGraArrow*>(this);
    return LineEnds{
        &self->start,          &self->end,          &self->saved_start, &self->saved_end,
        &self->start_selected, &self->end_selected, &self->chosen};
}

void CGraArrow::CopyFrom(const CGraObjectRef& other)
{
    const CGraArrow* o = CGraArrowRef(other).CheckAndResolve();
    // Copying onto itself stops here, before any member or head definition is replaced by its own
    // copy.
    if (o == this)
        return;
    CGraObject::CopyFrom(other);
    edit_mode = o->edit_mode;
    editing = o->editing;
    Paint().CopyFrom(o->Paint());
    Ends().CopyFrom(o->Ends());
    box = o->box;
    CHitIndex::NoteChange(this);
    saved_width = o->saved_width;
    saved_slant[0] = o->saved_slant[0];
    saved_slant[1] = o->saved_slant[1];
    // The heads are not simply assigned: MoveHeadHandle and Transform write into the definition in
    // place, so a shared one would let a drag on one arrow reshape the other.
    CloneInto(start_head, o->start_head);
    CloneInto(end_head, o->end_head);
}

bool CGraArrow::GetTypeName(ZuStringRef& out) const
{
    // The literal is split because a hex escape takes in every hex digit that follows: the c of
    // "che" would otherwise become part of \xe8.
    SetLabel(out, "Fl\xe8"
                  "che");
    return true;
}

int CGraArrow::GetIconId(int variant) const
{
    return IconOfVariant(variant, 25, 35);
}

// ---------------------------------------------------------------- heads

int CGraArrow::HeadKind(bool atEnd) const
{
    const CArrowDefRef& head = atEnd ? end_head : start_head;
    // A missing definition counts as NO_HEAD. Code that has seen TRIANGLE, ROUND or TICK here can
    // therefore use the head reference without testing it again.
    return head.IsValid() ? head->GetValue() : NO_HEAD;
}

CGraArrow::Head CGraArrow::ComputeHead(bool atEnd) const
{
    Head h;
    // The tip is the end that carries the head and far is the opposite one, so the same
    // calculation serves both ends with the direction reversed.
    const DPoint& tip = atEnd ? end : start;
    const DPoint& far = atEnd ? start : end;
    GetArrowHeadPoints(atEnd ? end_head : start_head, far, tip, h.a, h.b, h.c, h.d);
    return h;
}

void CGraArrow::AppendHead(CGraPortRef& port, bool atEnd, const Head& h) const
{
    const DPoint& tip = atEnd ? end : start;
    switch (HeadKind(atEnd)) {
    case TRIANGLE:
        // Each line starts where the previous one stopped and the last returns to b, so the
        // outline is closed when DrawParts collects it as a path to fill.
        port->DrawLine(h.b, h.c);
        port->DrawLine(h.c, tip);
        port->DrawLine(tip, h.d);
        port->DrawLine(h.d, h.b);
        break;
    case ROUND:
        port->DrawCircle(tip, (atEnd ? end_head : start_head)->GetParam1());
        break;
    case TICK:
        port->DrawLine(h.c, h.d);
        break;
    default:
        break;
    }
}

void CGraArrow::DrawParts(CGraPortRef& port, bool fill)
{
    const Head first = ComputeHead(false);
    const Head second = ComputeHead(true);
    // The shaft runs between the a points of the heads and not between start and end, so a head
    // decides where the shaft stops. When both a points coincide there is nothing to draw.
    if (!Same(first.a, second.a))
        port->DrawLine(first.a, second.a);
    for (bool atEnd : {false, true}) {
        const int kind = HeadKind(atEnd);
        const bool area = kind == TRIANGLE || kind == ROUND;
        // A tick is a single line without an area, so it is drawn directly even when filling is
        // asked for.
        if (fill && area)
            port->BeginPath();
        AppendHead(port, atEnd, atEnd ? second : first);
        if (fill && area)
            port->EndPath(true, false, true);
    }
}

// Turns a dragged handle back into head parameters, the reverse of ComputeHead. `which` is 0 for
// the wing c, 1 for the notch b and 2 for the shaft's end a. SetHandlePosition lets 1 and 2
// through for a triangle alone, and 2 only with flag 1 set, so those branches don't test the kind.
void CGraArrow::MoveHeadHandle(bool atEnd, int which, const DPoint& p)
{
    CArrowDefRef& head = atEnd ? end_head : start_head;
    if (head.IsInvalid())
        return;
    const DPoint& tip = atEnd ? end : start;
    const DPoint& far = atEnd ? start : end;
    const int kind = head->GetValue();
    if (which == 0) {
        if (kind == TRIANGLE) {
            // The wing is split into a length along the shaft and a half width across it. With the
            // tip at (10,0), far at (0,0) and p at (7,2), the foot is (7,0), so parameter 1
            // becomes 3 and parameter 2 becomes 2. Both are distances and never negative,
            // whichever side p is on.
            const DPoint g = Foot(tip, far, p);
            head->SetParam1(Distance(tip, g));
            head->SetParam2(Distance(g, p));
        } else if (kind == ROUND) {
            head->SetParam1(Distance(tip, p));
        } else if (kind == TICK) {
            head->SetParam1(Distance(tip, p));
            head->SetParam5(AngleBetween(tip, far, p));
        }
    } else if (which == 1) {
        // The notch's depth from the base, positive towards the tip; the
        // base is the foot of a wing on the line.
        const Head h = ComputeHead(atEnd);
        const DPoint base = Foot(tip, far, h.c);
        const bool outside = (head->GetFlags() & 1) != 0;
        // With flag 1 set, the direction towards the tip is reversed by mirroring the far end
        // through the tip, so that a positive depth still means towards the tip.
        const DPoint back = outside ? MirrorPoint(far, tip) : far;
        double depth = OffsetAlong(base, DPoint{tip.x - back.x, tip.y - back.y}, p);
        // The notch may not pass the tip: with a head length of 4 and an offset of 6, the depth
        // becomes 4. There is no lower limit, so a negative depth puts the notch behind the base.
        if (depth > head->GetParam1())
            depth = head->GetParam1();
        head->SetParam3(depth);
    } else {
        head->SetParam4(Distance(tip, p));
    }
}

// ---------------------------------------------------------------- handles and geometry

int CGraArrow::GetHandleCount() const
{
    return HANDLES;
}

int CGraArrow::GetHandleType(int n) const
{
    if (n < 0 || n >= HANDLES)
        return 0;
    if (n < 2)
        return n == chosen ? 9 : 2;
    // After the two ends the handles run in threes: 2 to 4 belong to the head at the start, 5 and
    // up to the one at the end. Handle 6 gives atEnd true and (6 - 2) % 3 = 1, the notch of the
    // end head.
    const bool atEnd = n >= 5;
    const int which = (n - 2) % 3;
    const int kind = HeadKind(atEnd);
    bool shown = false;
    if (which == 0)
        shown = kind == TRIANGLE || kind == ROUND || kind == TICK;
    else if (which == 1)
        shown = kind == TRIANGLE;
    else
        shown = kind == TRIANGLE && ((atEnd ? end_head : start_head)->GetFlags() & 1) != 0;
    // Type 3 is also what SetHandlePosition asks for before moving a head handle, so a handle
    // reported as 1 cannot be dragged.
    return shown ? 3 : 1;
}

DPoint CGraArrow::GetHandlePosition(int n) const
{
    if (n < 2)
        return Ends().Get(n);
    if (n >= HANDLES)
        return DPoint{0.0, 0.0};
    const Head h = ComputeHead(n >= 5);
    // The order c, b, a has to match the meaning of `which` in MoveHeadHandle, or a drag would
    // change a different parameter from the one shown.
    switch ((n - 2) % 3) {
    case 0:
        return h.c;
    case 1:
        return h.b;
    default:
        return h.a;
    }
}

void CGraArrow::SetHandlePosition(int n, const DPoint& p)
{
    if (n < 2)
        Ends().Set(n, p);
    else if (n < HANDLES && GetHandleType(n) == 3)
        MoveHeadHandle(n >= 5, (n - 2) % 3, p);
}

void CGraArrow::MoveHandle(int n, const DPoint& p)
{
    SetHandlePosition(n, p);
    // The moved end becomes the chosen one: GetHandleType reports it as 9, and the property
    // functions receive it as their reference.
    if (n >= 0 && n < 2)
        chosen = n;
}

void CGraArrow::SelectHandle(int n)
{
    Ends().Select(editing, n);
}

bool CGraArrow::IsHandleSelected(int n) const
{
    return Ends().IsSelected(editing, n);
}

bool CGraArrow::SaveGeometry(const ChangeRecord&)
{
    // Ends, pen width and slants are recorded together as the base for Transform. A missing head
    // records a slant of 0.0.
    Ends().Save();
    saved_width = Paint().PenWidth();
    saved_slant[0] = start_head.IsValid() ? start_head->GetParam5() : 0.0;
    saved_slant[1] = end_head.IsValid() ? end_head->GetParam5() : 0.0;
    return true;
}

bool CGraArrow::Transform(const ChangeRecord& change, int flags)
{
    // A scale of the whole object scales the pen too.
    if (!Ends().Transform(change))
        return true;
    Paint().ScalePen(saved_width, change, flags);
    // An architect's tick slants against the shaft: mirrored, it slants
    // the other way.
    if (change.kind == 2) {
        const bool mirror = ChangeMirrors(change);
        for (bool atEnd : {false, true}) {
            CArrowDefRef& head = atEnd ? end_head : start_head;
            const double slant = saved_slant[atEnd ? 1 : 0];
            // Both cases start from the saved slant, not the current one, so a drag that mirrors
            // the arrow and comes back restores the slant instead of flipping it at each step.
            if (HeadKind(atEnd) == TICK)
                head->SetParam5(mirror ? MirroredAngle(slant) : slant);
        }
    }
    return true;
}

bool CGraArrow::AcceptsChange(const ChangeRecord&)
{
    return true;
}

bool CGraArrow::SetPoints(const DPoint* points, int)
{
    if (points == nullptr)
        return false;
    // Both ends start on the first point, giving an arrow of zero length whose end PlacePoint then
    // moves. The point count is ignored, so a non-null array has to hold at least one point.
    start = end = points[0];
    return true;
}

void CGraArrow::PlacePoint(const DPoint& p, int flags)
{
    DPoint q = p;
    ConstrainPoint(flags, 1, q);
    end = q;
}

void CGraArrow::ConstrainPoint(int flags, int which, DPoint& p) const
{
    CGraLine::ConstrainLinePoint(start, end, flags, which, p);
}

// ---------------------------------------------------------------- properties

void CGraArrow::GetPropertyLayout(int, int, int, int, int* out) const
{
    SetPlainLayout(out);
}

bool CGraArrow::GetPropertyRange(int n, double& min, double& max) const
{
    return CGraLine::LinePropertyRange(start, end, chosen, n, min, max);
}

bool CGraArrow::GetPropertyValue(int n, double& out) const
{
    return CGraLine::LinePropertyValue(start, end, chosen, n, out);
}

bool CGraArrow::SetPropertyValue(int n, double value)
{
    return CGraLine::SetLineProperty(start, end, chosen, n, value);
}

bool CGraArrow::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    return CGraLine::LinePropertyHandles(start, end, chosen, n, a, b, kind);
}

// ---------------------------------------------------------------- definitions and editing

bool CGraArrow::GetDebugText(ZuStringRef& out) const
{
    CGraLine::LineDebugText(start, end, out);
    return true;
}

void CGraArrow::GetDefinitionKinds(int* out) const
{
    // The list ends with 0. Kinds 40 and 41 are the start and end heads, as in GetDefinition and
    // SetDefinition.
    SetKinds(out, {10, 11, 12, 15, 40, 41, 100, 101, 105, 0});
}

int CGraArrow::GetEditMode() const
{
    return edit_mode;
}

bool CGraArrow::SetEditMode(int mode)
{
    edit_mode = mode;
    Ends().ClearMarks();
    return true;
}

int CGraArrow::IsEditing() const
{
    return editing;
}

bool CGraArrow::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraArrow::GetDefinition(int kind, ZuObjectRef& out) const
{
    if (Paint().HasKind(kind))
        return Paint().Get(kind, out);
    switch (kind) {
    case 40:
        // The arrow's own reference is handed out and the result is true even when no head is set,
        // so the caller has to test the reference.
        out = start_head;
        return true;
    case 41:
        out = end_head;
        return true;
    default:
        return CGraObject::GetDefinition(kind, out);
    }
}

bool CGraArrow::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (Paint().HasKind(kind))
        return Paint().Set(kind, def);
    if (kind == 40 || kind == 41)
        return SetChecked(kind == 40 ? start_head : end_head, def);
    return CGraObject::SetDefinition(kind, def);
}

bool CGraArrow::PruneDefinitions()
{
    Paint().Prune();
    return CGraObject::PruneDefinitions();
}

bool CGraArrow::GetMissingDefinitions(int* kinds, int* count) const
{
    Paint().AddMissing(kinds, count);
    return CGraObject::GetMissingDefinitions(kinds, count);
}

// ---------------------------------------------------------------- hit tests and drawing

bool CGraArrow::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int)
{
    if (!IsPointInRect(p, box))
        return false;
    Paint().SetStroke(port);
    const Head first = ComputeHead(false);
    const Head second = ComputeHead(true);
    if (!Same(first.a, second.a)) {
        port->BeginHitTest();
        port->DrawLine(first.a, second.a);
        if (port->EndHitTest(p, zoom, false, true, false))
            return true;
    }
    for (bool atEnd : {false, true}) {
        const int kind = HeadKind(atEnd);
        if (kind != TRIANGLE && kind != ROUND && kind != TICK)
            continue;
        // Closed heads are tested by their area and a tick by its line, with the same arguments as
        // the shaft. That is why each part has its own hit test instead of sharing one.
        const bool area = kind != TICK;
        port->BeginHitTest();
        AppendHead(port, atEnd, atEnd ? second : first);
        if (port->EndHitTest(p, zoom, area, !area, area))
            return true;
    }
    return false;
}

bool CGraArrow::Draw(CGraPortRef& port, int flags)
{
    // Heads are filled for non-zero flags unless bit 8 or 16 is set: 4 fills, 12 does not because
    // it contains 8, and 0 draws outlines alone.
    const bool fill = flags != 0 && (flags & (8 | 16)) == 0;
    Paint().SetForDraw(port, flags);
    if ((flags & 4) != 0) {
        // Heads are filled in the stroke colour, uniformly.
        port->UseFillColor(stroke_colour);
        port->SetMotif(ZuNew<CMotifDef>());
    }
    DrawParts(port, fill);
    return true;
}

bool CGraArrow::DrawShadow(CGraPortRef& port, int flags)
{
    // The shadow fills closed heads whatever the flags are, unlike Draw.
    return DrawStrokeShadow(port, flags, Paint(), [&] { DrawParts(port, true); });
}

bool CGraArrow::UpdateBoundingBox(CGraPortRef& port)
{
    Paint().SetStroke(port);
    const Head first = ComputeHead(false);
    const Head second = ComputeHead(true);
    DRect measured{0.0, 0.0, 0.0, 0.0};
    if (!Same(first.a, second.a)) {
        port->BeginBounds();
        port->DrawLine(first.a, second.a);
        // A failed measurement leaves early with the old box intact, since the box is assigned
        // only after every part has been measured.
        if (!port->EndBounds(measured, true, false))
            return false;
    }
    for (bool atEnd : {false, true}) {
        const int kind = HeadKind(atEnd);
        if (kind != TRIANGLE && kind != ROUND && kind != TICK)
            continue;
        port->BeginBounds();
        AppendHead(port, atEnd, atEnd ? second : first);
        DRect part{0.0, 0.0, 0.0, 0.0};
        if (!port->EndBounds(part, false, true))
            return false;
        measured = UnionRect(measured, part);
    }
    // The shadow is added after the parts are joined, so the box used by HitTest and the hit index
    // takes it into account.
    AddShadowToBox(measured);
    box = measured;
    CHitIndex::NoteChange(this);
    return true;
}

bool CGraArrow::MeasuresBoxAlone() const
{
    // True only for an object whose class is exactly CGraArrow; a derived class, which may draw
    // more, gets false.
    return RetRuntime() == CGraArrowRef::RetRuntime();
}

// ---------------------------------------------------------------- storage

void CGraArrow::StoreInstance(const ZuStorageRef& s)
{
    // The order of fields and marks is the stored format and has to match RestoreInstance step for
    // step. The saved values used by Transform are working state and are not written.
    CGraObject::StoreInstance(s);
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    Paint().StoreStroke(s);
    s << ZuStorageSync::mark;
    s << start_head << end_head << ZuStorageSync::mark;
    s << start.x << start.y << end.x << end.y << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
}

void CGraArrow::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    Paint().RestoreStroke(s);
    s >> ZuStorageSync::mark;
    s >> start_head >> end_head >> ZuStorageSync::mark;
    s >> start.x >> start.y >> end.x >> end.y >> ZuStorageSync::mark;
    s >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> ZuStorageSync::end;
    // The index is told once the box has been read, because reading replaces the box without going
    // through UpdateBoundingBox.
    CHitIndex::NoteChange(this);
}
