#include "si/phantom.h"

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
thread_local const ZuPhantom* resolving[kMaxChain];
thread_local unsigned resolving_count = 0;
// How many resolutions this thread cut short, so that the outermost phantom
// learns that one of those it led to was.
thread_local unsigned cuts = 0;

class ResolvingScope {
public:
    explicit ResolvingScope(const ZuPhantom* p) : entered(false)
    {
        if (resolving_count >= kMaxChain) {
            cuts++;
            return;
        }
        for (unsigned i = 0; i < resolving_count; i++)
            if (resolving[i] == p) {
                cuts++;
                return;
            }
        resolving[resolving_count++] = p;
        entered = true;
    }
    ~ResolvingScope()
    {
        if (entered)
            resolving_count--;
    }
    ResolvingScope(const ResolvingScope&) = delete;
    ResolvingScope& operator=(const ResolvingScope&) = delete;
    bool Entered() const { return entered; }

private:
    bool entered;
};

} // namespace

ZuPhantom::ZuPhantom() : cache_valid(false), is_const(false), active(false), leads_back(false) {}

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
    cache_valid = cache.IsValid();
}

ZuObject* ZuPhantom::Resolve()
{
    if (!active)
        return this;
    const unsigned cuts_before = cuts;
    ZuObject* found = nullptr;
    {
        ResolvingScope scope(this);
        if (scope.Entered()) {
            UpdateCache();
            found = cache_valid ? cache.Resolve() : nullptr;
        }
    }
    leads_back = cuts != cuts_before;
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
