/*
 * Draws, edits and measures several objects as one: the members hung below the group's tree node.
 * Geometric edits, definitions, drawing and measuring go down to them through ForEachMember, and
 * nested groups pass them on in the same way. The state of its own is mainly rect, the frame whose
 * corners are the handles, and box, the area tested for hits. A geometric edit changes the members
 * alone, so UpdateBoundingBox must follow to bring rect, box and the drawn area back in step. Code
 * here that sets box also calls CHitIndex::NoteChange.
 */
#include "app/gragroup.h"
#include "app/hitindex.h"

#include <cstdio>
#include <cstring>

#include "app/grapaint.h"
#include "app/graport.h"
#include "app/graprops.h"
#include "app/treenode.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraGroup, "app/gragroup", ZU_CLASS_PLAIN)

namespace {

// The far corner of a handle: 0 against 1, 2 against 3.
int Opposite(int n)
{
    switch (n) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 3;
    default:
        return 2;
    }
}

// One property row.
struct GroupProperty {
    const char* name;
    const char* description;
    int flags;
};

// The index of a row is the property number: GetPropertyValue and SetPropertyValue take 0 as x and
// 1 as y, so a row added or moved here needs the same change there.
const GroupProperty kProperties[CGraGroup::PROPERTIES] = {
    {"Position X", "Position horizontale", 33},
    {"Position Y", "Position verticale", 192},
};

bool IsRow(int n)
{
    return n >= 0 && n < CGraGroup::PROPERTIES;
}

} // namespace

CGraGroup::CGraGroup() : frame_pen(ZuNew<CPenDef>()), frame_colour(ZuNew<CColorDef>()) {}

CGraGroup::~CGraGroup() {}

void CGraGroup::Delete()
{
    DeleteDefinitions(frame_pen, frame_colour);
    CGraObject::Delete();
}

// Sets the mark in the constructor and puts back the former value in the destructor, so a walk
// that returns early still ends its mark. Putting back the former value rather than false matters
// when a group is met inside its own walk: the inner guard must leave the outer mark standing.
class CGraGroup::Walking {
public:
    explicit Walking(const CGraGroup* g) : group(g), before(g->walking) { g->walking = true; }
    ~Walking() { group->walking = before; }
    Walking(const Walking&) = delete;
    Walking& operator=(const Walking&) = delete;

private:
    const CGraGroup* group;
    bool before;
};

bool CGraGroup::ForEachMember(const std::function<bool(const CGraObjectRef&)>& visit) const
{
    // The list is taken before the mark is set, since Members answers empty for a group already
    // marked. It is also complete before the first visit, so a visitor that links or unlinks nodes
    // does not disturb the loop.
    const std::vector<CGraObjectRef> guarded = Members();
    const Walking busy(this);
    for (const CGraObjectRef& member : guarded)
        if (!visit(member))
            return false;
    return true;
}

std::vector<CGraObjectRef> CGraGroup::Members() const
{
    std::vector<CGraObjectRef> members;
    if (tree_node.IsInvalid() || walking)
        return members;
    // Straight along the links, by the objects the handles hold: every
    // walk of a nest of groups comes here at each level. Links read from a
    // file may loop: a child whose previous link is not the child before it
    // (as a child met again has not) ends the walk, as one that names
    // another parent does.
    CTreeNode* const node = tree_node.Resolve();
    const CTreeNode* before = nullptr;
    for (CTreeNode* child = node->RetFirstChild().Resolve(); child != nullptr;
         child = child->RetNext().Resolve()) {
        if (child->RetParent().Resolve() != node || child->RetPrev().Resolve() != before)
            break;
        // Children passed over below for their kind still count as the one before; otherwise the
        // child after them would fail the check and cut the list short.
        before = child;
        const ZuObjectRef& object = child->RetObject();
        if (object.IsValid() && object->IsKindOf(CGraObjectRef::RetRuntime()))
            members.push_back(CGraObjectRef(object));
    }
    return members;
}

void CGraGroup::CopyFrom(const CGraObjectRef& other)
{
    const CGraGroup* o = CGraGroupRef(other).CheckAndResolve();
    // Copying a group onto itself would hang a second set of its own members below its node.
    if (o == this)
        return;
    edit_mode = o->edit_mode;
    editing = o->editing;
    CloneInto(frame_pen, o->frame_pen);
    CloneInto(frame_colour, o->frame_colour);
    rect = o->rect;
    box = o->box;
    CHitIndex::NoteChange(this);
    drawn = o->drawn;
    drawn_with = o->drawn_with;
    for (int i = 0; i < HANDLES; i++)
        selected[i] = o->selected[i];
    if (tree_node.IsInvalid())
        return;
    o->ForEachMember([&](const CGraObjectRef& member) {
        CGraObjectRef copy = NewGraObject(member->RetRuntime());
        if (copy.IsInvalid())
            return true;
        CTreeNodeRef node = ZuNew<CTreeNode>();
        node->SetObject(copy);
        // A group copies its members below its node: it must be linked first.
        node->InsertLastChild(tree_node);
        copy->CopyFrom(member);
        return true;
    });
}

