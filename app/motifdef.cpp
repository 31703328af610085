/*
 * Keeps the state of a fill: its kind per value index, the hatching and placement numbers, and a
 * gradient whose kind fixes the length and layout of one array of doubles. Readers go through
 * Placing(), which falls back to shared defaults, while setters go through WritablePlacing(),
 * which makes the fill's own block at the first write. Changing the gradient kind or the bits of a
 * mesh sizes the array anew and fills in default geometry, so single points are set after those.
 * Copying and restoring set the fields directly, since the setters would rebuild the geometry.
 */
#include "app/motifdef.h"

#include <algorithm>
#include <cstring>

#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CMotifDef, "app/motifdef", ZU_CLASS_PLAIN)

namespace {

// An angle of 45 degrees in radians. It agrees with pi/4 to ten decimals and no further, so a
// hatch angle computed as pi/4 is not equal to this default and counts as a change.
const double kQuarterTurn = 0.785398163375;

int ClampColors(long long n)
{
    if (n < CMotifDef::MIN_COLORS)
        return CMotifDef::MIN_COLORS;
    return n > CMotifDef::MAX_COLORS ? int(CMotifDef::MAX_COLORS) : int(n);
}

double ClampStep(double v)
{
    // A step that is not a number is no step at all: the smallest one.
    return v >= 0.1 ? v : 0.1;
}

bool InHatches(int i)
{
    return i >= 0 && i < CMotifDef::HATCHES;
}

} // namespace

// The values are matched to PlacingPart by position alone, so a field moved there must move here
// too; the compiler would not notice two doubles swapped. The struct holds 25 doubles and nothing
// else, which is what lets memcmp compare it.
const CMotifDef::PlacingPart CMotifDef::kNewPlacing = {
    {1.0, 1.0, 1.0, 1.0},
    {10.0, 10.0, 10.0, 10.0},
    {kQuarterTurn, kQuarterTurn, kQuarterTurn, kQuarterTurn},
    0.0, // origin
    0.0,
    0.0, // offset
    0.0,
    0.0, // perspective
    0.0,
    10.0, // step
    10.0,
    0.8, // occupied
    0.8,
    0.0, // global angle
    0.0, // motif angle
    0.0, // variation
};

CMotifDef::CMotifDef() : gradient_kind(GRADIENT_NONE), color_count(MIN_COLORS), mesh_flags(0)
{
    SetAllValues(KIND_UNIFORM);
    SetGradientType(GRADIENT_NONE);
}

CMotifDef::~CMotifDef()
{
    // The block belongs to this fill alone; CopyFrom copies its contents and not the pointer, so
    // no other fill frees it.
    if (placing != nullptr)
        ZuMemZone::FreeAnyZone(placing, __LINE__, ZU_SRC_FILE);
}

CMotifDef::PlacingPart& CMotifDef::WritablePlacing()
{
    if (placing == nullptr) {
        // In the fill's zone, as the fill itself.
        void* block =
            AllocPart(unsigned(sizeof(PlacingPart)), "CMotifDef placing", __LINE__, ZU_SRC_FILE);
        // The defaults go in before a reference is handed out, so a setter that writes one number
        // leaves the other 24 at what Placing() reported until then.
        placing = static_cast<PlacingPart*>(std::memcpy(block, &kNewPlacing, sizeof(PlacingPart)));
    }
    return *placing;
}

// Setters do not call this, so a fill set back to its defaults by hand keeps its block until a
// later copy or restore. The comparison is by bytes: a -0.0 in place of 0.0 keeps the block,
// although IsEqualCurrent finds no difference.
void CMotifDef::DropPlainPlacing()
{
    if (placing != nullptr && std::memcmp(placing, &kNewPlacing, sizeof(PlacingPart)) == 0) {
        ZuMemZone::FreeAnyZone(placing, __LINE__, ZU_SRC_FILE);
        placing = nullptr;
    }
}

