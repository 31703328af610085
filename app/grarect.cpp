/*
 * Keeps a rectangle as P, Q in the rectangle's own axes and a tilt about P, and turns that into
 * page positions through GetCorner, on which handles, properties and the outline all build. Edits
 * go the other way: a page point is turned back by the tilt before it becomes Q. Transform starts
 * from what SaveGeometry kept, so SaveGeometry has to run first. Hit test, drawing, shadow and
 * measuring all hand BuildOutline to a shared helper and so work on the same shape. The corner,
 * its saved inset and the handle marks share one optional block with the rarer paint definitions,
 * made by WritableRare and given back by DropRare.
 */
#include "app/grarect.h"
#include "app/hitindex.h"

#include <cmath>
#include <cstdio>

#include "app/graport.h"
#include "app/graprops.h"
#include "si/classfactory.h"
#include "si/newtofill.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraRect, "app/grarect", ZU_CLASS_PLAIN)

namespace {

// One row of the property table.
// Texts in Latin-1.
const GraProperty kProperties[CGraRect::PROPERTIES] = {
    {"Position X", "Position horizontale", 2081, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position verticale", 2240, 0, -2000.0, 2000.0, 0.0, -1},
    {"D\xe9"
     "but X",
     "D\xe9"
     "but horizontal",
     2081, 0, -2000.0, 2000.0, 0.0, -1},
    {"D\xe9"
     "but Y",
     "D\xe9"
     "but vertical",
     2114, 0, -2000.0, 2000.0, 0.0, -1},
    {"Arriv\xe9"
     "e X",
     "Arriv\xe9"
     "e horizontal",
     2081, 0, -2000.0, 2000.0, 0.0, -1},
    {"Arriv\xe9"
     "e Y",
     "Arriv\xe9"
     "e vertical",
     2240, 0, -2000.0, 2000.0, 0.0, -1},
    {"Largeur", "Largeur totale", 2081, 0, -2000.0, 2000.0, 0.0, -1},
    {"Hauteur", "Hauteur totale", 2240, 0, -2000.0, 2000.0, 0.0, -1},
    {"Inclinaison", "Inclinaison par-rapport \xe0 l'horizontale", 2176, 13, 0.0, 6.283185307,
     0.3926990816875, -1},
    {"Retrait coins", "Retrait des 4 coins", 2176, 0, 0.0, 2000.0, 0.0, 30},
};

const GraPropertyTable kTable{kProperties, GraPropertyTable::WITH_OPTIONS};

DPoint Add(const DPoint& a, double dx, double dy)
{
    return DPoint{a.x + dx, a.y + dy};
}

} // namespace

CGraRect::CGraRect()
    : pen(ZuNewUnlessFilled<CPenDef>()), stroke_colour(ZuNewUnlessFilled<CColorDef>()),
      fill(ZuNewUnlessFilled<CMotifDef>()), fill_colour(ZuNewUnlessFilled<CColorDef>())
{}

CGraRect::~CGraRect()
{
    // Delete can leave the block in place, since DropRare frees it only when everything in it is
    // at its default and a saved inset or a corner mark keeps it. Such a block ends here.
    GraPaintExtras::Free(extras);
}

const GraPropertyTable* CGraRect::PropertyTable() const
{
    return &kTable;
}

void CGraRect::Delete()
{
    Paint().Delete();
    // Tested after the paint definitions are deleted, because Paint() works on the address of
    // extras and not on a copy of the pointer.
    if (extras != nullptr) {
        DeleteDefinitions(WritableRare().corner);
        DropRare();
    }
    CGraObject::Delete();
}

GraPaint CGraRect::Paint() const
{
    // The const operations only read through the view.
    CGraRect* self = const_cast<CGraRect*>(this);
    // The view holds addresses of the members, so a write through it lands in this object. Passing
    // MakeRareParts makes a new block a RareParts and not a bare GraPaintExtras, which the casts
    // in Rare and WritableRare rely on.
    return GraPaint{&self->pen,  &self->stroke_colour, &self->extras,
                    &self->fill, &self->fill_colour,   &CGraRect::MakeRareParts};
}

bool CGraRect::RareParts::IsEmpty() const
{
    // DropRare goes by this answer. A field added to RareParts needs its test here, or its value
    // is lost with the block at the next DropRare; CopyFrom has to copy and reset it too.
    return GraPaintExtras::IsEmpty() && corner.IsInvalid() && saved_inset == 0.0 && !selected[0] &&
           !selected[1] && !selected[2] && !selected[3];
}

GraPaintExtras* CGraRect::MakeRareParts(const void* where)
{
    return GraPaintExtras::MakeIn<RareParts>(where);
}

CGraRect::RareParts& CGraRect::WritableRare()
{
    // The reference holds only until the next DropRare, which may free the block.
    return static_cast<RareParts&>(Paint().Writable());
}

void CGraRect::DropRare()
{
    Paint().DropEmpty();
}

CCornerDef* CGraRect::Corner() const
{
    // A sharp corner definition is still returned, so a caller that cares whether anything is cut
    // must look at GetValue as well.
    return extras != nullptr && Rare()->corner.IsValid() ? Rare()->corner.CheckAndResolve()
                                                         : nullptr;
}

void CGraRect::CopyFrom(const CGraObjectRef& other)
{
    const CGraRect* o = CGraRectRef(other).CheckAndResolve();
    if (o == this)
        return;
    CGraObject::CopyFrom(other);
    edit_mode = o->edit_mode;
    editing = o->editing;
    Paint().CopyFrom(o->Paint());
    // The paint definitions were copied just above, and that may have made or freed the block, so
    // extras is looked at only now.
    if (const RareParts* theirs = o->Rare()) {
        RareParts& mine = WritableRare();
        CloneInto(mine.corner, theirs->corner);
        mine.saved_inset = theirs->saved_inset;
        for (int i = 0; i < 4; i++)
            mine.selected[i] = theirs->selected[i];
    } else if (extras != nullptr) {
        // The source has no block, but the one here may still hold brushes or pulsars. So its
        // rectangle fields are reset one by one and DropRare decides whether the block can go.
        RareParts& mine = WritableRare();
        mine.corner = CCornerDefRef();
        mine.saved_inset = 0.0;
        for (bool& s : mine.selected)
            s = false;
    }
    DropRare();
    p = o->p;
    q = o->q;
    angle = o->angle;
    saved_p = o->saved_p;
    saved_q = o->saved_q;
    saved_angle = o->saved_angle;
    saved_width = o->saved_width;
    box = o->box;
    CHitIndex::NoteChange(this);
}

bool CGraRect::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Rectangle");
    return true;
}

