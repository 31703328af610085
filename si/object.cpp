/*
 * Implements the root object: lifetime, class queries, event reports, attachment lists, calls by
 * name and storage. An object carries only a few fields; rarer state sits in an extension record
 * that Extension() makes on first need and Delete or the destructor frees. One attachment is one
 * link node threaded into two lists, the source's and the observer's, but it belongs to the
 * source, so RemoveLink must be called on the source. Report walks the source's list, and
 * CallTarget enters the function found at attach time. Delete breaks the links without destroying
 * the object; MarkAsDead empties its handles and queues it for destruction.
 */
#include "si/object.h"

#include "si/dict.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "si/atom.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/hashtab.h"
#include "si/list.h"
#include "si/container.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/globallock.h"
#include "si/interface.h"
#include "si/typeinfo.h"
#include "si/linkedlist.h"

namespace {

const char kFile[] = "si/object";

// The ref_count value of an object that already waits for deletion; MarkAsDead and
// MarkAsDeadButOne leave such an object alone, so it is not queued twice.
const unsigned QUEUED = 0x80000000u;

// Atoms are interned: one text, one object.
inline bool SameAtom(const ZuAtomRef& a, const ZuAtomRef& b)
{
    return a.RetRawObject() == b.RetRawObject();
}

} // namespace

// The extension record: created on the first need of observers, unknown
// data or attributes, in the object's zone.
struct ZuObjectExtension {
    // Links with this object as the source; their nodes live in this object's zone.
    ZuObserverLink* obs_head = nullptr;
    ZuObserverLink* obs_tail = nullptr;
    // Shortcut for Report: the link known to be the only one for its event, or null.
    // AttachObserver drops it when a second link for that event arrives, RemoveLink when the link
    // itself goes.
    ZuObserverLink* single = nullptr;
    unsigned obs_count = 0;
    // How many of obs_count are volatile; StoreInstance subtracts it so that the written count
    // matches the links it writes.
    unsigned volatile_count = 0;
    // Links with this object as the observer, threaded through x_next and x_prev. Their nodes are
    // freed through the sources, not from this side.
    ZuObserverLink* x_head = nullptr;
    ZuObserverLink* x_tail = nullptr;
    unsigned x_count = 0;
    // Reached through AttributeHandle(); holds a dictionary once the first attribute is set.
    ZuObjectRef attr;
    ZuObjectRef reg;
    // Not written by StoreInstance; DropUnknownData must take it apart before the handle is let
    // go.
    ZuObjectRef unknown;
    ZuObjectRef async;
};

// One attachment of an observer to a source for an event and an action.
struct ZuObserverLink {
    // Neighbours in the source's list; x_next and x_prev are the neighbours in the observer's.
    ZuObserverLink* next = nullptr;
    ZuObserverLink* prev = nullptr;
    // Looked up once in the observer's class by AttachObserver, so a report needs no search by
    // name.
    const Zuvi_Target* target = nullptr;
    ZuObjectRef observer;
    // The handle as the caller passed it, which GetAttached returns and StoreInstance writes;
    // observer holds the object it resolved to.
    ZuObjectRef observer_given;
    ZuAtomRef event;
    ZuAtomRef action;
    // Only carried into storage: CallTarget goes by the target's own function pointers, and
    // restoring looks the action up afresh.
    bool is_actor = false;
    // Fixed when the link is made; setting the attribute on the observer later does not change it.
    bool is_volatile = false;
    unsigned id = 0;
    // Number of other links on the same source with the same event. With three links for one event
    // each holds 2; removing one leaves 1 in both others.
    unsigned same_event = 0;
    ZuObserverLink* x_next = nullptr;
    ZuObserverLink* x_prev = nullptr;
    ZuObjectRef source;
    ZuObjectRef source_given;
    // The two objects as raw pointers: the handles above are emptied when an
    // object is marked dead, the bookkeeping must still reach both lists.
    ZuObject* source_obj = nullptr;
    ZuObject* observer_obj = nullptr;
};

ZU_ENUM_REGISTER(ZuObjectStatusBit)
ZU_BITSET_REGISTER(ZuObjectStatus)
ZU_CLASS_TYPEINFO_IMPL(ZuObject)

ZuAtomRef ZuObject::notify_changed;
ZuAtomRef ZuObject::notify_object_alive;
unsigned ZuObject::global_report_id = 0;
// Mask of the mark bits now reserved by MarkAndSweepBegin, shared by all walks.
unsigned ZuObject::global_mark_sweep_status = 0;

static Zuvi_RuntimeInfo zuvi_rtinfo_ZuObject(const_cast<ZuRuntimeRef&>(ZuObjectRef::RetRuntime()),
                                             nullptr, "ZuObject", kFile, sizeof(ZuObject),
                                             &ZuObject::Construct, &ZuObject::InitConstruct, true,
                                             false, false, false);
static Zuvi_NotifyExport zuvi_notify_changed(&ZuObjectRef::RetRuntime(), "notify_changed", nullptr,
                                             &ZuObject::notify_changed);
static Zuvi_NotifyExport zuvi_notify_alive(&ZuObjectRef::RetRuntime(), "notify_object_alive",
                                           nullptr, &ZuObject::notify_object_alive);
static Zuvi_NotifyExport zuvi_notify_alive_self(&ZuObjectRef::RetRuntime(), "notify_object_alive",
                                                "self", nullptr);

void ZuObject::Construct(void*, unsigned)
{
    Zuvi_RefuseInstance("ZuObject", kFile);
}

void ZuObject::InitConstruct(void*, unsigned)
{
    Zuvi_RefuseInstance("ZuObject", kFile);
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

namespace {

// The block a zone's factory is building an object in, on this thread.
__thread const void* building_low __attribute__((tls_model("initial-exec"))) = nullptr;
// Exclusive end of the range; both bounds are null outside a build. The initial-exec model reads
// the variables without a resolver call, but a library loaded with dlopen then needs room in the
// static TLS block.
__thread const void* building_high __attribute__((tls_model("initial-exec"))) = nullptr;

// Live objects built anywhere else (rare: the stack, statics, a caller's
// buffer), under the global lock; the count is read without it.
std::unordered_set<const ZuObject*>* foreign_objects = nullptr;
std::atomic<size_t> foreign_count{0};

void ForgetForeign(const ZuObject* object)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (foreign_objects != nullptr && foreign_objects->erase(object) != 0)
        foreign_count.store(foreign_objects->size(), std::memory_order_relaxed);
}

} // namespace

