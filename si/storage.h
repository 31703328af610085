// ZuStorage: the persistence engine behind every stored object.
//
// Every object's StoreInstance and RestoreInstance write and read their
// fields through a ZuStorageRef; the storage turns them into the tagged byte
// format (si/storageformat.h), gives objects and names their identifiers,
// writes each object's instance data once (deferred, newest pending first),
// reconnects objects that belong to a data slot by name, and wakes the
// restored objects at the end (FinallyAwake).
//
// ZuStorage is abstract: subclasses move the raw bytes (StoreData writes,
// RestoreData reads exactly the bytes asked for or throws).
//
// Modes: 0 off (every object is written as a null), 1 local (objects travel
// as their addresses inside the process), 2 remote (full serialisation with
// object and name tables). Each SetStorageMode starts a new run.
//
// Input is outside data: a corrupt or truncated stream throws ZuExcStream
// and leaves no half-built object reachable from the caller's handles.
// Misuse by the program stops with the library's assertion text.
#ifndef ZUVI_SI_STORAGE_H
#define ZUVI_SI_STORAGE_H

#include "si/object.h"
#include "si/storageformat.h"
#include "si/storagesync.h"

#include <cstddef>
#include <cstdint>

#include "si/atom.h"
#include "si/rect.h"

#include <vector>

ZU_FORWARD(ZuDataSlot)
ZU_FORWARD(ZuDict)
ZU_FORWARD(ZuLisTree)

class ZuAppRef;

ZU_HANDLE(ZuStorage, ZuObject)

class ZuStorage : public ZuObject {
    ZU_CLASS(ZuStorage, ZuObject)
public:
    enum StorageMode { ZU_STORAGE_OFF = 0, ZU_STORAGE_LOCAL = 1, ZU_STORAGE_REMOTE = 2 };

    ~ZuStorage() override;

    // The tables of a big run outlive their storage, for the next big run
    // of the thread to fill memory already touched: this thread's go back
    // to the system (when the document they were sized for goes).
    static void ReleaseSpareTables();
    // The big tables are left out of copies of the process (W32_StartCopy),
    // whose store then copies none of their pages: a copy drops the ones its
    // thread kept, without giving them back, as it starts.
    static void ForgetSpareTablesInCopy();

    // A storage stands for no other object: it answers for itself.
    ZuObject* CheckAndResolve() final;

    virtual void RestoreToMark(unsigned char tag);
    virtual void SetDataSlot(const ZuDataSlotRef& slot);
    virtual void RemoveDataSlot(const ZuDataSlotRef& slot);
    virtual ZuDataSlotRef RetDataSlot(unsigned int index) const;
    virtual void StoreObject(const ZuObjectRef& object);
    virtual void StoreAtom(const ZuAtomRef& atom);
    virtual void RestoreObject(ZuObjectRef& object, const ZuRuntimeRef& type);
    virtual void RestoreAtom(ZuAtomRef& atom);
    virtual void FinallyAwake();
    virtual void FinallyAwakeFromApp(const ZuAppRef& app);
    virtual void FinallyAwakeFromObject(const ZuObjectRef& object);
    virtual void StoreBool(bool value);
    virtual void StoreInt(std::int64_t value);
    virtual void StoreCard(std::uint64_t value);
    virtual void StoreReal(double value);
    virtual void StoreSyncMark();
    virtual void StoreBlockBegin();
    virtual void StoreBlockEnd();
    virtual void StoreBinData(const void* data, unsigned int size);
    virtual bool RestoreBool(bool def);
    virtual std::int64_t RestoreInt(std::int64_t def);
    virtual std::uint64_t RestoreCard(std::uint64_t def);
    virtual double RestoreReal(double def);
    virtual void RestoreToSyncMark();
    virtual void RestoreBlockBegin();
    virtual void RestoreToBlockEnd();
    virtual void RestoreBinData(void* data, unsigned int size);
    virtual bool CheckForMark();
    virtual bool CheckForBegin();
    virtual bool CheckForEnd();
    virtual void StoreData(const void* data, unsigned int size) = 0;
    virtual void RestoreData(void* data, unsigned int size) = 0;

