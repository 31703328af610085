// The record of one tree change: each record operation makes the change,
// the inverse brings the tree back, the place the change touched, the
// folding of two replacements, and the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/tree.h"
#include "app/undoaction.h"
#include "tests/app/gratest.h"
#include "tests/support/debugcapture.h"

namespace {

// Drives undo records against a live tree: a test builds siblings under a layer, lets a Record
// call change the links, then compares the children's order and the counters with what the record
// reports. Recording and applying are one step, so a record must be made while the tree still
// stands as it was before the change. Inversion likewise changes the tree at once, either through
// a new record or by turning the same one round. The tests therefore go forward, back and
// sometimes forward again over one tree, with each step relying on the state the one before it
// left.
class CUndoActionTest : public TreeTest {
protected:
    // Follows the forward links from the first child until an empty handle, so it proves order but
    // says nothing of the prev links or the last child. Raw pointers are returned because they are
    // compared by identity.
    static std::vector<CTreeNode*> Children(const CTreeNodeRef& parent)
    {
        std::vector<CTreeNode*> out;
        for (CTreeNodeRef c = parent->RetFirstChild(); c.IsValid(); c = c->RetNext())
            out.push_back(c.Resolve());
        return out;
    }
    // MakeInverse fills the empty handle with the opposite record and undoes the change in the
    // same call. Callers that drop the result still want that effect on the tree.
    CUndoActionRef Inverse(const CUndoActionRef& a)
    {
        CUndoActionRef back;
        a->MakeInverse(back);
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(back.IsValid());
        return back;
    }
};

TEST_F(CUndoActionTest, RemovingTheFirstChildRecordsItsParentAndItsInverseMakesItFirstAgain)
{
    CTreeNodeRef a = Node(layer), b = Node(layer);
    CUndoActionRef remove = Make<CUndoActionRef>();
    remove->RecordRemove(a);
    EXPECT_EQ(CUndoAction::REMOVED, remove->GetOper());
    // With no sibling before it, the removed node is placed by its parent: mode FIRST_CHILD,
    // attach node the layer.
    EXPECT_EQ(CUndoAction::FIRST_CHILD, remove->GetMode());
    EXPECT_EQ(layer.Resolve(), remove->GetAttachNode().Resolve());
    EXPECT_EQ(a.Resolve(), remove->GetObjectNode().Resolve());
    EXPECT_TRUE(a->RetParent().IsInvalid());
    EXPECT_EQ(1, layer->CountChildren());
    // The place the removal touched is the layer itself, not its page.
    EXPECT_EQ(layer.Resolve(), remove->GetParentNode().Resolve());

    CUndoActionRef back = Inverse(remove);
    EXPECT_EQ(CUndoAction::INSERTED, back->GetOper());
    // Only b was left under the layer, so a must come back in front of it and not at the end.
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), b.Resolve()}), Children(layer));
    EXPECT_EQ(layer.Resolve(), back->GetParentNode().Resolve());

    // A later sibling records its previous sibling, after which it goes.
    CUndoActionRef second = Make<CUndoActionRef>();
    // Works on the order a, b that the first inverse restored; had a stayed out, b would be the
    // first child and the mode would be FIRST_CHILD again.
    second->RecordRemove(b);
    EXPECT_EQ(CUndoAction::AFTER, second->GetMode());
    EXPECT_EQ(a.Resolve(), second->GetAttachNode().Resolve());
    EXPECT_EQ(layer.Resolve(), second->GetParentNode().Resolve());
    Inverse(second);
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), b.Resolve()}), Children(layer));
}