// Saves the outer range because builds nest: a constructor may make another object in a zone, and
// the outer block must count again once the inner build ends.
ZuObject::ZoneBuild::ZoneBuild(const void* block, unsigned size)
    : saved_low(building_low), saved_high(building_high)
{
    building_low = block;
    building_high = static_cast<const char*>(block) + size;
}

ZuObject::ZoneBuild::~ZoneBuild()
{
    building_low = saved_low;
    building_high = saved_high;
}

bool ZuObject::AllObjectsInZones()
{
    return foreign_count.load(std::memory_order_relaxed) == 0;
}

void ZuObject::NoteWhereBuilt()
{
    const char* self = reinterpret_cast<const char*>(this);
    // Member objects that lie inside the block pass this test as well. For a block at 0x1000 of 64
    // bytes, 0x1000 to 0x103F are inside and 0x1040 is not. Outside a build both bounds are null
    // and no address passes.
    if (self >= static_cast<const char*>(building_low) &&
        self < static_cast<const char*>(building_high))
        return;
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (foreign_objects == nullptr)
        foreign_objects = new std::unordered_set<const ZuObject*>; // kept to the end
    foreign_objects->insert(this);
    foreign_count.store(foreign_objects->size(), std::memory_order_relaxed);
}

// mem_zone is absent from the initialisers: PresetMemZone may have written it into the block
// already, and a value here would overwrite it.
ZuObject::ZuObject()
    : more(nullptr), report_id(0), ref_count(0), ref_tail(nullptr), ref_head(nullptr), status(),
      class_id(0)
{
    NoteWhereBuilt();
}

ZuObject::ZuObject(ZuMemZone* zone)
    : more(nullptr), mem_zone(zone), report_id(0), ref_count(0), ref_tail(nullptr),
      ref_head(nullptr), status(), class_id(0)
{
    NoteWhereBuilt();
}

ZuObject::ZuObject(void*, unsigned) : status()
{
    NoteWhereBuilt();
}

// Where two fields lie in every object, measured once on a real object:
// the zone is written before an object is built and the count read after it
// is destroyed, when the memory holds no object.
void ZuObject::MeasureFields(size_t& zone, size_t& count)
{
    // The probe is a real object on the stack, so it is entered among the foreign objects and
    // taken out again by its destructor; the first use of Places() therefore takes the global
    // lock.
    alignas(ZuObject) unsigned char probe[sizeof(ZuObject)];
    ZuObject* o = ::new (probe) ZuObject(static_cast<ZuMemZone*>(nullptr));
    zone = size_t(reinterpret_cast<unsigned char*>(&o->mem_zone) - probe);
    count = size_t(reinterpret_cast<unsigned char*>(&o->ref_count) - probe);
    o->~ZuObject();
}

namespace {

struct FieldPlaces {
    size_t zone;
    size_t count;
};

const FieldPlaces& Places()
{
    static const FieldPlaces places = [] {
        FieldPlaces p;
        ZuObject::MeasureFields(p.zone, p.count);
        return p;
    }();
    return places;
}

} // namespace

// Must run before the constructor; the copy is by bytes because no object lives in the block yet.
void ZuObject::PresetMemZone(void* block, ZuMemZone* zone)
{
    memcpy(static_cast<unsigned char*>(block) + Places().zone, &zone, sizeof zone);
}

unsigned ZuObject::RetRawRefCount(const void* block)
{
    unsigned n;
    memcpy(&n, static_cast<const unsigned char*>(block) + Places().count, sizeof n);
    return n;
}

void ZuObject::SetRawRefCount(void* block, unsigned n)
{
    memcpy(static_cast<unsigned char*>(block) + Places().count, &n, sizeof n);
}

namespace {

// Unknown data read from a newer file is a list tree whose levels refer to
// each other: the object that kept it takes it apart when it lets go, or
// the tree would never be freed.
void DropUnknownData(ZuObjectExtension* ext, ZuObject* owner)
{
    // Held in a local and cleared in the record first, so anything that Delete sets off finds no
    // unknown data left to drop a second time.
    const ZuObjectRef unknown = ext->unknown;
    ext->unknown = ZuObjectNull;
    // An object listed as its own unknown data is only released: calling Delete on it would enter
    // the owner's clean-up again.
    if (unknown.IsValid() && unknown.Resolve() != owner)
        unknown->Delete();
}

} // namespace

ZuObject::~ZuObject()
{
    // Destruction is expected in two states: no handle was left, or the object came from the
    // deletion queue.
    ZU_ASSERT((this->ref_count == 0) || (this->ref_count == 0x80000000));
    // A foreign object in the set keeps the count above zero, so its own destructor does not skip
    // this; when the count is zero the lock is spared.
    if (foreign_count.load(std::memory_order_relaxed) != 0)
        ForgetForeign(this);
    if (more) {
        // Links in which this object is the observer sit in other objects' lists and point here by
        // raw pointer, so Delete or DetachSelfFromAll must have removed them earlier.
        ZU_ASSERT(more->x_head == 0);
        while (more->obs_head)
            RemoveLink(more->obs_head);
        DropUnknownData(more, this);
        // The member is cleared before the record is destroyed, so code reached while its handles
        // are released sees an object without a record. The explicit destructor call matches the
        // placement new in Extension().
        ZuObjectExtension* ext = more;
        more = nullptr;
        ext->~ZuObjectExtension();
        mem_zone->Free(ext, __LINE__, kFile);
    }
}

// ---------------------------------------------------------------------------
// Identity and type
// ---------------------------------------------------------------------------

const ZuRuntimeRef& ZuObject::RetRuntime() const
{
    return ZuObjectRef::RetRuntime();
}