int CGraRect::GetIconId(int variant) const
{
    return IconOfVariant(variant, 21, 31);
}

// ---------------------------------------------------------------- corners

DPoint CGraRect::GetCorner(int i) const
{
    // The mask lets callers step round the rectangle with i + 1 or i + 3: GetCorner(4) is corner
    // 0. With P (0,0), Q (4,2) and no tilt, corners 0 to 3 are (0,0), (0,2), (4,2) and (4,0).
    // Corner 0 is the pivot, so the tilt never moves it.
    switch (i & 3) {
    case 0:
        return p;
    case 1:
        return RotatePoint(DPoint{p.x, q.y}, p, angle);
    case 2:
        return RotatePoint(q, p, angle);
    default:
        return RotatePoint(DPoint{q.x, p.y}, p, angle);
    }
}

double CGraRect::Inset() const
{
    const CCornerDef* corner = Corner();
    // The inset as stored, whatever the corner's kind and however large. A sharp corner with a
    // length still reports that length; HasCutCorners is the test that also looks at the kind.
    return corner != nullptr ? corner->GetLength() : 0.0;
}

bool CGraRect::HasCutCorners() const
{
    const CCornerDef* corner = Corner();
    return corner != nullptr && corner->GetLength() != 0.0 &&
           corner->GetValue() != CCornerDef::SHARP;
}

double CGraRect::DrawnInset() const
{
    // Two corners of one side meet at most at its middle: a larger inset
    // would draw the cuts across each other and outside the rectangle.
    const double half = 0.5 * Min(Abs(q.x - p.x), Abs(q.y - p.y));
    const double inset = Inset();
    // Sides of 10 and 6 give a half of 3, so a stored inset of 5 is drawn as 3 and one of 2 as 2.
    // The sides are signed, hence the absolute values above.
    return inset > half ? half : inset;
}

DPoint CGraRect::GetCornerStart(int i) const
{
    const DPoint c = GetCorner(i);
    if (Inset() == 0.0)
        return c;
    // Corner i + 3 is the previous one after wrapping: for corner 0 it is corner 3.
    return PointTowards(c, GetCorner(i + 3), DrawnInset());
}

