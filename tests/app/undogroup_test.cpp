// One undoable step: its walk order, the folding of two steps, its trace,
// and its stored form (cut or corrupt input refused whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tree.h"
#include "app/undogroup.h"
#include "si/except.h"
#include "tests/app/gratest.h"
#include "tests/support/debugcapture.h"

// A step whose stored record is written field by field as the test asks:
// what stands in the places of the actions, the label and the entered
// group, and the depth. Its class name has the step's length, so that a
// test can rename it in the stream.
ZU_HANDLE(CUndoGrouX, CUndoGroup)
class CUndoGrouX : public CUndoGroup {
    // The name has ten letters like CUndoGroup and differs only in the tenth, so changing that one
    // byte in a stored stream turns the record into one of the real class without moving anything
    // after it.
    ZU_CLASS(CUndoGrouX, CUndoGroup)
public:
    CUndoGrouX() {}
    // Held as plain object handles so that a list, a text or nothing at all can stand in each
    // place, whatever kind the real step keeps there.
    ZuObjectRef actionsSlot;
    ZuObjectRef labelSlot;
    ZuObjectRef enteredSlot;
    int depth = 0;

protected:
    // Calls ZuObject's version and not CUndoGroup's, since the parent would write its own fields
    // first. What follows must keep the order and types that CUndoGroup reads back, or the cases
    // that expect a good read fail.
    void StoreInstance(const ZuStorageRef& s) override
    {
        ZuObject::StoreInstance(s);
        s << ZuStorageSync::begin << actionsSlot << 71 << labelSlot << ZuStorageSync::mark;
        // Ten doubles: x and y of four corners take 0 to 7, the centre takes 8 and 9. The reading
        // test therefore expects 8.0 for centre.x.
        for (int i = 0; i < 10; i++)
            s << double(i);
        // The shown flag of the box, then the handle mode, which comes back as 92.
        s << true << 92 << ZuStorageSync::mark;
        s << enteredSlot << depth << ZuStorageSync::end;
    }
};
ZU_CLASS_END(CUndoGrouX)
ZU_IMPLEMENT_CLASS(CUndoGrouX, "tests/app/undogroup_test", ZU_CLASS_PLAIN)