void ZuObject::_Destroy()
{
    this->~ZuObject();
}

ZuObject* ZuObject::Resolve()
{
    return this;
}

ZuObject* ZuObject::CheckAndResolve()
{
    return this;
}

ZuObject* ZuObject::RetSelfAsObject()
{
    return this;
}

bool ZuObject::IsA(const ZuRuntimeRef& rt) const
{
    const ZuObject* mine = RetRuntime().RetRawObject();
    return mine && mine == rt.RetRawObject();
}

bool ZuObject::IsKindOf(const ZuRuntimeRef& rt) const
{
    const ZuRuntime* r = RetRuntime().RetRawObject();
    const ZuRuntime* t = rt.RetRawObject();
    if (!r || !t)
        return false;
    // Depth allows an early answer: a class nearer the root than the target cannot derive from it.
    // Otherwise the chain is followed up to the target's depth and the two runtimes are compared.
    // Own depth 3 against target depth 1 takes two steps.
    unsigned d = r->RetClassDepth();
    unsigned target = t->RetClassDepth();
    if (d < target)
        return false;
    while (d > target) {
        r = r->RetSuper().RetRawObject();
        if (!r)
            return false;
        --d;
    }
    return r == t;
}

const Bitset<ZuObjectStatusBit>& ZuObject::RetObjectStatus() const
{
    return status;
}

bool ZuObject::SupportsInterface(const Zuvi_Interface* iface) const
{
    return iface && iface->CheckClassMap(RetClassID());
}

const void* ZuObject::CastToInterface(const Zuvi_Interface* iface) const
{
    return iface ? RetRuntime()->CastToInterface(this, iface) : nullptr;
}

void* ZuObject::CastToInterface(const Zuvi_Interface* iface)
{
    return iface ? RetRuntime()->CastToInterface(this, iface) : nullptr;
}

// Looked up on the first call and kept in class_id; 0 stands for not yet known, so an object
// without a runtime asks again each time.
unsigned ZuObject::RetClassID() const
{
    if (!class_id) {
        const ZuRuntime* rt = RetRuntime().RetRawObject();
        if (rt)
            class_id = rt->RetRuntimeClassID();
    }
    return class_id;
}

// ---------------------------------------------------------------------------
// Status bits, mark and sweep
// ---------------------------------------------------------------------------

bool ZuObject::MarkAndSweepTest(ZuObjectStatusBit bit) const
{
    return TestStatus(bit);
}

// Returns the former state, so a walk can mark an object and learn in one call whether it has been
// there before.
bool ZuObject::MarkAndSweepSet(ZuObjectStatusBit bit) const
{
    bool was = TestStatus(bit);
    status.SetBit(bit);
    return was;
}

bool ZuObject::MarkAndSweepClear(ZuObjectStatusBit bit) const
{
    bool was = TestStatus(bit);
    status.ClearBit(bit);
    return was;
}

// Reserves the lowest free mark bit for one walk: with ZU_OBJECT_MARK_0 and the next bit taken it
// gives the third, and with the whole range taken it returns false and leaves bit as it was. Marks
// already set on objects are not cleared here.
bool ZuObject::MarkAndSweepBegin(ZuObjectStatusBit& bit)
{
    for (unsigned b = ZU_OBJECT_MARK_0; b <= ZU_OBJECT_MARK_7; ++b) {
        if (!(global_mark_sweep_status & (1u << b))) {
            global_mark_sweep_status |= 1u << b;
            bit = ZuObjectStatusBit(b);
            return true;
        }
    }
    return false;
}

// Refuses a bit outside the mark range or one not reserved, so ending the same walk twice gives
// false. The marks on the objects stay; MarkAndSweepReset clears them.
bool ZuObject::MarkAndSweepEnd(ZuObjectStatusBit bit)
{
    unsigned b = unsigned(bit);
    if (b < ZU_OBJECT_MARK_0 || b > ZU_OBJECT_MARK_7 || !(global_mark_sweep_status & (1u << b)))
        return false;
    global_mark_sweep_status &= ~(1u << b);
    return true;
}

void ZuObject::MarkAndSweepReset(ZuObjectStatusBit bit)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    // Objects are reached through the global list of handles: one with several handles is cleared
    // several times, harmlessly, and one with no handle is not reached.
    for (ZuObjectRef* h = ZuObjectRef::g_head; h; h = h->g_next)
        if (h->object)
            h->object->MarkAndSweepClear(bit);
}

// ---------------------------------------------------------------------------
// Lifetime
// ---------------------------------------------------------------------------

void ZuObject::Delete()
{
    // A link holds a handle to its own source, so an object with observers keeps itself referenced
    // until its links are removed. Without an extension record there is nothing to break.
    if (!more)
        return;
    while (more && more->obs_head)
        RemoveLink(more->obs_head);
    // These nodes belong to the sources, so each link is removed through its own source;
    // RemoveLink moves this object's x_head on to the next one.
    while (more && more->x_head) {
        ZuObserverLink* link = more->x_head;
        link->source_obj->RemoveLink(link);
    }
    if (more) {
        DropUnknownData(more, this);
        ZuObjectExtension* ext = more;
        more = nullptr;
        ext->~ZuObjectExtension();
        mem_zone->Free(ext, __LINE__, kFile);
    }
    ClearStatus(ZU_OBJECT_IS_CONNECTED);
}

// Empties every handle to the object in place, without destroying the handles themselves, and
// leaves the list holding either just keep or nothing. keep counts only if it is found in this
// object's list.
void ZuObject::DetachAllHandles(ZuObjectRef* keep)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    bool kept = false;
    ZuObjectRef* h = ref_head;
    while (h) {
        ZuObjectRef* following = h->next;
        if (h == keep) {
            kept = true;
        } else {
            h->object = nullptr;
            h->prev = h->next = nullptr;
        }
        h = following;
    }
    if (kept) {
        keep->prev = keep->next = nullptr;
        ref_head = ref_tail = keep;
        ref_count = 1;
    } else {
        ref_head = ref_tail = nullptr;
        ref_count = 0;
    }
}

