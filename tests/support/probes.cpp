/*
 * Provides numbers that compare and store by value, and observers that log, record or throw when
 * told of an event. TestObserver::Watch gives each attachment an id, Record keeps the ids in order
 * of arrival, and Events turns them back into names through a table shared by all observers.
 * Handlers are attached by name, so the names passed to AttachObserver must match the exported
 * ones.
 */
#include "tests/support/probes.h"

#include "si/classfactory.h"
#include "si/except.h"
#include "si/icontainer.h"
#include "si/memzone.h"
#include "si/storage.h"
#include "si/rtclass.h"

ZU_IMPLEMENT_CLASS(TestNumber, "tests/support/probes", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(TestObserver, "tests/support/probes", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(TestContainerWatcher, "tests/support/probes", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(TestThrower, "tests/support/probes", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(TestThrower, Throw)
ZU_EXPORT_OBSERVER(TestContainerWatcher, OnInserted)
ZU_EXPORT_OBSERVER(TestContainerWatcher, OnRemoved)
ZU_EXPORT_OBSERVER(TestContainerWatcher, OnMoved)

bool TestContainerWatcher::OnInserted(const ZuObjectRef&, unsigned)
{
    log += 'i';
    return true;
}

bool TestContainerWatcher::OnRemoved(const ZuObjectRef&, unsigned)
{
    log += 'r';
    return true;
}

bool TestContainerWatcher::OnMoved(const ZuObjectRef&, unsigned)
{
    log += 'm';
    return true;
}

TestNumberRef TestNumber::Make(int value)
{
    TestNumberRef n(ZuNew<TestNumber>(Zuvi_app_zone, __LINE__, "probes"));
    n->value = value;
    return n;
}

int TestNumber::CompareWith(const ZuObjectRef& other) const
{
    auto* o = dynamic_cast<TestNumber*>(other.Resolve());
    // An object of another class has no value to compare, so the root's comparison decides.
    if (o == nullptr)
        return ZuObject::CompareWith(other);
    return value < o->value ? -1 : value > o->value ? 1 : 0;
}

bool TestNumber::IsEqual(const ZuObjectRef& other) const
{
    return CompareWith(other) == 0;
}

void TestNumber::StoreInstance(const ZuStorageRef& storage)
{
    ZuObject::StoreInstance(storage);
    // RestoreInstance reads this same sequence after the root's part; change the two together.
    storage << ZuStorageSync::begin << value << ZuStorageSync::end;
}

void TestNumber::RestoreInstance(const ZuStorageRef& storage)
{
    ZuObject::RestoreInstance(storage);
    storage >> ZuStorageSync::begin >> value >> ZuStorageSync::end;
}

namespace {

// The attachment id indexes the observer's table of event names.
std::vector<std::string>& EventNames()
{
    // Names are only ever added, so an id stays valid for the life of the process. Watching an
    // event twice adds its name twice.
    static std::vector<std::string> names;
    return names;
}

bool Record(ZuObject* obj, const ZuObjectRef&, unsigned id)
{
    auto* self = static_cast<TestObserver*>(obj);
    // Once the 256 slots are full, further events are dropped, though the handler still returns
    // true.
    if (self->count < TestObserver::CAPACITY)
        self->ids[self->count++] = id;
    return true;
}

Zuvi_TargetExport record_export(&Record, "Record", TestObserverRef::RetRuntime());

} // namespace

TestObserverRef TestObserver::Make()
{
    return TestObserverRef(ZuNew<TestObserver>(Zuvi_app_zone, __LINE__, "probes"));
}

void TestObserver::Watch(const ZuObjectRef& source, const char* event)
{
    // The size before the push is the new name's index: with three names in the table, this
    // attachment gets id 3.
    unsigned id = static_cast<unsigned>(EventNames().size());
    EventNames().push_back(event);
    source->AttachObserver(ZuObjectRef(this), ZuAtomRef(event), ZuAtomRef("Record"), id);
}

std::vector<std::string> TestObserver::Events() const
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i)
        names.push_back(ids[i] < EventNames().size() ? EventNames()[ids[i]] : "?");
    return names;
}

unsigned TestObserver::Count(const char* event) const
{
    // Matching is by name, not id, so attachments to several sources for one event add up.
    unsigned n = 0;
    for (const auto& e : Events())
        n += e == event;
    return n;
}

TestThrowerRef TestThrower::Make()
{
    return TestThrowerRef(ZuNew<TestThrower>(Zuvi_app_zone, __LINE__, "probes"));
}

void TestThrower::Watch(const ZuObjectRef& source, const char* event)
{
    source->AttachObserver(ZuObjectRef(this), ZuAtomRef(event), ZuAtomRef("Throw"), 0);
}

bool TestThrower::Throw(const ZuObjectRef&, unsigned)
{
    if (!armed)
        return true;
    // Disarmed before the throw, so of two events after one arming the first throws and the second
    // returns true.
    armed = false;
    ++thrown;
    throw ZuExcAccess(ZuExcAccess::ZU_ACCESS_OUT_OF_RANGE);
}

std::string NumberText(const ZuObjectRef& object)
{
    if (object.IsInvalid())
        return "_";
    auto* n = dynamic_cast<TestNumber*>(object.Resolve());
    return n != nullptr ? std::to_string(n->value) : "-";
}

std::string NumbersOf(const ZuObjectRef& object)
{
    auto* container = dynamic_cast<ZuiContainer*>(object.Resolve());
    if (container == nullptr)
        return "not a container";
    std::string text;
    ZuObjectRef element;
    // Get returning false ends the walk, so an empty container gives an empty string.
    for (unsigned i = 0; container->Get(i, element); ++i) {
        if (i > 0)
            text += ' ';
        text += NumberText(element);
    }
    return text;
}