DPoint CGraRect::GetCornerEnd(int i) const
{
    const DPoint c = GetCorner(i);
    if (Inset() == 0.0)
        return c;
    return PointTowards(c, GetCorner(i + 1), DrawnInset());
}

// ---------------------------------------------------------------- handles and geometry

int CGraRect::GetHandleCount() const
{
    return HANDLES;
}

int CGraRect::GetHandleType(int n) const
{
    // Handle 7 yields to handle 8 only when the width is the side that limits the inset. With
    // width 4, height 10 and inset 2 the two points coincide; with width 10 and height 4 the drawn
    // inset stops at 2, short of the middle at 5. A width of zero is left out, because there the
    // comparison would hold for every inset.
    const bool inset = Corner() != nullptr && Corner()->GetValue() != CCornerDef::SHARP;
    if (n >= 0 && n < 4)
        return HANDLE_CORNER;
    // The corners cut up to the middle of c3-c0 put the inset's handle on
    // that side's: the one shown there, and pressed, is the inset's.
    if (n == 7 && inset && q.x != p.x && DrawnInset() >= 0.5 * Abs(q.x - p.x))
        return 1;
    if (n >= 4 && n < 8)
        return HANDLE_SIDE;
    if (n == 8)
        return inset ? HANDLE_SIDE : 1;
    return 0;
}

DPoint CGraRect::GetHandlePosition(int n) const
{
    if (n >= 0 && n < 4)
        return GetCorner(n);
    // Handle n lies between corners n - 4 and n - 3. For handle 7 these are corner 3 and corner 4,
    // which GetCorner wraps to corner 0.
    if (n >= 4 && n < 8)
        return MidPoint(GetCorner(n - 4), GetCorner(n - 3));
    if (n == 8) {
        // On the drawn corner: an inset beyond half the shorter side is
        // drawn with that half, and its handle stands there too.
        return PointTowards(GetCorner(0), GetCorner(3), DrawnInset());
    }
    // An unknown number gives the origin and not an error, so callers should keep n below HANDLES.
    return DPoint{0.0, 0.0};
}

void CGraRect::SetHandlePosition(int n, const DPoint& to)
{
    if (n < 0 || n >= HANDLES)
        return;
    // The move measured along the rectangle's own axes.
    const DPoint h = GetHandlePosition(n);
    // Turning the target about the handle's old place by minus the tilt makes dx the move along
    // the width and dy the move along the height. Without tilt they are the plain page
    // differences.
    const DPoint l = RotatePoint(to, h, -angle);
    const double dx = l.x - h.x;
    const double dy = l.y - h.y;
    double w = q.x - p.x;
    double ht = q.y - p.y;
    switch (n) {
    case 0: {
        // The far corner has to be read before P changes, since GetCorner turns about P. Q is then
        // found again as that same page point seen from the new P.
        const DPoint c2 = GetCorner(2);
        p = to;
        q = RotatePoint(c2, to, -angle);
        break;
    }
    case 1:
        // Corner 1 shares P's x and Q's y, so a move takes dx from the width and adds dy to the
        // height. With P (0,0), Q (4,2) and no tilt, dragging it to (1,3) gives P (1,0) and Q
        // (4,3), while corner 3 stays at (4,0).
        w -= dx;
        ht += dy;
        p = RotatePoint(Add(p, dx, 0.0), p, angle);
        q = Add(p, w, ht);
        break;
    case 2:
        q = RotatePoint(to, p, -angle);
        break;
    case 3:
        w += dx;
        ht -= dy;
        // P slides along the tilted height axis only; the width change is carried by Q, which is
        // rebuilt from the new P and the new sides.
        p = RotatePoint(Add(p, 0.0, dy), p, angle);
        q = Add(p, w, ht);
        break;
    case 4:
        // The side through P moves, so P follows by dx and the width gives up the same amount.
        // That leaves the side c2-c3 in place; dy is ignored.
        w -= dx;
        p = RotatePoint(Add(p, dx, 0.0), p, angle);
        q = Add(p, w, ht);
        break;
    // The side away from P moves. P is the pivot and stays, so Q can be changed directly in its
    // own axes without any turning.
    case 5:
        q.y = p.y + ht + dy;
        break;
    case 6:
        q.x = p.x + w + dx;
        break;
    case 7:
        p = RotatePoint(Add(p, 0.0, dy), p, angle);
        q = Add(p, w, ht - dy);
        break;
    default:
        // Turning about P keeps distances, so the new inset is how far the pointer is from P in
        // whatever direction: P (0,0) and a pointer at (3,4) give 5. It is stored without an upper
        // limit; DrawnInset limits what is shown.
        if (CCornerDef* corner = Corner())
            corner->SetLength(Distance(p, RotatePoint(to, p, -angle)));
        break;
    }
}

