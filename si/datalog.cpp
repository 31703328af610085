/*
 * Logs entries into one growing store, either a packed byte buffer or an array of value handles,
 * with InitLog choosing between them. Inserts pass through NewPlace, which grows the store and
 * turns the running count into a place; single reads turn an entry number into a place the same
 * way through PlaceOf. The count keeps rising after a ring has wrapped, so entry numbers do not
 * restart. InitLog must set a type before a packed insert can succeed, since a new log has type
 * none and refuses entries. The inherited smart source supplies readings for AutoInsertFromSource
 * but holds no log entries.
 */
#include "si/datalog.h"

#include <cstdint>
#include <cstring>

#include "si/array.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(ZuDataLog, "si/datalog", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(ZuDataLog, ZuiSmartSource)

static Zuvi_TargetExport flush_cache_export(
    [](ZuObject* o) -> bool {
        // The cast is unchecked, so it relies on the export being registered for the ZuDataLog
        // runtime class below.
        static_cast<ZuDataLog*>(o)->ZuiSmartSource::FlushCache();
        return true;
    },
    "FlushCache", ZuDataLogRef::RetRuntime());
// The result true only says that the call was made. Nothing may have been appended, because the
// method it calls returns no result.
static Zuvi_TargetExport flush_and_insert_export(
    [](ZuObject* o) -> bool {
        static_cast<ZuDataLog*>(o)->FlushCacheAndAutoInsertFromSource();
        return true;
    },
    "FlushCacheAndAutoInsertFromSource", ZuDataLogRef::RetRuntime());
static Zuvi_TargetExport auto_insert_export(
    [](ZuObject* o) -> bool {
        static_cast<ZuDataLog*>(o)->AutoInsertFromSource();
        return true;
    },
    "AutoInsertFromSource", ZuDataLogRef::RetRuntime());
ZU_EXPORT_NOTIFY(ZuDataLog, flush, "FlushCache", nullptr)
ZU_EXPORT_NOTIFY(ZuDataLog, flush_insert, "FlushCacheAndAutoInsertFromSource", nullptr)
ZU_EXPORT_NOTIFY(ZuDataLog, auto_insert, "AutoInsertFromSource", nullptr)

static ZuStorageSync data_log_record("<ZuDataLog type cyclic_size>");

ZuDataLog::ZuDataLog()
    : type(ZU_TYPE_NONE), simple_data(nullptr), simple_size(0), count(0), capacity(0),
      cyclic_size(0), is_cyclic(false), is_simple(true)
{}

ZuDataLog::~ZuDataLog()
{
    // Delete already leaves the type at none, so storage is released here only for a log that
    // still has a type. The qualified call avoids virtual dispatch during destruction.
    if (type != ZU_TYPE_NONE)
        ZuDataLog::InitLog(ZU_TYPE_NONE, 0);
}

void ZuDataLog::InitLog(ZuSimpleType new_type, unsigned int new_cyclic_size)
{
    const int code = static_cast<int>(new_type);
    // Codes 0 to 3 and 5 stay as given. Code 4, negative codes and those above 5 become a log of
    // values, so an unknown code read from storage still ends in a defined state.
    if (code < 0 || (code > 3 && code != 5)) {
        type = ZU_TYPE_OBJECT;
        is_simple = false;
    } else {
        type = new_type;
        is_simple = true;
    }
    if (values.IsValid()) {
        values->Delete();
        values = ZuValueArray();
    }
    // The old store is dropped before the new type's sizes are set, because its layout belongs to
    // the old type. Entries are not converted.
    if (simple_data != nullptr) {
        Zuvi_app_zone->Free(simple_data, __LINE__, ZU_SRC_FILE);
        simple_data = nullptr;
    }
    cyclic_size = new_cyclic_size;
    count = 0;
    capacity = 0;
    // The flag is true only for a nonzero size, which is what keeps the modulo operations in
    // NewPlace, PlaceOf and GetMultipleSimple from dividing by zero.
    is_cyclic = cyclic_size != 0;
    if (!is_simple) {
        simple_size = 0;
        // The array starts with a capacity of 0 as far as the log is concerned; NewPlace sizes it
        // on the first insert.
        values = static_cast<ZuArray*>(
            ZuClassFactory::New(ZuArrayRef::RetRuntime(), Zuvi_app_zone, __LINE__, ZU_SRC_FILE));
        return;
    }
    switch (type) {
    case ZU_TYPE_BOOL:
        simple_size = 1;
        break;
    case ZU_TYPE_INT:
    case ZU_TYPE_CARD:
        simple_size = 4;
        break;
    case ZU_TYPE_REAL:
        simple_size = 8;
        break;
    // Type none lands here. An entry size of 0 is what makes InsertSimple refuse entries.
    default:
        simple_size = 0;
        break;
    }
}