TEST_F(CUndoActionTest, InsertLinksByModeAndItsInverseTakesTheNodeOut)
{
    // Modes 0 and 5 name no place: the record still reports INSERTED, but the children stay x, y.
    struct Case {
        int mode;
        std::vector<int> order; // 0 the existing x, 1 y, 2 the new node; empty: not linked
    } const cases[] = {
        {CUndoAction::FIRST_CHILD, {2, 0, 1}},
        {CUndoAction::LAST_CHILD, {0, 1, 2}},
        {CUndoAction::BEFORE, {0, 2, 1}},
        {CUndoAction::AFTER, {0, 1, 2}},
        {0, {0, 1}},
        {5, {0, 1}},
    };
    for (const Case& c : cases) {
        // A new parent for each case keeps the order of one from showing in the next.
        CTreeNodeRef parent = Node(layer);
        CTreeNodeRef x = Node(parent), y = Node(parent), n = Node();
        // Before and after take a sibling; the others the parent.
        const CTreeNodeRef at =
            c.mode == CUndoAction::BEFORE || c.mode == CUndoAction::AFTER ? y : parent;
        CUndoActionRef insert = Make<CUndoActionRef>();
        insert->RecordInsert(n, at, c.mode);
        EXPECT_EQ(CUndoAction::INSERTED, insert->GetOper()) << c.mode;
        // An insertion reports neither mode nor attach node, whichever mode it was given, so the
        // place it touched has to be asked of GetParentNode.
        EXPECT_EQ(0, insert->GetMode());
        EXPECT_TRUE(insert->GetAttachNode().IsInvalid());
        EXPECT_EQ(n.Resolve(), insert->GetObjectNode().Resolve());
        CTreeNode* const names[] = {x.Resolve(), y.Resolve(), n.Resolve()};
        std::vector<CTreeNode*> expected;
        // Turns the indices into nodes: BEFORE y is {0, 2, 1}, which gives x, n, y. LAST_CHILD and
        // AFTER y agree because y is the last child.
        for (int i : c.order)
            expected.push_back(names[i]);
        EXPECT_EQ(expected, Children(parent)) << c.mode;
        // Three entries mean the node was linked; for the two unknown modes there is no place to
        // report and nothing to take out.
        if (c.order.size() == 3) {
            EXPECT_EQ(parent.Resolve(), insert->GetParentNode().Resolve());
            CUndoActionRef back = Inverse(insert);
            EXPECT_EQ(CUndoAction::REMOVED, back->GetOper());
            EXPECT_EQ((std::vector<CTreeNode*>{x.Resolve(), y.Resolve()}), Children(parent));
        }
    }
}