void CGraRect::SelectHandle(int n)
{
    // Marks only add up here; SetEditMode is what clears them. Outside editing nothing is marked
    // and no block is made.
    if (editing != 0 && n >= 0 && n < 4)
        WritableRare().selected[n] = true;
}

bool CGraRect::IsHandleSelected(int n) const
{
    return editing != 0 && n >= 0 && n < 4 && extras != nullptr && Rare()->selected[n];
}

bool CGraRect::SaveGeometry(const ChangeRecord&)
{
    // Transform computes from these values, so calling it again with a larger change replaces the
    // earlier result instead of adding to it.
    saved_angle = angle;
    saved_p = p;
    saved_q = q;
    // A corner can only sit in an existing block, so WritableRare makes no new one here.
    if (const CCornerDef* corner = Corner())
        WritableRare().saved_inset = corner->GetLength();
    saved_width = Paint().PenWidth();
    return true;
}

bool CGraRect::Transform(const ChangeRecord& change, int flags)
{
    if (change.kind == 3) {
        // Turns add up within one turn: the angle reads as the rectangle
        // shows it, never as 630 degrees or below 0.
        angle = std::fmod(saved_angle + change.c.x, kTwoPi);
        // fmod keeps the sign of its first argument, so a sum of minus a quarter turn stays
        // negative and becomes three quarters of a turn here.
        if (angle < 0.0)
            angle += kTwoPi;
        // A turn keeps the sides, so they are read before P is overwritten. Only P goes through
        // the change; Q, being in the rectangle's own axes, follows by the same width and height,
        // and the new angle does the rest.
        const double w = q.x - p.x;
        const double h = q.y - p.y;
        p = saved_p;
        TransformPoints(p, p, change);
        q = Add(p, w, h);
    } else {
        // The first corner and the far one go through the change on the
        // page; the far one is then read in the rectangle's axes. A scale
        // keeps the tilt (a stretch of a tilted rectangle is near enough a
        // rectangle), except a mirror: the mirrored rectangle has the same
        // sides, the mirrored tilt and, as P stays the image of P, one
        // side of the opposite sign.
        double tilt = saved_angle;
        if (change.kind == 2) {
            if (ChangeMirrors(change))
                tilt = MirroredAngle(saved_angle);
            angle = tilt;
        }
        p = saved_p;
        TransformPoints(p, p, change);
        // This is where the far corner stood on the page when the geometry was saved. After the
        // change it is turned back by the new tilt about the new P. Without tilt, P (1,1) and Q
        // (3,2) doubled about the origin become (2,2) and (6,4).
        DPoint d = RotatePoint(saved_q, saved_p, saved_angle);
        TransformPoints(d, d, change);
        q = RotatePoint(d, p, -tilt);
    }
    if ((flags & 2) != 0 && change.kind == 2) {
        // The inset and pen width each have one value for both directions, so they take the mean
        // of the two factors without their signs: 2 and -4 give 3, and a saved pen width of 1.5
        // becomes 4.5.
        const double f = (Abs(change.c.x) + Abs(change.c.y)) * 0.5;
        if (CCornerDef* corner = Corner())
            corner->SetLength(f * Rare()->saved_inset);
        if (pen.IsValid())
            pen->SetWidth(f * saved_width);
    }
    return true;
}

bool CGraRect::AcceptsChange(const ChangeRecord&)
{
    return true;
}

bool CGraRect::SetPoints(const DPoint* points, int n)
{
    if (points == nullptr)
        return false;
    // At least one point must be there, as points[0] is read whatever n says. A single point gives
    // a rectangle of zero size, ready for PlacePoint to move Q. The tilt is left alone.
    p = points[0];
    q = n >= 2 ? points[1] : points[0];
    return true;
}

void CGraRect::PlacePoint(const DPoint& to, int flags)
{
    DPoint c = to;
    // Index 1 makes ConstrainPoint measure from handle 0, which is P, so Q lands on a diagonal
    // through P.
    ConstrainPoint(flags, 1, c);
    q = c;
}