bool CGraGroup::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Groupe");
    return true;
}

// ---------------------------------------------------------------- handles and geometry

int CGraGroup::GetHandleCount() const
{
    return HANDLES;
}

int CGraGroup::GetHandleType(int n) const
{
    return n >= 0 && n < HANDLES ? 2 : 0;
}

DPoint CGraGroup::GetHandlePosition(int n) const
{
    switch (n) {
    case 0:
        return DPoint{rect.x1, rect.y1};
    case 1:
        return DPoint{rect.x2, rect.y2};
    case 2:
        return DPoint{rect.x1, rect.y2};
    case 3:
        return DPoint{rect.x2, rect.y1};
    default:
        return DPoint{0.0, 0.0};
    }
}

// Corners 2 and 3 share a coordinate with each of 0 and 1, so moving one corner shifts two others.
// The corners are not put in order: a drag past the opposite one leaves x1 greater than x2, and
// UpdateBoundingBox normalises a copy for that reason.
void CGraGroup::SetHandlePosition(int n, const DPoint& p)
{
    switch (n) {
    case 0:
        rect.x1 = p.x;
        rect.y1 = p.y;
        break;
    case 1:
        rect.x2 = p.x;
        rect.y2 = p.y;
        break;
    case 2:
        rect.x1 = p.x;
        rect.y2 = p.y;
        break;
    case 3:
        rect.x2 = p.x;
        rect.y1 = p.y;
        break;
    default:
        break;
    }
}

void CGraGroup::SelectHandle(int n)
{
    if (editing != 0 && n >= 0 && n < HANDLES)
        selected[n] = true;
}

bool CGraGroup::IsHandleSelected(int n) const
{
    if (editing == 0 || n < 0 || n >= HANDLES)
        return false;
    return selected[n];
}

// Lets each member keep the state that its Transform starts from, so this comes before it. The
// members' answers are dropped: one that refuses does not stop the others.
bool CGraGroup::SaveGeometry(const ChangeRecord& change)
{
    ForEachMember([&](const CGraObjectRef& member) {
        member->SaveGeometry(change);
        return true;
    });
    return true;
}

bool CGraGroup::Transform(const ChangeRecord& change, int flags)
{
    ForEachMember([&](const CGraObjectRef& member) {
        member->Transform(change, flags);
        return true;
    });
    return true;
}

bool CGraGroup::AcceptsChange(const ChangeRecord& change)
{
    ForEachMember([&](const CGraObjectRef& member) {
        member->AcceptsChange(change);
        return true;
    });
    return true;
}

bool CGraGroup::SetPoints(const DPoint* points, int n)
{
    if (points == nullptr || n < 2)
        return false;
    rect = DRect{points[0].x, points[0].y, points[1].x, points[1].y};
    return true;
}

void CGraGroup::PlacePoint(const DPoint& p, int flags)
{
    DPoint q = p;
    ConstrainPoint(flags, 1, q);
    rect.x2 = q.x;
    rect.y2 = q.y;
}

void CGraGroup::ConstrainPoint(int flags, int which, DPoint& p) const
{
    if ((flags & 2) == 0)
        return;
    // The far corner stays put and the width rules the height. With it at (10, 10) and p at (14,
    // 25), dx is 4 and p becomes (14, 14); at an equal y the square goes towards smaller y.
    const DPoint o = GetHandlePosition(Opposite(which));
    const double dx = Abs(p.x - o.x);
    p.y = p.y <= o.y ? o.y - dx : o.y + dx;
}

// ---------------------------------------------------------------- properties

int CGraGroup::GetPropertyCount() const
{
    return PROPERTIES;
}

bool CGraGroup::GetPropertyFlags(int n, int& out) const
{
    out = IsRow(n) ? kProperties[n].flags : 0;
    return true;
}

bool CGraGroup::GetPropertyUnit(int, int& out) const
{
    out = 0;
    return true;
}

bool CGraGroup::GetPropertyName(int n, ZuStringRef& out) const
{
    if (IsRow(n))
        SetLabel(out, kProperties[n].name);
    return true;
}

bool CGraGroup::GetPropertyDescription(int n, ZuStringRef& out) const
{
    if (IsRow(n))
        SetLabel(out, kProperties[n].description);
    return true;
}

bool CGraGroup::GetPropertyRange(int, double& min, double& max) const
{
    min = -2000.0;
    max = 2000.0;
    return true;
}

