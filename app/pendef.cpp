/*
 * Keeps what a pen needs to draw a stroke, and compares, copies, names, stores and restores it.
 * The dashes and the fancy-stroke numbers live in a separate block that a pen gets at its first
 * write to them. Reads go through Dashes(), which falls back to the shared plain record, so they
 * need no null test; writes go through WritableDashes() or SetDashes(). StoreInstance and
 * RestoreInstance must keep the same order of fields.
 */
#include "app/pendef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/misc.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CPenDef, "app/pendef", ZU_CLASS_PLAIN)

const CPenDef::DashPart CPenDef::kPlainDashes = {{0.0, 0.0, 0.0, 0.0, 0.0},
                                                 {0.0, 0.0, 0.0, 0.0, 0.0},
                                                 0.0,
                                                 0,
                                                 0,
                                                 12.0,
                                                 {1.0, 1.0},
                                                 0.0,
                                                 0.0,
                                                 0.0};

CPenDef::CPenDef() : width(0.0), cap(0), join(0), miter_limit(10.0)
{
    SetAllValues(KIND_PLAIN);
}

CPenDef::~CPenDef()
{
    if (dashes != nullptr)
        ZuMemZone::FreeAnyZone(dashes, __LINE__, ZU_SRC_FILE);
}

// Creates the block on demand as a copy of the plain record, so that the members not being written
// keep reading as they did before. The reference holds until SetDashes frees the block or the pen
// goes.
CPenDef::DashPart& CPenDef::WritableDashes()
{
    if (dashes == nullptr) {
        // In the pen's zone, as the pen itself.
        void* block =
            AllocPart(unsigned(sizeof(DashPart)), "CPenDef dashes", __LINE__, ZU_SRC_FILE);
        dashes = static_cast<DashPart*>(std::memcpy(block, &kPlainDashes, sizeof(DashPart)));
    }
    return *dashes;
}

void CPenDef::SetDashes(const DashPart& part)
{
    // The comparison is by bytes: a -0.0 differs from the plain 0.0 and keeps the block, although
    // IsEqualCurrent takes the two as equal.
    if (std::memcmp(&part, &kPlainDashes, sizeof(DashPart)) != 0) {
        // The part may be the pen's own block, which then needs no copying.
        if (&part != dashes)
            WritableDashes() = part;
    } else if (dashes != nullptr) {
        // If the part was this block, the caller's reference to it is dead from here on.
        ZuMemZone::FreeAnyZone(dashes, __LINE__, ZU_SRC_FILE);
        dashes = nullptr;
    }
}

// Compares number by number through Dashes(), so a pen without a block equals one whose block
// holds only plain values. The spare member takes no part.
bool CPenDef::IsEqualCurrent(const CDefRef& other) const
{
    CPenDefRef ref(other);
    const CPenDef* o = ref.CheckAndResolve();
    const DashPart& a = Dashes();
    const DashPart& b = o->Dashes();
    // The other pen's kind is read at this pen's index, not at the other's own.
    if (GetValue() != o->values[index] || width != o->width || cap != o->cap || join != o->join ||
        miter_limit != o->miter_limit || a.dash_offset != b.dash_offset)
        return false;
    for (int i = 0; i < PAIRS; ++i)
        if (a.dash[i] != b.dash[i] || a.gap[i] != b.gap[i])
            return false;
    return a.motif_mode == b.motif_mode && a.motif_param == b.motif_param &&
           a.motif_pair[0] == b.motif_pair[0] && a.motif_pair[1] == b.motif_pair[1] &&
           a.motif_value1 == b.motif_value1 && a.motif_value2 == b.motif_value2 &&
           a.motif_value3 == b.motif_value3;
}

void CPenDef::CopyFrom(const CDefRef& other)
{
    CPenDefRef ref(other);
    const CPenDef* o = ref.CheckAndResolve();
    CDef::CopyFrom(other);
    width = o->width;
    cap = o->cap;
    join = o->join;
    miter_limit = o->miter_limit;
    // The numbers are copied into a block of this pen's own; two pens never share one, since each
    // destructor frees its block.
    if (o != this)
        SetDashes(o->Dashes());
}

void CPenDef::CloneTo(CDefRef& out) const
{
    CloneSelf(out);
}

int CPenDef::GetType() const
{
    return 10;
}

ZuStringRef CPenDef::GetDisplayName() const
{
    // The texts are ISO 8859-1, as the library's strings keep them.
    char number[64];
    // The width is formatted by FormatInUnit, so the name follows the unit and not the stored
    // millimetres.
    FormatInUnit(number, sizeof number, width, 0);
    const char* caps = cap == 2 ? "carr\xe9" : cap == 1 ? "rond" : "coup\xe9";
    char text[160];
    // Only the first pair decides, and both its lengths must be nonzero: a dash of 0 with a gap of
    // 2 is still named "Trait continu".
    std::snprintf(text, sizeof text, "%s, \xe9paisseur=%s, extr\xe9mit\xe9s=%s",
                  Dashes().dash[0] != 0.0 && Dashes().gap[0] != 0.0 ? "Traitill\xe9"
                                                                    : "Trait continu",
                  number, caps);
    return ZuStringRef(text);
}