void ZuObject::MarkAsDead()
{
    if (ref_count == QUEUED)
        return;
    if (ref_count != 0)
        DetachAllHandles(nullptr);
    ZuObject* self = this;
    ZuObjectRef::RequireDeletion(self);
}

void ZuObject::MarkAsDeadButOne(const ZuObjectRef& keep)
{
    if (ref_count == QUEUED)
        return;
    // A keep that refers to some other object is ignored, so every handle goes and the object is
    // queued.
    ZuObjectRef* k = keep.object == this ? const_cast<ZuObjectRef*>(&keep) : nullptr;
    DetachAllHandles(k);
    if (ref_count == 0) {
        // Nothing kept the object: it would be left without any owner.
        ZuObject* self = this;
        ZuObjectRef::RequireDeletion(self);
    }
}

// ---------------------------------------------------------------------------
// Comparison and copies
// ---------------------------------------------------------------------------

unsigned ZuObject::ComputeHashValue(unsigned num) const
{
    // A zero num would divide by zero. The result comes from the address, so it is below num but
    // may differ from run to run.
    ZU_ASSERT(num);
    return unsigned(reinterpret_cast<uintptr_t>(this) % num);
}

// Orders by address: equal means the same object, and the order of two different objects has no
// meaning beyond one run.
int ZuObject::CompareWith(const ZuObjectRef& other) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(this);
    uintptr_t b = reinterpret_cast<uintptr_t>(other.RetRawObject());
    return a == b ? 0 : a < b ? -1 : 1;
}

bool ZuObject::IsEqual(const ZuObjectRef& other) const
{
    return CompareWith(other) == 0;
}

ZuObjectRef ZuObject::Clone()
{
    ZuObjectRef copy(ZuClassFactory::New(RetRuntime(), Zuvi_app_zone, __LINE__, kFile));
    return copy->Copy(ZuObjectRef(this));
}

// At this level only the observers attached to the source are carried over; attributes,
// registrations and unknown data are not. AttachObserver skips those already present.
ZuObjectRef ZuObject::Copy(const ZuObjectRef& source)
{
    ZuAtomRef event, action;
    ZuObjectRef observer;
    unsigned id = 0;
    ZuObject* src = source.CheckAndResolve();
    for (unsigned i = 0; src->GetAttached(i, event, action, observer, id); ++i)
        AttachObserver(observer, event, action, id);
    return ZuObjectRef(this);
}

// ---------------------------------------------------------------------------
// Unknown data, awaking
// ---------------------------------------------------------------------------

ZuObjectExtension* ZuObject::Extension()
{
    if (!more) {
        if (!mem_zone)
            ZuMemZone::NullAllocZone("zone", __LINE__, kFile);
        void* mem = mem_zone->Alloc(sizeof(ZuObjectExtension), "ZuObjectExtension", __LINE__, kFile,
                                    ZU_MEM_BIN);
        more = ::new (mem) ZuObjectExtension();
    }
    return more;
}

ZuObjectRef* ZuObject::AttributeHandle() const
{
    return more ? &more->attr : nullptr;
}

bool ZuObject::GetUnknownData(ZuObjectRef& out) const
{
    out = more ? more->unknown : ZuObjectNull;
    return out.IsValid();
}

bool ZuObject::SetUnknownData(const ZuObjectRef& obj)
{
    ZuObjectExtension* ext = Extension();
    // Setting the same tree again must not take it apart, since it is about to be kept.
    if (ext->unknown != obj)
        DropUnknownData(ext, this);
    ext->unknown = obj;
    return true;
}

void ZuObject::NotifyAttach(const ZuObjectRef&) {}

void ZuObject::NotifyDetach(const ZuObjectRef&) {}

void ZuObject::Awake()
{
    QuickReport(notify_object_alive, 1);
    ReportChange(0);
}

void ZuObject::AwakeFromApp(const ZuAppRef&) {}

void ZuObject::AwakeFromObject(const ZuObjectRef&) {}

ZuAtomRef ZuObject::RetUserName()
{
    return ZuAtomRef();
}

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------

unsigned ZuObject::NewReportID()
{
    // 0 and 1 are commands to SetCurrentReportID, not ids, so both are skipped: the first call
    // goes from 0 to 2, and a wrap past the largest unsigned also lands on 2.
    ++global_report_id;
    if (global_report_id == 0 || global_report_id == 1)
        global_report_id = 2;
    return global_report_id;
}

unsigned ZuObject::GetCurrentReportID() const
{
    return report_id;
}

void ZuObject::SetCurrentReportID(unsigned id)
{
    // 0 takes the latest global id, 1 draws a new one and any other number is used as given, even
    // if NewReportID never issued it.
    if (id == 0)
        report_id = global_report_id;
    else if (id == 1)
        report_id = NewReportID();
    else
        report_id = id;
}

// An actor is told nothing about the event; only an observer function learns the source and the
// id.
void ZuObject::CallTarget(ZuObserverLink* link)
{
    const Zuvi_Target* t = link->target;
    ZuObject* observer = link->observer.RetRawObject();
    if (t->actor_fn)
        t->actor_fn(observer);
    else if (t->observer_fn)
        t->observer_fn(observer, link->source, link->id);
}

namespace {

// The attachments already served by one report: on the stack up to
// MAX_OBSERVERS, then grown on the heap.
class CalledSet {
public:
    // Links are compared by address and not read, because a served link may have been freed by the
    // function it called.
    bool Contains(const ZuObserverLink* link) const
    {
        for (unsigned i = 0; i < count; ++i)
            if (At(i) == link)
                return true;
        return false;
    }
    void Add(const ZuObserverLink* link)
    {
        if (count < ZuObject::MAX_OBSERVERS)
            local[count] = link;
        else
            extra.push_back(link);
        ++count;
    }

private:
    const ZuObserverLink* At(unsigned i) const
    {
        return i < ZuObject::MAX_OBSERVERS ? local[i] : extra[i - ZuObject::MAX_OBSERVERS];
    }
    const ZuObserverLink* local[ZuObject::MAX_OBSERVERS];
    std::vector<const ZuObserverLink*> extra;
    unsigned count = 0;
};

} // namespace

