#include "app/def.h"

#include <algorithm>
#include <cstring>

#include "si/classfactory.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CDef, "app/def", ZU_CLASS_PLAIN)

CDefValues::~CDefValues()
{
    if (own != nullptr)
        ZuMemZone::FreeAnyZone(own, __LINE__, ZU_SRC_FILE);
}

void CDefValues::Set(int i, int v)
{
    if (own == nullptr) {
        if (v == common)
            return;
        // In the zone that holds the definition, which takes the block
        // along when it goes, whether the destructor runs or not.
        ZuMemZone* zone = nullptr;
        if (!ZuMemZone::FindZone(this, zone) || zone == nullptr)
            zone = Zuvi_app_zone;
        own = static_cast<int*>(zone->Alloc(unsigned(CDef::MAX_VALUES * sizeof(int)), "CDef values",
                                            __LINE__, ZU_SRC_FILE));
        for (int k = 0; k < CDef::MAX_VALUES; ++k)
            own[k] = common;
    }
    own[i] = v;
}

void CDefValues::SetAll(int v)
{
    if (own != nullptr)
        ZuMemZone::FreeAnyZone(own, __LINE__, ZU_SRC_FILE);
    own = nullptr;
    common = v;
}

void CDefValues::CopyFrom(const CDefValues& other)
{
    if (&other == this)
        return;
    if (other.own == nullptr) {
        SetAll(other.common);
        return;
    }
    common = other.common;
    for (int k = 0; k < CDef::MAX_VALUES; ++k)
        Set(k, other.own[k]);
}

namespace {

int ClampCount(long long n)
{
    if (n < 1)
        return 1;
    if (n > CDef::MAX_VALUES)
        return CDef::MAX_VALUES;
    return int(n);
}

int ClampIndex(long long i, int count)
{
    if (i < 0)
        return 0;
    if (i > count - 1)
        return count - 1;
    return int(i);
}

} // namespace

CDef::CDef() : shared(false), kind(0), count(1), index(0), style(0)
{
    SetAllValues(-1);
}

CDef::~CDef()
{
    SetNameText("");
}

void CDef::SetNameText(const char* text)
{
    if (text[0] == 0) {
        if (name != nullptr)
            ZuMemZone::FreeAnyZone(name, __LINE__, ZU_SRC_FILE);
        name = nullptr;
        return;
    }
    if (name == nullptr)
        name = static_cast<char*>(AllocPart(NAME_PLACES, "CDef name", __LINE__, ZU_SRC_FILE));
    std::memset(name, 0, NAME_PLACES);
    std::memcpy(name, text, strnlen(text, NAME_PLACES - 1));
}

void CDef::Delete()
{
    ZuObject::Delete();
}

bool CDef::IsEqualCurrent(const CDefRef&) const
{
    return false;
}

bool CDef::IsEqualAll(const CDefRef&) const
{
    return false;
}

void CDef::CopyFrom(const CDefRef& other)
{
    const CDef* o = other.CheckAndResolve();
    if (o == this)
        return;
    shared = o->shared;
    SetNameText(o->RetNameText());
    kind = o->kind;
    count = o->count;
    index = o->index;
    style = o->style;
    values.CopyFrom(o->values);
}

void CDef::CloneTo(CDefRef&) const {}

namespace {
thread_local unsigned long long sharedHandOns = 0;
} // namespace

unsigned long long CDef::RetSharedHandOns()
{
    return sharedHandOns;
}

void CDef::CloneSelf(CDefRef& out) const
{
    CDef* self = const_cast<CDef*>(this);
    if (shared) {
        ++sharedHandOns;
        out = self;
        return;
    }
    // Straight into the handle: a paste clones some definitions for every
    // object, and each handle made on the way costs.
    CDef* const copy =
        static_cast<CDef*>(ZuClassFactory::New(RetRuntime(), nullptr, __LINE__, ZU_SRC_FILE));
    out = copy;
    copy->CopyFrom(CDefRef(self));
}

int CDef::GetType() const
{
    return -1;
}

bool CDef::SetKind(int k)
{
    kind = k;
    return true;
}

int CDef::GetKind() const
{
    return kind;
}

int CDef::GetValue() const
{
    return values[index];
}

bool CDef::SetValue(int value)
{
    values[index] = value;
    return true;
}

ZuStringRef CDef::GetDisplayName() const
{
    return ZuStringNull;
}

ZuStringRef CDef::GetName() const
{
    return ZuStringRef(RetNameText());
}

