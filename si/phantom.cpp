#include "si/phantom.h"

#include <atomic>

#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(ZuPhantom, "si/phantom", ZU_CLASS_PLAIN)

namespace {

// The phantoms this thread is resolving, innermost last; a phantom met again
// while it is on the list leads back to itself. Chains of distinct phantoms
// end too, well before the stack would.
constexpr unsigned kMaxChain = 64;
// The phantoms one outermost resolution may resolve: a record of a few
// kilobytes can name phantoms whose paths lead through one another many
// ways, and each resolution walks a path.
constexpr unsigned kMaxSteps = 4096;
thread_local const ZuPhantom* resolving[kMaxChain];
thread_local unsigned resolving_count = 0;
// How many resolutions this thread cut short, so that the outermost phantom
// learns that one of those it led to was.
thread_local unsigned cuts = 0;
// The outermost resolution this thread is in (0: none) and the phantoms it
// resolved so far. Numbers are drawn for the whole process, so that a
// phantom's memory of one never passes for another thread's.
std::atomic<unsigned long long> last_generation(0);
thread_local unsigned long long generation = 0;
thread_local unsigned steps = 0;
thread_local unsigned long long steps_taken = 0;

class ResolvingScope {
public:
    explicit ResolvingScope(const ZuPhantom* p) : entered(false), outermost(resolving_count == 0)
    {
        if (outermost) {
            generation = ++last_generation;
            steps = 0;
        }
        if (resolving_count >= kMaxChain || steps >= kMaxSteps) {
            cuts++;
            return;
        }
        for (unsigned i = 0; i < resolving_count; i++)
            if (resolving[i] == p) {
                cuts++;
                return;
            }
        resolving[resolving_count++] = p;
        steps++;
        steps_taken++;
        entered = true;
    }
    ~ResolvingScope()
    {
        if (entered)
            resolving_count--;
        if (outermost)
            generation = 0;
    }
    ResolvingScope(const ResolvingScope&) = delete;
    ResolvingScope& operator=(const ResolvingScope&) = delete;
    bool Entered() const { return entered; }

private:
    bool entered;
    bool outermost;
};

} // namespace

ZuPhantom::ZuPhantom()
    : cache_valid(false), is_const(false), active(false), leads_back(false), memo_generation(0),
      memo_found(nullptr), memo_cut(false)
{}

unsigned long long ZuPhantom::ResolutionsTaken()
{
    return steps_taken;
}

bool ZuPhantom::Initialise(const ZuObjectRef& r, const ZuAtomPathRef& p, bool c)
{
    cache_valid = false;
    is_const = c;
    active = true;
    root = r;
    path = p;
    return true;
}

void ZuPhantom::UpdateCache()
{
    if (cache_valid && is_const)
        return;
    // The published data at the path: every segment but the last is walked
    // from the root, the last is asked of the object reached.
    ZuObjectRef found;
    ZuObjectRef from(root.Resolve());
    if (from.IsValid() && path.IsValid()) {
        ZuStringRef last = path->RetString();
        if (ZuObject::ObjectParsePath(from, last))
            from->QueryData(ZuAtomRef(last), found);
    }
    cache = found;
}

ZuObject* ZuPhantom::Resolve()
{
    if (!active)
        return this;
    // Met again within the same outermost resolution (a path of several
    // segments, a check then a use, phantoms leading to one another many
    // ways): what it gave then, without walking its path again.
    if (generation != 0 && memo_generation == generation) {
        if (memo_cut)
            cuts++;
        return memo_found;
    }
    const unsigned cuts_before = cuts;
    ZuObject* found = nullptr;
    bool entered = false;
    {
        ResolvingScope scope(this);
        entered = scope.Entered();
        if (entered) {
            UpdateCache();
            // The target is resolved once: when it is a phantom, each
            // further resolution would walk the rest of the chain again.
            found = cache.Resolve();
            cache_valid = found != nullptr;
        }
        leads_back = cuts != cuts_before;
        if (entered) {
            memo_generation = generation;
            memo_found = leads_back ? nullptr : found;
            memo_cut = leads_back;
        }
    }
    return leads_back ? nullptr : found;
}

ZuObject* ZuPhantom::CheckAndResolve()
{
    ZuObject* const found = Resolve();
    if (!found)
        Zuvi_ResolveNull(RetRuntime());
    return found;
}

// A phantom writes no part of the root object's stored form: it stands for
// its target and is written as such.
void ZuPhantom::StoreInstance(const ZuStorageRef& storage)
{
    static ZuStorageSync record("<ZuPhantom root path is_const_object>");
    storage << record << ZuStorageSync::begin << root << path << is_const << ZuStorageSync::end;
}

void ZuPhantom::RestoreInstance(const ZuStorageRef& storage)
{
    storage >> ZuStorageSync::type >> ZuStorageSync::begin >> root >> path >> is_const >>
        ZuStorageSync::end;
    cache_valid = false;
    leads_back = false;
    active = root.IsValid();
}