double CPenDef::GetLimitAngle() const
{
    return 2.0 * std::asin(1.0 / miter_limit);
}

void CPenDef::SetLimitAngle(double angle)
{
    // Past a half turn the sine falls again and the limit would grow, so such angles stop at 1,
    // the smallest limit.
    if (angle >= 3.1415926535) {
        miter_limit = 1.0;
        return;
    }
    const double s = std::sin(angle * 0.5);
    // An angle of pi / 3 gives 1 / 0.5 = 2. Angle 0 would divide by zero and takes 10000 instead.
    miter_limit = s == 0.0 ? 10000.0 : 1.0 / s;
}

double CPenDef::GetDash(int i) const
{
    return i >= 0 && i < PAIRS ? Dashes().dash[i] : 0.0;
}

// A valid index makes the block even when the length is 0.0; writing plain values back through the
// setters does not free it, SetDashes does.
void CPenDef::SetDash(int i, double length)
{
    if (i >= 0 && i < PAIRS)
        WritableDashes().dash[i] = length;
}

double CPenDef::GetGap(int i) const
{
    return i >= 0 && i < PAIRS ? Dashes().gap[i] : 0.0;
}

void CPenDef::SetGap(int i, double length)
{
    if (i >= 0 && i < PAIRS)
        WritableDashes().gap[i] = length;
}

double CPenDef::GetMotifPair(int i) const
{
    return i == 0 || i == 1 ? Dashes().motif_pair[i] : 0.0;
}

void CPenDef::SetMotifPair(int i, double v)
{
    if (i == 0 || i == 1)
        WritableDashes().motif_pair[i] = v;
}

int CPenDef::CountKindValues() const
{
    return GetValue() == KIND_FANCY ? 6 : 1;
}

void CPenDef::StoreInstance(const ZuStorageRef& s)
{
    CDef::StoreInstance(s);
    s << ZuStorageSync::begin << width << cap << join << miter_limit;
    const DashPart& d = Dashes();
    s << int(PAIRS) << ZuStorageSync::repeat;
    // Dashes and gaps are two arrays in memory but alternate in the record, so they are
    // interleaved before being written as five blocks of two.
    double pairs[PAIRS][2];
    for (int i = 0; i < PAIRS; ++i) {
        pairs[i][0] = d.dash[i];
        pairs[i][1] = d.gap[i];
    }
    Zuvi_StorageOf(s)->StoreRealBlocks(&pairs[0][0], 2, PAIRS);
    s << ZuStorageSync::end_repeat << d.dash_offset;
    s << ZuStorageSync::mark << int(d.motif_mode) << d.motif_param << d.motif_pair[0]
      << d.motif_pair[1] << d.motif_value1 << d.motif_value2 << d.motif_value3;
    s << ZuStorageSync::end;
}

void CPenDef::RestoreInstance(const ZuStorageRef& s)
{
    CDef::RestoreInstance(s);
    s >> ZuStorageSync::begin >> width >> cap >> join >> miter_limit;
    // Pairs beyond the five are read and dropped.
    const long long stored = s->RestoreInt(PAIRS);
    // Read into a copy, kept when the record is read and when it ends
    // early (what was read stays); in a block only when it is not plain.
    DashPart part = Dashes();
    try {
        s >> ZuStorageSync::repeat;
        ZuStorage* const storage = Zuvi_StorageOf(s);
        // Mostly the pairs lie plainly written in the input, taken at
        // once; from the first that does not, one at a time.
        double pairs[PAIRS][2];
        // The count is clamped because the array holds five pairs and the stored count comes from
        // the input. With 7 stored, at most 5 are taken here and the loop below reads the rest;
        // with 3 stored, pairs 3 and 4 keep the values the pen had.
        long long i = storage->RestoreRealBlocksAtHand(
            &pairs[0][0], 2, unsigned(std::clamp<long long>(stored, 0, PAIRS)));
        for (int k = 0; k < i; ++k) {
            part.dash[k] = pairs[k][0];
            part.gap[k] = pairs[k][1];
        }
        for (; i < stored && storage->CheckForBegin(); ++i) {
            // Beyond the fifth pair the values land in this local array and are dropped, which
            // still moves the reading past them.
            double pair[2] = {i < PAIRS ? part.dash[i] : 0.0, i < PAIRS ? part.gap[i] : 0.0};
            storage->RestoreRealBlock(pair, 2);
            if (i < PAIRS) {
                part.dash[i] = pair[0];
                part.gap[i] = pair[1];
            }
        }
        s >> ZuStorageSync::end_repeat >> part.dash_offset;
        // Starts from the present bits and passes through an int, the type StoreInstance writes.
        int mode = int(part.motif_mode);
        s >> ZuStorageSync::mark >> mode >> part.motif_param >> part.motif_pair[0] >>
            part.motif_pair[1] >> part.motif_value1 >> part.motif_value2 >> part.motif_value3;
        part.motif_mode = unsigned(mode);
    } catch (...) {
        SetDashes(part);
        throw;
    }
    // Done before the end of the record is read, so a failure there finds the dashes already in
    // the pen.
    SetDashes(part);
    s >> ZuStorageSync::end;
}