bool ZuObject::Report(const char* event, unsigned id)
{
    return Report(ZuAtomRef(event), id);
}

bool ZuObject::Report(const ZuAtomRef& event, unsigned id)
{
    SetCurrentReportID(id);
    bool called = false;
    if (more) {
        // An observer may drop the last handle to this object; this one keeps it alive until the
        // walk ends.
        ZuObjectRef hold(this);
        if (more->single && SameAtom(more->single->event, event)) {
            CallTarget(more->single);
            called = true;
        } else {
            CalledSet done;
            bool first = true;
            unsigned expected = 0;
            ZuObserverLink* link = more->obs_head;
            while (link) {
                if (!SameAtom(link->event, event) || done.Contains(link)) {
                    link = link->next;
                    continue;
                }
                if (first) {
                    first = false;
                    // same_event of the first link fixes how many more may be served. With three
                    // links expected starts at 2 and has fallen to 0 once all three are called; a
                    // fourth link added by one of the calls then meets 0 and ends the walk
                    // uncalled.
                    expected = link->same_event;
                    // Set before the call, while the link surely exists; the next report for this
                    // event then skips the walk.
                    if (expected == 0)
                        more->single = link;
                } else {
                    if (expected == 0)
                        break;
                    --expected;
                }
                CallTarget(link);
                called = true;
                // The observer may have called Delete on this object, which frees the list.
                if (!more)
                    break;
                done.Add(link);
                // Starts over from the head, because the call may have removed any link, this one
                // included; done keeps the served ones from running again.
                link = more->obs_head;
            }
        }
    }
    return called;
}

bool ZuObject::ReportChange(unsigned id)
{
    Report(notify_changed, id);
    return true;
}

bool ZuObject::ReportEmbeddedChange(const ZuObjectRef&, unsigned id)
{
    // Nothing is reported until the class factory answers IsInitOk, but the result is true either
    // way.
    if (ZuClassFactory::IsInitOk())
        Report(notify_changed, id);
    return true;
}

// ---------------------------------------------------------------------------
// Observers
// ---------------------------------------------------------------------------

void ZuObject::AttachObserver(const ZuObjectRef& source, const ZuObjectRef& observer,
                              const ZuAtomRef& event, const ZuAtomRef& action, unsigned id)
{
    ZuObject* src = source.CheckAndResolve();
    ZuObject* obs = observer.CheckAndResolve();
    const ZuRuntime* ort = obs->RetRuntime().RetRawObject();
    // An actor wins over an observer function of the same name; Action keeps the same order.
    const Zuvi_Target* target = ort ? ort->FindActor(action) : nullptr;
    bool is_actor = target != nullptr;
    if (!target && ort)
        target = ort->FindObserver(action);
    if (!target) {
        // A missing action is a warning, not an error: nothing is attached and the caller gets no
        // result to test, only the printed text with the current call frame.
        const ZuRuntime* srt = src->RetRuntime().RetRawObject();
        const Zuvi_CallFrame* frame = Zuvi_CallFrame::head;
        std::string text = "\n\nWarning: Zuvi Observer does not exist\n\n";
        text += "Tried to attach observer '";
        text += ort ? ort->RetClassName() : "?";
        text += "::";
        text += action.IsValid() ? static_cast<const char*>(action) : "";
        text += "' to event '";
        text += srt ? srt->RetClassName() : "?";
        text += "::";
        text += event.IsValid() ? static_cast<const char*>(event) : "";
        text += "'.\n";
        text += "Caller coming from ";
        text += Zuvi_FrameKindWord(frame ? frame->RetType() : 0);
        text += frame ? frame->RetFuncName() : "?";
        text += "...";
        Zuvi_ErrorPrint(text.c_str(), frame ? int(frame->RetFileLine()) : 0,
                        frame ? frame->RetFileName() : kFile);
        return;
    }
    ZuObjectExtension* more = src->Extension();
    ZuObjectExtension* xmore = obs->Extension();
    // The same observer, event, action and id are attached once only; this also absorbs the second
    // copy when a stored link is restored from both of its ends.
    for (ZuObserverLink* l = more->obs_head; l; l = l->next)
        if (l->id == id && l->observer_obj == obs && SameAtom(l->event, event) &&
            SameAtom(l->action, action))
            return;

    // Taken from the source's zone, because RemoveLink frees it through the source's mem_zone.
    void* mem =
        src->mem_zone->Alloc(sizeof(ZuObserverLink), "ZuObserverLink", __LINE__, kFile, ZU_MEM_BIN);
    ZuObserverLink* link = ::new (mem) ZuObserverLink();
    link->target = target;
    link->observer = obs;
    link->observer_given = observer;
    link->event = event;
    link->action = action;
    link->is_actor = is_actor;
    link->is_volatile = obs->GetAttribute("Zuvi.volatile.observer", 0);
    link->id = id;
    link->source = src;
    link->source_given = source;
    link->source_obj = src;
    link->observer_obj = obs;
    // The new link is not in the list yet, so each match raises both sides. A third link for an
    // event takes the two present from 1 to 2 and itself from 0 to 2.
    for (ZuObserverLink* l = more->obs_head; l; l = l->next) {
        if (SameAtom(l->event, event)) {
            ++l->same_event;
            ++link->same_event;
        }
    }
    // The cached link has just gained a companion, and the shortcut in Report would call it alone.
    if (more->single && more->single->same_event > 0)
        more->single = nullptr;

    ZuLinkBefore(more->obs_head, more->obs_tail, link, static_cast<ZuObserverLink*>(nullptr));
    ++more->obs_count;
    if (link->is_volatile)
        ++more->volatile_count;

    link->x_prev = xmore->x_tail;
    if (xmore->x_tail)
        xmore->x_tail->x_next = link;
    else
        xmore->x_head = link;
    xmore->x_tail = link;
    ++xmore->x_count;

    src->CheckObserverList();
    src->SetStatus(ZU_OBJECT_IS_CONNECTED);
    // Observers run inside this call, so both lists and all counts must be complete by now. The
    // new link is served too if its event is this one.
    src->Report(notify_object_alive, 0);
    obs->NotifyAttach(ZuObjectRef(src));
}