void CGraRect::ConstrainPoint(int flags, int i, DPoint& point) const
{
    if ((flags & 2) == 0 || i < 0 || i > 3)
        return;
    static const int opposite[4] = {1, 0, 3, 2};
    const DPoint r = GetHandlePosition(opposite[i]);
    const double d = Abs(point.x - r.x);
    // x is kept and y is set as far from the reference point as x is, on the side the point was
    // on. With the reference at (0,0), (5,-2) becomes (5,-5). A point level with the reference
    // goes to the lower y.
    point.y = point.y > r.y ? r.y + d : r.y - d;
}

// ---------------------------------------------------------------- properties

void CGraRect::GetPropertyLayout(int, int, int, int, int* out) const
{
    SetPlainLayout(out);
}

bool CGraRect::GetPropertyRange(int n, double& min, double& max) const
{
    // A position that would put a defining point off the page is refused:
    // the range given is the one taken.
    double current = 0.0;
    if ((n == 0 || n == 1) && GetPropertyValue(n, current)) {
        // These are the two points SetPropertyValue tests after a shift. If no range comes from
        // them, the base's range is used.
        const DPoint points[2] = {p, q};
        if (ShiftRangeOnPage(points, 2, n, current, min, max))
            return true;
    }
    return CGraObject::GetPropertyRange(n, min, max);
}

bool CGraRect::GetPropertyValue(int n, double& out) const
{
    // Positions are read from the page corners and given in user coordinates. c0 and c2 stay
    // opposite under any tilt, so their mean is the centre: (0,0) and (4,2) give 2 and 1.
    const DPoint u0 = PageToUserPoint(GetCorner(0));
    const DPoint u2 = PageToUserPoint(GetCorner(2));
    switch (n) {
    case 0:
        out = (u0.x + u2.x) * 0.5;
        return true;
    case 1:
        out = (u0.y + u2.y) * 0.5;
        return true;
    case 2:
        out = u0.x;
        return true;
    case 3:
        out = u0.y;
        return true;
    case 4:
        out = u2.x;
        return true;
    case 5:
        out = u2.y;
        return true;
    case 6:
        // The sides are signed: a Q to the left of P in the rectangle's own axes reads as a
        // negative width.
        out = q.x - p.x;
        return true;
    case 7:
        out = q.y - p.y;
        return true;
    case 8:
        out = angle;
        return true;
    case 9:
        out = Inset();
        return true;
    default:
        return false;
    }
}

bool CGraRect::SetPropertyValue(int n, double v)
{
    // A value that is no number changes nothing.
    if (!kTable.Has(n) || !std::isfinite(v))
        return false;
    const DPoint c2 = GetCorner(2);
    const DPoint u0 = PageToUserPoint(GetCorner(0));
    const DPoint u2 = PageToUserPoint(c2);
    // Moved points are gathered in np and nq and stored only after the page test at the end, so a
    // refused position leaves the rectangle as it was. Sides, tilt and inset return before that
    // test.
    DPoint np = p;
    DPoint nq = q;
    switch (n) {
    case 0:
    case 1: {
        double current = 0.0;
        GetPropertyValue(n, current);
        // The centre moves by the difference to its current value, applied to both points: from 10
        // to 12 shifts P and Q by 2 and keeps sides and tilt.
        const double dx = n == 0 ? v - current : 0.0;
        const double dy = n == 1 ? v - current : 0.0;
        np = Add(p, dx, dy);
        nq = Add(q, dx, dy);
        break;
    }
    case 2:
        // Only the first corner moves. The far one keeps its place on the page and is read again
        // from the new P, so with a tilt both sides can change.
        np.x = p.x + (v - u0.x);
        nq = RotatePoint(c2, np, -angle);
        break;
    case 3:
        np.y = p.y + (v - u0.y);
        nq = RotatePoint(c2, np, -angle);
        break;
    case 4:
        // The far corner is shifted along the page's axis and then turned back, because Q itself
        // lies in the rectangle's axes.
        nq = RotatePoint(Add(c2, v - u2.x, 0.0), np, -angle);
        break;
    case 5:
        nq = RotatePoint(Add(c2, 0.0, v - u2.y), np, -angle);
        break;
    case 6:
        q.x = p.x + v;
        return true;
    case 7:
        q.y = p.y + v;
        return true;
    case 8:
        angle = v;
        return true;
    default:
        // A negative inset is stored as 0. A large one is kept as given, since DrawnInset limits
        // it when drawing.
        if (CCornerDef* corner = Corner())
            corner->SetLength(v < 0.0 ? 0.0 : v);
        return true;
    }
    // The corners that the rectangle's position is read from stay on the
    // page.
    if (!IsPointOnPage(np) || !IsPointOnPage(nq))
        return false;
    p = np;
    q = nq;
    return true;
}