    void Delete() override;

    // A block of `count` scalars: what `s << begin << values[0] ... <<
    // end` writes and `s >> begin >> values[0] ... >> end` reads (each
    // value the default of its own item), in one call. Drawings hold many
    // such small blocks (a colour's rows, a definition's values), and a
    // save both writes and reads every one of them. A reader that bounds
    // what it reads overrides the reals' block as it does RestoreReal.
    void StoreRealBlock(const double* values, unsigned count);
    void StoreIntBlock(const std::int64_t* values, unsigned count);
    virtual void RestoreRealBlock(double* values, unsigned count);
    void RestoreIntBlock(std::int64_t* values, unsigned count);
    // `blocks` such blocks of `per` values each, one after the other (a
    // colour's rows, a definition's values), as that many calls write
    // them.
    void StoreRealBlocks(const double* values, unsigned per, unsigned blocks);
    void StoreIntBlocks(const std::int64_t* values, unsigned per, unsigned blocks);
    // Up to `blocks` blocks of `per` values each read, one after the
    // other, as that many calls of RestoreRealBlock (RestoreIntBlock)
    // read them where each lies whole and plainly written in the input:
    // up to the first that does not, which is left for the call. Returns
    // how many were read. A reader that bounds its reals overrides the
    // reals' as it does RestoreRealBlock.
    virtual unsigned RestoreRealBlocksAtHand(double* values, unsigned per, unsigned blocks);
    unsigned RestoreIntBlocksAtHand(std::int64_t* values, unsigned per, unsigned blocks);

    // Takes `count` null object items when they come next and are at hand:
    // a reader may then spare the handles it would read them into. False,
    // and nothing taken, otherwise.
    bool RestoreNullsAtHand(std::uint32_t count);
    // Whether the input can still hold `count` more items (each takes at
    // least one byte): readers check a stored count with it before they
    // make room for that many elements.
    bool CanHoldItems(std::uint64_t count);
    // Bytes of input left after the put-back buffer, as far as the raw
    // input knows; the default knows nothing and answers the largest value.
    virtual std::uint64_t RetRemainingData() const;

    // Makes room at once, in the table a writing looks its objects up in,
    // for `count` objects in all (those of the run so far included): a run
    // about to write as many objects as one before it (a document saved
    // again) spares the table's growth, which in a program just started
    // fills new memory again at each size. The bytes written are the same.
    // The room stays with the storage from run to run, as grown room does.
    void ExpectObjects(std::size_t count);
    // A reading from input that cannot tell its length (bytes taken as
    // they are sent) is told about how long it is: its lists are made for
    // about as many entries at its first one, as for a file, rather than
    // grown by doubling, their pages present. Until the run's tables are
    // cleared.
    void ExpectInputBytes(std::uint64_t bytes);
    // The objects in the run's table so far: those written, or read.
    std::size_t RetObjectCount() const;
    // For runs the caller ends before its event loop turns again, storing
    // only objects it holds itself the whole time (a document's save):
    // the table then keeps the address of each object written, not a
    // handle on it. No deletion is carried out before the loop turns, so
    // an address stands for one object through such a run. A handle is
    // linked into the object it holds: a write into every object stored,
    // which a copy of the program made beside the save would make the
    // program copy page by page. Reading keeps its handles (the table
    // holds a new object until its holder takes it). The bytes written
    // are the same. Off at first; stays as set from run to run.
    void SetStoredObjectsHeldByCaller(bool held);

    // Writes a class record (tag 0x80 and its name as an atom); used by the
    // << operator for records other than the predefined ones.
    void StoreSyncType(ZuStorageSync& record);
    // Reads what `type` stands for: one byte and one atom, dropped.
    void RestoreSyncType();

    // Nested object data records allowed while reading; deeper input is
    // refused as corrupt rather than run off the stack.
    enum { MAX_DATA_DEPTH = 2000 };
    // ExpectObjects makes room for no more objects than this.
    static constexpr std::size_t kMostExpected = std::size_t(1) << 24;

protected:
    ZuStorage();

    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;