void ZuObject::AttachObserver(const ZuObjectRef& observer, const ZuAtomRef& event,
                              const ZuAtomRef& action, unsigned id)
{
    AttachObserver(ZuObjectRef(this), observer, event, action, id);
}

void ZuObject::AttachObserver(const ZuObjectRef& observer, const ZuAtomRef& event, unsigned id)
{
    AttachObserver(ZuObjectRef(this), observer, event, event, id);
}

// Steps through obs_count nodes forwards and backwards and asserts that the ends meet, so it can
// catch a wrong count as well as a broken chain.
void ZuObject::CheckObserverList() const
{
    if (!more || more->obs_count == 0)
        return;
    const ZuObserverLink* iter = more->obs_head;
    for (unsigned i = 1; i < more->obs_count && iter; ++i)
        iter = iter->next;
    ZU_ASSERT(iter == more->obs_tail);
    iter = more->obs_tail;
    for (unsigned i = 1; i < more->obs_count && iter; ++i)
        iter = iter->prev;
    ZU_ASSERT(iter == more->obs_head);
}

void ZuObject::RemoveLink(ZuObserverLink* obs)
{
    ZU_ASSERT(more);
    ZU_ASSERT(obs);
    ZuObject* observer = obs->observer_obj;
    ZuObjectExtension* xmore = observer ? observer->more : nullptr;
    ZU_ASSERT(xmore);
    if (more->single == obs)
        more->single = nullptr;

    ZuUnlink(more->obs_head, more->obs_tail, obs);
    --more->obs_count;
    if (obs->is_volatile)
        --more->volatile_count;

    if (obs->x_prev)
        obs->x_prev->x_next = obs->x_next;
    else
        xmore->x_head = obs->x_next;
    if (obs->x_next)
        obs->x_next->x_prev = obs->x_prev;
    else
        xmore->x_tail = obs->x_prev;
    --xmore->x_count;

    CheckObserverList();
    // Each remaining link for the event has one companion fewer. One that reaches 0 is the last of
    // them, so the search can stop: of three links, both others go from 2 to 1; of two, the other
    // goes from 1 to 0.
    if (obs->same_event) {
        for (ZuObserverLink* l = more->obs_head; l; l = l->next) {
            if (SameAtom(l->event, obs->event)) {
                --l->same_event;
                if (l->same_event == 0)
                    break;
            }
        }
    }
    ZuMemZone* zone = mem_zone;
    // Emptying the handles may queue either object; neither is destroyed
    // before the next deletion pass.
    obs->~ZuObserverLink();
    zone->Free(obs, __LINE__, kFile);
}

void ZuObject::DetachObserver(const ZuObjectRef& observer, const ZuAtomRef& event,
                              const ZuAtomRef& action, unsigned id)
{
    ZuObject* obs = observer.Resolve();
    if (!more || !obs)
        return;
    for (ZuObserverLink* l = more->obs_head; l; l = l->next) {
        if (l->id == id && l->observer_obj == obs && SameAtom(l->event, event) &&
            SameAtom(l->action, action)) {
            // The link may hold the last handles to the observer, which is still needed for
            // NotifyDetach.
            ZuObjectRef keep(obs);
            RemoveLink(l);
            obs->NotifyDetach(ZuObjectRef(this));
            // At most one link can match, and l has been freed, so the loop must not go on to
            // l->next.
            break;
        }
    }
    if (more && more->obs_count == 0)
        ClearStatus(ZU_OBJECT_IS_CONNECTED);
}

void ZuObject::DetachObserver(const ZuObjectRef& observer, const ZuAtomRef& event, unsigned id)
{
    DetachObserver(observer, event, event, id);
}

void ZuObject::DetachObserver(const ZuObjectRef& observer)
{
    ZuObject* obs = observer.Resolve();
    if (!more || !obs)
        return;
    ZuObjectRef keep(obs);
    ZuObserverLink* l = more->obs_head;
    while (more && l) {
        ZuObserverLink* following = l->next;
        if (l->observer_obj == obs) {
            RemoveLink(l);
            obs->NotifyDetach(ZuObjectRef(this));
            if (!more)
                break;
            following = more->obs_head; // the notification may have changed the list
        }
        l = following;
    }
    if (more && more->obs_count == 0)
        ClearStatus(ZU_OBJECT_IS_CONNECTED);
}

void ZuObject::DetachSelfFromAll()
{
    ZuObjectRef self(this);
    // The first remaining link names the next source; DetachObserver removes all of this object's
    // links to it at once, and the local handle keeps the source alive meanwhile.
    while (more && more->x_head) {
        ZuObjectRef source(more->x_head->source);
        source->DetachObserver(self);
    }
}

unsigned ZuObject::CountAttached() const
{
    return more ? more->obs_count : 0;
}

unsigned ZuObject::CountObserved() const
{
    return more ? more->x_count : 0;
}

bool ZuObject::GetAttached(unsigned i, ZuAtomRef& event, ZuAtomRef& action, ZuObjectRef& observer,
                           unsigned& id) const
{
    if (!more || i >= more->obs_count)
        return false;
    const ZuObserverLink* l = more->obs_head;
    while (i-- && l)
        l = l->next;
    if (!l)
        return false;
    event = l->event;
    action = l->action;
    observer = l->observer_given;
    id = l->id;
    return true;
}

bool ZuObject::GetAttached(unsigned i, ZuAtomRef& event, ZuObjectRef& observer, unsigned& id) const
{
    ZuAtomRef action;
    return GetAttached(i, event, action, observer, id);
}

bool ZuObject::GetObserved(unsigned i, ZuAtomRef& event, ZuAtomRef& action, ZuObjectRef& source,
                           unsigned& id) const
{
    if (!more || i >= more->x_count)
        return false;
    const ZuObserverLink* l = more->x_head;
    // Follows x_next, the observer's chain; next would lead through the source's links instead.
    while (i-- && l)
        l = l->x_next;
    if (!l)
        return false;
    event = l->event;
    action = l->action;
    source = l->source_given;
    id = l->id;
    return true;
}

