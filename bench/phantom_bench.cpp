// Resolving a chain of N distinct phantoms of one data slot (field f1 a
// phantom of "f2", ..., the last a number), beside the same N look-ups of
// the slot's fields made directly: a resolution costs a walk of each link's
// path once, so the two grow alike with N. The second form's links walk
// paths of two segments through the next ("f2.x", the slot's "x" being the
// slot), which a phantom met twice per link would make cost 2 to the N.
#include "si/atom.h"
#include "si/atompath.h"
#include "si/classfactory.h"
#include "si/dataslot.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "si/phantom.h"
#include "si/string.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Runtime {
    Runtime() { Zuvi_StartServices(); }
};

void StartOnce()
{
    static Runtime runtime;
}

struct Chain {
    ZuDataSlotRef slot;
    std::vector<ZuPhantomRef> links;
    std::vector<ZuAtomRef> names;
};

Chain MakeChain(unsigned n, bool two_segments)
{
    Chain c;
    c.slot = ZuNew<ZuDataSlot>(nullptr, __LINE__, "bench/phantom_bench");
    c.slot->InsertField("end", ZuStringRef("fin"));
    c.slot->InsertField("x", c.slot);
    for (unsigned i = 1; i <= n; i++) {
        std::string path = "f" + std::to_string(i + 1);
        if (i == n)
            path = two_segments ? "x" : "end";
        else if (two_segments)
            path += ".x";
        ZuPhantomRef link(ZuNew<ZuPhantom>(nullptr, __LINE__, "bench/phantom_bench"));
        link->Initialise(c.slot, ZuAtomPathRef(ZuAtomPath::NewPath(path.c_str())), false);
        c.names.push_back(ZuAtomRef(("f" + std::to_string(i)).c_str()));
        c.slot->InsertField(c.names.back(), ZuObjectRef(link.RetRawObject()));
        c.links.push_back(link);
    }
    return c;
}

void Dismantle(Chain& c)
{
    c.slot->RemoveField("x");
    c.links.clear();
    c.slot->Delete();
}

void BM_PhantomChain(benchmark::State& state)
{
    StartOnce();
    Chain c = MakeChain(unsigned(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.links.front().Resolve());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Dismantle(c);
}

// The reference: the same number of field look-ups in the slot.
void BM_FieldLookups(benchmark::State& state)
{
    StartOnce();
    Chain c = MakeChain(unsigned(state.range(0)), false);
    for (auto _ : state) {
        ZuObjectRef out;
        for (const ZuAtomRef& name : c.names)
            c.slot->GetField(name, out);
        benchmark::DoNotOptimize(out.RetRawObject());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Dismantle(c);
}

} // namespace

BENCHMARK(BM_PhantomChain)->ArgsProduct({{12, 20, 40, 64}, {0, 1}});
BENCHMARK(BM_FieldLookups)->Arg(12)->Arg(20)->Arg(40)->Arg(64);