void CDef::SetName(const ZuStringRef& text)
{
    // A longer name is cut to the places there are.
    char copy[NAME_PLACES] = {};
    if (text.IsValid())
        text->GetStringCopy(copy, sizeof copy);
    SetNameText(copy);
}

bool CDef::IsShared() const
{
    return shared;
}

void CDef::SetShared(bool s)
{
    shared = s;
}

int CDef::GetCount() const
{
    return count;
}

bool CDef::SetCount(int n)
{
    count = ClampCount(n);
    index = ClampIndex(index, count);
    return true;
}

int CDef::GetStyle() const
{
    return style;
}

bool CDef::SetStyle(int s)
{
    style = s;
    return true;
}

int CDef::GetIndex() const
{
    return index;
}

bool CDef::SetIndex(int i)
{
    // Drawing selects the index it is at nearly always: memory only read
    // stays unwritten (a copy of the program shares it while a save is
    // read back).
    const int clamped = ClampIndex(i, count);
    if (clamped != index)
        index = clamped;
    return true;
}

void CDef::SetAllValues(int value)
{
    values.SetAll(value);
}

void CDef::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    s << ZuStorageSync::begin << ZuStorageSync::mark << shared << kind;
    s << ZuStorageSync::mark;
    const char* text = RetNameText();
    const int length = int(strnlen(text, NAME_PLACES - 1));
    s << length;
    s->StoreBinData(text, unsigned(length) + 1);
    s << int(MAX_VALUES) << ZuStorageSync::repeat;
    std::int64_t each[MAX_VALUES];
    for (int i = 0; i < MAX_VALUES; ++i)
        each[i] = int(static_cast<const CDefValues&>(values)[i]);
    Zuvi_StorageOf(s)->StoreIntBlocks(each, 1, MAX_VALUES);
    s << ZuStorageSync::end_repeat;
    s << ZuStorageSync::mark << count << index << style;
    s << ZuStorageSync::end;
}

void CDef::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> ZuStorageSync::mark >> shared >> kind;
    s >> ZuStorageSync::mark;
    RestoreName(s, s->RestoreInt(-1));
    // The stored count is outside data: values beyond the ten places are
    // read and dropped, and only while the stream holds value blocks.
    const long long stored = s->RestoreInt(0);
    s >> ZuStorageSync::repeat;
    ZuStorage* const storage = Zuvi_StorageOf(s);
    // Mostly the ten blocks lie plainly written in the input, taken at
    // once; from the first that does not, one at a time.
    std::int64_t taken[MAX_VALUES];
    long long i = storage->RestoreIntBlocksAtHand(
        taken, 1, unsigned(std::clamp<long long>(stored, 0, MAX_VALUES)));
    for (int k = 0; k < i; ++k)
        values[k] = int(taken[k]);
    for (; i < stored && storage->CheckForBegin(); ++i) {
        std::int64_t v = i < MAX_VALUES ? int(values[int(i)]) : 0;
        storage->RestoreIntBlock(&v, 1);
        if (i < MAX_VALUES)
            values[int(i)] = int(v);
    }
    s >> ZuStorageSync::end_repeat;
    // Count and index select among the ten values: a stored pair outside
    // them is brought back as SetCount and SetIndex would, before the
    // definition holds it.
    int stored_count = count, stored_index = index;
    s >> ZuStorageSync::mark >> stored_count >> stored_index;
    count = ClampCount(stored_count);
    index = ClampIndex(stored_index, count);
    s >> style >> ZuStorageSync::end;
}

void CDef::RestoreName(const ZuStorageRef& s, long long length)
{
    if (length < 0) {
        // No length to go by (none stored, or a negative one): the name
        // is kept, and a name item that follows is passed over whole.
        s->RestoreBinData(nullptr, 0);
        return;
    }
    // The stored name is length + 1 bytes; what does not fit the places is
    // read and dropped, so that the stream stays in step.
    char text[NAME_PLACES] = {};
    const unsigned long long wanted = (unsigned long long)length + 1;
    const unsigned kept = wanted < NAME_PLACES ? unsigned(wanted) : unsigned(NAME_PLACES);
    s->RestoreBinData(text, kept);
    unsigned long long rest = wanted - kept;
    char dropped[1000];
    while (rest && !s->CheckForEnd() && !s->CheckForMark()) {
        const unsigned n = rest < sizeof dropped ? unsigned(rest) : unsigned(sizeof dropped);
        s->RestoreBinData(dropped, n);
        rest -= n;
    }
    text[length < NAME_PLACES - 1 ? length : NAME_PLACES - 1] = 0;
    SetNameText(text);
}