bool ZuObject::GetObserved(unsigned i, ZuAtomRef& event, ZuObjectRef& source, unsigned& id) const
{
    ZuAtomRef action;
    return GetObserved(i, event, action, source, id);
}

// ---------------------------------------------------------------------------
// Calls by name
// ---------------------------------------------------------------------------

namespace {

unsigned CountKind(const ZuObject* obj, unsigned kind)
{
    const ZuRuntime* rt = obj->RetRuntime().RetRawObject();
    if (!rt)
        return 0;
    unsigned n = 0;
    ZuAtomRef name;
    unsigned k = 0;
    const Zuvi_Target* t = nullptr;
    for (unsigned i = 0; rt->GetTarget(i, name, k, t); ++i)
        if (k == kind)
            ++n;
    return n;
}

bool GetKind(const ZuObject* obj, unsigned kind, unsigned index, ZuAtomRef& out)
{
    const ZuRuntime* rt = obj->RetRuntime().RetRawObject();
    if (!rt)
        return false;
    ZuAtomRef name;
    unsigned k = 0;
    const Zuvi_Target* t = nullptr;
    for (unsigned i = 0; rt->GetTarget(i, name, k, t); ++i) {
        if (k != kind)
            continue;
        // index counts only targets of the wanted kind: in the sequence actor, message, message,
        // index 1 among messages is the third entry.
        if (index-- == 0) {
            out = name;
            return true;
        }
    }
    return false;
}

} // namespace

unsigned ZuObject::CountObservers() const
{
    return CountKind(this, Zuvi_Target::KIND_OBSERVER);
}

unsigned ZuObject::CountActors() const
{
    return CountKind(this, Zuvi_Target::KIND_ACTOR);
}

unsigned ZuObject::CountMethods() const
{
    return CountKind(this, Zuvi_Target::KIND_MESSAGE);
}

bool ZuObject::GetObserver(unsigned i, ZuAtomRef& name) const
{
    return GetKind(this, Zuvi_Target::KIND_OBSERVER, i, name);
}

bool ZuObject::GetActor(unsigned i, ZuAtomRef& name) const
{
    return GetKind(this, Zuvi_Target::KIND_ACTOR, i, name);
}

bool ZuObject::GetMethod(unsigned i, ZuAtomRef& name) const
{
    return GetKind(this, Zuvi_Target::KIND_MESSAGE, i, name);
}

bool ZuObject::GetMethod(unsigned index, ZuAtomRef& out, unsigned& num_param,
                         const Zuvi_ParamDesc*) const
{
    const ZuRuntime* rt = RetRuntime().RetRawObject();
    if (!rt)
        return false;
    ZuAtomRef name;
    unsigned k = 0;
    const Zuvi_Target* t = nullptr;
    for (unsigned i = 0; rt->GetTarget(i, name, k, t); ++i) {
        if (k != Zuvi_Target::KIND_MESSAGE)
            continue;
        if (index-- == 0) {
            out = name;
            num_param = t->num_param;
            return true;
        }
    }
    return false;
}

bool ZuObject::GetObserver(ZuContainerRef& out) const
{
    out = ZuContainerRef();
    return false;
}

bool ZuObject::GetActor(ZuContainerRef& out) const
{
    out = ZuContainerRef();
    return false;
}

bool ZuObject::GetMethod(ZuContainerRef& out) const
{
    out = ZuContainerRef();
    return false;
}

bool ZuObject::GetPublicData(ZuContainerRef& out) const
{
    out = ZuContainerRef();
    return false;
}

bool ZuObject::GetAttached(ZuContainerRef& out) const
{
    out = ZuContainerRef();
    return false;
}