// A swap gives a node that stays another object and holds the one it
// took; its inverse, made anew or in place, gives it back, each object
// learning its node again.
// A run of nodes inserted one after another is one record: taken back, by
// its inversion or by a new inverse, and made again, the parent's children
// and counters are those it found, whether the run
// stood first, last or between siblings.
TEST_F(CUndoActionTest, ARunOfInsertionsGoesAndComesBackWhereItStood)
{
    struct Case {
        const char* what;
        int before, after; // children before the run's place, after it
        bool inverse;      // taken back by MakeInverse rather than Invert
    } const cases[] = {
        {"into an empty parent", 0, 0, false},  {"after two", 2, 0, false},
        {"first of two", 0, 2, true},           {"between", 1, 2, false},
        {"between, a new inverse", 2, 1, true},
    };
    for (const Case& c : cases) {
        CTreeNodeRef parent = Node(layer);
        std::vector<CTreeNodeRef> there;
        for (int i = 0; i < c.before + c.after; i++)
            there.push_back(Node(parent));
        const std::vector<CTreeNode*> was = Children(parent);
        std::vector<CTreeNodeRef> run;
        for (int i = 0; i < 3; i++)
            run.push_back(Node());
        CUndoActionRef insert = Make<CUndoActionRef>();
        // The first node of the run fixes its place. With nothing before it there is no sibling to
        // name, so the parent is given; otherwise it goes after the last of the leading children,
        // there[1] when two stand before.
        if (c.before == 0)
            insert->RecordInsert(run[0], parent, CUndoAction::FIRST_CHILD);
        else
            insert->RecordInsert(run[0], there[size_t(c.before - 1)], CUndoAction::AFTER);
        // Takes no place: each further node lands right after the run's last one, so the order of
        // these calls is the order of the siblings.
        insert->ExtendInsert(run[1]);
        insert->ExtendInsert(run[2]);
        EXPECT_EQ(3u, insert->RetNodeCount()) << c.what;
        std::vector<CTreeNode*> with = was;
        // The offset i keeps the run in order. For one child before and two after, the result is
        // t0, r0, r1, r2, t1, t2, six children in all.
        for (int i = 0; i < 3; i++)
            with.insert(with.begin() + c.before + i, run[size_t(i)].Resolve());
        EXPECT_EQ(with, Children(parent)) << c.what;
        EXPECT_EQ(int(with.size()), parent->CountChildren()) << c.what;
        EXPECT_EQ(parent.Resolve(), insert->GetParentNode().Resolve()) << c.what;

        // After Invert, out and insert are the same record, now turned round; after MakeInverse,
        // out is a second one. The checks below hold for both.
        CUndoActionRef out = insert;
        if (c.inverse)
            out = Inverse(insert);
        else
            insert->Invert();
        EXPECT_EQ(CUndoAction::REMOVED, out->GetOper()) << c.what;
        EXPECT_EQ(was, Children(parent)) << c.what;
        EXPECT_EQ(int(was.size()), parent->CountChildren()) << c.what;
        // The run's nodes have no parent any more, yet the record must still tell which parent it
        // touched.
        EXPECT_EQ(parent.Resolve(), out->GetParentNode().Resolve()) << c.what;
        for (const CTreeNodeRef& n : run)
            EXPECT_TRUE(n->RetParent().IsInvalid()) << c.what;

        CUndoActionRef again = out;
        if (c.inverse)
            again = Inverse(out);
        else
            out->Invert();
        EXPECT_EQ(CUndoAction::INSERTED, again->GetOper()) << c.what;
        EXPECT_EQ(3u, again->RetNodeCount()) << c.what;
        EXPECT_EQ(with, Children(parent)) << c.what;
        EXPECT_EQ(int(with.size()), parent->CountChildren()) << c.what;
    }
}

TEST_F(CUndoActionTest, ASwapChangesTheObjectOfANodeThatStaysBothWays)
{
    CTreeNodeRef a = Node(layer), n = Node(layer), c = Node(layer);
    const CGraObjectRef before = Make<CGraObjectRef>(), after = Make<CGraObjectRef>();
    n->SetObject(before);
    CUndoActionRef swap = Make<CUndoActionRef>();
    // The node takes the new object at once and the record keeps the one it gave up, so the two
    // trade places at each inversion.
    swap->RecordSwap(n, after);
    EXPECT_EQ(CUndoAction::SWAPPED, swap->GetOper());
    EXPECT_EQ(n.Resolve(), swap->GetAttachNode().Resolve());
    // No node leaves or enters the tree, hence no object node; the node that stays is the attach
    // node.
    EXPECT_TRUE(swap->GetObjectNode().IsInvalid());
    EXPECT_EQ(before.Resolve(), swap->GetHeldObject().Resolve());
    EXPECT_EQ(after.Resolve(), n->RetObject().Resolve());
    EXPECT_EQ(n.Resolve(), after->GetTreeNode().Resolve());
    EXPECT_EQ(layer.Resolve(), swap->GetParentNode().Resolve());
    EXPECT_FALSE(swap->CanMerge(swap));

    CUndoActionRef undo = Inverse(swap);
    EXPECT_EQ(CUndoAction::SWAPPED, undo->GetOper());
    EXPECT_EQ(before.Resolve(), n->RetObject().Resolve());
    EXPECT_EQ(n.Resolve(), before->GetTreeNode().Resolve());
    EXPECT_EQ(after.Resolve(), undo->GetHeldObject().Resolve());
    // Turns the same record round in place: it held after, gives it to n and takes before back.
    undo->Invert();
    EXPECT_EQ(after.Resolve(), n->RetObject().Resolve());
    EXPECT_EQ(before.Resolve(), undo->GetHeldObject().Resolve());
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), n.Resolve(), c.Resolve()}), Children(layer));
    undo->Delete();
    EXPECT_TRUE(undo->GetHeldObject().IsInvalid());
}