namespace {

// Builds steps from real actions on the tree of TreeTest. Recording an insertion, a removal or a
// replacement also carries it out on the tree, so the order in which a test records them matters.
class CUndoGroupTest : public TreeTest {
protected:
    // The group takes list nodes, not actions, so each action gets a node of its own.
    static void Add(const CUndoGroupRef& g, const CUndoActionRef& a)
    {
        CListNodeRef n = ZuNew<CListNode>();
        n->SetObject(a);
        g->AddAction(n);
    }
    CUndoActionRef Insert(const CTreeNodeRef& at)
    {
        CUndoActionRef a = Make<CUndoActionRef>();
        a->RecordInsert(Node(), at, CUndoAction::LAST_CHILD);
        return a;
    }
    CUndoActionRef Remove(const CTreeNodeRef& n)
    {
        CUndoActionRef a = Make<CUndoActionRef>();
        a->RecordRemove(n);
        return a;
    }
    // The new node comes first and the one it takes the place of second; swapping them would break
    // the chains the folding test builds.
    CUndoActionRef Replace(const CTreeNodeRef& fresh, const CTreeNodeRef& old)
    {
        CUndoActionRef a = Make<CUndoActionRef>();
        a->RecordReplace(fresh, old);
        return a;
    }
    // Returns the actions in the order the group hands them out, as plain pointers so that vectors
    // compare by identity. They own nothing: the group has to outlive the result. StartIteration
    // comes first, as an earlier walk leaves the group at its end.
    static std::vector<CUndoAction*> Walk(const CUndoGroupRef& g)
    {
        std::vector<CUndoAction*> out;
        g->StartIteration();
        for (CUndoActionRef a = g->NextAction(); a.IsValid(); a = g->NextAction())
            out.push_back(a.Resolve());
        return out;
    }
    // Every field gets a value that can be told from the others: State(1.5, 91) has corners (1.5,
    // 0), (2.5, 2), (3.5, 4), (4.5, 6) and centre (2, 7.25). Page and layer are not zero, so that
    // a test can see them dropped by the storage.
    static CSavedState State(double x, int mode)
    {
        CSavedState s = {};
        for (int i = 0; i < 4; i++)
            s.corners[i] = DPoint{x + i, 2.0 * i};
        s.centre = DPoint{x + 0.5, 7.25};
        s.boxShown = 1;
        s.handleMode = mode;
        s.page = 3;
        s.layer = 4;
        return s;
    }
};

// The direction belongs to the whole group and not to single actions: with insertions alone the
// walk goes first to last, and one removal among them turns it round for all, also for an
// insertion added after the removal.
TEST_F(CUndoGroupTest, AGroupHoldingARemovalIsWalkedLastToFirstInsertionsIncluded)
{
    CUndoGroupRef g = Make<CUndoGroupRef>();
    EXPECT_EQ(0, g->GetOper());
    EXPECT_EQ(0, g->GetCount());
    EXPECT_TRUE(g->GetLabel().IsInvalid());
    CUndoActionRef i1 = Insert(layer), i2 = Insert(layer);
    Add(g, i1);
    Add(g, i2);
    EXPECT_EQ((std::vector<CUndoAction*>{i1.Resolve(), i2.Resolve()}), Walk(g));
    // Takes out a node that an earlier insertion put in, so the removal has something real to
    // record.
    CUndoActionRef r = Remove(layer->RetFirstChild());
    Add(g, r);
    CUndoActionRef i3 = Insert(layer);
    Add(g, i3);
    EXPECT_EQ(4, g->GetCount());
    EXPECT_EQ((std::vector<CUndoAction*>{i3.Resolve(), r.Resolve(), i2.Resolve(), i1.Resolve()}),
              Walk(g));
}

// Turned end for end, a group holds its actions in the order a walk from
// last to first appends them to another group; an even and an odd count.
TEST_F(CUndoGroupTest, AReversedGroupHoldsItsActionsLastToFirst)
{
    for (int count : {0, 1, 4, 5}) {
        CUndoGroupRef g = Make<CUndoGroupRef>();
        std::vector<CUndoAction*> added;
        for (int i = 0; i < count; i++) {
            // Insertions only, since a removal would itself turn the walk round; this way Walk
            // shows the order in which the group holds its actions.
            CUndoActionRef a = Insert(layer);
            Add(g, a);
            added.push_back(a.Resolve());
        }
        g->ReverseActions();
        std::reverse(added.begin(), added.end());
        EXPECT_EQ(added, Walk(g)) << count;
        EXPECT_EQ(count, g->GetCount());
    }
}

// A newer step folds into an older one when both have the same code and as many actions, and each
// replacement in the newer takes out the very node the older one put in. Each failing case breaks
// one of these conditions and keeps the others.
TEST_F(CUndoGroupTest, StepsFoldOnlyWithTheSameCodeCountAndChainedReplacements)
{
    // Two objects replaced twice: the older step, then the newer.
    CTreeNodeRef a = Node(layer), b = Node(layer);
    CTreeNodeRef a1 = Node(), b1 = Node(), a2 = Node(), b2 = Node();
    CUndoGroupRef older = Make<CUndoGroupRef>();
    older->SetOper(100);
    // The layer now shows a1 in place of a, and b1 in place of b below; a newer step is chained
    // when it replaces a1 and b1.
    Add(older, Replace(a1, a));
    Add(older, Replace(b1, b));
    // A newer step: its first replacement chained to the older step's or
    // not, its second (count 2) chained.
    auto newer = [&](int oper, bool chained, int count) {
        CUndoGroupRef g = Make<CUndoGroupRef>();
        g->SetOper(oper);
        // Unchained, it replaces a fresh node of the layer which the older step never touched. The
        // second replacement stays chained, so the refusal comes from this pair alone.
        Add(g, Replace(Node(), chained ? a1 : Node(layer)));
        if (count > 1)
            Add(g, Replace(Node(), b1));
        return g;
    };
    struct Case {
        const char* what;
        int oper;
        bool chained;
        int count;
        bool folds;
    } const cases[] = {
        {"same code, both chained", 100, true, 2, true},
        {"another code", 120, true, 2, false},
        {"fewer actions", 100, true, 1, false},
        {"an unchained pair", 100, false, 2, false},
    };
    for (const Case& c : cases) {
        CUndoGroupRef g = newer(c.oper, c.chained, c.count);
        EXPECT_EQ(c.folds, g->CanMerge(older)) << c.what;
        // Put the tree back for the next case.
        g->StartIteration();
        // Making the inverse also undoes the action on the tree, so a1 and b1 stand in the layer
        // again when the next case replaces them. The inverse handed back is not needed.
        for (CUndoActionRef act = g->NextAction(); act.IsValid(); act = g->NextAction()) {
            CUndoActionRef back;
            act->MakeInverse(back);
        }
    }
    // A step does not follow itself: its first replacement takes out a, while the node it put in
    // is a1.
    EXPECT_FALSE(older->CanMerge(older));

    // Folded, each replacement goes from the older step's old node.
    CUndoGroupRef g = Make<CUndoGroupRef>();
    g->SetOper(100);
    // Chain for the first object: the older step went from a to a1, this one goes from a1 to a2.
    Add(g, Replace(a2, a1));
    Add(g, Replace(b2, b1));
    ASSERT_TRUE(g->CanMerge(older));
    // Called on the newer step with the older one as argument. Two replacements, a to a1 and a1 to
    // a2, become one from a to a2, so a single undo brings a back.
    g->Merge(older);
    std::vector<CTreeNode*> olds;
    // For a replacement, GetObjectNode gives the node taken out; without the merge the list would
    // be a1, b1.
    for (CUndoAction* act : Walk(g))
        olds.push_back(act->GetObjectNode().Resolve());
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), b.Resolve()}), olds);
}