ZuSimpleType ZuDataLog::RetType()
{
    return type;
}

bool ZuDataLog::NewPlace(unsigned int& place)
{
    // The count stops at its largest value instead of wrapping to 0, which would make the existing
    // entries unreachable. This limits a ring too, as its count also covers overwritten entries.
    if (count == 0xFFFFFFFFu)
        return false;
    unsigned int p = count;
    if (is_cyclic && p >= cyclic_size)
        p %= cyclic_size;
    if (p >= capacity) {
        // A ring grows as entries come, doubling up to its size: the size
        // may come from a stored file, and only what is inserted takes
        // memory. One whose full size could never be held takes nothing.
        std::uint64_t wanted = std::uint64_t(p) + 50;
        // An unlimited log gets room for 50 entries counted from the new place. A ring of 120
        // grows to 50, then 100, then 120 (the doubled 200 is cut to the ring size); entry 120
        // then goes to place 0 and no further growth happens.
        if (is_cyclic) {
            // The product is taken in 64 bits. A ring of 0x20000000 reals needs 0x100000000 bytes,
            // one more than the limit, and is refused at its first insert.
            if (is_simple && std::uint64_t(cyclic_size) * simple_size > 0xFFFFFFFFu)
                return false;
            if (wanted < 2 * std::uint64_t(capacity))
                wanted = 2 * std::uint64_t(capacity);
            if (wanted > cyclic_size)
                wanted = cyclic_size;
        }
        if (wanted > 0xFFFFFFFFu)
            return false;
        const unsigned int new_capacity = static_cast<unsigned int>(wanted);
        if (is_simple) {
            // A ring's size may come from a stored file: its bytes must fit
            // the zone's sizes rather than wrap around to a small buffer.
            std::uint64_t const bytes = wanted * simple_size;
            if (bytes > 0xFFFFFFFFu || bytes == 0)
                return false;
            unsigned char* grown = static_cast<unsigned char*>(Zuvi_app_zone->Alloc(
                static_cast<unsigned int>(bytes), "Byte", __LINE__, ZU_SRC_FILE));
            if (simple_data != nullptr) {
                // Copying places straight across is right for a ring as well: it grows only before
                // its first wrap, while the place and the number of an entry are still equal.
                std::memcpy(grown, simple_data, std::size_t(capacity) * simple_size);
                Zuvi_app_zone->Free(simple_data, __LINE__, ZU_SRC_FILE);
            }
            simple_data = grown;
        } else {
            if (values.IsInvalid() || !values->SetSize(new_capacity))
                return false;
        }
        capacity = new_capacity;
    }
    // Counted only once room exists, so a failed insert changes neither the count nor the caller's
    // place.
    ++count;
    place = p;
    return true;
}

bool ZuDataLog::InsertSimple(ZuSimpleType kind, const void* entry)
{
    // The kind must match exactly because the bytes are copied as they are; another kind could
    // have a different size or meaning.
    if (!is_simple || type != kind || simple_size == 0)
        return false;
    unsigned int place = 0;
    if (!NewPlace(place))
        return false;
    std::memcpy(simple_data + std::size_t(place) * simple_size, entry, simple_size);
    return true;
}

bool ZuDataLog::InsertCard32(unsigned int number)
{
    // This method calls InsertValue only for a log of values, and InsertValue calls back only for
    // a packed log, so the two cannot recurse endlessly. The other typed inserts follow the same
    // pattern.
    if (!is_simple)
        return InsertValue(ZuValueRef(number));
    return InsertSimple(ZU_TYPE_CARD, &number);
}

bool ZuDataLog::InsertInt32(int number)
{
    if (!is_simple)
        return InsertValue(ZuValueRef(number));
    return InsertSimple(ZU_TYPE_INT, &number);
}

bool ZuDataLog::InsertBool(bool flag)
{
    if (!is_simple)
        return InsertValue(ZuValueRef(flag));
    // A flag is stored as one byte, 0 or 1, whatever size the platform gives bool.
    const unsigned char byte = flag ? 1 : 0;
    return InsertSimple(ZU_TYPE_BOOL, &byte);
}

bool ZuDataLog::InsertReal(double real)
{
    if (!is_simple)
        return InsertValue(ZuValueRef(real));
    return InsertSimple(ZU_TYPE_REAL, &real);
}

