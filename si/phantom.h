// ZuPhantom: stands in for an object that is named rather than held. It
// records a root object and an atom path and, when resolved, asks the root
// for the published data at that path. A constant phantom resolves once and
// keeps the result; an inactive one resolves to itself. A phantom whose
// path leads back to a phantom already being resolved (itself, or one of
// those that led to it) resolves to nothing, and so does one at the end of
// a chain of phantoms too long to follow, or one whose resolution would
// resolve too many phantoms: stored records can describe all of these.
// Within one resolution each phantom walks its path once, however often
// the paths lead to it, so a chain costs what its length does.
#ifndef SI_PHANTOM_H
#define SI_PHANTOM_H

#include "si/atompath.h"
#include "si/object.h"

ZU_HANDLE(ZuPhantom, ZuObject)
class ZuPhantom : public ZuObject {
    ZU_CLASS(ZuPhantom, ZuObject)

public:
    ZuPhantom();

    virtual bool Initialise(const ZuObjectRef& root, const ZuAtomPathRef& path, bool is_const);

    ZuObject* Resolve() override;
    ZuObject* CheckAndResolve() override;

    const ZuObjectRef& RetRoot() const { return root; }
    const ZuAtomPathRef& RetPath() const { return path; }
    bool IsConstObject() const { return is_const; }
    // Whether the last resolution of this phantom was cut short: its path
    // led back to a phantom being resolved, or through too many phantoms.
    bool LeadsBack() const { return leads_back; }
    // How many times this thread walked a phantom's path so far.
    static unsigned long long ResolutionsTaken();

protected:
    virtual void UpdateCache();

    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;

private:
    ZuObjectRef root;
    ZuAtomPathRef path;
    ZuObjectRef cache;
    bool cache_valid;
    bool is_const;
    bool active;
    bool leads_back;
    // What the phantom gave in the outermost resolution numbered
    // memo_generation: its target, or whether it was cut short.
    unsigned long long memo_generation;
    ZuObject* memo_found;
    bool memo_cut;
};
ZU_CLASS_END(ZuPhantom)

#endif
