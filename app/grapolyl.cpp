/*
 * Keeps a chain of vertices, open or closed, in which a vertex may carry a corner definition whose
 * length cuts both adjoining edges, and draws it as straight lines joined by corners. Vertex
 * bookkeeping goes through the view that Chain() builds over the members, while corners sit in a
 * parallel array that must be shifted in step with the vertices. Code that writes a single corner
 * calls EnsureCorners first; code that reads one goes through CornerAt or GetVertexCorner.
 * Drawing, shadow, box and hit test share the path from AppendPath, and segment hits use the bare
 * edges. Transform needs an earlier SaveGeometry.
 */
#include "app/grapolyl.h"
#include "app/hitindex.h"

#include <cmath>

#include "app/graport.h"
#include "app/polychain.h"
#include "app/graprops.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storageformat.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraPolyLine, "app/grapolyl", ZU_CLASS_PLAIN)

namespace {

// Texts in Latin-1. The range of "Choix point" ends at the count.
const GraProperty kProperties[CGraPolyLine::PROPERTIES] = {
    {"Position X", "Position horizontale", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position verticale", 0x8C0, 0, -2000.0, 2000.0, 0.0, -1},
    {"Choix point", "Num\xe9ro du point \xe0 modifier", 0xD00, 14, 1.0, 0.0, 1.0, 30},
    {"Position X", "Position point", 0x821, 0, -2000.0, 2000.0, 0.0, -1},
    {"Position Y", "Position point", 0x842, 0, -2000.0, 2000.0, 0.0, -1},
    {"Distance P", "Distance jusqu'au point pr\xe9\x63\xe9\x64\x65nt", 0x821, 0, 0.0, 2000.0, 0.0,
     -1},
    {"Inclinaison P", "Inclinaison du point pr\xe9\x63\xe9\x64\x65nt", 0x842, 13, 0.0, 6.283185307,
     0.3926990816875, -1},
    {"Distance S", "Distance jusqu'au point suivant", 0x821, 0, 0.0, 2000.0, 0.0, -1},
    {"Inclinaison S", "Inclinaison du point suivant", 0x842, 13, 0.0, 6.283185307, 0.3926990816875,
     -1},
    {"Retrait coins", "Retrait pour les coins", 0x880, 0, 0.0, 2000.0, 0.0, 30},
};

const GraPropertyTable kTable{kProperties, GraPropertyTable::WITH_OPTIONS};

// A clone of the definition (the same object when shared); none for none.
// A copy's corner, within SharedDefinitions, is the other's own.
CCornerDefRef CloneCorner(const ZuObjectRef& def, bool ofCopy = false)
{
    CCornerDefRef out;
    if (ofCopy)
        CloneInto(out, def);
    else
        CloneAlways(out, def);
    return out;
}

} // namespace

CGraPolyLine::CGraPolyLine()
{
    paint.Create();
    // Creates just the default corner; the per-vertex array is made later, by EnsureCorners or
    // RebuildCorners, when a corner is first needed.
    corner = ZuNew<CCornerDef>();
}

CGraPolyLine::~CGraPolyLine() {}

const GraPropertyTable* CGraPolyLine::PropertyTable() const
{
    return &kTable;
}

void CGraPolyLine::Delete()
{
    paint.Delete();
    DeleteDefinitions(corner);
    if (corners.IsValid()) {
        const ZuArrayRef array = corners;
        // The array's own size is used because a restored array need not have MAX_VERTICES places.
        const unsigned n = array->TotalCount();
        for (unsigned i = 0; i < n; i++) {
            if (array[i].IsValid())
                array[i]->Delete();
            // Emptying the place drops the reference to the deleted corner, also for anyone else
            // who holds the array.
            array[i] = CCornerDefRef();
        }
    }
    corners = CCornerDefArray();
    CGraObject::Delete();
}

// Builds a view of pointers into this object, so inserting, removing or selecting through it
// changes the members directly. The view must not outlive the object.
VertexChain<PolyVertex> CGraPolyLine::Chain() const
{
    // The const operations only read through the view.
    CGraPolyLine* self = const_cast<CGraPolyLine*>(this);
    return VertexChain<PolyVertex>{self->vertices, self->saved,    &self->count,
                                   &self->chosen,  self->selected, MAX_HANDLES};
}

void CGraPolyLine::CopyFrom(const CGraObjectRef& other)
{
    const CGraPolyLine* o = CGraPolyLineRef(other).CheckAndResolve();
    // Copying an object onto itself ends here, before any definition is replaced by a clone of
    // itself.
    if (o == this)
        return;
    CGraObject::CopyFrom(other);
    edit_mode = o->edit_mode;
    editing = o->editing;
    paint.CopyFrom(o->paint);
    CloneInto(corner, o->corner);
    Chain().CopyFrom(o->Chain());
    if (o->corners.IsInvalid()) {
        corners = CCornerDefArray();
    } else {
        // Makes sure there are MAX_VERTICES places to write; the loop then overwrites every one,
        // so nothing of the old corners stays.
        EnsureCorners();
        for (unsigned i = 0; i < MAX_VERTICES; i++) {
            // Read through CornerAt so that a short array or a foreign object in the source
            // arrives here as no corner.
            const CCornerDefRef theirs = o->CornerAt(int(i));
            corners[i] = CloneCorner(theirs, true);
        }
    }
    box = o->box;
    // The hit index has to hear of it whenever the box is replaced, here as in RestoreInstance.
    CHitIndex::NoteChange(this);
    saved_width = o->saved_width;
}

bool CGraPolyLine::GetTypeName(ZuStringRef& out) const
{
    SetLabel(out, "Polygone quelconque");
    return true;
}

int CGraPolyLine::GetIconId(int variant) const
{
    return IconOfVariant(variant, 23, 33);
}

// ---------------------------------------------------------------- geometry and corners

DPoint CGraPolyLine::GetCentroid() const
{
    return Chain().Centroid();
}

// Moves the vertices alone. Corners need no change, since they store a length and their points are
// computed from the vertices on demand.
void CGraPolyLine::Offset(const DPoint& d)
{
    for (int i = 0; i < count; i++) {
        vertices[i].p.x += d.x;
        vertices[i].p.y += d.y;
    }
}

int CGraPolyLine::NextIndex(int i) const
{
    return Chain().Next(i);
}

int CGraPolyLine::PrevIndex(int i) const
{
    return Chain().Prev(i);
}

bool CGraPolyLine::IsSegment(int s) const
{
    // Whether the closing segment from the last vertex to the first counts depends on the paint's
    // close definition.
    return Chain().IsSegment(s, paint.IsClosed());
}

CCornerDefRef CGraPolyLine::CornerAt(int i) const
{
    // Until the restored graph is awake the array is what the input made
    // it: a place past its end or a foreign object is no corner.
    if (corners.IsInvalid() || i < 0 || unsigned(i) >= corners->TotalCount())
        return CCornerDefRef();
    const ZuObjectRef& entry = ZuArrayRef(corners)[unsigned(i)];
    if (entry.IsInvalid() || !entry->IsKindOf(CCornerDefRef::RetRuntime()))
        return CCornerDefRef();
    return CCornerDefRef(entry);
}

// True when there is no array, or when it has exactly MAX_VERTICES places, each empty or holding a
// corner. An empty place is valid and means a plain vertex.
bool CGraPolyLine::CornersWellFormed() const
{
    if (corners.IsInvalid())
        return true;
    if (corners->TotalCount() != MAX_VERTICES)
        return false;
    for (unsigned i = 0; i < MAX_VERTICES; i++) {
        const ZuObjectRef& entry = ZuArrayRef(corners)[i];
        if (entry.IsValid() && !entry->IsKindOf(CCornerDefRef::RetRuntime()))
            return false;
    }
    return true;
}

// To be called before writing into the array by vertex index: afterwards it exists and has a place
// for every possible vertex. A well-formed array is kept as it is.
void CGraPolyLine::EnsureCorners()
{
    if (corners.IsValid() && CornersWellFormed())
        return;
    // A new array of 100 places, keeping the corners a restored one held.
    ZuArrayRef array = ZuNew<ZuArray>();
    array->SetSize(MAX_VERTICES);
    CCornerDefArray fresh = array;
    for (int i = 0; i < MAX_VERTICES; i++)
        fresh[unsigned(i)] = CornerAt(i);
    // Assigned last because CornerAt in the loop still reads the old array. With 60 old places,
    // corners 0 to 59 carry over and 60 to 99 stay empty.
    corners = fresh;
}

// Treats a SHARP corner as none, so handles and drawing have one case to test. Use CornerAt where
// the stored object itself matters.
CCornerDefRef CGraPolyLine::GetVertexCorner(int i) const
{
    const CCornerDefRef c = CornerAt(i);
    if (c.IsInvalid() || c->GetValue() == CCornerDef::SHARP)
        return CCornerDefRef();
    return c;
}

// Lies at the corner's full length from the vertex towards the previous one, even if that is
// longer than the edge. The handle therefore shows the length as set; GetDrawnEntry gives the
// shortened point used for drawing.
DPoint CGraPolyLine::GetCornerEntry(int i) const
{
    const CCornerDefRef c = GetVertexCorner(i);
    if (c.IsInvalid())
        return vertices[i].p;
    return PointTowards(vertices[i].p, vertices[PrevIndex(i)].p, c->GetLength());
}

DPoint CGraPolyLine::GetCornerExit(int i) const
{
    const CCornerDefRef c = GetVertexCorner(i);
    if (c.IsInvalid())
        return vertices[i].p;
    return PointTowards(vertices[i].p, vertices[NextIndex(i)].p, c->GetLength());
}

namespace {

// Limits a corner to half its edge, so that the corners at both ends cannot overlap. On an edge of
// 100, lengths 70 and 30 are drawn as 50 and 30, and the two points stay 20 apart.
DPoint DrawnTowards(const DPoint& corner, const DPoint& towards, double length)
{
    const double half = 0.5 * Distance(corner, towards);
    return PointTowards(corner, towards, length > half ? half : length);
}

} // namespace

DPoint CGraPolyLine::GetDrawnEntry(int i) const
{
    const CCornerDefRef c = GetVertexCorner(i);
    if (c.IsInvalid())
        return vertices[i].p;
    return DrawnTowards(vertices[i].p, vertices[PrevIndex(i)].p, c->GetLength());
}

DPoint CGraPolyLine::GetDrawnExit(int i) const
{
    const CCornerDefRef c = GetVertexCorner(i);
    if (c.IsInvalid())
        return vertices[i].p;
    return DrawnTowards(vertices[i].p, vertices[NextIndex(i)].p, c->GetLength());
}

// Gives every place its own copy of the model, replacing corners that were set singly. Separate
// copies let a handle change the length at one vertex without touching the others.
void CGraPolyLine::RebuildCorners(const CCornerDefRef& model)
{
    if (model.IsInvalid() || model->GetValue() == CCornerDef::SHARP) {
        // No array at all stands for a chain without corners, so a sharp model needs no objects.
        corners = CCornerDefArray();
        return;
    }
    ZuArrayRef array = ZuNew<ZuArray>();
    array->SetSize(MAX_VERTICES);
    CCornerDefArray fresh = array;
    // Places beyond the current count are filled too, so a vertex appended later by SetPoints
    // already finds its corner there.
    for (unsigned i = 0; i < MAX_VERTICES; i++) {
        CCornerDefRef c = ZuNew<CCornerDef>();
        c->CopyFrom(model);
        fresh[i] = c;
    }
    corners = fresh;
}

void CGraPolyLine::MoveHandleLinked(int n, const DPoint& point)
{
    if (!IsHandle(n))
        return;
    // Three handles belong to each vertex: 6, 7 and 8 are the corner entry, the point itself and
    // the corner exit of vertex 2.
    const int v = n / 3;
    if (n % 3 == 1) {
        vertices[v].p = point;
        return;
    }
    EnsureCorners();
    // CornerAt rather than GetVertexCorner, so an existing corner is reused with its value, even a
    // sharp one; a new one is made just for an empty place.
    CCornerDefRef c = CornerAt(v);
    if (c.IsInvalid()) {
        c = ZuNew<CCornerDef>();
        c->SetValue(112);
        corners[unsigned(v)] = c;
    }
    // Only the distance counts: the same length cuts both edges.
    c->SetLength(Distance(vertices[v].p, point));
}

// ---------------------------------------------------------------- handles

int CGraPolyLine::GetHandleCount() const
{
    return 3 * count;
}

int CGraPolyLine::GetHandleType(int n) const
{
    if (!IsHandle(n))
        return 0;
    if (n % 3 == 1)
        return n / 3 == chosen ? 9 : 2;
    // Type 1 marks an entry or exit handle that coincides with its vertex because there is no
    // corner to show.
    return GetVertexCorner(n / 3).IsValid() ? 3 : 1;
}

DPoint CGraPolyLine::GetHandlePosition(int n) const
{
    if (!IsHandle(n))
        return DPoint{0.0, 0.0};
    switch (n % 3) {
    case 0:
        return GetCornerEntry(n / 3);
    case 1:
        return vertices[n / 3].p;
    default:
        return GetCornerExit(n / 3);
    }
}

// Moves principal points only and ignores entry and exit handles. Unlike MoveHandle, it leaves the
// chosen vertex as it was.
void CGraPolyLine::SetHandlePosition(int n, const DPoint& p)
{
    if (IsHandle(n) && n % 3 == 1)
        vertices[n / 3].p = p;
}

void CGraPolyLine::MoveHandle(int n, const DPoint& p)
{
    if (!IsHandle(n))
        return;
    MoveHandleLinked(n, p);
    chosen = n / 3;
}

void CGraPolyLine::SelectHandle(int n)
{
    Chain().Select(editing, n);
}

bool CGraPolyLine::IsHandleSelected(int n) const
{
    return Chain().IsSelected(editing, n);
}

// Takes the snapshot of points and pen width from which Transform computes.
bool CGraPolyLine::SaveGeometry(const ChangeRecord&)
{
    Chain().Save();
    saved_width = paint.PenWidth();
    return true;
}

// Starts from the saved points at each call, so repeated calls during one drag do not add up:
// scaling by 2 and then by 3 about the origin takes a saved x of 10 to 30, not 60. Corner lengths
// are not changed.
bool CGraPolyLine::Transform(const ChangeRecord& change, int flags)
{
    const bool any = Chain().AnySelected();
    for (int i = 0; i < count; i++) {
        // Index 3 * i + 1 is the principal handle of vertex i; a vertex selected there keeps its
        // present position.
        if (selected[3 * i + 1] != 0)
            continue;
        DPoint p = saved[i].p;
        TransformPoints(p, p, change);
        vertices[i].p = p;
    }
    // The pen follows the change only when the whole object is transformed, that is with no handle
    // selected, and again from the saved width.
    if (!any)
        paint.View().ScalePen(saved_width, change, flags);
    return true;
}

bool CGraPolyLine::AcceptsChange(const ChangeRecord&)
{
    return true;
}

bool CGraPolyLine::SetPoints(const DPoint* points, int)
{
    if (points == nullptr || count >= MAX_VERTICES)
        return false;
    // The first point makes two vertices at the same place: the start, and the end that PlacePoint
    // then moves.
    if (count == 0) {
        vertices[0] = PolyVertex{points[0], 0};
        vertices[1] = PolyVertex{points[0], 1};
        count = 2;
        return true;
    }
    // The end mark passes from the former last vertex to the new one. The check on count above
    // guarantees that index count is within the array.
    vertices[count - 1].end = 0;
    vertices[count] = PolyVertex{points[0], 1};
    count++;
    return true;
}

// With flag bit 2, aligns the point to an axis through the previous vertex; otherwise, or for an
// index that is no vertex, leaves it alone.
void CGraPolyLine::ConstrainPoint(int flags, int n, DPoint& p) const
{
    if ((flags & 2) == 0 || !IsVertex(n))
        return;
    SnapToAxis(vertices[PrevIndex(n)].p, p);
}

void CGraPolyLine::PlacePoint(const DPoint& p, int flags)
{
    if (count == 0)
        return;
    DPoint q = p;
    ConstrainPoint(flags, count - 1, q);
    vertices[count - 1].p = q;
}

bool CGraPolyLine::DragPoint(const DPoint& p, int flags)
{
    PlacePoint(p, flags);
    // A first segment of no length is reduced to a lone vertex. Pressed and dragged at (5, 5),
    // count goes from 2 to 1; at (6, 5) both vertices remain. The comparison is exact, without
    // tolerance.
    if (count == 2 && vertices[0].p.x == vertices[1].p.x && vertices[0].p.y == vertices[1].p.y)
        count = 1;
    return count < MAX_VERTICES;
}

bool CGraPolyLine::CanRemovePoint() const
{
    return count > 1;
}

void CGraPolyLine::RemoveLastPoint()
{
    Chain().RemoveLast();
}

// ---------------------------------------------------------------- palette and editing

void CGraPolyLine::GetPropertyLayout(int handle, int segment, int, int, int* out) const
{
    if (out == nullptr)
        return;
    out = BeginPalette(out);
    // Records whether a command was written, which EndPalette needs to finish the list.
    bool wrote = false;
    if (segment != -1 && IsSegment(segment)) {
        out = PaletteEntry(out, CMD_ADD);
        wrote = true;
    }
    // Removal is offered on principal handles alone and from three vertices up, so at least two
    // remain. EditPoints itself accepts any of the vertex's three handles.
    if (handle != -1 && IsHandle(handle) && count >= 3 && handle % 3 == 1) {
        out = PaletteEntry(out, CMD_REMOVE);
        wrote = true;
    }
    EndPalette(out, wrote);
}

void CGraPolyLine::EditPoints(int handle, int segment, const DPoint& point, int command)
{
    if (command == CMD_ADD && segment != -1 && IsSegment(segment) && count < MAX_VERTICES) {
        const int s = segment;
        // The corners move with their vertices; the new vertex has none.
        if (corners.IsValid()) {
            EnsureCorners();
            // Runs downwards so that each corner is read before its place is overwritten, and
            // before Insert, while count is still the old one. With 4 vertices and segment 1,
            // corner 3 goes to 4 and 2 to 3, and place 2 is emptied for the new vertex.
            for (int i = count; i > s + 1; i--)
                corners[unsigned(i)] = CornerAt(i - 1);
            corners[unsigned(s + 1)] = CCornerDefRef();
        }
        Chain().Insert(s);
        vertices[s + 1] = PolyVertex{point, 0};
    }
    if (command == CMD_REMOVE && handle != -1 && IsHandle(handle) && count >= 3) {
        const int v = handle / 3;
        if (corners.IsValid()) {
            EnsureCorners();
            // Runs upwards for the same reason. Removing vertex 1 of 4 moves corner 2 to 1 and 3
            // to 2.
            for (int i = v; i < count - 1; i++)
                corners[unsigned(i)] = CornerAt(i + 1);
            // Without this the old last corner would stay behind and appear on the next vertex
            // appended.
            corners[unsigned(count - 1)] = CCornerDefRef();
        }
        Chain().Remove(v);
    }
}

// ---------------------------------------------------------------- properties

bool CGraPolyLine::GetPropertyRange(int n, double& min, double& max) const
{
    if (!CGraObject::GetPropertyRange(n, min, max))
        return false;
    if (n == 2)
        max = double(count);
    return true;
}

bool CGraPolyLine::GetPropertyOption(int n, int& out) const
{
    // A row outside the table answers -1 too.
    out = -1;
    return CGraObject::GetPropertyOption(n, out);
}

bool CGraPolyLine::GetPropertyValue(int n, double& out) const
{
    if (!kTable.Has(n))
        return false;
    // The two centroid rows need no chosen vertex; all later rows describe the chosen one and fail
    // without it.
    if (n < 2) {
        const DPoint c = PageToUserPoint(GetCentroid());
        out = n == 0 ? c.x : c.y;
        return true;
    }
    if (!IsVertex(chosen))
        return false;
    const DPoint& v = vertices[chosen].p;
    const DPoint& prev = vertices[PrevIndex(chosen)].p;
    const DPoint& next = vertices[NextIndex(chosen)].p;
    switch (n) {
    case 2:
        // Shown to the user counting from 1, while chosen counts from 0.
        out = chosen + 1;
        break;
    case 3:
        out = PageToUserPoint(v).x;
        break;
    case 4:
        out = PageToUserPoint(v).y;
        break;
    case 5:
        out = Distance(v, prev);
        break;
    case 6:
        out = Inclination(v, prev);
        break;
    case 7:
        out = Distance(v, next);
        break;
    case 8:
        out = Inclination(v, next);
        break;
    default:
        // Measured to the full-length entry point, not the drawn one. A sharp corner gives 0
        // because its entry is the vertex itself.
        out = CornerAt(chosen).IsValid() ? Distance(v, GetCornerEntry(chosen)) : 0.0;
        break;
    }
    return true;
}

bool CGraPolyLine::SetPropertyValue(int n, double value)
{
    // A value that is no number moves nothing.
    if (!kTable.Has(n) || !std::isfinite(value))
        return false;
    if (n < 2) {
        const DPoint c = PageToUserPoint(GetCentroid());
        Offset(n == 0 ? DPoint{value - c.x, 0.0} : DPoint{0.0, value - c.y});
        return IsVertex(chosen);
    }
    if (n == 2) {
        chosen = PointOfNumber(value, count);
        return chosen >= 0;
    }
    if (!IsVertex(chosen))
        return false;
    const DPoint v = vertices[chosen].p;
    const int prev = PrevIndex(chosen);
    const int next = NextIndex(chosen);
    const DPoint pp = vertices[prev].p;
    const DPoint np = vertices[next].p;
    switch (n) {
    case 3:
        MoveHandleLinked(3 * chosen + 1, UserToPagePoint(DPoint{value, PageToUserPoint(v).y}));
        break;
    case 4:
        MoveHandleLinked(3 * chosen + 1, UserToPagePoint(DPoint{PageToUserPoint(v).x, value}));
        break;
    case 5:
        // Setting a distance moves the neighbour and keeps the chosen vertex fixed. With the
        // chosen vertex at (0, 0) and the previous one at (3, 4), a value of 10 keeps the
        // direction and puts the previous one at (6, 8).
        MoveHandleLinked(3 * prev + 1, PolarPoint(v, value, Inclination(v, pp)));
        break;
    case 6:
        // The angle rows turn the neighbour about the chosen vertex at its present distance.
        MoveHandleLinked(3 * prev + 1, PolarPoint(v, Distance(v, pp), value));
        break;
    case 7:
        MoveHandleLinked(3 * next + 1, PolarPoint(v, value, Inclination(v, np)));
        break;
    case 8:
        MoveHandleLinked(3 * next + 1, PolarPoint(v, Distance(v, np), value));
        break;
    default: {
        const double length = value < 0.0 ? 0.0 : value;
        // Without a corner the entry is the vertex itself and the inclination says nothing, which
        // does no harm: MoveHandleLinked takes just the distance from the point.
        const DPoint entry = GetCornerEntry(chosen);
        MoveHandleLinked(3 * chosen, PolarPoint(v, length, Inclination(v, entry)));
        break;
    }
    }
    return true;
}

bool CGraPolyLine::GetPropertyHandles(int n, DPoint& a, DPoint& b, int& kind) const
{
    if (!kTable.Has(n))
        return false;
    if (n < 2) {
        a = b = GetCentroid();
        kind = n == 0 ? 2 : 3;
        return true;
    }
    if (!IsVertex(chosen))
        return false;
    // Indexed by property row. The first two entries repeat what the early return above gives, so
    // that row numbers can be used directly.
    static const int kinds[PROPERTIES] = {2, 3, 1, 2, 3, 4, 7, 4, 7, 4};
    kind = kinds[n];
    a = vertices[chosen].p;
    switch (n) {
    case 5:
    case 6:
        b = vertices[PrevIndex(chosen)].p;
        break;
    case 7:
    case 8:
        b = vertices[NextIndex(chosen)].p;
        break;
    case 9:
        b = GetCornerEntry(chosen);
        break;
    default:
        b = a;
        break;
    }
    return true;
}

// ---------------------------------------------------------------- definitions and editing

bool CGraPolyLine::GetDebugText(ZuStringRef& out) const
{
    SetVertexDebugText(out, count);
    return true;
}

void CGraPolyLine::GetDefinitionKinds(int* out) const
{
    SetKinds(out, {10, 11, 12, 15, 18, 20, 21, 22, 25, 30, 100, 102, 101, 105, 0});
}

int CGraPolyLine::GetEditMode() const
{
    return edit_mode;
}

bool CGraPolyLine::SetEditMode(int mode)
{
    edit_mode = mode;
    Chain().ClearMarks();
    return true;
}

int CGraPolyLine::IsEditing() const
{
    return editing;
}

bool CGraPolyLine::SetEditing(int e)
{
    editing = e;
    return true;
}

bool CGraPolyLine::GetDefinition(int kind, ZuObjectRef& out) const
{
    if (PolyPaint::IsKind(kind))
        return paint.Get(kind, out);
    if (kind == CORNER_KIND) {
        // Answers for the chosen vertex if there is one, otherwise with the default corner. The
        // result may be an empty reference although the call returns true.
        if (IsVertex(chosen))
            out = CornerAt(chosen);
        else
            out = corner;
        return true;
    }
    return CGraObject::GetDefinition(kind, out);
}

bool CGraPolyLine::SetDefinition(int kind, const ZuObjectRef& def)
{
    if (PolyPaint::IsKind(kind))
        return paint.Set(kind, def);
    if (kind != CORNER_KIND)
        return CGraObject::SetDefinition(kind, def);
    // Only corners fit; an empty one has nothing to give.
    if (def.IsInvalid() || !def->IsKindOf(CCornerDefRef::RetRuntime()))
        return false;
    // With no vertex chosen the corner becomes the default and is applied to the whole chain,
    // overriding single corners. With one chosen, that vertex alone changes.
    if (chosen == -1) {
        corner = CloneCorner(def);
        RebuildCorners(corner);
    } else if (IsVertex(chosen)) {
        EnsureCorners();
        corners[unsigned(chosen)] = CloneCorner(def);
    }
    return true;
}

bool CGraPolyLine::PruneDefinitions()
{
    paint.Prune();
    if (corners.IsValid()) {
        EnsureCorners();
        for (int i = 0; i < MAX_VERTICES; i++) {
            const CCornerDefRef c = CornerAt(i);
            // A sharp corner draws the same as none, so its object can go. The array itself stays,
            // even when all its places end up empty.
            if (c.IsInvalid() || c->GetValue() == CCornerDef::SHARP)
                corners[unsigned(i)] = CCornerDefRef();
        }
    }
    return CGraObject::PruneDefinitions();
}

bool CGraPolyLine::GetMissingDefinitions(int* kinds, int* n) const
{
    paint.AddMissing(kinds, n);
    return CGraObject::GetMissingDefinitions(kinds, n);
}

// ---------------------------------------------------------------- drawing and hit tests

void CGraPolyLine::AppendPath(CGraPortRef& port) const
{
    // Without a vertex there is no outline (and nothing to close).
    if (count == 0)
        return;
    // c is the point reached so far. Starting at the entry of vertex 0 lets its corner be drawn
    // first; each turn then draws the corner of i and the line to the entry of i + 1.
    DPoint c = GetDrawnEntry(0);
    for (int i = 0; i + 1 < count; i++) {
        const CCornerDefRef k = GetVertexCorner(i);
        if (k.IsValid()) {
            const DPoint e = GetDrawnExit(i);
            // The end points are the shortened ones, while the length passed is the corner's full
            // one.
            const_cast<CGraPolyLine*>(this)->DrawCorner(port, c, e, vertices[i].p, k->GetLength(),
                                                        k->GetValue());
            c = e;
        }
        const DPoint n = GetDrawnEntry(i + 1);
        port->DrawLine(c, n);
        c = n;
    }
    // The loop stops before the last vertex, so its corner is drawn here; for a lone vertex this
    // is the only step that can draw one.
    const int last = count - 1;
    const CCornerDefRef k = GetVertexCorner(last);
    if (k.IsValid()) {
        const DPoint e = GetDrawnExit(last);
        const_cast<CGraPolyLine*>(this)->DrawCorner(port, c, e, vertices[last].p, k->GetLength(),
                                                    k->GetValue());
        c = e;
    }
    // Ends at the point where the path began, so the outline meets itself exactly.
    if (paint.IsClosed())
        port->DrawLine(c, GetDrawnEntry(0));
}

bool CGraPolyLine::Draw(CGraPortRef& port, int flags)
{
    // Bits 8 and 16 select outline drawing, which never fills; other nonzero flags fill, and 0
    // does not.
    const bool outline = (flags & (8 | 16)) != 0;
    const bool fill = flags != 0 && !outline;
    paint.SetForDraw(port, flags);
    if (outline) {
        for (int i = 0; i < count; i++) {
            if (GetVertexCorner(i).IsInvalid())
                continue;
            // In outline mode, the two lines from the vertex to the ends of its corner show the
            // tip that the corner cuts off.
            port->DrawLine(vertices[i].p, GetDrawnEntry(i));
            port->DrawLine(vertices[i].p, GetDrawnExit(i));
        }
        if (count == 1)
            DrawVertexCross(port, vertices[0].p);
    }
    PaintOutline(port, fill, paint.IsClosed(), [&] { AppendPath(port); });
    return true;
}

bool CGraPolyLine::DrawShadow(CGraPortRef& port, int flags)
{
    return DrawOutlineShadow(port, flags, paint.View(), [&] { AppendPath(port); });
}

bool CGraPolyLine::UpdateBoundingBox(CGraPortRef& port)
{
    return MeasureOutline(port, paint.View(), paint.IsClosed(), [&] { AppendPath(port); });
}

bool CGraPolyLine::MeasuresBoxAlone() const
{
    // Compares the exact runtime class, so a derived class that does not override this answers
    // false.
    return RetRuntime() == CGraPolyLineRef::RetRuntime();
}

bool CGraPolyLine::HitTest(CGraPortRef& port, const DPoint& p, double zoom, int fill)
{
    // The interior counts as hit only if the caller asks for it and the fill is visible.
    const bool testFill = paint.FillVisible() && fill != 0;
    return HitOutline(port, paint.View(), p, zoom, testFill, paint.StrokeVisible(),
                      paint.IsClosed(), [&] { AppendPath(port); });
}

int CGraPolyLine::HitTestSegment(CGraPortRef& port, const DPoint& p, double zoom, int)
{
    // Tests the full edges between vertices and ignores corners, so a point on the cut-off tip
    // still finds its segment. The index returned is the one IsSegment and EditPoints expect.
    return HitSegment(port, paint.View(), box, p, zoom, count, paint.IsClosed(),
                      [&](int i, int j) { port->DrawLine(vertices[i].p, vertices[j].p); });
}

// ---------------------------------------------------------------- storage

void CGraPolyLine::Awake()
{
    CGraObject::Awake();
    if (!CornersWellFormed())
        Zuvi_StorageFormat::BadData("CGraPolyLine: vertex corners not 100 corners", __LINE__);
}

// The order of fields here and in RestoreInstance must stay the same. The chosen vertex, the saved
// copy and the selection are not written.
void CGraPolyLine::StoreInstance(const ZuStorageRef& s)
{
    CGraObject::StoreInstance(s);
    s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
    paint.Store(s);
    s << ZuStorageSync::mark << corner << ZuArrayRef(corners);
    s << count << ZuStorageSync::repeat;
    for (int i = 0; i < count; i++) {
        const PolyVertex& v = vertices[i];
        s << ZuStorageSync::begin << v.p.x << v.p.y << int(v.end) << ZuStorageSync::end;
    }
    s << ZuStorageSync::end_repeat << ZuStorageSync::mark;
    s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
}

void CGraPolyLine::RestoreInstance(const ZuStorageRef& s)
{
    CGraObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> edit_mode >> editing >> ZuStorageSync::mark;
    paint.Restore(s);
    s >> ZuStorageSync::mark >> corner;
    // The array's places are read after this record: Awake checks them.
    ZuArrayRef array;
    s >> array;
    // Reads the count together with the repeat mark that StoreInstance writes after it.
    const int stored = RestoreVertexCount(s, MAX_VERTICES);
    // Vertices, like the array and the box, are first read into locals and assigned once the
    // record has been read to its end, so a read that fails midway leaves those members unchanged.
    PolyVertex read[MAX_VERTICES] = {};
    for (int i = 0; i < stored; i++)
        s >> ZuStorageSync::begin >> read[i].p.x >> read[i].p.y >> read[i].end >>
            ZuStorageSync::end;
    s >> ZuStorageSync::end_repeat >> ZuStorageSync::mark;
    DRect b{0.0, 0.0, 0.0, 0.0};
    s >> b.x1 >> b.y1 >> b.x2 >> b.y2 >> ZuStorageSync::end;
    corners = array;
    count = stored;
    for (int i = 0; i < count; i++)
        vertices[i] = read[i];
    box = b;
    CHitIndex::NoteChange(this);
}

DRect CGraPolyLine::GetOutlineBox() const
{
    const DRect r = CGraObject::GetOutlineBox();
    // The cross that Draw makes for a lone vertex extends beyond the ordinary box, so it has to be
    // added here.
    return count == 1 ? UnionRect(r, VertexCrossBox(vertices[0].p)) : r;
}
