/*
 * Keeps, edits, draws and stores a straight line between two page points. Ends and Paint build
 * views of pointers to the line's own fields, through which its points and stroke are copied,
 * saved and transformed. A drag runs SaveGeometry first and then Transform, which starts again
 * from the saved points each time. The property code is static and takes the two points and the
 * chosen one as arguments; a new value is applied to copies in user coordinates and written back
 * only when it passes the checks. The rows about a single point, the length and the inclination
 * need a chosen end.
 */
#include "app/graline.h"
#include "app/hitindex.h"

#include <algorithm>
#include <cmath>

#include "app/graport.h"
#include "app/graprops.h"
#include "app/polychain.h"
#include "si/classfactory.h"
#include "si/newtofill.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraLine, "app/graline", ZU_CLASS_PLAIN)

namespace {

// One row of the property table.
// Texts in Latin-1.
const GraProperty kProperties[CGraLine::PROPERTIES] = {
    {"Position X", "Position horizontale", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position verticale", 0x8C0, 0, -2000.0, 2000.0, 0.0, -1},
    {"Choix point", "Num\xe9ro du point \xe0 modifier", 0xD00, 14, 1.0, 2.0, 1.0, -1},
    {"Point X", "Position horizontale du point", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Point Y", "Position verticale du point", 0x842, 0, -2000.0, 2000.0, 0.0, -1},
    {"Longueur dX", "Longueur horizontale", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Longueur dY", "Longueur verticale", 0x842, 0, -2000.0, 2000.0, 0.0, -1},
    {"Longueur", "Longueur effective", 0x801, 0, -2000.0, 2000.0, 0.0, -1},
    {"Inclinaison", "Inclinaison par-rapport \xe0 l'horizontale", 0x880, 13, 0.0, 6.283185307,
     0.3926990816875, -1},
};

// Row order is a contract: the switches on n, the axis arithmetic in LinePropertyRange and the
// kinds array in LinePropertyHandles count on it. In the texts above, a hex escape takes in the
// hex digits that follow it, so a letter from a to f straight after one would need the literal
// split there.
const GraPropertyTable kTable{kProperties, GraPropertyTable::WITHOUT_OPTIONS};

// The lengths the segment from r to c may take, r fixed and its direction
// kept (a negative length turns it round), with its far end on the page:
// on each axis, the shifts that keep r on the page, along the direction.
// False where the page gives no range (no document, r off the page).
bool LengthRangeOnPage(const DPoint& r, const DPoint& c, double& min, double& max)
{
    // A length t moves the far end by t * along[k] on axis k, so each axis bounds t by low /
    // along[k] and high / along[k], and the result is where both ranges overlap. With a direction
    // of (0.6, -0.8) and shifts of -30 to 60 and -40 to 80, the axes give -50 to 100 and -100 to
    // 50, so lengths run from -50 to 50.
    const DPoint u = PolarPoint(DPoint{0.0, 0.0}, 1.0, Inclination(r, c));
    const double along[2] = {u.x, u.y};
    min = -HUGE_VAL;
    max = HUGE_VAL;
    for (int k = 0; k < 2; ++k) {
        double low = 0.0, high = 0.0;
        if (!ShiftRangeOnPage(&r, 1, k, 0.0, low, high))
            return false;
        // A line square to this axis does not move along it, so the axis sets no bound, and the
        // divisions below need a divisor other than zero.
        if (along[k] == 0.0)
            continue;
        const double a = low / along[k];
        const double b = high / along[k];
        min = std::max(min, std::min(a, b));
        max = std::min(max, std::max(a, b));
    }
    return min <= max;
}

} // namespace

// LineEnds holds pointers to its owner's fields, so its const methods still change the owner. An
// index other than 0 or 1 reads as the origin here and is ignored by Set.
DPoint LineEnds::Get(int n) const
{
    if (n == 0)
        return *start;
    if (n == 1)
        return *end;
    return DPoint{0.0, 0.0};
}

void LineEnds::Set(int n, const DPoint& p) const
{
    if (n == 0)
        *start = p;
    else if (n == 1)
        *end = p;
}

// Moving an end also makes it the chosen one, the point that the properties act on. chosen is
// written without a test, so the view must carry one here, though ClearMarks accepts a view
// without.
void LineEnds::Move(int n, const DPoint& p) const
{
    Set(n, p);
    if (n >= 0 && n < 2)
        *chosen = n;
}

void LineEnds::Select(int editing, int n) const
{
    if (editing == 0)
        return;
    if (n == 0)
        *start_selected = true;
    else if (n == 1)
        *end_selected = true;
}

bool LineEnds::IsSelected(int editing, int n) const
{
    if (editing == 0)
        return false;
    if (n == 0)
        return *start_selected;
    if (n == 1)
        return *end_selected;
    return false;
}

void LineEnds::ClearMarks() const
{
    *start_selected = *end_selected = false;
    if (chosen != nullptr)
        *chosen = -1;
}

void LineEnds::Save() const
{
    *saved_start = *start;
    *saved_end = *end;
}

// An unmarked end goes back to its saved place before the change is applied, so repeated calls in
// one drag do not add up: shifts of 5 and then 8 leave it 8 from where Save found it. A marked end
// keeps its present place. The answer is true only when both ends took the change.
bool LineEnds::Transform(const ChangeRecord& change) const
{
    if (!*start_selected) {
        *start = *saved_start;
        TransformPoints(*start, *start, change);
    }
    if (!*end_selected) {
        *end = *saved_end;
        TransformPoints(*end, *end, change);
    }
    return !*start_selected && !*end_selected;
}

void LineEnds::CopyFrom(const LineEnds& o) const
{
    *start = *o.start;
    *end = *o.end;
    *saved_start = *o.saved_start;
    *saved_end = *o.saved_end;
    *start_selected = *o.start_selected;
    *end_selected = *o.end_selected;
    if (chosen != nullptr)
        *chosen = *o.chosen;
}

CGraLine::CGraLine()
    : pen(ZuNewUnlessFilled<CPenDef>()), stroke_colour(ZuNewUnlessFilled<CColorDef>())
{}

CGraLine::~CGraLine()
{
    GraPaintExtras::Free(extras);
}

const GraPropertyTable* CGraLine::PropertyTable() const
{
    return &kTable;
}

void CGraLine::Delete()
{
    Paint().Delete();
    CGraObject::Delete();
}

// The view points into this line: what is set through it changes the line, and it must not outlive
// the line. Ends works alike.
GraPaint CGraLine::Paint() const
{
    // The const operations only read through the view.
    CGraLine* self = const_cast<CGraLine*>(this);
    return GraPaint{&self->pen, &self->stroke_colour, &self->extras};
}

LineEnds CGraLine::Ends() const
{
    // The const operations only read through the view.
    CGraLine* self = const_cast<CGraLine*>(this);
    return LineEnds{
        &self->start,          &self->end,          &self->saved_start, &self->saved_end,
        &self->start_selected, &self->end_selected, &self->chosen};
}

void CGraLine::CopyFrom(const CGraObjectRef& other)
{
    const CGraLine* o = CGraLineRef(other).CheckAndResolve();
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
}

bool CGraLine::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Droite");
    return true;
}

int CGraLine::GetIconId(int variant) const
{
    return IconOfVariant(variant, 20, 30);
}

// ---------------------------------------------------------------- handles and geometry

int CGraLine::GetHandleCount() const
{
    return 2;
}

int CGraLine::GetHandleType(int n) const
{
    if (n < 0 || n >= 2)
        return 0;
    return n == chosen ? 9 : 2;
}

DPoint CGraLine::GetHandlePosition(int n) const
{
    return Ends().Get(n);
}

void CGraLine::SetHandlePosition(int n, const DPoint& p)
{
    Ends().Set(n, p);
}

void CGraLine::MoveHandle(int n, const DPoint& p)
{
    Ends().Move(n, p);
}

void CGraLine::SelectHandle(int n)
{
    Ends().Select(editing, n);
}

bool CGraLine::IsHandleSelected(int n) const
{
    return Ends().IsSelected(editing, n);
}

// Keeps the pen width along with the points, because Transform hands ScalePen this width and not
// the one left by the step before.
bool CGraLine::SaveGeometry(const ChangeRecord&)
{
    Ends().Save();
    saved_width = Paint().PenWidth();
    return true;
}

bool CGraLine::Transform(const ChangeRecord& change, int flags)
{
    // A scale of the whole object scales the pen too.
    if (Ends().Transform(change))
        Paint().ScalePen(saved_width, change, flags);
    return true;
}

bool CGraLine::AcceptsChange(const ChangeRecord&)
{
    return true;
}

// Both ends start on the first point and PlacePoint then draws out the end. The count is not
// looked at, so a non-null array must hold at least one point.
bool CGraLine::SetPoints(const DPoint* points, int)
{
    if (points == nullptr)
        return false;
    start = end = points[0];
    return true;
}

void CGraLine::PlacePoint(const DPoint& p, int flags)
{
    DPoint q = p;
    ConstrainPoint(flags, 1, q);
    end = q;
}

void CGraLine::ConstrainPoint(int flags, int which, DPoint& p) const
{
    ConstrainLinePoint(start, end, flags, which, p);
}

void CGraLine::ConstrainLinePoint(const DPoint& start, const DPoint& end, int flags, int which,
                                  DPoint& p)
{
    if ((flags & 2) == 0)
        return;
    SnapToAxis(which != 0 ? start : end, p);
}

// ---------------------------------------------------------------- properties

void CGraLine::GetPropertyLayout(int, int, int, int, int* out) const
{
    SetPlainLayout(out);
}

bool CGraLine::GetPropertyRange(int n, double& min, double& max) const
{
    return LinePropertyRange(start, end, chosen, n, min, max);
}

bool CGraLine::GetPropertyValue(int n, double& out) const
{
    return LinePropertyValue(start, end, chosen, n, out);
}

bool CGraLine::SetPropertyValue(int n, double value)
{
    return SetLineProperty(start, end, chosen, n, value);
}

bool CGraLine::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    return LinePropertyHandles(start, end, chosen, n, a, b, kind);
}

const GraPropertyTable& CGraLine::LineProperties()
{
    return kTable;
}

bool CGraLine::LinePropertyValue(const DPoint& start, const DPoint& end, int chosen, int n,
                                 double& out)
{
    if (!kTable.Has(n) || (n >= 2 && chosen == -1))
        return false;
    const DPoint s = PageToUserPoint(start);
    const DPoint e = PageToUserPoint(end);
    // c is the chosen end and r the other one, from which lengths and the inclination are
    // measured. For a start (10, 20) and an end (40, 60) in user coordinates, rows 5, 6 and 7 give
    // 30, 40 and 50 with the end chosen, and -30, -40 and 50 with the start chosen.
    const DPoint& c = chosen == 0 ? s : e;
    const DPoint& r = chosen == 0 ? e : s;
    switch (n) {
    case 0:
        out = MidPoint(s, e).x;
        break;
    case 1:
        out = MidPoint(s, e).y;
        break;
    case 2:
        out = chosen + 1;
        break;
    case 3:
        out = c.x;
        break;
    case 4:
        out = c.y;
        break;
    case 5:
        out = c.x - r.x;
        break;
    case 6:
        out = c.y - r.y;
        break;
    case 7:
        out = Distance(r, c);
        break;
    default:
        out = Inclination(r, c);
        break;
    }
    return true;
}

bool CGraLine::LinePropertyRange(const DPoint& start, const DPoint& end, int chosen, int n,
                                 double& min, double& max)
{
    // A value that would put a point off the page is refused: the range
    // given is the one taken (but for the one value that puts both points
    // together). A turn of the chosen point takes no range of values.
    if (!kTable.Range(n, min, max))
        return false;
    double current = 0.0;
    if (n == 2 || n == 8 || !LinePropertyValue(start, end, chosen, n, current))
        return true;
    const DPoint& c = chosen == 0 ? start : end;
    const DPoint& r = chosen == 0 ? end : start;
    double low = 0.0, high = 0.0;
    if (n < 2) {
        const DPoint both[2] = {start, end};
        if (!ShiftRangeOnPage(both, 2, n, current, low, high))
            return true;
    } else if (n < 7) {
        // (n - 3) % 2 gives axis 0 for the x rows 3 and 5 and axis 1 for the y rows 4 and 6. Only
        // c moves in these rows, so r is not asked about.
        if (!ShiftRangeOnPage(&c, 1, (n - 3) % 2, current, low, high))
            return true;
    } else if (!LengthRangeOnPage(r, c, low, high)) {
        return true;
    }
    min = std::max(min, low);
    max = std::min(max, high);
    return true;
}

bool CGraLine::SetLineProperty(DPoint& start, DPoint& end, int& chosen, int n, double value)
{
    // A value that is no number moves nothing (and cannot be truncated).
    if (!kTable.Has(n) || !std::isfinite(value))
        return false;
    // Choosing a point must work while none is chosen, so this comes before the test of chosen.
    if (n == 2) {
        chosen = PointOfNumber(value, 2);
        return true;
    }
    if (n >= 3 && chosen == -1)
        return false;
    // The edits go to copies; start and end are written at the bottom, after the last refusal, so
    // a refused value leaves the line as it was.
    DPoint s = PageToUserPoint(start);
    DPoint e = PageToUserPoint(end);
    DPoint& c = chosen == 0 ? s : e;
    const DPoint& r = chosen == 0 ? e : s;
    switch (n) {
    case 0:
    case 1: {
        // Both ends take the same shift, so length and inclination stay. Ends at x 10 and 30 have
        // their middle at 20; a value of 50 shifts them by 30, to 40 and 60.
        const DPoint m = MidPoint(s, e);
        const double dx = n == 0 ? value - m.x : 0.0;
        const double dy = n == 1 ? value - m.y : 0.0;
        s = DPoint{s.x + dx, s.y + dy};
        e = DPoint{e.x + dx, e.y + dy};
        break;
    }
    case 3:
        c.x = value;
        break;
    case 4:
        c.y = value;
        break;
    case 5:
        c.x = r.x + value;
        break;
    case 6:
        c.y = r.y + value;
        break;
    case 7:
        c = PolarPoint(r, value, Inclination(r, c));
        break;
    default:
        c = PolarPoint(r, Distance(r, c), value);
        break;
    }
    // Two ends on one point would leave no direction for a later change of length to keep.
    if (s.x == e.x && s.y == e.y)
        return false;
    const DPoint pageStart = UserToPagePoint(s);
    const DPoint pageEnd = UserToPagePoint(e);
    if (!IsPointOnPage(pageStart) || !IsPointOnPage(pageEnd))
        return false;
    start = pageStart;
    end = pageEnd;
    return true;
}

bool CGraLine::LinePropertyHandles(const DPoint& start, const DPoint& end, int chosen, int n,
                                   DPoint& a, DPoint& b, int& kind)
{
    if (!kTable.Has(n) || (n >= 2 && chosen == -1))
        return false;
    const DPoint& c = chosen == 0 ? start : end;
    const DPoint& r = chosen == 0 ? end : start;
    static const int kinds[PROPERTIES] = {2, 3, 1, 2, 3, 5, 6, 4, 7};
    kind = kinds[n];
    // The points are given in page coordinates. Rows about a single place set a and b alike, while
    // the length and inclination rows span from r to c.
    if (n < 2) {
        a = b = MidPoint(start, end);
    } else if (n < 5) {
        a = b = c;
    } else {
        a = r;
        b = c;
    }
    return true;
}

void CGraLine::LineDebugText(const DPoint& start, const DPoint& end, ZuStringRef& out)
{
    const DPoint s = PageToUserPoint(start);
    SetDebugText(out, {{"  X=", s.x, 0},
                       {" Y=", s.y, 0},
                       {" dX=", end.x - start.x, 0},
                       {" dY=", end.y - start.y, 0},
                       {" lg=", Distance(start, end), 0}});
}

// ---------------------------------------------------------------- definitions and editing

bool CGraLine::GetDebugText(ZuStringRef& out) const
{
    LineDebugText(start, end, out);
    return true;
}

void CGraLine::GetDefinitionKinds(int* out) const
{
    SetKinds(out, {10, 11, 12, 15, 100, 101, 105, 0});
}

int CGraLine::GetEditMode() const
{
    return edit_mode;
}

bool CGraLine::SetEditMode(int mode)
{
    edit_mode = mode;
    // This also drops the chosen end, so the rows from 2 on have no value until an end is chosen
    // again.
    Ends().ClearMarks();
    return true;
}

int CGraLine::IsEditing() const
{
    return editing;
}

bool CGraLine::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraLine::GetDefinition(int kind, ZuObjectRef& out) const
{
    // The paint answers alone for the kinds it knows, even when its answer is false; the base
    // class is asked only about the others.
    if (Paint().HasKind(kind))
        return Paint().Get(kind, out);
    return CGraObject::GetDefinition(kind, out);
}

bool CGraLine::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (Paint().HasKind(kind))
        return Paint().Set(kind, def);
    return CGraObject::SetDefinition(kind, def);
}

