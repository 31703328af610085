#ifndef SI_FLAGSCOPE_H
#define SI_FLAGSCOPE_H

// A flag given a value for the time of a scope and put back as it was on
// every way out, a throw included. The flags that keep a handler from
// answering a change made by its own object (a pane filling its entries,
// a stack aligning its tab controller) would otherwise stay set for good
// once a call between their two assignments threw: the pane would never
// take a typed value again, the stack never answer its tabs.
//
// Putting back the value found (rather than the value at rest) keeps an
// inner scope from lowering a flag that an outer one still holds up.
class ZuFlagScope {
public:
    ZuFlagScope(bool& held, bool value) : flag(held), was(held) { flag = value; }
    ~ZuFlagScope() { flag = was; }
    ZuFlagScope(const ZuFlagScope&) = delete;
    ZuFlagScope& operator=(const ZuFlagScope&) = delete;

private:
    bool& flag;
    const bool was;
};

#endif