bool CGraGroup::GetPropertyStep(int, double& out) const
{
    out = 0.0;
    return true;
}

bool CGraGroup::GetPropertyValue(int n, double& out) const
{
    const DPoint c = PageToUserPoint(MidPoint(DPoint{rect.x1, rect.y1}, DPoint{rect.x2, rect.y2}));
    if (n == 0)
        out = c.x;
    else if (n == 1)
        out = c.y;
    else
        return false;
    return true;
}

// Turns the value into a displacement from the present centre and runs the save, transform, accept
// cycle on the members. With the centre at x 120 and a value of 150 for row 0, b is (30, 0). The
// centre comes from rect, which stays as it was until UpdateBoundingBox, so a second value set
// before that is measured from the old centre.
bool CGraGroup::SetPropertyValue(int n, double value)
{
    const DPoint c = PageToUserPoint(MidPoint(DPoint{rect.x1, rect.y1}, DPoint{rect.x2, rect.y2}));
    ChangeRecord move;
    std::memset(&move, 0, sizeof move);
    move.kind = 1;
    move.a = DPoint{0.0, 0.0};
    move.b = DPoint{n == 0 ? value - c.x : 0.0, n == 1 ? value - c.y : 0.0};
    // Transform works from what SaveGeometry kept, so the calls have to stay in this order.
    SaveGeometry(move);
    Transform(move, 0);
    AcceptsChange(move);
    return true;
}

bool CGraGroup::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    if (!IsRow(n)) {
        kind = 0;
        return false;
    }
    a = b = MidPoint(DPoint{rect.x1, rect.y1}, DPoint{rect.x2, rect.y2});
    kind = n == 0 ? 2 : 3;
    return true;
}

// ---------------------------------------------------------------- debugging, definitions, editing

bool CGraGroup::GetDebugText(ZuStringRef& out) const
{
    const DPoint u = PageToUserPoint(DPoint{rect.x1, rect.y1});
    SetDebugText(out, {{"  X=", u.x, 0},
                       {" Y=", u.y, 0},
                       {" dX=", rect.x2 - rect.x1, 0},
                       {" dY=", rect.y2 - rect.y1, 0}});
    if (tree_node.IsValid()) {
        // The label's 5 characters, at most 11 for a 32-bit int and the closing null take 17 of
        // the 32.
        char count[32];
        std::snprintf(count, sizeof count, " obj=%d", tree_node->GetSubtreeSize());
        out->AppendString(count);
    }
    return true;
}

void CGraGroup::GetDefinitionKinds(int* out) const
{
    SetKinds(out, {10, 15, 20, 25, 30, 31, 40, 41, 50, 51, 100, 101, 105, 120, 125, 126, 127, 0});
}

int CGraGroup::GetEditMode() const
{
    return edit_mode;
}

bool CGraGroup::SetEditMode(int mode)
{
    edit_mode = mode;
    for (bool& s : selected)
        s = false;
    return true;
}

int CGraGroup::IsEditing() const
{
    return editing;
}

bool CGraGroup::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraGroup::GetDefinition(int kind, ZuObjectRef& out) const
{
    ZuObjectRef candidate;
    bool answered = false;
    // The first member that answers sets the candidate and later ones are compared with it; a
    // member without this kind is passed over. The first mismatch ends the walk and makes agree
    // false, so out is written only after the whole walk has agreed.
    const bool agree = ForEachMember([&](const CGraObjectRef& member) {
        ZuObjectRef def;
        if (!member->GetDefinition(kind, def))
            return true;
        if (!answered) {
            candidate = def;
            answered = true;
            return true;
        }
        // Empty definitions agree only with empty ones.
        if (candidate.IsInvalid() || def.IsInvalid())
            return candidate.IsInvalid() && def.IsInvalid();
        return candidate->IsKindOf(CDefRef::RetRuntime()) && def->IsKindOf(CDefRef::RetRuntime()) &&
               CDefRef(candidate)->IsEqualCurrent(CDefRef(def));
    });
    if (!agree || !answered)
        return false;
    out = candidate;
    return true;
}

bool CGraGroup::SetDefinition(int kind, const ZuObjectRef& def)
{
    ForEachMember([&](const CGraObjectRef& member) {
        member->SetDefinition(kind, def);
        return true;
    });
    return true;
}

bool CGraGroup::PruneDefinitions()
{
    ForEachMember([&](const CGraObjectRef& member) {
        member->PruneDefinitions();
        return true;
    });
    return true;
}

bool CGraGroup::GetMissingDefinitions(int* kinds, int* count) const
{
    ForEachMember([&](const CGraObjectRef& member) {
        member->GetMissingDefinitions(kinds, count);
        return true;
    });
    return true;
}

// ---------------------------------------------------------------- hit tests and drawing