TEST_F(CUndoGroupTest, DumpWritesTheStepLineThenItsActionsInWalkOrder)
{
    CUndoGroupRef g = Make<CUndoGroupRef>();
    g->SetOper(10);
    g->SetSavedState(State(1.5, 91));
    // An action that has recorded nothing has no nodes, so its line shows dashes instead of
    // addresses that change from run to run.
    Add(g, Make<CUndoActionRef>());
    DebugCapture capture;
    // Without the flag the step line stands alone: rect is the first saved corner, (1.5, 0), and
    // tool is the handle mode.
    g->Dump(false);
    EXPECT_EQ("UndoGroup: oper=10, nb=1 rect=1.500000;0.000000 tool=91\n", capture.DebugText());
    // Emptied so that the second comparison sees the second dump alone.
    capture.Clear();
    g->Dump(true);
    EXPECT_EQ("UndoGroup: oper=10, nb=1 rect=1.500000;0.000000 tool=91\n"
              "  UndoAction: oper=0 object=-------- attach=-------- mode=0\n",
              capture.DebugText());
}

// Writes a group to memory and reads it back through one storage. Bytes has to run before Read,
// because it is what creates that storage.
class CUndoGroupStorageTest : public CUndoGroupTest {
protected:
    // A step of three actions, no label, a saved state and an entered group.
    CUndoGroupRef Sample()
    {
        CUndoGroupRef g = Make<CUndoGroupRef>();
        g->SetOper(33);
        Add(g, Insert(layer));
        Add(g, Insert(layer));
        // Two insertions and one removal leave the layer with one child, the number looked for in
        // the entered group once restored.
        Add(g, Remove(layer->RetFirstChild()));
        g->SetSavedState(State(-4.0, 95));
        g->SetEnteredGroup(layer, 2);
        return g;
    }
    std::vector<unsigned char> Bytes(const ZuObjectRef& o)
    {
        if (store.IsInvalid())
            store = ZuTestStorage::Make();
        store->StartStoring();
        store->StoreObject(o);
        return store->Bytes();
    }
    // The group read back; empty (and false) when the storage refused.
    bool Read(const std::vector<unsigned char>& bytes, CUndoGroupRef& out)
    {
        // The bytes are passed in rather than taken from the storage, so that a test can cut or
        // change them first.
        store->StartRestoring(bytes);
        try {
            ZuStorageRef(store) >> out;
            // Inside the try, so a refusal raised while the restored objects are woken counts like
            // one raised while reading. Exceptions of another type are not caught and fail the
            // test.
            store->FinallyAwake();
        } catch (const ZuExcStream&) {
            return false;
        }
        return true;
    }
};

TEST_F(CUndoGroupStorageTest, ARestoredGroupKeepsItsStepStateAndEnteredGroup)
{
    CUndoGroupRef g = Sample();
    CUndoGroupRef back;
    ASSERT_TRUE(Read(Bytes(g), back));
    ASSERT_TRUE(back.IsValid());
    // Nothing is left over: the reader consumed exactly what the writer produced.
    EXPECT_EQ(0u, store->Remaining());
    EXPECT_EQ(33, back->GetOper());
    EXPECT_EQ(3, back->GetCount());
    EXPECT_TRUE(back->GetLabel().IsInvalid());
    CSavedState want = State(-4.0, 95), got;
    back->GetSavedState(got);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(want.corners[i].x, got.corners[i].x) << i;
        EXPECT_EQ(want.corners[i].y, got.corners[i].y) << i;
    }
    EXPECT_EQ(want.centre.x, got.centre.x);
    EXPECT_EQ(want.centre.y, got.centre.y);
    EXPECT_EQ(1, got.boxShown);
    EXPECT_EQ(95, got.handleMode);
    // Page and layer are not stored.
    EXPECT_EQ(0, got.page);
    EXPECT_EQ(0, got.layer);
    CTreeNodeRef entered;
    int depth = -1;
    back->GetEnteredGroup(entered, depth);
    EXPECT_EQ(2, depth);
    ASSERT_TRUE(entered.IsValid());
    // The entered group comes back with its contents, not as a bare node: two insertions less one
    // removal.
    EXPECT_EQ(1, entered->CountChildren());
    // The actions come back as actions, in order, and walk as a group.
    back->StartIteration();
    int actions = 0;
    for (CUndoActionRef a = back->NextAction(); a.IsValid(); a = back->NextAction())
        actions++;
    EXPECT_EQ(3, actions);
}