// Compares the value at this fill's current index in both fills, then the parts that do not depend
// on the index. A NaN in the placement or the points makes the result false, even against an exact
// copy.
bool CMotifDef::IsEqualCurrent(const CDefRef& other) const
{
    CMotifDefRef ref(other);
    const CMotifDef* o = ref.CheckAndResolve();
    if (values[index] != o->values[index])
        return false;
    const PlacingPart& a = Placing();
    const PlacingPart& b = o->Placing();
    for (int i = 0; i < HATCHES; ++i)
        if (a.hatch_thickness[i] != b.hatch_thickness[i] ||
            a.hatch_spacing[i] != b.hatch_spacing[i] || a.hatch_angle[i] != b.hatch_angle[i])
            return false;
    if (a.origin_x != b.origin_x || a.origin_y != b.origin_y ||
        a.occupied_width != b.occupied_width || a.occupied_height != b.occupied_height ||
        a.step_x != b.step_x || a.step_y != b.step_y || a.offset_x != b.offset_x ||
        a.offset_y != b.offset_y || a.perspective_x != b.perspective_x ||
        a.perspective_y != b.perspective_y || a.global_angle != b.global_angle ||
        a.motif_angle != b.motif_angle || a.variation != b.variation)
        return false;
    if (gradient_kind != o->gradient_kind || color_count != o->color_count ||
        mesh_flags != o->mesh_flags)
        return false;
    const unsigned n = points.RetCount();
    if (n != o->points.RetCount())
        return false;
    for (unsigned i = 0; i < n; ++i)
        if (points.At(i) != o->points.At(i))
            return false;
    return true;
}

void CMotifDef::CopyFrom(const CDefRef& other)
{
    CMotifDefRef ref(other);
    const CMotifDef* o = ref.CheckAndResolve();
    if (o == this)
        return;
    CDef::CopyFrom(other);
    // Three cases: a source block is copied into this fill's own; without one, a block here is
    // reset to the defaults for DropPlainPlacing to free; with neither, nothing is allocated.
    if (o->placing != nullptr)
        WritablePlacing() = *o->placing;
    else if (placing != nullptr)
        WritablePlacing() = kNewPlacing;
    DropPlainPlacing();
    // Assigned directly: SetGradientType would reset the colour count and the bits, and
    // SetMeshFlags would rebuild a mesh.
    gradient_kind = o->gradient_kind;
    color_count = o->color_count;
    mesh_flags = o->mesh_flags;
    const unsigned n = o->points.RetCount();
    points.Resize(n);
    for (unsigned i = 0; i < n; ++i)
        points.At(i) = o->points.At(i);
}

void CMotifDef::CloneTo(CDefRef& out) const
{
    CloneSelf(out);
}

int CMotifDef::GetType() const
{
    return 30;
}

bool CMotifDef::SetValue(int kind)
{
    values[index] = kind;
    if (kind == KIND_GRADIENT) {
        if (gradient_kind == GRADIENT_NONE)
            SetGradientType(GRADIENT_AXIAL);
    } else {
        SetGradientType(GRADIENT_NONE);
    }
    return true;
}

double CMotifDef::GetHatchThickness(int i) const
{
    return InHatches(i) ? Placing().hatch_thickness[i] : 0.0;
}

double CMotifDef::GetHatchSpacing(int i) const
{
    return InHatches(i) ? Placing().hatch_spacing[i] : 0.0;
}

double CMotifDef::GetHatchAngle(int i) const
{
    return InHatches(i) ? Placing().hatch_angle[i] : 0.0;
}

bool CMotifDef::SetHatchThickness(int i, double v)
{
    // Tested before WritablePlacing(), so that a refused index does not allocate a block.
    if (!InHatches(i))
        return false;
    WritablePlacing().hatch_thickness[i] = v;
    return true;
}

