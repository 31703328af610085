/*
 * Models an arc or a full ellipse by a centre, two signed radii, a start and an end angle and an
 * inclination, with all angles in radians. The arc definition decides the shape and whether the
 * radii are held equal. Handles, properties and Transform change this one geometry; hit test,
 * drawing, shadow and box measuring pass it through AppendArc and so agree on the curve. Paint
 * gathers pen, colours and fill into one view, to which their copying, storing and drawing are
 * handed. SaveGeometry must run before Transform, which works from the saved values.
 */
#include "app/graarc.h"
#include "app/hitindex.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "app/graline.h"
#include "app/graport.h"
#include "app/graprops.h"
#include "si/classfactory.h"
#include "si/newtofill.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraArc, "app/graarc", ZU_CLASS_PLAIN)

namespace {

const double kDegreesPerRadian = 57.29577951471995;

// Texts in Latin-1.
const GraProperty kProperties[CGraArc::PROPERTIES] = {
    {"Position X", "Position horizontale", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position verticale", 0x8C0, 0, -2000.0, 2000.0, 0.0, -1},
    {"Rayon X", "Rayon horizontal", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Rayon Y", "Rayon vertical", 0x842, 0, -2000.0, 2000.0, 0.0, -1},
    {"Angle d\xe9"
     "but",
     "Angle de d\xe9"
     "but",
     0x801, 13, 0.0, 6.283185307, 0.3926990816875, -1},
    {"Angle fin", "Angle de fin", 0x802, 13, 0.0, 6.283185307, 0.3926990816875, -1},
    {"Orientation", "Orientation", 0x880, 13, 0.0, 6.283185307, 0.3926990816875, -1},
};

// A row's position is the property number n of GetPropertyValue, SetPropertyValue and
// GetPropertyHandles, so the rows must stay in the order of their cases.
const GraPropertyTable kTable{kProperties, GraPropertyTable::WITHOUT_OPTIONS};

// The angle in 0 .. 2 pi.
double Normalised(double a)
{
    // std::fmod keeps the sign of its first argument, hence the turn added to a negative result:
    // -7 leaves about -0.717 and becomes about 5.566.
    a = std::fmod(a, kTwoPi);
    return a < 0.0 ? a + kTwoPi : a;
}

// Truncated to an integer; values beyond an int (or no number) are held
// inside it.
int Truncated(double v)
{
    // Converting a double that an int cannot hold is undefined, so the bounds are tested before
    // the cast. The negated comparison also catches a value that is not a number, which becomes 0.
    if (!(v > double(INT_MIN)))
        return std::isnan(v) ? 0 : INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(v);
}

} // namespace

CGraArc::CGraArc()
    : pen(ZuNewUnlessFilled<CPenDef>()), stroke_colour(ZuNewUnlessFilled<CColorDef>()),
      fill(ZuNewUnlessFilled<CMotifDef>()), fill_colour(ZuNewUnlessFilled<CColorDef>()),
      arc(ZuNewUnlessFilled<CArcDef>())
{}

CGraArc::~CGraArc()
{
    GraPaintExtras::Free(extras);
}

const GraPropertyTable* CGraArc::PropertyTable() const
{
    return &kTable;
}

void CGraArc::Delete()
{
    Paint().Delete();
    DeleteDefinitions(arc);
    CGraObject::Delete();
}

// The view holds pointers to this object's own members: what is set through it changes the arc,
// and it must not outlive the arc. It is cheap enough to be made anew at each use.
GraPaint CGraArc::Paint() const
{
    // The const operations only read through the view.
    CGraArc* self = const_cast<CGraArc*>(this);
    return GraPaint{&self->pen, &self->stroke_colour, &self->extras, &self->fill,
                    &self->fill_colour};
}

void CGraArc::CopyFrom(const CGraObjectRef& other)
{
    const CGraArc* o = CGraArcRef(other).CheckAndResolve();
    // Copying onto itself must end here, before the paint and the arc definition are cloned from
    // the very members they would replace.
    if (o == this)
        return;
    CGraObject::CopyFrom(other);
    edit_mode = o->edit_mode;
    editing = o->editing;
    Paint().CopyFrom(o->Paint());
    CloneInto(arc, o->arc);
    centre = o->centre;
    radii = o->radii;
    saved_centre = o->saved_centre;
    saved_radii = o->saved_radii;
    saved_inclination = o->saved_inclination;
    start_angle = o->start_angle;
    end_angle = o->end_angle;
    inclination = o->inclination;
    box = o->box;
    CHitIndex::NoteChange(this);
    saved_width = o->saved_width;
}

bool CGraArc::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Arc cercle/ellipse");
    return true;
}

int CGraArc::GetIconId(int variant) const
{
    return IconOfVariant(variant, 28, 38);
}

// ---------------------------------------------------------------- geometry

int CGraArc::Shape() const
{
    // An arc without a definition counts as 222, the shape with neither angle handles nor angle
    // lines. 223 is the shape that is left unclosed when it is hit, painted or measured.
    return arc.IsValid() ? arc->GetMode() : 222;
}

// Makes the end at least as large as the start, for an arc that runs through angle 0. From start 5
// to end 1 the end becomes about 7.28, and MiddleAngle gives about 6.14 instead of 3, which would
// lie on the opposite side.
double CGraArc::UnwrappedEnd() const
{
    return end_angle < start_angle ? end_angle + kTwoPi : end_angle;
}

double CGraArc::MiddleAngle() const
{
    return (start_angle + UnwrappedEnd()) / 2.0;
}

// The angle is the ellipse's parameter, not the direction seen from the centre. With radii 200 and
// 100, an angle of 45 degrees gives the offset (141.4, 70.7), which is seen at about 26.6 degrees.
// AngleOfPoint undoes this by dividing by the radii.
DPoint CGraArc::PointAtAngle(double a) const
{
    const DPoint p{centre.x + radii.x * std::cos(a), centre.y + radii.y * std::sin(a)};
    return RotatePoint(p, centre, inclination);
}

double CGraArc::AngleOfPoint(const DPoint& p) const
{
    // The inverse of PointAtAngle before the inclination: each offset over
    // its own signed radius, so that the angle puts the point on the ray
    // from the centre through p whatever the radii's signs (a radius of
    // the other sign runs the angle the other way along its axis).
    const double u = (p.x - centre.x) / radii.x;
    const double v = (p.y - centre.y) / radii.y;
    if (u == 0.0 && v == 0.0)
        return 0.0;
    return Normalised(std::atan2(v, u));
}

void CGraArc::ApplyCircle()
{
    // The value 220 asks for a circle; with any other the radii stay independent.
    if (arc.IsInvalid() || arc->GetValue() != 220)
        return;
    // The larger size goes to both radii and each keeps its sign: (-30, 20) becomes (-30, 30). A
    // radius of zero takes the negative sign, so (0, 20) becomes (-20, 20).
    const double size = Max(Abs(radii.x), Abs(radii.y));
    radii.x = radii.x > 0.0 ? size : -size;
    radii.y = radii.y > 0.0 ? size : -size;
}

// Leaves the point as it is; PlacePoint passes each dragged point through here before using it.
void CGraArc::ConstrainPoint(int, int, DPoint&) const {}

// ---------------------------------------------------------------- handles

int CGraArc::GetHandleCount() const
{
    // Handles 0 to 3 are the corners of the frame. 4, 5 and 6 are the start, the end and the
    // middle of the arc, which shape 222 does not offer.
    return Shape() == 222 ? 4 : 7;
}

int CGraArc::GetHandleType(int n) const
{
    if (n >= 0 && n <= 3)
        return 2;
    if (n >= 4 && n <= 6)
        return 3;
    return 0;
}

DPoint CGraArc::GetHandlePosition(int n) const
{
    const double cx = centre.x;
    const double cy = centre.y;
    DPoint p;
    switch (n) {
    case 0:
        p = DPoint{cx + radii.x, cy + radii.y};
        break;
    case 1:
        p = DPoint{cx + radii.x, cy - radii.y};
        break;
    case 2:
        p = DPoint{cx - radii.x, cy - radii.y};
        break;
    case 3:
        p = DPoint{cx - radii.x, cy + radii.y};
        break;
    case 4:
        // The angle handles return at once because PointAtAngle has already applied the
        // inclination; leaving by the end of the method would turn them twice. The corners above
        // are computed upright and turned there.
        return PointAtAngle(start_angle);
    case 5:
        return PointAtAngle(end_angle);
    case 6:
        return PointAtAngle(MiddleAngle());
    default:
        return DPoint{0.0, 0.0};
    }
    return RotatePoint(p, centre, inclination);
}

void CGraArc::SetHandlePosition(int n, const DPoint& at)
{
    if (n < 0 || n > 6)
        return;
    // The point is first turned back, so that the offsets lie along the ellipse's own axes. Each
    // corner case then inverts the one in GetHandlePosition: corner 2 dropped at offset (-40, -25)
    // gives radii (40, 25). The centre stays fixed, and a corner dragged across it makes a radius
    // negative.
    const DPoint p = RotatePoint(at, centre, -inclination);
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    switch (n) {
    case 0:
        radii = DPoint{dx, dy};
        break;
    case 1:
        radii = DPoint{dx, -dy};
        break;
    case 2:
        radii = DPoint{-dx, -dy};
        break;
    case 3:
        radii = DPoint{-dx, dy};
        break;
    default: {
        // The angle of a point is undefined on a flat ellipse.
        if (radii.x == 0.0 || radii.y == 0.0)
            return;
        const double a = AngleOfPoint(p);
        if (n == 4) {
            start_angle = a;
        } else if (n == 5) {
            end_angle = a;
        } else {
            // The middle handle moves both ends by the same angle and so keeps the arc's length.
            // With start 5 and end 1 the middle is about 6.14; dragged to 0.5 it gives d of about
            // -5.64, and the ends become about 5.64 and 1.64.
            const double d = a - MiddleAngle();
            start_angle = Normalised(start_angle + d);
            end_angle = Normalised(end_angle + d);
        }
        // Angles do not alter the radii, so ApplyCircle is left out.
        return;
    }
    }
    ApplyCircle();
}

// Keeps the geometry from which Transform starts. As each step of a drag is computed from these
// values and not from the last result, repeated calls do not add up and rounding errors do not
// gather.
bool CGraArc::SaveGeometry(const ChangeRecord&)
{
    saved_inclination = inclination;
    saved_centre = centre;
    saved_radii = radii;
    saved_width = Paint().PenWidth();
    return true;
}

bool CGraArc::Transform(const ChangeRecord& change, int flags)
{
    centre = saved_centre;
    // The centre follows the change whatever its kind; the radii and the inclination need the
    // separate treatment below.
    TransformPoints(centre, centre, change);
    if (change.kind == 2) {
        // Each radius takes the factors' sizes in the shares of its
        // direction, so that an inclined ellipse scaled evenly keeps its
        // shape, and the sign of the factor of its own axis: a factor of
        // -1 mirrors the ellipse along that axis, which keeps its radii's
        // sizes and takes the mirrored inclination when the other factor
        // does not mirror too.
        const double fx = change.c.x;
        const double fy = change.c.y;
        const double ax = Abs(fx);
        const double ay = Abs(fy);
        // The squared cosine and sine add up to 1 and share out the two factors. With factors (2,
        // 1) and radii (30, 20), an upright ellipse becomes (60, 20); one inclined by 90 degrees
        // has its y radius along the stretched direction and becomes (30, 40).
        const double c2 = std::cos(saved_inclination) * std::cos(saved_inclination);
        const double s2 = std::sin(saved_inclination) * std::sin(saved_inclination);
        radii.x = (fx < 0.0 ? -1.0 : 1.0) * (ax * c2 + ay * s2) * saved_radii.x;
        radii.y = (fy < 0.0 ? -1.0 : 1.0) * (ay * c2 + ax * s2) * saved_radii.y;
        inclination = ChangeMirrors(change) ? MirroredAngle(saved_inclination) : saved_inclination;
        // An even scale or a mirror (within the rounding of a box dragged
        // across) keeps the shape as it is: a circle whose radii were given
        // apart stays the ellipse it shows. A stretch keeps a circle round.
        if (Abs(ax - ay) > 1e-9 * Max(ax, ay))
            ApplyCircle();
        // The pen width too starts from its saved value, or it would grow again at each step of a
        // drag.
        Paint().ScalePen(saved_width, change, flags);
    } else if (change.kind == 3) {
        // A rotation adds its angle to the saved inclination. The sum is not brought back into one
        // turn, which the sines and cosines do not need.
        inclination = saved_inclination + change.c.x;
    }
    return true;
}

bool CGraArc::AcceptsChange(const ChangeRecord&)
{
    return true;
}

// Only the first point counts, and the count is not looked at: the caller must pass at least one.
// The radii start at zero and PlacePoint opens them from the centre.
bool CGraArc::SetPoints(const DPoint* points, int)
{
    if (points == nullptr)
        return false;
    centre = points[0];
    radii = DPoint{0.0, 0.0};
    return true;
}

void CGraArc::PlacePoint(const DPoint& p, int flags)
{
    DPoint q = p;
    ConstrainPoint(flags, 1, q);
    radii = DPoint{q.x - centre.x, q.y - centre.y};
    ApplyCircle();
}

// ---------------------------------------------------------------- properties

void CGraArc::GetPropertyLayout(int, int, int, int, int* out) const
{
    SetPlainLayout(out);
}

bool CGraArc::GetPropertyOption(int, int& out) const
{
    out = -1;
    return true;
}

bool CGraArc::GetPropertyValue(int n, double& out) const
{
    // Positions are given in the user's coordinates, while the geometry is held in page
    // coordinates. Angles go out in radians, as they are held.
    const DPoint c = PageToUserPoint(centre);
    switch (n) {
    case 0:
        out = c.x;
        return true;
    case 1:
        out = c.y;
        return true;
    case 2:
        out = radii.x;
        return true;
    case 3:
        out = radii.y;
        return true;
    case 4:
        out = start_angle;
        return true;
    case 5:
        out = end_angle;
        return true;
    case 6:
        out = inclination;
        return true;
    default:
        return false;
    }
}

bool CGraArc::SetPropertyValue(int n, double value)
{
    // Both coordinates are converted first, one is replaced and the pair is converted back, so
    // that setting X leaves Y where it was.
    DPoint c = PageToUserPoint(centre);
    switch (n) {
    case 0:
        c.x = value;
        centre = UserToPagePoint(c);
        return true;
    case 1:
        c.y = value;
        centre = UserToPagePoint(c);
        return true;
    case 2:
        radii.x = value;
        return true;
    case 3:
        radii.y = value;
        return true;
    case 4:
        start_angle = value;
        return true;
    case 5:
        end_angle = value;
        return true;
    case 6:
        inclination = value;
        return true;
    default:
        return false;
    }
}

bool CGraArc::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    // Each property is pointed out by a line from the centre to b; for the two positions b is the
    // centre itself.
    a = centre;
    switch (n) {
    case 0:
        b = centre;
        kind = 2;
        return true;
    case 1:
        b = centre;
        kind = 3;
        return true;
    case 2:
    case 3:
        b = DPoint{centre.x + radii.x, centre.y + radii.y};
        kind = n == 2 ? 5 : 6;
        return true;
    case 4:
        b = PointAtAngle(start_angle);
        kind = 7;
        return true;
    case 5:
        b = PointAtAngle(end_angle);
        kind = 7;
        return true;
    case 6:
        // The end of the x radius turned by the inclination, which is the same point as
        // PointAtAngle(0).
        b = RotatePoint(DPoint{centre.x + radii.x, centre.y}, centre, inclination);
        kind = 7;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- definitions and editing

bool CGraArc::GetDebugText(ZuStringRef& out) const
{
    const DPoint c = PageToUserPoint(centre);
    // Truncated holds each number within an int, so at most 11 characters, and the longer of the
    // two texts fits with its seven numbers.
    char text[160];
    if (Shape() == 222) {
        std::snprintf(text, sizeof text, "  X=%d Y=%d rX=%d rY=%d", Truncated(c.x), Truncated(c.y),
                      Truncated(radii.x), Truncated(radii.y));
    } else {
        // The angles are shown in whole degrees. The last factor is 100 / (2 pi), which turns
        // radians into hundredths of a full turn: a difference of 1 radian shows as 15 %.
        std::snprintf(text, sizeof text, "  X=%d Y=%d rX=%d rY=%d d=%d a=%d (%d%%)", Truncated(c.x),
                      Truncated(c.y), Truncated(radii.x), Truncated(radii.y),
                      Truncated(start_angle * kDegreesPerRadian),
                      Truncated(end_angle * kDegreesPerRadian),
                      Truncated(Abs(start_angle - end_angle) * 15.915494309644432));
    }
    SetLabel(out, text);
    return true;
}

void CGraArc::GetDefinitionKinds(int* out) const
{
    // The list ends at 0. Kind 51 is the arc definition, which GetDefinition and SetDefinition
    // handle themselves; other kinds go to the paint if it has them and to the base class if not.
    SetKinds(out, {10, 11, 12, 15, 20, 21, 22, 25, 51, 100, 102, 101, 105, 0});
}

int CGraArc::GetEditMode() const
{
    return edit_mode;
}

bool CGraArc::SetEditMode(int mode)
{
    edit_mode = mode;
    return true;
}

int CGraArc::IsEditing() const
{
    return editing;
}

bool CGraArc::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraArc::GetDefinition(int kind, ZuObjectRef& out) const
{
    if (Paint().HasKind(kind))
        return Paint().Get(kind, out);
    if (kind == 51) {
        out = arc;
        return true;
    }
    return CGraObject::GetDefinition(kind, out);
}

bool CGraArc::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (Paint().HasKind(kind))
        return Paint().Set(kind, def);
    if (kind != 51)
        return CGraObject::SetDefinition(kind, def);
    if (!SetChecked(arc, def))
        return false;
    // A definition that asks for a circle takes the size of the x radius for y, which keeps its
    // sign: (30, -20) becomes (30, -30). ApplyCircle would take the larger of the two instead.
    if (arc.IsValid() && arc->GetValue() == 220)
        radii.y = radii.y > 0.0 ? Abs(radii.x) : -Abs(radii.x);
    return true;
}

bool CGraArc::PruneDefinitions()
{
    Paint().Prune();
    return CGraObject::PruneDefinitions();
}

bool CGraArc::GetMissingDefinitions(int* kinds, int* count) const
{
    // The paint adds to the caller's list first, and the base class continues with the same array
    // and count.
    Paint().AddMissing(kinds, count);
    return CGraObject::GetMissingDefinitions(kinds, count);
}

// ---------------------------------------------------------------- hit tests and drawing

void CGraArc::AppendArc(CGraPortRef& port) const
{
    // The one place where the curve is handed to a port. DrawEllipseArc is given degrees, so the
    // three angles are converted here and nowhere else on the drawing path.
    port->DrawEllipseArc(centre, radii, start_angle * kDegreesPerRadian,
                         end_angle * kDegreesPerRadian, inclination * kDegreesPerRadian, Shape());
}

bool CGraArc::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int flags)
{
    return HitOutline(port, Paint(), p, zoom, Paint().FillHittable(flags), Paint().StrokeHittable(),
                      Shape() != 223, [&] { AppendArc(port); });
}