    void SetStorageMode(StorageMode mode);
    StorageMode RetStorageMode() const { return mode; }
    // Forgets the bytes that readers peeked at and put back. A change of
    // mode keeps them (the next run of the same input reads them first); a
    // subclass that starts reading a new input drops them.
    void DropPushedBack();

    // Bytes in place. A subclass whose input lies in memory may hand the
    // reader the bytes not read yet: the reader takes them there and moves
    // the window's start, which is where the input stands. RestoreData is
    // called only for a read the window cannot give whole, and reads from
    // the window's start on (it may set a new window). Likewise a subclass
    // may give the writer room in place: an item that fits goes there, any
    // other to StoreData, which writes at the window's start. The bytes and
    // their order are the same either way. A subclass empties its windows
    // before the memory under them goes; none is set at first.
    void SetInputWindow(const void* next, std::size_t size);
    const unsigned char* RetInputWindow() const;
    std::size_t RetInputWindowSize() const;
    void SetOutputWindow(void* next, std::size_t size);
    unsigned char* RetOutputWindow() const;

private:
    struct StorageInfos;
    struct ObjectEntry;
    struct NameEntry;
    struct ClassInfo;
    struct Index;
    class Format;
    class SelfScope;

    // The identifier of `obj` (what `held` resolves to), entered when new;
    // `info` is the class's, or null.
    std::uint32_t LookForRef(ZuObject* held, ZuObject* obj, const ClassInfo* info, bool& is_new);
    // A new entry at the head of the table, pending, not in the object map:
    // it holds `held`, which resolves to `obj`, by a handle, unless the run
    // writes objects its caller holds (SetStoredObjectsHeldByCaller).
    ObjectEntry* NewEntry(ZuObject* held, ZuObject* obj, bool is_path_or_string);
    ClassInfo& ClassOf(const ZuObject* obj);
    // The atom a name of this run stands for.
    ZuAtom* AtomOfName(std::uint32_t id);
    // Reads an atom item into `atom`, or drops it when `atom` is null.
    void RestoreAtomInto(ZuAtomRef* atom);
    // Reads an object item that the table holds (a new object, one again,
    // or data): the object its entry holds.
    ZuObject* RestoreTableItem(unsigned char tag);
    void SyncObjectMap();
    std::uint32_t LookForName(const char* text, std::size_t length, bool& is_new);
    void ResolveName(std::uint32_t id, const char*& text, std::size_t& length);
    void StoreID(std::uint32_t id);
    std::uint32_t RestoreID();
    void PushBackData(const void* data, unsigned int size);
    void PopAndRestoreData(void* data, unsigned int size);

