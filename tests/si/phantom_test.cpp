#include <gtest/gtest.h>

#include "si/atom.h"
#include "si/atompath.h"
#include "si/dataslot.h"
#include "si/phantom.h"
#include "si/classfactory.h"
#include "si/memzone.h"

#include <string>
#include "tests/support/objmodel.h"
#include "tests/support/probes.h"

namespace {

// The phantoms here find their targets as fields of a data slot.
class PhantomTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        slot = ZuDataSlotRef(ZuNew<ZuDataSlot>(Zuvi_app_zone, __LINE__, "test"));
    }
    ZuPhantomRef NewPhantom(const char* path, bool is_const)
    {
        ZuPhantomRef p(ZuNew<ZuPhantom>(Zuvi_app_zone, __LINE__, "test"));
        ZuAtomPathRef atoms(ZuAtomPath::NewPath(path));
        EXPECT_TRUE(p->Initialise(slot, atoms, is_const));
        return p;
    }
    ZuDataSlotRef slot;
};

TEST_F(PhantomTest, ConstantPhantomKeepsItsFirstTarget)
{
    TestNumberRef first = TestNumber::Make(1), second = TestNumber::Make(2);
    slot->InsertField("target", first);
    ZuPhantomRef fixed = NewPhantom("target", true);
    ZuPhantomRef live = NewPhantom("target", false);
    ZuObjectRef via_fixed(fixed.RetRawObject()), via_live(live.RetRawObject());
    EXPECT_TRUE(via_fixed == first);
    EXPECT_TRUE(via_live == first);
    EXPECT_TRUE(via_fixed.IsPhantom());

    slot->InsertField("target", second);
    EXPECT_TRUE(via_fixed == first);
    EXPECT_TRUE(via_live == second);
    EXPECT_TRUE(fixed.RetRawObject()->IsConstObject()); // -> would reach the target
    EXPECT_FALSE(live.RetRawObject()->IsConstObject());
}

TEST_F(PhantomTest, NeverInitialisedResolvesToItself)
{
    ZuPhantomRef p(ZuNew<ZuPhantom>(Zuvi_app_zone, __LINE__, "test"));
    EXPECT_EQ(p.Resolve(), p.RetRawObject());
    EXPECT_FALSE(ZuObjectRef(p).IsPhantom());
}

TEST_F(PhantomTest, PathNamingNothingResolvesToNull)
{
    ZuPhantomRef p = NewPhantom("missing", false);
    ZuObjectRef handle(p.RetRawObject());
    EXPECT_TRUE(handle.IsInvalid());
    EXPECT_DEATH(handle->RetMemZone(), "Tried to resolve NULL pointer");
}

TEST_F(PhantomTest, PathWalksThroughPublishedData)
{
    ZuDataSlotRef inner(ZuNew<ZuDataSlot>(Zuvi_app_zone, __LINE__, "test"));
    TestNumberRef target = TestNumber::Make(3);
    inner->InsertField("target", target);
    slot->InsertField("inner", inner);
    ZuPhantomRef p = NewPhantom("inner.target", false);
    ZuObjectRef handle(p.RetRawObject());
    EXPECT_TRUE(handle == target);
    inner->Delete();
}

// Chains of distinct phantoms, each the field the one before names: every
// phantom's path is walked once per resolution, however its path reaches
// the next, so the work grows with the length and not with 2 to its power
// (40 links would then never end: the budget would cut them short).
TEST_F(PhantomTest, AChainOfPhantomsResolvesEachLinkOnce)
{
    const unsigned kLinks = 40;
    struct Case {
        const char* name;
        const char* step; // the path to the next link, %u its number
        const char* last; // the last link's path
    } const cases[] = {
        // f1 names f2, ..., f40 names the end.
        {"one segment", "f%u", "end"},
        // f1 walks through f2's target (the slot, whose "x" is the slot
        // itself), ..., f40 is the slot's own "x".
        {"two segments", "f%u.x", "x"},
    };
    TestNumberRef end = TestNumber::Make(7);
    slot->InsertField("end", end);
    slot->InsertField("x", slot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZuPhantomRef> links;
        for (unsigned i = 1; i <= kLinks; i++) {
            char path[32];
            std::snprintf(path, sizeof path, c.step, i + 1);
            links.push_back(NewPhantom(i == kLinks ? c.last : path, false));
            slot->InsertField(ZuAtomRef(("f" + std::to_string(i)).c_str()),
                              ZuObjectRef(links.back().RetRawObject()));
        }
        const ZuObject* const expected = std::string(c.last) == "end"
                                             ? static_cast<ZuObject*>(end.RetRawObject())
                                             : static_cast<ZuObject*>(slot.RetRawObject());
        const unsigned long long before = ZuPhantom::ResolutionsTaken();
        EXPECT_EQ(ZuObjectRef(links.front().RetRawObject()).Resolve(), expected);
        EXPECT_EQ(ZuPhantom::ResolutionsTaken() - before, kLinks);
        EXPECT_FALSE(links.front().RetRawObject()->LeadsBack());
        // Each resolution walks the chain anew: a link changed is seen.
        slot->InsertField(ZuAtomRef(("f" + std::to_string(kLinks)).c_str()), end);
        EXPECT_EQ(ZuObjectRef(links.front().RetRawObject()).Resolve(), end.RetRawObject());
        EXPECT_EQ(ZuPhantom::ResolutionsTaken() - before, 2 * kLinks - 1);
    }
    slot->RemoveField("x");
}

// A phantom whose path walks through many phantoms, each walking through
// many more: one resolution walks at most a bounded number of paths, and
// past it gives nothing, as a chain too long does.
TEST_F(PhantomTest, AResolutionWalksABoundedNumberOfPaths)
{
    // The slot's "x" is the slot; each "h<j>_<k>" a phantom of "x" (the
    // slot); each "q<j>" a phantom walking through `width` of those; the
    // phantom tried walks through `fans` of the q.
    slot->InsertField("x", slot);
    const unsigned width = 60;
    struct Case {
        unsigned fans;
        bool resolves;
    } const cases[] = {{60, true}, {80, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fans);
        std::vector<ZuPhantomRef> held;
        std::string outer;
        for (unsigned j = 0; j < c.fans; j++) {
            std::string fan;
            for (unsigned k = 0; k < width; k++) {
                const std::string name = "h" + std::to_string(j) + "_" + std::to_string(k);
                held.push_back(NewPhantom("x", false));
                slot->InsertField(ZuAtomRef(name.c_str()), ZuObjectRef(held.back().RetRawObject()));
                fan += name + ".";
            }
            held.push_back(NewPhantom((fan + "x").c_str(), false));
            const std::string q = "q" + std::to_string(j);
            slot->InsertField(ZuAtomRef(q.c_str()), ZuObjectRef(held.back().RetRawObject()));
            outer += q + ".";
        }
        ZuPhantomRef tried = NewPhantom((outer + "x").c_str(), false);
        const unsigned long long before = ZuPhantom::ResolutionsTaken();
        EXPECT_EQ(ZuObjectRef(tried.RetRawObject()).Resolve(),
                  c.resolves ? static_cast<ZuObject*>(slot.RetRawObject()) : nullptr);
        EXPECT_EQ(tried.RetRawObject()->LeadsBack(), !c.resolves);
        const unsigned long long taken = ZuPhantom::ResolutionsTaken() - before;
        if (c.resolves)
            EXPECT_EQ(taken, 1u + c.fans * (width + 1));
        else
            EXPECT_LE(taken, 4096u);
    }
    slot->RemoveField("x");
}

} // namespace