bool CGraArc::Draw(CGraPortRef& port, int flags)
{
    // Either of the bits 8 and 16 asks for the construction frame and turns the filling off. Flags
    // of 0 give neither frame nor filling.
    const bool outline = (flags & (8 | 16)) != 0;
    const bool filled = flags != 0 && !outline;
    Paint().SetForDraw(port, flags);
    if (outline) {
        // The construction frame: its three horizontals and three verticals.
        const double cx = centre.x;
        const double cy = centre.y;
        const double rx = radii.x;
        const double ry = radii.y;
        // The lines are laid out upright around the centre and each end is turned by the
        // inclination when drawn, so that the frame's corners fall on handles 0 to 3.
        const DPoint frame[6][2] = {
            {{cx - rx, cy + ry}, {cx + rx, cy + ry}}, {{cx - rx, cy}, {cx + rx, cy}},
            {{cx - rx, cy - ry}, {cx + rx, cy - ry}}, {{cx - rx, cy - ry}, {cx - rx, cy + ry}},
            {{cx, cy - ry}, {cx, cy + ry}},           {{cx + rx, cy - ry}, {cx + rx, cy + ry}},
        };
        for (const auto& line : frame)
            port->DrawLine(RotatePoint(line[0], centre, inclination),
                           RotatePoint(line[1], centre, inclination));
        if (Shape() != 222) {
            port->DrawLine(centre, PointAtAngle(start_angle));
            port->DrawLine(centre, PointAtAngle(end_angle));
        }
    }
    PaintOutline(port, filled, Shape() != 223, [&] { AppendArc(port); });
    return true;
}

