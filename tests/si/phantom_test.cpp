#include <gtest/gtest.h>

#include "si/atom.h"
#include "si/atompath.h"
#include "si/dataslot.h"
#include "si/phantom.h"
#include "si/classfactory.h"
#include "si/memzone.h"

#include <string>
#include <vector>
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
        // Each resolution walks the chain anew, once.
        EXPECT_EQ(ZuObjectRef(links.front().RetRawObject()).Resolve(), expected);
        EXPECT_EQ(ZuPhantom::ResolutionsTaken() - before, 2 * kLinks);
    }
    slot->RemoveField("x");
}

// A phantom whose path walks through many phantoms, each walking through
// many more: one resolution walks at most a bounded number of paths, and
// past it gives nothing, as a chain too long does.
//
// Tree(levels, width, end) is a phantom that resolves to the slot `end`
// (whose "x" is itself): with no levels, the phantom of "x" in it; else the
// phantom of "c0.c1...c<width-1>.x" in a new slot whose c0 is a tree that
// resolves to a second new slot, whose c1 is one that resolves to a third,
// and so on, the last resolving to `end`.
class PhantomTreeTest : public PhantomTest {
protected:
    ZuDataSlotRef NewSlot()
    {
        ZuDataSlotRef s(ZuNew<ZuDataSlot>(Zuvi_app_zone, __LINE__, "test"));
        s->InsertField("x", s);
        slots.push_back(s);
        return s;
    }
    ZuPhantomRef Phantom(const ZuDataSlotRef& root, const std::string& path)
    {
        ZuPhantomRef p(ZuNew<ZuPhantom>(Zuvi_app_zone, __LINE__, "test"));
        p->Initialise(root, ZuAtomPathRef(ZuAtomPath::NewPath(path.c_str())), false);
        return p;
    }
    ZuPhantomRef Tree(unsigned levels, unsigned width, const ZuDataSlotRef& end)
    {
        if (levels == 0)
            return Phantom(end, "x");
        std::vector<ZuDataSlotRef> chain;
        std::string path;
        for (unsigned i = 0; i < width; i++) {
            chain.push_back(NewSlot());
            path += "c" + std::to_string(i) + ".";
        }
        chain.push_back(end);
        for (unsigned i = 0; i < width; i++) {
            ZuPhantomRef child = Tree(levels - 1, width, chain[i + 1]);
            chain[i]->InsertField(ZuAtomRef(("c" + std::to_string(i)).c_str()),
                                  ZuObjectRef(child.RetRawObject()));
        }
        return Phantom(chain[0], path + "x");
    }
    void TearDown() override
    {
        for (ZuDataSlotRef& s : slots) {
            s->RemoveField("x");
            s->Delete();
        }
        slots.clear();
        PhantomTest::TearDown();
    }
    std::vector<ZuDataSlotRef> slots;
};

TEST_F(PhantomTreeTest, AResolutionWalksABoundedNumberOfPaths)
{
    struct Case {
        unsigned width;
        unsigned phantoms; // in the tree of three levels: 1 + w (1 + w (1 + w))
        bool resolves;
    } const cases[] = {{4, 85, true}, {16, 4369, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ZuDataSlotRef end = NewSlot();
        ZuPhantomRef tried = Tree(3, c.width, end);
        const unsigned long long before = ZuPhantom::ResolutionsTaken();
        EXPECT_EQ(ZuObjectRef(tried.RetRawObject()).Resolve(),
                  c.resolves ? static_cast<ZuObject*>(end.RetRawObject()) : nullptr);
        EXPECT_EQ(tried.RetRawObject()->LeadsBack(), !c.resolves);
        const unsigned long long taken = ZuPhantom::ResolutionsTaken() - before;
        if (c.resolves)
            EXPECT_EQ(taken, c.phantoms);
        else
            EXPECT_EQ(taken, 4096u);
    }
}

} // namespace