// An empty place is accepted for the actions, the label and the entered group alike; an object of
// the wrong kind there, or a negative depth, makes the whole read fail. A list with a wrong
// element is still accepted, and the walk then has to cope with it.
TEST_F(CUndoGroupStorageTest, ALabelComesBackAndFieldsOfTheWrongKindAreRefused)
{
    // A list of actions holding something else than an action.
    CListRef odd = Make<CListRef>();
    CListNodeRef n = Make<CListNodeRef>();
    n->SetObject(ZuStringRef("pas une action"));
    odd->Append(n);
    struct Case {
        const char* what;
        ZuObjectRef actions, label, entered;
        int depth;
        bool read;
    } const cases[] = {
        {"a label", Make<CListRef>(), ZuStringRef("\xc9tape"), layer, 1, true},
        {"no list of actions", ZuObjectRef(), ZuObjectRef(), ZuObjectRef(), 0, true},
        {"a list holding no action", odd, ZuObjectRef(), ZuObjectRef(), 0, true},
        {"a text for the actions", ZuStringRef("x"), ZuObjectRef(), ZuObjectRef(), 0, false},
        {"a list for the label", Make<CListRef>(), Make<CListRef>(), ZuObjectRef(), 0, false},
        {"a text for the entered group", Make<CListRef>(), ZuObjectRef(), ZuStringRef("x"), 1,
         false},
        {"a negative depth", Make<CListRef>(), ZuObjectRef(), ZuObjectRef(), -1, false},
    };
    for (const Case& c : cases) {
        CUndoGrouXRef forged = Make<CUndoGrouXRef>();
        forged->actionsSlot = c.actions;
        forged->labelSlot = c.label;
        forged->enteredSlot = c.entered;
        forged->depth = c.depth;
        std::vector<unsigned char> bytes = Bytes(forged);
        const std::string name = "CUndoGrouX";
        // The class name stands in the stream as plain text; the assertion below stops the test
        // before a missing name would be written through.
        auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        ASSERT_NE(bytes.end(), at) << c.what;
        // Index 9 is the last letter: CUndoGrouX becomes CUndoGroup, and the reader builds a real
        // step from the forged fields.
        at[9] = 'p';
        CUndoGroupRef back;
        EXPECT_EQ(c.read, Read(bytes, back)) << c.what;
        if (!c.read) {
            EXPECT_TRUE(back.IsInvalid()) << c.what;
            continue;
        }
        ASSERT_TRUE(back.IsValid()) << c.what;
        // Proves that the renaming worked and the object read is not the forging class.
        EXPECT_EQ(CUndoGroupRef::RetRuntime(), back->RetRuntime()) << c.what;
        EXPECT_EQ(71, back->GetOper()) << c.what;
        EXPECT_EQ(c.label.IsValid(), back->GetLabel().IsValid()) << c.what;
        if (c.label.IsValid()) {
            EXPECT_EQ("\xc9tape", Text(back->GetLabel())) << c.what;
        }
        CSavedState got;
        back->GetSavedState(got);
        EXPECT_EQ(8.0, got.centre.x) << c.what;
        EXPECT_EQ(92, got.handleMode) << c.what;
        // Whatever the list held, the step walks and dumps.
        back->StartIteration();
        // The walk hands out no action in any accepted case, also when the list holds a text.
        EXPECT_TRUE(back->NextAction().IsInvalid()) << c.what;
        DebugCapture capture;
        back->Dump(true);
        // Only the start of the line is compared; the count after nb= is left open, since one of
        // the lists is not empty.
        EXPECT_EQ(0u, capture.DebugText().find("UndoGroup: oper=71, nb=")) << c.what;
    }
}

// Each cut from zero bytes to one less than the whole must be refused, wherever it falls, and must
// leave the caller's handle empty rather than pointing to a step with part of its fields.
TEST_F(CUndoGroupStorageTest, CutOrCorruptInputIsRefusedWithNoHalfBuiltGroup)
{
    const std::vector<unsigned char> whole = Bytes(Sample());
    for (size_t n = 0; n < whole.size(); n++) {
        CUndoGroupRef back;
        EXPECT_FALSE(Read(std::vector<unsigned char>(whole.begin(), whole.begin() + n), back)) << n;
        EXPECT_TRUE(back.IsInvalid()) << n;
    }
    // A negative depth is refused as corrupt.
    CUndoGroupRef bad = Make<CUndoGroupRef>();
    // The setter and the storing accept the negative depth; it is the reading that refuses it.
    // Here a real step writes the record, not the forging class.
    bad->SetEnteredGroup(CTreeNodeRef(), -1);
    CUndoGroupRef back;
    EXPECT_FALSE(Read(Bytes(bad), back));
    EXPECT_TRUE(back.IsInvalid());
}

} // namespace