bool ZuDataLog::InsertValue(const ZuValueRef& value)
{
    // The handle is stored without a validity test, so an invalid one takes up a place too. The
    // tests below apply to packed logs.
    if (!is_simple) {
        unsigned int place = 0;
        if (!NewPlace(place))
            return false;
        values[place] = value;
        return true;
    }
    if (value.IsInvalid())
        return false;
    const ZuSimpleType kind = value->RetType();
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) >= 6)
        return false;
    // The log's type, not the value's, picks the conversion, so an integer value given to a log of
    // reals is read with RetReal and stored as a real.
    switch (type) {
    case ZU_TYPE_BOOL:
        return InsertBool(value->RetBool());
    case ZU_TYPE_INT:
        return InsertInt32(value->RetInt32());
    case ZU_TYPE_CARD:
        return InsertCard32(value->RetCard32());
    case ZU_TYPE_REAL:
        return InsertReal(value->RetReal());
    default:
        return false;
    }
}

bool ZuDataLog::PlaceOf(unsigned int n, unsigned int& place) const
{
    // The number is checked against the count before it is reduced to a place. In a ring of 3 with
    // five entries, entry 4 is at place 1 and entry 5 is refused.
    if (n >= count)
        return false;
    if (is_cyclic)
        n %= cyclic_size;
    if (n >= capacity)
        return false;
    place = n;
    return true;
}

bool ZuDataLog::GetNthSimple(ZuSimpleType kind, unsigned int n, void* out) const
{
    if (!is_simple || type != kind || simple_data == nullptr)
        return false;
    unsigned int place = 0;
    if (!PlaceOf(n, place))
        return false;
    std::memcpy(out, simple_data + std::size_t(place) * simple_size, simple_size);
    return true;
}

bool ZuDataLog::GetNthCard32(unsigned int n, unsigned int& out) const
{
    return GetNthSimple(ZU_TYPE_CARD, n, &out);
}

bool ZuDataLog::GetNthInt32(unsigned int n, int& out) const
{
    return GetNthSimple(ZU_TYPE_INT, n, &out);
}

bool ZuDataLog::GetNthBool(unsigned int n, bool& out) const
{
    // Read into a byte first, so the caller's flag is left alone on failure and only ever receives
    // a proper true or false.
    unsigned char byte = 0;
    if (!GetNthSimple(ZU_TYPE_BOOL, n, &byte))
        return false;
    out = byte != 0;
    return true;
}

bool ZuDataLog::GetNthReal(unsigned int n, double& out) const
{
    return GetNthSimple(ZU_TYPE_REAL, n, &out);
}

bool ZuDataLog::GetMultipleSimple(ZuSimpleType kind, unsigned int start, void* out,
                                  unsigned int how_many) const
{
    if (start >= count || !is_simple || type != kind || simple_data == nullptr)
        return false;
    // In a ring of 3 with five entries, a start of 2 and a length of 3 read places 2, 0 and 1,
    // which hold entries 2, 3 and 4 in order.
    unsigned int place = is_cyclic ? start % cyclic_size : start;
    // Places past the entries inserted so far were never written: reading
    // stops there as it does at the end of the storage.
    const unsigned int written = count < capacity ? count : capacity;
    unsigned char* to = static_cast<unsigned char*>(out);
    for (unsigned int i = 0; i < how_many; ++i) {
        if (place >= written)
            return false;
        // Stored flags are single bytes while the output is an array of bool, so each one is
        // converted rather than copied by size.
        if (kind == ZU_TYPE_BOOL)
            reinterpret_cast<bool*>(to)[i] = simple_data[place] != 0;
        else
            std::memcpy(to + std::size_t(i) * simple_size,
                        simple_data + std::size_t(place) * simple_size, simple_size);
        ++place;
        if (is_cyclic && place == cyclic_size)
            place = 0;
    }
    return true;
}

bool ZuDataLog::GetMultipleCard32(unsigned int start, unsigned int* out,
                                  unsigned int how_many) const
{
    return GetMultipleSimple(ZU_TYPE_CARD, start, out, how_many);
}

bool ZuDataLog::GetMultipleInt32(unsigned int start, int* out, unsigned int how_many) const
{
    return GetMultipleSimple(ZU_TYPE_INT, start, out, how_many);
}

bool ZuDataLog::GetMultipleBool(unsigned int start, bool* out, unsigned int how_many) const
{
    return GetMultipleSimple(ZU_TYPE_BOOL, start, out, how_many);
}