TEST_F(CUndoActionTest, ReplacementSwapsBackAndForthAndFoldsOnTheSameNode)
{
    CTreeNodeRef a = Node(layer), old = Node(layer), c = Node(layer);
    CTreeNodeRef fresh = Node();
    Node(old); // the old node's subtree goes with it
    CUndoActionRef replace = Make<CUndoActionRef>();
    // The node put in comes first, the one taken out second; they become the attach node and the
    // object node.
    replace->RecordReplace(fresh, old);
    EXPECT_EQ(CUndoAction::REPLACED, replace->GetOper());
    EXPECT_EQ(fresh.Resolve(), replace->GetAttachNode().Resolve());
    EXPECT_EQ(old.Resolve(), replace->GetObjectNode().Resolve());
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), fresh.Resolve(), c.Resolve()}),
              Children(layer));
    EXPECT_EQ(1, old->CountChildren());
    EXPECT_EQ(layer.Resolve(), replace->GetParentNode().Resolve());

    // Undo puts the old node back, redo swaps them again.
    CUndoActionRef undo = Inverse(replace);
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), old.Resolve(), c.Resolve()}), Children(layer));
    EXPECT_TRUE(fresh->RetParent().IsInvalid());
    CUndoActionRef redo = Inverse(undo);
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), fresh.Resolve(), c.Resolve()}),
              Children(layer));
    EXPECT_EQ(old.Resolve(), redo->GetObjectNode().Resolve());

    // A second replacement of the node put in folds into the first: one
    // replacement from the oldest node to the newest.
    CTreeNodeRef newest = Node();
    CUndoActionRef later = Make<CUndoActionRef>();
    later->RecordReplace(newest, fresh);
    // Folding is asked of the later record about the earlier one: later took out fresh, the very
    // node replace had put in. The other way round, the nodes do not meet.
    EXPECT_TRUE(later->CanMerge(replace));
    EXPECT_FALSE(replace->CanMerge(later));
    CUndoActionRef remove = Make<CUndoActionRef>();
    remove->RecordRemove(c);
    EXPECT_FALSE(remove->CanMerge(replace));
    EXPECT_FALSE(later->CanMerge(remove));
    EXPECT_FALSE(later->CanMerge(CUndoActionRef()));
    // The later record now spans both steps, from old to newest, so a single inverse turns a,
    // newest into a, old; c was removed above.
    later->Merge(replace);
    EXPECT_EQ(old.Resolve(), later->GetObjectNode().Resolve());
    Inverse(later);
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), old.Resolve()}), Children(layer));

    // An empty action inverts into an empty one and changes nothing.
    CUndoActionRef none = Inverse(Make<CUndoActionRef>());
    EXPECT_EQ(0, none->GetOper());
    EXPECT_TRUE(none->GetParentNode().IsInvalid());
    EXPECT_EQ((std::vector<CTreeNode*>{a.Resolve(), old.Resolve()}), Children(layer));
}