bool CGraLine::PruneDefinitions()
{
    Paint().Prune();
    return CGraObject::PruneDefinitions();
}

bool CGraLine::GetMissingDefinitions(int* kinds, int* count) const
{
    Paint().AddMissing(kinds, count);
    return CGraObject::GetMissingDefinitions(kinds, count);
}

// ---------------------------------------------------------------- hit tests and drawing

bool CGraLine::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int)
{
    // The line is tested by drawing it. Draw, DrawShadow and UpdateBoundingBox issue the same
    // DrawLine, so a change of shape has to reach all four.
    return HitOutline(port, Paint(), p, zoom, false, true, false,
                      [&] { port->DrawLine(start, end); });
}

bool CGraLine::Draw(CGraPortRef& port, int flags)
{
    Paint().SetForDraw(port, flags);
    port->DrawLine(start, end);
    return true;
}

bool CGraLine::DrawShadow(CGraPortRef& port, int flags)
{
    return DrawStrokeShadow(port, flags, Paint(), [&] { port->DrawLine(start, end); });
}

bool CGraLine::UpdateBoundingBox(CGraPortRef& port)
{
    return MeasureOutline(port, Paint(), false, [&] { port->DrawLine(start, end); });
}

bool CGraLine::MeasuresBoxAlone() const
{
    // Compares the exact class, so a class derived from this one answers false here even if it
    // inherits the drawing unchanged.
    return RetRuntime() == CGraLineRef::RetRuntime();
}

// ---------------------------------------------------------------- storage

void CGraLine::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    // RestoreInstance reads in this same order, marks included, so the two change together. The
    // chosen end, the handle marks and the saved geometry belong to a running edit and are not
    // stored.
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    Paint().StoreStroke(s);
    s << ZuStorageSync::mark;
    s << start.x << start.y << end.x << end.y << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
}

void CGraLine::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    Paint().RestoreStroke(s);
    s >> ZuStorageSync::mark;
    s >> start.x >> start.y >> end.x >> end.y >> ZuStorageSync::mark;
    s >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> ZuStorageSync::end;
    CHitIndex::NoteChange(this);
}