bool ZuDataLog::GetMultipleReal(unsigned int start, double* out, unsigned int how_many) const
{
    return GetMultipleSimple(ZU_TYPE_REAL, start, out, how_many);
}

bool ZuDataLog::GetNthValue(unsigned int n, ZuValueRef& out) const
{
    unsigned int place = 0;
    if (!PlaceOf(n, place))
        return false;
    if (!is_simple) {
        if (values.IsInvalid())
            return false;
        out = static_cast<ZuValueRef>(values[place]);
        return true;
    }
    if (simple_data == nullptr)
        return false;
    const unsigned char* entry = simple_data + std::size_t(place) * simple_size;
    // A packed entry has no value object of its own, so a new one is made on each call. The
    // caller's handle is assigned only after the type is known to be readable.
    ZuValueRef value;
    ZuValue* made = value.NewValue();
    switch (type) {
    case ZU_TYPE_BOOL:
        made->SetBool(*entry != 0);
        break;
    case ZU_TYPE_INT: {
        int number;
        std::memcpy(&number, entry, sizeof number);
        made->SetInt32(number);
        break;
    }
    case ZU_TYPE_CARD: {
        unsigned int number;
        std::memcpy(&number, entry, sizeof number);
        made->SetCard32(number);
        break;
    }
    case ZU_TYPE_REAL: {
        double real;
        std::memcpy(&real, entry, sizeof real);
        made->SetReal(real);
        break;
    }
    default:
        return false;
    }
    out = value;
    return true;
}

unsigned int ZuDataLog::TotalCount() const
{
    return count;
}

bool ZuDataLog::Get(unsigned int n, ZuObjectRef& out)
{
    ZuValueRef value;
    const bool ok = GetNthValue(n, value);
    // Unlike GetNthValue, which leaves its output alone on failure, this clears it.
    if (ok)
        out = value;
    else
        out = ZuObjectNull;
    return ok;
}

bool ZuDataLog::InitValueByName(const ZuObjectRef& object, const ZuAtomRef& name)
{
    // Index 0 must agree with the index AutoInsertFromSource reads.
    return ZuiSmartSource::InitValueByName(0, object, name);
}

bool ZuDataLog::InitValueByPath(const ZuObjectRef& object, const ZuStringRef& path)
{
    return ZuiSmartSource::InitValueByPath(0, object, path);
}

void ZuDataLog::AutoInsertFromSource()
{
    // The reading must come from the qualified base method below. ZuDataLog overrides GetNthValue
    // to read its own entries, so an unqualified call would append a copy of log entry 0.
    ZuValueRef value;
    // Nothing is inserted while no value is bound.
    if (!ZuiSmartSource::GetNthValue(0, value))
        return;
    InsertValue(value);
}

void ZuDataLog::FlushCacheAndAutoInsertFromSource()
{
    // Flushing comes first so that the appended reading is fetched after the cache was emptied.
    ZuiSmartSource::FlushCache();
    AutoInsertFromSource();
}

void ZuDataLog::Delete()
{
    // The source binding is cleaned up first, then the entries are released, and the base goes
    // last because the steps before it still use this object.
    ZuiSmartSource::Cleanup();
    if (type != ZU_TYPE_NONE)
        InitLog(ZU_TYPE_NONE, 0);
    ZuBaseContainer::Delete();
}

bool ZuDataLog::SpecifyExtraction(const ZuArrayRef&)
{
    return false;
}

void ZuDataLog::StoreInstance(const ZuStorageRef& s)
{
    ZuBaseContainer::StoreInstance(s);
    ZuiSmartSource::StoreInstance(s);
    // Only the setup is written; the entries are not. The two base parts come first, and
    // RestoreInstance must read in the same order.
    s << data_log_record << ZuStorageSync::begin;
    s << type;
    s->StoreCard(cyclic_size);
    s << ZuStorageSync::end;
}

void ZuDataLog::RestoreInstance(const ZuStorageRef& s)
{
    ZuBaseContainer::RestoreInstance(s);
    ZuiSmartSource::RestoreInstance(s);
    ZuSimpleType stored_type = ZU_TYPE_NONE;
    unsigned int stored_cyclic_size = 0;
    s >> ZuStorageSync::type >> ZuStorageSync::begin >> stored_type >> stored_cyclic_size >>
        ZuStorageSync::end;
    // Going through InitLog rebuilds the derived fields (entry size, ring flag, packed or not)
    // from the two stored ones. The restored log is therefore empty.
    InitLog(stored_type, stored_cyclic_size);
}
