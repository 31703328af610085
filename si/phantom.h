// ZuPhantom: stands in for an object that is named rather than held. It
// records a root object and an atom path and, when resolved, asks the root
// for the published data at that path. A constant phantom resolves once and
// keeps the result; an inactive one resolves to itself. A phantom whose
// path leads back to a phantom already being resolved (itself, or one of
// those that led to it) resolves to nothing, and so does one at the end of
// a chain of phantoms too long to follow: stored records can describe both.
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
};
ZU_CLASS_END(ZuPhantom)

#endif