bool CGraRect::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    kind = 0;
    if (!kTable.Has(n))
        return false;
    const DPoint c0 = GetCorner(0);
    const DPoint c2 = GetCorner(2);
    switch (n) {
    case 0:
    case 1:
        a = b = MidPoint(c0, c2);
        kind = n == 0 ? 2 : 3;
        break;
    case 2:
    case 3:
        a = b = c0;
        kind = n == 2 ? 2 : 3;
        break;
    case 4:
    case 5:
        a = b = c2;
        kind = n == 4 ? 2 : 3;
        break;
    case 6:
        // The width is shown on the side c1-c2 and the height on c3-c2, so both end at the far
        // corner.
        a = GetCorner(1);
        b = c2;
        kind = 4;
        break;
    case 7:
        a = GetCorner(3);
        b = c2;
        kind = 4;
        break;
    case 8:
        a = c0;
        b = GetCorner(3);
        kind = 7;
        break;
    default:
        // The inset is shown along c0-c1, whereas its handle 8 lies along c0-c3. Without an inset
        // both points are corner 0.
        a = c0;
        b = GetCornerEnd(0);
        kind = 4;
        break;
    }
    return true;
}

// ---------------------------------------------------------------- definitions and editing

bool CGraRect::GetDebugText(ZuStringRef& out) const
{
    const DPoint u = PageToUserPoint(p);
    SetDebugText(out, {{"  X=", u.x, 0},
                       {" Y=", u.y, 0},
                       {" dX=", q.x - p.x, 0},
                       {" dY=", q.y - p.y, 0},
                       {" a=", angle, 13}});
    // The inset as an integer; one out of the int's reach is cut to it.
    const double inset = Inset();
    const int r = std::isfinite(inset) && Abs(inset) < 2e9 ? int(inset) : 0;
    // The value stays below ten decimal digits plus a sign, so with the label and the closing zero
    // the text fits well within 32 characters.
    char tail[32];
    std::snprintf(tail, sizeof tail, " r=%d", r);
    out->AppendString(tail);
    return true;
}

void CGraRect::GetDefinitionKinds(int* out) const
{
    SetKinds(out, {10, 11, 12, 15, 20, 21, 22, 25, 30, 100, 102, 101, 105, 0});
}

int CGraRect::GetEditMode() const
{
    return edit_mode;
}

bool CGraRect::SetEditMode(int mode)
{
    edit_mode = mode;
    // Marks exist only inside the block, so without one there is nothing to clear and none is
    // made.
    if (extras != nullptr) {
        for (bool& s : WritableRare().selected)
            s = false;
        DropRare();
    }
    return true;
}

int CGraRect::IsEditing() const
{
    return editing;
}

bool CGraRect::SetEditing(int e)
{
    // The corner marks are left as they are: IsHandleSelected answers false while editing is 0,
    // and the same marks count again once it is back on.
    editing = e;
    return true;
}

bool CGraRect::GetDefinition(int kind, ZuObjectRef& out) const
{
    if (Paint().HasKind(kind))
        return Paint().Get(kind, out);
    if (kind == 30) {
        // Kind 30 is known even when no corner is set: the answer is then true with an empty
        // reference.
        out = extras != nullptr ? Rare()->corner : ZuObjectNull;
        return true;
    }
    return CGraObject::GetDefinition(kind, out);
}

bool CGraRect::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (Paint().HasKind(kind))
        return Paint().Set(kind, def);
    if (kind == 30) {
        // The block only for a corner to keep.
        if (def.IsValid() && !def->IsKindOf(CCornerDefRef::RetRuntime()))
            return false;
        if (def.IsInvalid() && extras == nullptr)
            return true;
        // The result is held back so that DropRare can run before returning; it frees the block if
        // the corner was the last thing in it.
        const bool done = SetChecked(WritableRare().corner, def);
        DropRare();
        return done;
    }
    return CGraObject::SetDefinition(kind, def);
}

