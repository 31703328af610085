// IChangeUnit: an object that follows the document's main unit (the page
// view, numeric entries, lists of positions). The document calls every
// live object that implements it, once each, when the unit changes.
//
// Every such object is on a roster from its making to its destructor, so
// that the call finds the few followers without walking every handle of a
// big drawing. An object whose memory goes without its destructor (its
// zone destroyed) leaves the roster then; one that no handle holds any
// more, or that waits for its deletion, is not called.
#ifndef LUMBRA_APP_ICHANGEUNIT_H
#define LUMBRA_APP_ICHANGEUNIT_H

#include "si/interface.h"

class IChangeUnit {
public:
    static const Zuvi_Interface interface;

    // unit: the new unit code.
    virtual void ChangeUnit(int unit) = 0;
    virtual ZuObject* RetSelfAsObject() = 0;

    // Calls ChangeUnit(unit) of every follower on the roster that a handle
    // holds, once each; the followers are gathered first and called after.
    static void NotifyAll(int unit);
    // How many objects the last NotifyAll looked at.
    static unsigned RetLastLookedAt();

protected:
    IChangeUnit();
    IChangeUnit(const IChangeUnit&);
    IChangeUnit& operator=(const IChangeUnit&) { return *this; }
    ~IChangeUnit();

private:
    void Enrol();
    void Leave();
    static void DropInside(const char* low, const char* high);

    IChangeUnit* roster_prev = nullptr;
    IChangeUnit* roster_next = nullptr;
};

#endif