bool ZuObject::Action(const ZuAtomRef& name, const ZuObjectRef& arg, unsigned flags)
{
    const ZuRuntime* rt = RetRuntime().RetRawObject();
    if (!rt || name.IsInvalid())
        return false;
    // An actor takes no arguments, so arg and flags reach only an observer function. Methods are
    // not called from here.
    if (const Zuvi_Target* t = rt->FindActor(name)) {
        t->actor_fn(this);
        return true;
    }
    if (const Zuvi_Target* t = rt->FindObserver(name)) {
        t->observer_fn(this, arg, flags);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Persistence: the attachments both ways and the three containers
// ---------------------------------------------------------------------------

namespace {

ZuStorageSync& ObjectRecord()
{
    static ZuStorageSync record(
        "<ZuObject x_count { <observed event_name x_observed is_actor actor_name id> } "
        "obs_count { <observing event_name observing is_actor actor_name id> } attr reg async>");
    return record;
}

// RestoreLink reads the same fields in this order; a change here needs the same change there.
void StoreLink(const ZuStorageRef& s, const ZuObserverLink* l, const ZuObjectRef& other)
{
    s << ZuStorageSync::begin;
    s->StoreAtom(l->event);
    s->StoreObject(other);
    s->StoreBool(l->is_actor);
    s->StoreAtom(l->action);
    s->StoreCard(l->id);
    s << ZuStorageSync::end;
}

// One stored attachment; false when the stored object is missing, which
// only damaged data can give: such an entry is passed over.
bool RestoreLink(const ZuStorageRef& s, ZuAtomRef& event, ZuObjectRef& other, ZuAtomRef& action,
                 unsigned& id)
{
    s >> ZuStorageSync::begin;
    s->RestoreAtom(event);
    s->RestoreObject(other, ZuObjectRef::RetRuntime());
    s->RestoreBool(false); // the observer's class decides again
    s->RestoreAtom(action);
    id = unsigned(s->RestoreCard(0));
    s >> ZuStorageSync::end;
    return other.IsValid() && event.IsValid() && action.IsValid();
}

// What the links of one object are read into; made for the first link, and
// shared by both groups (an item missing from a link leaves the value the
// previous link gave).
struct LinkReader {
    explicit LinkReader(ZuObject* obj) : self(obj) {}
    ZuObjectRef self;
    ZuAtomRef event, action;
    ZuObjectRef other;
    unsigned id = 0;
};

// The links of one group: the object as the observer of each source read,
// or as the source each observer read observes.
void ReadLinks(const ZuStorageRef& s, std::unique_ptr<LinkReader>& links, ZuObject* obj,
               uint64_t count, bool as_observer)
{
    if (!links)
        links.reset(new LinkReader(obj));
    LinkReader& r = *links;
    for (uint64_t i = 0; i < count && s->CheckForBegin(); ++i) {
        // An entry that is passed over has still been read to its end, so the next one starts in
        // the right place.
        if (!RestoreLink(s, r.event, r.other, r.action, r.id))
            continue;
        if (as_observer)
            ZuObject::AttachObserver(r.other, r.self, r.event, r.action, r.id);
        else
            ZuObject::AttachObserver(r.self, r.other, r.event, r.action, r.id);
    }
}

} // namespace

void ZuObject::StoreInstance(const ZuStorageRef& s)
{
    s << ObjectRecord() << ZuStorageSync::begin;
    s->StoreCard(more ? more->x_count : 0);
    s << ZuStorageSync::repeat;
    for (const ZuObserverLink* l = more ? more->x_head : nullptr; l; l = l->x_next)
        StoreLink(s, l, l->source_given);
    s << ZuStorageSync::end_repeat;
    // With three links of which one is volatile, 2 is written and two links follow; the count must
    // match because ReadLinks reads no more than it says.
    s->StoreCard(more ? more->obs_count - more->volatile_count : 0);
    s << ZuStorageSync::repeat;
    for (const ZuObserverLink* l = more ? more->obs_head : nullptr; l; l = l->next)
        if (!l->is_volatile)
            StoreLink(s, l, l->observer_given);
    s << ZuStorageSync::end_repeat;
    s->StoreObject(more ? more->attr : ZuObjectNull);
    s->StoreObject(more ? more->reg : ZuObjectNull);
    s->StoreObject(more ? more->async : ZuObjectNull);
    s << ZuStorageSync::end;
}

void ZuObject::RestoreInstance(const ZuStorageRef& s)
{
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    // A stored count is outside data: the links are read while the group
    // holds them (each begins a block), never more than the count says.
    // Most objects have none, and no handle is made for them.
    std::unique_ptr<LinkReader> links;
    uint64_t count = s->RestoreCard(0);
    s >> ZuStorageSync::repeat;
    if (count)
        ReadLinks(s, links, this, count, true);
    s >> ZuStorageSync::end_repeat;
    count = s->RestoreCard(0);
    s >> ZuStorageSync::repeat;
    if (count)
        ReadLinks(s, links, this, count, false);
    s >> ZuStorageSync::end_repeat;
    // The attributes are a dictionary: anything else is bad data. Mostly
    // all three are null, and no handle is made for them.
    if (!s.CheckAndResolve()->RestoreNullsAtHand(3)) {
        ZuObjectRef attr, reg, async;
        s->RestoreObject(attr, ZuDictRef::RetRuntime());
        s->RestoreObject(reg, ZuObjectRef::RetRuntime());
        s->RestoreObject(async, ZuObjectRef::RetRuntime());
        // Extension() is called only for an object that was really there, so three empty items
        // create no record.
        if (attr.IsValid())
            Extension()->attr = attr;
        if (reg.IsValid())
            Extension()->reg = reg;
        if (async.IsValid())
            Extension()->async = async;
    }
    s >> ZuStorageSync::end;
}

// ---------------------------------------------------------------------------
// Targets-of registry
// ---------------------------------------------------------------------------

bool ZuObject::RegisterAsTargetOf(const ZuObjectRef& obj)
{
    ZuObject* o = obj.Resolve();
    // A volatile observer is refused, as is an empty handle, before a record or table is made.
    if (!o || o->GetAttribute("Zuvi.volatile.observer", 0))
        return false;
    ZuObjectExtension* ext = Extension();
    if (ext->reg.IsInvalid())
        ext->reg = ZuNew<ZuHashTable>(mem_zone, __LINE__, kFile);
    return ZuHashTableRef(ext->reg)->Insert(obj);
}

bool ZuObject::UnregisterAsTargetOf(const ZuObjectRef& obj)
{
    if (!more || more->reg.IsInvalid())
        return false;
    return ZuHashTableRef(more->reg)->Remove(obj, 0);
}

// The record's class lives with the application's asynchronous events
// (si/asyncobs.cpp), which gives its handle as an object handle.
const ZuObjectRef& Zuvi_AsyncObsAsObject(const ZuAsyncObsRef& record);

bool ZuObject::RegisterAsAsyncObserver(const ZuAsyncObsRef& record)
{
    const ZuObjectRef& rec = Zuvi_AsyncObsAsObject(record);
    ZuObjectExtension* ext = Extension();
    // A stored object that is no list (damaged data) is replaced.
    if (ext->async.IsInvalid() || !ext->async->IsKindOf(ZuListRef::RetRuntime()))
        ext->async = ZuNew<ZuList>(mem_zone, __LINE__, kFile);
    // Appended in order: the records are not sorted.
    return ZuListRef(ext->async)->PushTail(rec);
}

bool ZuObject::UnregisterAsAsyncObserver(const ZuAsyncObsRef& record)
{
    const ZuObjectRef& rec = Zuvi_AsyncObsAsObject(record);
    if (!more || more->async.IsInvalid())
        return false;
    ZuObject* list = more->async.Resolve();
    // The handle may hold something other than a list after restoring; the cast below needs this
    // check.
    if (!list->IsKindOf(ZuListRef::RetRuntime()))
        return false;
    return static_cast<ZuList*>(list)->Remove(rec, 0);
}

void* ZuObject::AllocPart(unsigned size, const char* what, int line, const char* file) const
{
    // An object without a zone gets its parts from the application zone, and they must be given
    // back to that same zone.
    ZuMemZone* zone = mem_zone != nullptr ? mem_zone : Zuvi_app_zone;
    return zone->Alloc(size, what, line, file);
}