bool CGraRect::PruneDefinitions()
{
    Paint().Prune();
    // The outline stays the same, as HasCutCorners already ignores a sharp corner, but a length
    // stored in that definition goes with it.
    if (Corner() != nullptr && Corner()->GetValue() == CCornerDef::SHARP) {
        WritableRare().corner = CCornerDefRef();
        DropRare();
    }
    return CGraObject::PruneDefinitions();
}

bool CGraRect::GetMissingDefinitions(int* kinds, int* count) const
{
    Paint().AddMissing(kinds, count);
    return CGraObject::GetMissingDefinitions(kinds, count);
}

// ---------------------------------------------------------------- hit tests and drawing

void CGraRect::BuildOutline(CGraPortRef& port)
{
    if (HasCutCorners()) {
        const double inset = Corner()->GetLength();
        const int kind = Corner()->GetValue();
        for (int i = 0; i < 4; i++) {
            DrawCorner(port, GetCornerStart(i), GetCornerEnd(i), GetCorner(i), inset, kind);
            // Each side runs from the end of one cut to the start of the next. After corner 3 the
            // mask leads back to corner 0, where the first cut began, which closes the outline.
            port->DrawLine(GetCornerEnd(i), GetCornerStart((i + 1) & 3));
        }
        return;
    }
    for (int i = 0; i < 4; i++)
        port->DrawLine(GetCorner(i), GetCorner(i + 1));
}

bool CGraRect::HitTest(CGraPortRef& port, const DPoint& at, double zoom, int fillAllowed)
{
    return HitOutline(port, Paint(), at, zoom, Paint().FillHittable(fillAllowed),
                      Paint().StrokeHittable(), true, [&] { BuildOutline(port); });
}

bool CGraRect::Draw(CGraPortRef& port, int flags)
{
    // Fill is left out when flags is 0 or has bit 8 or 16: flags 1 fills, flags 9 does not.
    const bool fillWanted = flags != 0 && (flags & (8 | 16)) == 0;
    Paint().SetForDraw(port, flags);
    // The outline modes show the legs of the uncut corners.
    if ((flags & (8 | 16)) != 0 && HasCutCorners()) {
        for (int i = 0; i < 4; i++) {
            port->DrawLine(GetCorner(i), GetCornerStart(i));
            port->DrawLine(GetCorner(i), GetCornerEnd(i));
        }
    }
    PaintOutline(port, fillWanted, true, [&] { BuildOutline(port); });
    return true;
}

bool CGraRect::DrawShadow(CGraPortRef& port, int flags)
{
    return DrawOutlineShadow(port, flags, Paint(), [&] { BuildOutline(port); });
}

bool CGraRect::UpdateBoundingBox(CGraPortRef& port)
{
    return MeasureOutline(port, Paint(), true, [&] { BuildOutline(port); });
}

bool CGraRect::MeasuresBoxAlone() const
{
    // Compares the exact class, so an object of a derived class answers false unless it overrides
    // this.
    return RetRuntime() == CGraRectRef::RetRuntime();
}

// ---------------------------------------------------------------- storage

void CGraRect::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    Paint().Store(s);
    s << ZuStorageSync::mark;
    // Without a corner an empty object is written, so the record has the same fields either way.
    // RestoreInstance reads in this same order, and a change here needs the same change there.
    s << (extras != nullptr ? static_cast<const ZuObjectRef&>(Rare()->corner) : ZuObjectNull)
      << ZuStorageSync::mark;
    s << p.x << p.y << q.x << q.y << angle << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
}

void CGraRect::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    Paint().Restore(s);
    s >> ZuStorageSync::mark;
    // Read over the corner held (a record that ends or reaches a mark
    // leaves it); a block only for one to keep.
    CCornerDefRef corner;
    if (extras != nullptr)
        corner = Rare()->corner;
    s >> corner;
    if (corner.IsValid() || extras != nullptr) {
        // With a block present even an empty corner is written, which clears one held before.
        // Without a block and without a corner, none is made.
        WritableRare().corner = corner;
        DropRare();
    }
    s >> ZuStorageSync::mark;
    s >> p.x >> p.y >> q.x >> q.y >> angle >> ZuStorageSync::mark;
    s >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> ZuStorageSync::end;
    // Comes last, when the points and the box have been read.
    CHitIndex::NoteChange(this);
}