TEST_F(CUndoActionTest, ReplacementTakesTheOldPlaceWhereverItStandsAndKeepsTheCounters)
{
    // Where the old node stands among its siblings, and the members under
    // the old and under the new node.
    struct Case {
        int siblings;
        int at;
        int oldMembers;
        int freshMembers;
    } const cases[] = {
        {1, 0, 0, 0}, {3, 0, 1, 0}, {3, 1, 0, 2}, {3, 2, 2, 2}, {2, 1, 3, 1},
    };
    for (const Case& c : cases) {
        // The four figures read as one number in a failure: 2131 is two siblings, the place at
        // index 1, three old members and one fresh.
        SCOPED_TRACE(c.siblings * 1000 + c.at * 100 + c.oldMembers * 10 + c.freshMembers);
        CTreeNodeRef parent = Node(layer);
        std::vector<CTreeNodeRef> kids;
        for (int i = 0; i < c.siblings; ++i)
            kids.push_back(Node(parent));
        const CTreeNodeRef old = kids[size_t(c.at)];
        for (int i = 0; i < c.oldMembers; ++i)
            Node(old);
        CTreeNodeRef fresh = Node();
        for (int i = 0; i < c.freshMembers; ++i)
            Node(fresh);
        const CTreeNodeRef root = tree->RetRoot();
        // Taken anew in each round, because the parents of earlier rounds stay under the layer and
        // count towards the root.
        const int rootBefore = root->GetSubtreeSize();
        const int parentBefore = parent->GetSubtreeSize();

        CUndoActionRef replace = Make<CUndoActionRef>();
        replace->RecordReplace(fresh, old);
        std::vector<CTreeNode*> expected;
        for (const CTreeNodeRef& k : kids)
            expected.push_back(k == old ? fresh.Resolve() : k.Resolve());
        EXPECT_EQ(expected, Children(parent));
        // The links read backwards agree with the links read forwards.
        std::vector<CTreeNode*> backwards;
        for (CTreeNodeRef k = parent->RetLastChild(); k.IsValid(); k = k->RetPrev())
            backwards.insert(backwards.begin(), k.Resolve());
        EXPECT_EQ(expected, backwards);
        EXPECT_EQ(parent.Resolve(), fresh->RetParent().Resolve());
        EXPECT_TRUE(old->RetParent().IsInvalid());
        EXPECT_TRUE(old->RetPrev().IsInvalid());
        EXPECT_TRUE(old->RetNext().IsInvalid());
        EXPECT_EQ(c.oldMembers, old->CountChildren());
        EXPECT_EQ(c.siblings, parent->CountChildren());
        // The replaced nodes cancel out, so only their members count. With two siblings, three old
        // members and one fresh, the parent goes from 5 to 3 and the root also loses 2.
        const int grown = c.freshMembers - c.oldMembers;
        EXPECT_EQ(parentBefore + grown, parent->GetSubtreeSize());
        EXPECT_EQ(rootBefore + grown, root->GetSubtreeSize());

        // And back: the old node where it stood, every counter as before.
        Inverse(replace);
        EXPECT_EQ(old.Resolve(), Children(parent)[size_t(c.at)]);
        EXPECT_TRUE(fresh->RetParent().IsInvalid());
        EXPECT_EQ(parentBefore, parent->GetSubtreeSize());
        EXPECT_EQ(rootBefore, root->GetSubtreeSize());
    }
}

TEST_F(CUndoActionTest, DumpNamesBothNodesOrDashesAndDetailsOnlySetOnes)
{
    DebugCapture capture;
    Make<CUndoActionRef>()->Dump();
    EXPECT_EQ("  UndoAction: oper=0 object=-------- attach=-------- mode=0\n", capture.DebugText());

    CTreeNodeRef first = Node(layer);
    first->SetObject(Make<CGraObjectRef>());
    CTreeNodeRef second = Node(layer);
    second->SetObject(Make<CGraObjectRef>());
    CUndoActionRef remove = Make<CUndoActionRef>();
    remove->RecordRemove(second);
    // Drops the empty action's line, so that the text must begin with the removal's own at
    // position 0.
    capture.Clear();
    remove->Dump();
    const std::string text = capture.DebugText();
    char head[200];
    // second stands after first, so the record is a removal with mode AFTER, printed as 3 and 4.
    std::snprintf(head, sizeof head, "  UndoAction: oper=3 object=%p attach=%p mode=4\n",
                  static_cast<void*>(second.Resolve()), static_cast<void*>(first.Resolve()));
    EXPECT_EQ(0u, text.find(head)) << text;
    const size_t attach = text.find("        attach: ");
    const size_t object = text.find("        object: ");
    // These two must stop the test on failure, as the positions are compared and searched from
    // below.
    ASSERT_NE(std::string::npos, attach);
    ASSERT_NE(std::string::npos, object);
    EXPECT_LT(attach, object);
    // Searching from the object's heading keeps the attach node's details, printed earlier with
    // the same type, from satisfying this check.
    EXPECT_NE(std::string::npos, text.find("type=CGraObject", object));
}

} // namespace