    void ClearTables();
    // A block of scalars, put whole by `plain` straight to the format when
    // nothing waits to be written back in it, item by item by `item`
    // otherwise.
    template <typename T>
    void StoreBlockOf(const T* values, unsigned count,
                      void (Zuvi_StorageFormat::*plain)(const T*, unsigned),
                      void (ZuStorage::*item)(T));
    // A block of scalars read: taken whole by `at_hand` when it can be,
    // by `item` one at a time otherwise.
    template <typename T>
    void RestoreBlockOf(T* values, unsigned count,
                        bool (Zuvi_StorageFormat::*at_hand)(T*, unsigned), T (ZuStorage::*item)(T));
    // Blocks one after the other, as StoreBlockOf writes each.
    template <typename T>
    void StoreBlocksOf(const T* values, unsigned per, unsigned blocks,
                       void (Zuvi_StorageFormat::*plain)(const T*, unsigned),
                       void (ZuStorage::*item)(T));
    // Blocks at hand taken by `at_hand`, their structure recorded.
    template <typename T>
    unsigned RestoreBlocksAtHand(T* values, unsigned per, unsigned blocks,
                                 unsigned (Zuvi_StorageFormat::*at_hand)(T*, unsigned, unsigned));
    void StoreReference(ZuObject* held, ZuObject* obj, ClassInfo& info);
    void StorePendingData();
    void RestorePendingData();
    void RestoreObjectItem(ZuObjectRef& object);
    void RestoreNewObject(std::uint32_t name_id, std::uint32_t id);
    void CheckType(ZuObjectRef& object, const ZuRuntimeRef& type);
    void RestoreObjectData(ObjectEntry* entry);
    // An object's StoreInstance (RestoreInstance), with what a reader
    // skipped in its data written back in place (noted and kept with it).
    void StoreInstanceOf(ZuObject* obj);
    void RestoreInstanceOf(ZuObject* obj);
    void RestoreAtomText(const std::string& text, ZuAtomRef& atom);
    void RestoreValueItem(unsigned char tag, ZuObjectRef& object);
    bool FindNameFromSlot(const ZuObjectRef& object, ZuAtomRef& name);
    bool FindObjectFromSlot(const ZuAtomRef& name, ZuObjectRef& object);
    void ClearDataSlot();
    // Unknown data: what a reader skipped, kept with the object, and
    // written back in place when the object is stored again.
    struct Recording;
    void Record(int type, const ZuObjectRef& object);
    void RecordStructure(int type);
    void ReplayUntil(int stop);
    void StoreUnknownObject(const ZuObjectRef& object);
    void ForgetObjectsAfter(std::uint32_t id);
    void ForgetRestored(std::uint32_t watermark, std::uint32_t depth, std::uint32_t absent);
    void RestoreScalarFromValue(Zuvi_StorageFormat::ScalarKind kind,
                                Zuvi_StorageFormat::Scalar& out);

    StorageMode mode;
    StorageInfos* storage_infos;
    ObjectEntry* object_table;
    NameEntry* name_table;
    std::uint32_t pending_count;
    std::uint32_t data_depth;
    // push_buffer, push_size and id_base live in the byte format.
    Format* format;
    // Lookup indexes beside the two tables (by object, by identifier, by
    // text) and the stack of entries whose data is pending.
    Index* index;
    std::uint32_t restore_nesting;
    bool stored_held_by_caller = false;
    std::uint64_t expected_input = 0;
    Recording* recording;
    // The storage's own handle while an outermost store or restore runs,
    // lent to every StoreInstance and RestoreInstance it calls.
    const ZuStorageRef* self_handle;

    friend class Format;
};
ZU_CLASS_END(ZuStorage)

// ---- Stream operators ----------------------------------------------------

const ZuStorageRef& operator<<(const ZuStorageRef& s, ZuObject* object);
const ZuStorageRef& operator<<(const ZuStorageRef& s, const ZuObjectRef& object);
const ZuStorageRef& operator<<(const ZuStorageRef& s, const ZuAtomRef& atom);
// A rectangle is four reals x1, y1, x2, y2; an empty one is four zeros, and
// four zeros read back as an empty rectangle.
const ZuStorageRef& operator<<(const ZuStorageRef& s, const ZuRect& rect);

const ZuStorageRef& operator>>(const ZuStorageRef& s, ZuRect& rect);
const ZuStorageRef& operator>>(const ZuStorageRef& s, ZuObjectRef& object);

// Scalars and records are read once an item, on the path a user waits
// for while a document opens: their operators are inline and reach the
// storage without a call. A storage stands for no other object (its
// CheckAndResolve is final), so only an empty handle takes the long way,
// which stops as before.
inline ZuStorage* Zuvi_StorageOf(const ZuStorageRef& s)
{
    ZuObject* const object = s.ZuObjectRef::RetRawObject();
    return object ? static_cast<ZuStorage*>(object) : s.CheckAndResolve();
}

inline const ZuStorageRef& operator>>(const ZuStorageRef& s, bool& value)
{
    value = Zuvi_StorageOf(s)->RestoreBool(value);
    return s;
}
inline const ZuStorageRef& operator>>(const ZuStorageRef& s, double& value)
{
    value = Zuvi_StorageOf(s)->RestoreReal(value);
    return s;
}
#define ZUVI_RESTORE_SCALAR(T, Restore, W)                                 \
    inline const ZuStorageRef& operator>>(const ZuStorageRef& s, T& value) \
    {                                                                      \
        value = static_cast<T>(Zuvi_StorageOf(s)->Restore(W(value)));      \
        return s;                                                          \
    }