bool CGraGroup::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int flags)
{
    // At zoom 2 the band reaches 1.5 to each side of the edge: a box from 0 to 10 has its outer
    // limits at -1.5 and 11.5 and its inner ones at 1.5 and 8.5.
    const double d = 3.0 / zoom;
    DRect outer = box;
    NormaliseRect(outer);
    DRect inner = outer;
    InflateRect(outer, d);
    if (!IsPointInRect(p, outer))
        return false;
    InflateRect(inner, -d);
    // A box narrower than the band leaves no inside: all of it is band.
    if (inner.x1 > inner.x2 || inner.y1 > inner.y2 || !IsPointInRect(p, inner))
        return true;
    // A member hit ends the walk.
    return !ForEachMember(
        [&](const CGraObjectRef& member) { return !member->HitTest(port, p, zoom, flags); });
}

bool CGraGroup::Draw(CGraPortRef& port, int flags)
{
    const bool dashed = edit_mode == 0;
    // The pen is kept between draws, so edit modes other than 0 must write zeros over the dashes
    // left from mode 0.
    frame_pen->SetWidth(0.0);
    frame_pen->SetDash(0, dashed ? 4.0 : 0.0);
    frame_pen->SetGap(0, dashed ? 1.6 : 0.0);
    frame_pen->SetDash(1, dashed ? 0.1 : 0.0);
    frame_pen->SetGap(1, dashed ? 1.6 : 0.0);
    frame_pen->SetDashOffset(0.0);
    frame_colour->SetRGB(dashed ? 1.0 : 0.0, 0.0, 0.0);
    if ((flags & 0x01) != 0)
        port->SetPen(frame_pen);
    if ((flags & 0x02) != 0)
        port->SetPenColor(frame_colour);
    // The frame is drawn even when the flags ask for neither pen nor colour, and before the
    // members, so that they lie over it.
    port->DrawRect(DPoint{rect.x1, rect.y1}, DPoint{rect.x2, rect.y2}, 0.0, false, true);
    if ((flags & NO_MEMBERS) == 0) {
        ForEachMember([&](const CGraObjectRef& member) {
            member->Draw(port, flags);
            return true;
        });
    }
    return true;
}

bool CGraGroup::DrawShadow(CGraPortRef& port, int flags)
{
    if ((flags & NO_MEMBERS) == 0) {
        ForEachMember([&](const CGraObjectRef& member) {
            member->DrawShadow(port, flags);
            return true;
        });
    }
    return true;
}

bool CGraGroup::UpdateBoundingBox(CGraPortRef& port)
{
    // Starts from the frame's own corners, which stay the answer when no member gives a box.
    box = rect;
    NormaliseRect(box);
    CHitIndex::NoteChange(this);
    DRect all{0.0, 0.0, 0.0, 0.0}, shown{0.0, 0.0, 0.0, 0.0};
    ForEachMember([&](const CGraObjectRef& member) {
        member->UpdateBoundingBox(port);
        all = UnionRect(all, member->GetMeasuredBox());
        shown = UnionRect(shown, member->GetBoundingBox());
        return true;
    });
    // rect takes the union as well, which is how the frame, its handles and the centre follow the
    // members after a move.
    if (!IsRectNull(all)) {
        box = all;
        CHitIndex::NoteChange(this);
        rect = all;
    }
    // drawn takes in box too, so it covers the measured area even where the members show less.
    drawn = IsRectNull(shown) ? box : UnionRect(box, shown);
    drawn_with = box;
    return true;
}

DRect CGraGroup::GetBoundingBox() const
{
    // Exact comparison works here: drawn_with is a plain copy of box, so a difference means that
    // box was set some other way since.
    const bool same = drawn_with.x1 == box.x1 && drawn_with.y1 == box.y1 &&
                      drawn_with.x2 == box.x2 && drawn_with.y2 == box.y2;
    return same ? drawn : box;
}

// ---------------------------------------------------------------- storage

void CGraGroup::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    // RestoreInstance reads the same fields in the same order with the same marks, so a change to
    // one needs the same change in the other.
    s << ZuStorageSync::begin << tree_node << ZuStorageSync::mark;
    s << edit_mode << editing << ZuStorageSync::mark;
    s << rect.x1 << rect.y1 << rect.x2 << rect.y2 << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
}

// drawn and drawn_with are not read: a box that differs from drawn_with makes GetBoundingBox
// answer the box itself until the next measurement.
void CGraGroup::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> tree_node >> ZuStorageSync::mark;
    s >> edit_mode >> editing >> ZuStorageSync::mark;
    s >> rect.x1 >> rect.y1 >> rect.x2 >> rect.y2 >> ZuStorageSync::mark;
    s >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> ZuStorageSync::end;
    CHitIndex::NoteChange(this);
}