bool CGraArc::DrawShadow(CGraPortRef& port, int flags)
{
    return DrawOutlineShadow(port, flags, Paint(), [&] { AppendArc(port); });
}

bool CGraArc::UpdateBoundingBox(CGraPortRef& port)
{
    // Measured as it is drawn: an open arc is not closed.
    return MeasureOutline(port, Paint(), Shape() != 223, [&] { AppendArc(port); });
}

bool CGraArc::MeasuresBoxAlone() const
{
    // True for this very class alone. A derived class has another runtime and gets false, since it
    // may draw more than the outline measured here.
    return RetRuntime() == CGraArcRef::RetRuntime();
}

bool CGraArc::MeasureWhenOpened() const
{
    return Shape() == 223 || CGraObject::MeasureWhenOpened();
}

// ---------------------------------------------------------------- storage

void CGraArc::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    Paint().Store(s);
    s << arc << ZuStorageSync::mark;
    s << centre.x << centre.y << radii.x << radii.y << start_angle << end_angle
      << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::mark;
    // The inclination comes last so that a record that ends before it can still be read. The saved
    // values are not stored: they matter just between SaveGeometry and Transform.
    s << inclination << ZuStorageSync::end;
}

void CGraArc::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    // Values and marks must be read in the order StoreInstance writes them, as a record carries no
    // names to tell one number from another.
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    Paint().Restore(s);
    if (arc.IsInvalid() && (s->CheckForEnd() || s->CheckForMark()))
        arc = ZuNew<CArcDef>(); // made by the storage, with no arc in its record
    else
        s >> arc;
    s >> ZuStorageSync::mark;
    s >> centre.x >> centre.y >> radii.x >> radii.y >> start_angle >> end_angle >>
        ZuStorageSync::mark;
    // The stored box is taken over before the hit index is told of the change, so that the index
    // does not meet the box of a new, empty arc.
    s >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> ZuStorageSync::mark;
    CHitIndex::NoteChange(this);
    // Older records end before the inclination.
    inclination = s->RestoreReal(0.0);
    s >> ZuStorageSync::end;
}