ZUVI_RESTORE_SCALAR(unsigned char, RestoreCard, std::uint64_t)
ZUVI_RESTORE_SCALAR(unsigned short, RestoreCard, std::uint64_t)
ZUVI_RESTORE_SCALAR(unsigned int, RestoreCard, std::uint64_t)
ZUVI_RESTORE_SCALAR(unsigned long, RestoreCard, std::uint64_t)
ZUVI_RESTORE_SCALAR(unsigned long long, RestoreCard, std::uint64_t)
ZUVI_RESTORE_SCALAR(signed char, RestoreInt, std::int64_t)
ZUVI_RESTORE_SCALAR(short, RestoreInt, std::int64_t)
ZUVI_RESTORE_SCALAR(int, RestoreInt, std::int64_t)
ZUVI_RESTORE_SCALAR(long, RestoreInt, std::int64_t)
ZUVI_RESTORE_SCALAR(long long, RestoreInt, std::int64_t)
#undef ZUVI_RESTORE_SCALAR

// Written once an item too, on the path a save waits for.
inline const ZuStorageRef& operator<<(const ZuStorageRef& s, bool value)
{
    Zuvi_StorageOf(s)->StoreBool(value);
    return s;
}
inline const ZuStorageRef& operator<<(const ZuStorageRef& s, double value)
{
    Zuvi_StorageOf(s)->StoreReal(value);
    return s;
}
#define ZUVI_STORE_SCALAR(T, Store, W)                                    \
    inline const ZuStorageRef& operator<<(const ZuStorageRef& s, T value) \
    {                                                                     \
        Zuvi_StorageOf(s)->Store(W(value));                               \
        return s;                                                         \
    }
ZUVI_STORE_SCALAR(unsigned char, StoreCard, std::uint64_t)
ZUVI_STORE_SCALAR(unsigned short, StoreCard, std::uint64_t)
ZUVI_STORE_SCALAR(unsigned int, StoreCard, std::uint64_t)
ZUVI_STORE_SCALAR(unsigned long, StoreCard, std::uint64_t)
ZUVI_STORE_SCALAR(unsigned long long, StoreCard, std::uint64_t)
ZUVI_STORE_SCALAR(signed char, StoreInt, std::int64_t)
ZUVI_STORE_SCALAR(short, StoreInt, std::int64_t)
ZUVI_STORE_SCALAR(int, StoreInt, std::int64_t)
ZUVI_STORE_SCALAR(long, StoreInt, std::int64_t)
ZUVI_STORE_SCALAR(long long, StoreInt, std::int64_t)
#undef ZUVI_STORE_SCALAR

inline const ZuStorageRef& operator<<(const ZuStorageRef& s, const ZuStorageSync& record)
{
    ZuStorage* const storage = Zuvi_StorageOf(s);
    if (&record == &ZuStorageSync::mark)
        storage->StoreSyncMark();
    else if (&record == &ZuStorageSync::begin || &record == &ZuStorageSync::repeat)
        storage->StoreBlockBegin();
    else if (&record == &ZuStorageSync::end || &record == &ZuStorageSync::end_repeat)
        storage->StoreBlockEnd();
    else
        storage->StoreSyncType(const_cast<ZuStorageSync&>(record));
    return s;
}

inline const ZuStorageRef& operator>>(const ZuStorageRef& s, const ZuStorageSync& record)
{
    ZuStorage* const storage = Zuvi_StorageOf(s);
    if (&record == &ZuStorageSync::mark)
        storage->RestoreToSyncMark();
    else if (&record == &ZuStorageSync::begin || &record == &ZuStorageSync::repeat)
        storage->RestoreBlockBegin();
    else if (&record == &ZuStorageSync::end || &record == &ZuStorageSync::end_repeat)
        storage->RestoreToBlockEnd();
    else if (&record == &ZuStorageSync::type)
        storage->RestoreSyncType();
    // A class record is not compared: nothing to read.
    return s;
}

#endif