bool CMotifDef::SetHatchSpacing(int i, double v)
{
    if (!InHatches(i))
        return false;
    WritablePlacing().hatch_spacing[i] = v;
    return true;
}

bool CMotifDef::SetHatchAngle(int i, double v)
{
    if (!InHatches(i))
        return false;
    WritablePlacing().hatch_angle[i] = v;
    return true;
}

bool CMotifDef::SetStepX(double v)
{
    WritablePlacing().step_x = ClampStep(v);
    return true;
}

bool CMotifDef::SetStepY(double v)
{
    WritablePlacing().step_y = ClampStep(v);
    return true;
}

int CMotifDef::CountKindValues() const
{
    switch (values[index]) {
    case KIND_GRADIENT:
    case KIND_HATCHING:
    case KIND_CHECKER:
        return 2;
    case KIND_SPECIAL:
        return 7;
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Gradient geometry
// ---------------------------------------------------------------------------
void CMotifDef::ResizePoints(unsigned n)
{
    // The defaults of a new layout start from zeros, not from what the
    // previous layout left in its places.
    points.Resize(0);
    points.Resize(n);
}

bool CMotifDef::SetGradientType(int kind)
{
    // The kind, the bits and the colour count are set before the geometry: ResetGradientPoints and
    // MeshRecordLength branch on the kind, and the colour positions are computed from the count.
    gradient_kind = kind;
    mesh_flags = 0;
    color_count = MIN_COLORS;
    switch (kind) {
    case GRADIENT_AXIAL:
        // 3 parameters, 10 positions and 10 further numbers, enough for the most colours whatever
        // the count is. With two colours the reset puts 1.0 at index 3 and leaves the other
        // positions 0.
        ResizePoints(23);
        points.At(0) = kQuarterTurn;
        points.At(1) = 1.0;
        points.At(2) = 1.0;
        ResetGradientPoints();
        return true;
    case GRADIENT_RADIAL:
        ResizePoints(26);
        points.At(2) = 1.0;
        ResetGradientPoints();
        return true;
    case GRADIENT_RECT:
        // The pane's first variant, the one with two colours, in step with the count set above.
        // ResetGradientPoints has no case for this kind and leaves both numbers 0.
        mesh_flags = 2;
        ResizePoints(2);
        ResetGradientPoints();
        return true;
    case GRADIENT_TRIANGLES:
    case GRADIENT_CURVES:
        color_count = MAX_COLORS;
        // 0x10000 | 0x800 gives 3 rows and 3 columns: 36 numbers for triangles, 171 for curves.
        // SetMeshFlags also builds the points.
        return SetMeshFlags(0x10800);
    default:
        ResizePoints(0);
        ResetGradientPoints();
        return true;
    }
}

bool CMotifDef::SetColorCount(int n)
{
    color_count = ClampColors(n);
    return true;
}

// For a mesh kind the geometry is replaced even when the size stays the same, so moved vertices
// and chosen colours are lost. Other kinds keep their points and take the bits alone.
bool CMotifDef::SetMeshFlags(unsigned flags)
{
    mesh_flags = flags;
    int columns, rows;
    GetMeshSize(columns, rows);
    if (gradient_kind == GRADIENT_TRIANGLES) {
        ResizePoints(unsigned(columns * rows * 4));
        BuildDefaultMesh(0, 0.0);
    } else if (gradient_kind == GRADIENT_CURVES) {
        ResizePoints(unsigned(columns * rows * 19));
        BuildDefaultMesh(0, 0.4);
    }
    return true;
}

void CMotifDef::GetMeshSize(int& columns, int& rows) const
{
    // Tested from the highest bit down: 0x41800 gives 4 columns and 5 rows. The results lie in 2
    // .. 5, so c - 1 and r - 1 in BuildDefaultMesh are not zero.
    columns = mesh_flags & 0x2000 ? 5 : mesh_flags & 0x1000 ? 4 : mesh_flags & 0x800 ? 3 : 2;
    rows = mesh_flags & 0x40000 ? 5 : mesh_flags & 0x20000 ? 4 : mesh_flags & 0x10000 ? 3 : 2;
}

double CMotifDef::GetGradientPoint(int i) const
{
    if (i < 0 || unsigned(i) >= points.RetCount())
        return 0.0;
    return points.At(unsigned(i));
}

bool CMotifDef::SetGradientPoint(int i, double v)
{
    if (i < 0 || unsigned(i) >= points.RetCount())
        return false;
    points.At(unsigned(i)) = v;
    return true;
}

bool CMotifDef::ResetGradientPoints()
{
    int position, further;
    switch (gradient_kind) {
    case GRADIENT_TRIANGLES:
        BuildDefaultMesh(0, 0.0);
        return true;
    case GRADIENT_CURVES:
        BuildDefaultMesh(0, 0.4);
        return true;
    case GRADIENT_AXIAL:
        position = 3;
        further = 13;
        break;
    case GRADIENT_RADIAL:
        position = 6;
        further = 16;
        break;
    default:
        return false;
    }
    // Places the array does not have (a short array from a file) are
    // skipped.
    const int steps = color_count - 1;
    // The first colour has no entry; four colours give 1/3, 2/3 and 1 at the first three places. A
    // count of 2 .. 10 keeps steps above zero and the positions clear of the further numbers.
    // Places beyond the count keep their old values.
    for (int i = 0; i < steps; ++i) {
        SetGradientPoint(position + i, double(i + 1) / double(steps));
        SetGradientPoint(further + i, 0.0);
    }
    return true;
}

int CMotifDef::MeshRecordLength() const
{
    if (gradient_kind == GRADIENT_TRIANGLES)
        return 4;
    if (gradient_kind == GRADIENT_CURVES)
        return 19;
    return 0;
}

double* CMotifDef::MeshRecord(int k, int length)
{
    // Wide arithmetic keeps the product from wrapping before it meets the count. The whole record
    // must fit: with 36 numbers and length 4, record 8 ends at 36 and is given, record 9 is null.
    const unsigned long long end = (unsigned long long)(k + 1) * unsigned(length);
    if (length == 0 || end > points.RetCount())
        return nullptr;
    return &points.At(unsigned(k * length));
}

void CMotifDef::BuildDefaultMesh(int part, double bend)
{
    const int length = MeshRecordLength();
    if (length == 0)
        return;
    int c, r;
    GetMeshSize(c, r);
    const double dx = 2.0 / (c - 1);
    const double dy = 2.0 / (r - 1);
    double y = -1.0;
    for (int j = 0; j < r; ++j, y += dy) {
        double x = -1.0;
        for (int i = 0; i < c; ++i, x += dx) {
            double* v = MeshRecord(j * c + i, length);
            if (v == nullptr)
                return;
            const bool interior = i != 0 && i != c - 1 && j != 0 && j != r - 1;
            if (length == 4) {
                if (part == 0 || part == 1) {
                    v[0] = x;
                    v[1] = y;
                }
                if (part == 0 || part == 2) {
                    // Equal parity of column and row picks one half of the checkerboard: bend 2
                    // gives 0.0 at (0, 0) and 1.0 at (1, 0), bend 3 the reverse.
                    const bool same = (i % 2) == (j % 2);
                    if (bend == 0.0)
                        v[2] = 0.0;
                    else if (bend == 1.0)
                        v[2] = 1.0;
                    else if (bend == 2.0)
                        v[2] = same ? 0.0 : 1.0;
                    else if (bend == 3.0)
                        v[2] = same ? 1.0 : 0.0;
                }
                // ColorIndexOf in the pane reads this last number as a colour index, so a new mesh
                // has colour 0 on its border and colour 1 inside.
                if (part == 0)
                    v[3] = interior ? 1.0 : 0.0;
                continue;
            }
            if (part == 0 || part == 1) {
                v[0] = x;
                v[1] = y;
            }
            // Read back after the optional write above, so parts 2 and 3 place the handles around
            // vertices that were moved.
            const double vx = v[0];
            const double vy = v[1];
            if (part == 0 || part == 1 || part == 2) {
                const double hx = dx * bend;
                const double hy = dy * bend;
                v[2] = vx - hx;
                v[3] = vy;
                v[4] = vx + hx;
                v[5] = vy;
                v[6] = vx;
                v[7] = vy + hy;
                v[8] = vx;
                v[9] = vy - hy;
            }
            if (part == 0 || part == 3) {
                const double h = dy * bend;
                v[10] = vx - h;
                v[11] = vy + h;
                v[12] = vx + h;
                v[13] = vy + h;
                v[14] = vx - h;
                v[15] = vy - h;
                v[16] = vx + h;
                v[17] = vy - h;
            }
            if (part == 0)
                v[18] = interior ? 1.0 : 0.0;
        }
    }
}

void CMotifDef::ClampMeshBorder()
{
    const int length = MeshRecordLength();
    if (length == 0)
        return;
    const bool curves = length == 19;
    int c, r;
    GetMeshSize(c, r);
    for (int j = 0; j < r; ++j) {
        for (int i = 0; i < c; ++i) {
            double* v = MeshRecord(j * c + i, length);
            if (v == nullptr)
                return;
            // Only the coordinate across the edge is fixed, so a vertex on the left edge may still
            // slide up and down. Its left handle goes to -2, a full unit outside. A corner passes
            // two of the four tests and is fixed in both coordinates.
            if (i == 0) {
                v[0] = -1.0;
                if (curves) {
                    v[6] = v[8] = -1.0;
                    v[2] = -2.0;
                }
            }
            if (i == c - 1) {
                v[0] = 1.0;
                if (curves) {
                    v[6] = v[8] = 1.0;
                    v[4] = 2.0;
                }
            }
            if (j == 0) {
                v[1] = -1.0;
                if (curves) {
                    v[3] = v[5] = -1.0;
                    v[9] = -2.0;
                }
            }
            if (j == r - 1) {
                v[1] = 1.0;
                if (curves) {
                    v[3] = v[5] = 1.0;
                    v[7] = 2.0;
                }
            }
        }
    }
}

void CMotifDef::TransformMesh(const ChangeRecord& record)
{
    const int length = MeshRecordLength();
    // Points of the vertex record: one for a triangle mesh, nine for a curve
    // mesh.
    const int count = length == 4 ? 1 : length == 19 ? 9 : 0;
    // Runs until MeshRecord gives null, so it covers the complete records the array holds,
    // whatever the mesh bits say. For a kind without a mesh the count is 0 and the loop does not
    // start.
    for (int k = 0; count != 0; ++k) {
        double* v = MeshRecord(k, length);
        if (v == nullptr)
            break;
        // Nine points take v[0] to v[17]; v[18], or v[2] and v[3] of a triangle record, are no
        // coordinates and stay as they are.
        for (int n = 0; n < count; ++n) {
            DPoint p{v[2 * n], v[2 * n + 1]};
            TransformPoints(p, p, record);
            v[2 * n] = p.x;
            v[2 * n + 1] = p.y;
        }
    }
    ClampMeshBorder();
}

// ---------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------
void CMotifDef::StoreInstance(const ZuStorageRef& s)
{
    CDef::StoreInstance(s);
    const PlacingPart& p = Placing();
    s << ZuStorageSync::begin << int(HATCHES) << ZuStorageSync::repeat;
    double sets[HATCHES][3];
    for (int i = 0; i < HATCHES; ++i) {
        sets[i][0] = p.hatch_thickness[i];
        sets[i][1] = p.hatch_spacing[i];
        sets[i][2] = p.hatch_angle[i];
    }
    Zuvi_StorageOf(s)->StoreRealBlocks(&sets[0][0], 3, HATCHES);
    s << ZuStorageSync::end_repeat;
    // This order differs from that of PlacingPart (occupied size and step come before the offset);
    // RestoreInstance reads the same order, and the two must change together.
    s << ZuStorageSync::mark << p.origin_x << p.origin_y << p.occupied_width << p.occupied_height
      << p.step_x << p.step_y << p.offset_x << p.offset_y << p.perspective_x << p.perspective_y
      << p.global_angle << p.motif_angle << p.variation;
    s << ZuStorageSync::mark << gradient_kind << color_count << int(mesh_flags);
    points.StoreInstance(s);
    s << ZuStorageSync::end;
}

void CMotifDef::RestoreInstance(const ZuStorageRef& s)
{
    CDef::RestoreInstance(s);
    s >> ZuStorageSync::begin;
    // Read into a copy, kept when the record is read and when it ends
    // early (what was read stays); in a block only when it is not what a
    // new fill holds.
    PlacingPart p = Placing();
    auto keep = [this](const PlacingPart& part) {
        if (std::memcmp(&part, &kNewPlacing, sizeof(PlacingPart)) != 0)
            WritablePlacing() = part;
        else if (placing != nullptr) {
            *placing = part;
            DropPlainPlacing();
        }
    };
    try {
        // Sets beyond the four are read and dropped.
        const long long stored = s->RestoreInt(HATCHES);
        s >> ZuStorageSync::repeat;
        ZuStorage* const storage = Zuvi_StorageOf(s);
        // Mostly the sets lie plainly written in the input, taken at
        // once; from the first that does not, one at a time.
        double sets[HATCHES][3];
        // Clamped to four so that a larger stored count does not overrun sets. With 2 sets stored,
        // the other two keep what the fill held before.
        long long i = storage->RestoreRealBlocksAtHand(
            &sets[0][0], 3, unsigned(std::clamp<long long>(stored, 0, HATCHES)));
        for (int k = 0; k < i; ++k) {
            p.hatch_thickness[k] = sets[k][0];
            p.hatch_spacing[k] = sets[k][1];
            p.hatch_angle[k] = sets[k][2];
        }
        for (; i < stored && storage->CheckForBegin(); ++i) {
            double set[3] = {i < HATCHES ? p.hatch_thickness[i] : 0.0,
                             i < HATCHES ? p.hatch_spacing[i] : 0.0,
                             i < HATCHES ? p.hatch_angle[i] : 0.0};
            storage->RestoreRealBlock(set, 3);
            if (i < HATCHES) {
                p.hatch_thickness[i] = set[0];
                p.hatch_spacing[i] = set[1];
                p.hatch_angle[i] = set[2];
            }
        }
        s >> ZuStorageSync::end_repeat;
        // Stored values keep to the ranges the setters keep, as soon as they
        // are read (a record may end early), so that placing the colours stays
        // inside the gradient's layout.
        s >> ZuStorageSync::mark >> p.origin_x >> p.origin_y >> p.occupied_width >>
            p.occupied_height >> p.step_x;
        p.step_x = ClampStep(p.step_x);
        s >> p.step_y;
        p.step_y = ClampStep(p.step_y);
        s >> p.offset_x >> p.offset_y >> p.perspective_x >> p.perspective_y >> p.global_angle >>
            p.motif_angle >> p.variation;
    } catch (...) {
        keep(p);
        throw;
    }
    keep(p);
    int flags = int(mesh_flags);
    s >> ZuStorageSync::mark >> gradient_kind >> color_count;
    color_count = ClampColors(color_count);
    s >> flags;
    // Set directly, as SetMeshFlags would rebuild a mesh; the points come from the record next.
    mesh_flags = unsigned(flags);
    // Every access checks the count, whatever grow step was stored.
    points.RestoreInstance(s);
    s >> ZuStorageSync::end;
}
