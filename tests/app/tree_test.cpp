// The object tree: finding pages and layers, counters kept by inserting
// and unlinking, deep walks, deletion, and the stored form (with links that
// disagree, and objects held by two nodes, refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/docfile.h"
#include "app/gragroup.h"
#include "app/graobject.h"
#include "app/tree.h"
#include "app/treeit.h"
#include "si/classfactory.h"
#include "si/except.h"
#include "tests/support/debugcapture.h"
#include "tests/support/objmodel.h"
#include "tests/support/storagetest.h"

namespace {

class CTreeTest : public ZuviRuntimeTest {
protected:
    template <class R>
    static R Make()
    {
        return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
    }
    // A node carrying a test object named by its value.
    static CTreeNodeRef Node(int value)
    {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(ZuTestNode::Make(value));
        return n;
    }
    static int ValueOf(const CTreeNodeRef& n)
    {
        if (n.IsInvalid() || n->RetObject().IsInvalid() ||
            !n->RetObject()->IsKindOf(ZuTestNodeRef::RetRuntime()))
            return -1;
        return ZuTestNodeRef(n->RetObject())->value;
    }
    static std::vector<int> DeepWalk(const CTreeNodeRef& from, int direction)
    {
        CTreeItRef it = Make<CTreeItRef>();
        EXPECT_TRUE(it->InitDeep(from, direction));
        std::vector<int> values;
        CTreeNodeRef n;
        for (it->NextDeep(n); n.IsValid(); it->NextDeep(n))
            values.push_back(ValueOf(n));
        return values;
    }
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        ZuTestNode::made = ZuTestNode::deleted = 0;
    }
};

// A node is its six handles, its two counts and its flag, with no hole:
// a drawing holds one a shape.
TEST_F(CTreeTest, ANodeHoldsItsHandlesCountsAndFlagWithoutAHole)
{
    EXPECT_LE(sizeof(CTreeNode), sizeof(ZuObject) + 6 * sizeof(ZuObjectRef) + 8);
}

TEST_F(CTreeTest, PagesAndLayersAreFoundByNumber)
{
    CTreeRef tree = Make<CTreeRef>();
    const CTreeNodeRef root = tree->RetRoot();
    for (int page = 0; page < 2; ++page) {
        CTreeNodeRef p = Node(10 + page);
        p->InsertLastChild(root);
        for (int layer = 0; layer < 3; ++layer)
            Node(100 + 10 * page + layer)->InsertLastChild(p);
    }
    struct Case {
        int page, layer, value;
    } const cases[] = {{-1, 5, -1}, {0, -1, 10}, {1, -1, 11}, {1, 2, 112},
                       {0, 1, 101}, {2, -1, -2}, {1, 3, -2},  {-2, -1, -2}};
    for (const Case& c : cases) {
        CTreeNodeRef out = Make<CTreeNodeRef>();
        tree->GetNode(out, c.page, c.layer);
        if (c.value == -2)
            EXPECT_TRUE(out.IsInvalid()) << c.page << "," << c.layer;
        else if (c.value == -1)
            EXPECT_TRUE(out == root) << c.page << "," << c.layer;
        else
            EXPECT_EQ(c.value, ValueOf(out)) << c.page << "," << c.layer;
    }
    CTreeNodeRef layer;
    tree->GetNode(layer, 1, 0);
    EXPECT_EQ(2, layer->GetDepth());
    EXPECT_EQ(10, ValueOf(layer->GetParentPrev()));
    EXPECT_TRUE(layer->GetParentNext().IsInvalid());
    EXPECT_TRUE(root->GetChild(-1).IsInvalid());
}

// A subtree whose top is listed again below it (its parent is one of its
// own descendants) is refused, not walked round for ever.
TEST_F(CTreeTest, CheckingLinksRefusesTheTopMetAgain)
{
    CTreeRef tree = Make<CTreeRef>();
    CTreeNodeRef page = Node(1), layer = Node(2);
    page->InsertLastChild(tree->RetRoot());
    layer->InsertLastChild(page);
    ASSERT_TRUE(CTree::CheckLinks(page));
    layer->RetFirstChild() = layer->RetLastChild() = page;
    page->RetParent() = layer;
    page->RetPrev() = page->RetNext() = CTreeNodeRef();
    EXPECT_FALSE(CTree::CheckLinks(page));
    page->RetParent() = layer->RetFirstChild() = layer->RetLastChild() = CTreeNodeRef();
}

TEST_F(CTreeTest, CountersFollowInsertionAndUnlinking)
{
    CTreeRef tree = Make<CTreeRef>();
    const CTreeNodeRef root = tree->RetRoot();
    CTreeNodeRef page = Node(1), layer = Node(2);
    page->InsertLastChild(root);
    layer->InsertLastChild(page);
    Node(3)->InsertLastChild(layer);
    // A group of four descendants: two members, one of which holds two.
    CTreeNodeRef group = Node(4), member = Node(5);
    member->InsertLastChild(group);
    Node(6)->InsertLastChild(member);
    Node(7)->InsertFirstChild(member);
    EXPECT_EQ(3, group->GetSubtreeSize());
    Node(8)->InsertAfter(member);
    ASSERT_EQ(4, group->GetSubtreeSize());
    group->InsertFirstChild(layer);
    EXPECT_EQ(6, layer->GetSubtreeSize());
    EXPECT_EQ(7, page->GetSubtreeSize());
    EXPECT_EQ(8, root->GetSubtreeSize());
    EXPECT_EQ(2, layer->CountChildren());
    EXPECT_EQ(1, page->CountChildren());
    EXPECT_TRUE(CTree::CheckLinks(root));
    // Unlinking takes the counters back; the group keeps its members.
    group->Unlink();
    EXPECT_EQ(1, layer->GetSubtreeSize());
    EXPECT_EQ(3, root->GetSubtreeSize());
    EXPECT_EQ(4, group->GetSubtreeSize());
    EXPECT_TRUE(group->RetParent().IsInvalid() && group->RetNext().IsInvalid());
    // The only child: the parent's ends empty, its count 0.
    const CTreeNodeRef only = layer->RetFirstChild();
    only->Unlink();
    EXPECT_TRUE(layer->RetFirstChild().IsInvalid() && layer->RetLastChild().IsInvalid());
    EXPECT_EQ(0, layer->CountChildren());
    // A node without a parent: nothing changes.
    group->Unlink();
    EXPECT_EQ(4, group->GetSubtreeSize());
    EXPECT_TRUE(CTree::CheckLinks(root));
    group->RemoveAllChildren();
    EXPECT_EQ(0, group->GetSubtreeSize());
    EXPECT_EQ(0, group->CountChildren());
    EXPECT_EQ(0, member->GetSubtreeSize());
}

TEST_F(CTreeTest, WalksVisitParentsBeforeChildren)
{
    CTreeRef tree = Make<CTreeRef>();
    const CTreeNodeRef root = tree->RetRoot();
    root->SetObject(ZuTestNode::Make(0));
    CTreeNodeRef a = Node(1), b = Node(2);
    a->InsertLastChild(root);
    b->InsertLastChild(root);
    Node(11)->InsertLastChild(a);
    EXPECT_EQ(std::vector<int>({0, 2, 1, 11}), DeepWalk(root, -1));
    EXPECT_EQ(std::vector<int>({0, 1, 11, 2}), DeepWalk(root, 1));
    // A subtree walk stays inside it, even when its root has siblings.
    EXPECT_EQ(std::vector<int>({1, 11}), DeepWalk(a, 1));
    EXPECT_EQ(std::vector<int>({2}), DeepWalk(b, -1));
    // Children walks; NextDeep answers nothing in one.
    CTreeItRef it = Make<CTreeItRef>();
    it->Init(root, -1);
    CTreeNodeRef n;
    it->NextDeep(n);
    EXPECT_TRUE(n.IsInvalid());
    std::vector<int> children;
    for (it->Next(n); n.IsValid(); it->Next(n))
        children.push_back(ValueOf(n));
    EXPECT_EQ(std::vector<int>({2, 1}), children);
    // SkipChildren passes over the members of the node just returned.
    it->InitDeep(root, 1);
    std::vector<int> skipped;
    for (it->NextDeep(n); n.IsValid(); it->NextDeep(n)) {
        skipped.push_back(ValueOf(n));
        if (ValueOf(n) == 1)
            it->SkipChildren();
    }
    EXPECT_EQ(std::vector<int>({0, 1, 2}), skipped);
}

TEST_F(CTreeTest, DeletingAPageDeletesItsObjects)
{
    CTreeRef tree = Make<CTreeRef>();
    const CTreeNodeRef root = tree->RetRoot();
    CTreeNodeRef page = Node(1), other = Node(2), layer = Node(3);
    page->InsertLastChild(root);
    other->InsertLastChild(root);
    layer->InsertLastChild(page);
    Node(4)->InsertLastChild(layer);
    Node(5)->InsertLastChild(layer);
    page->Delete();
    EXPECT_EQ(4u, ZuTestNode::deleted);
    EXPECT_EQ(0, page->GetSubtreeSize());
    EXPECT_EQ(2, root->GetSubtreeSize());
    EXPECT_TRUE(CTree::CheckLinks(root));
    // A drawing object learns its node; one of another class is only kept.
    CGraObjectRef g = Make<CGraObjectRef>();
    CTreeNodeRef holder = Make<CTreeNodeRef>();
    holder->SetObject(g);
    EXPECT_TRUE(g->GetTreeNode() == holder);
    holder->InsertLastChild(other);
    tree->Delete();
    EXPECT_EQ(5u, ZuTestNode::deleted);
    EXPECT_TRUE(g->GetTreeNode().IsInvalid());
}

class CTreeStorageTest : public CTreeTest {
protected:
    void SetUp() override
    {
        CTreeTest::SetUp();
        store = ZuTestStorage::Make();
    }
    void TearDown() override
    {
        store = static_cast<ZuTestStorage*>(nullptr);
        CTreeTest::TearDown();
    }
    std::vector<unsigned char> Stored(const ZuObjectRef& o)
    {
        store->StartStoring();
        store->StoreObject(o);
        return store->Bytes();
    }
    bool Restored(const std::vector<unsigned char>& bytes, CTreeRef& out)
    {
        store->StartRestoring(bytes);
        try {
            ZuStorageRef(store) >> out;
            store->FinallyAwake();
        } catch (const ZuExcStream&) {
            return false;
        }
        return true;
    }
    // Root, pages 1 and 2, page 1 with layer 3 holding a drawing object.
    CTreeRef Sample(std::vector<CTreeNodeRef>& nodes)
    {
        CTreeRef tree = Make<CTreeRef>();
        nodes = {tree->RetRoot(), Node(1), Node(2), Node(3), Make<CTreeNodeRef>()};
        nodes[1]->InsertLastChild(nodes[0]);
        nodes[2]->InsertLastChild(nodes[0]);
        nodes[3]->InsertLastChild(nodes[1]);
        nodes[4]->SetObject(Make<CGraObjectRef>());
        nodes[4]->InsertLastChild(nodes[3]);
        return tree;
    }
    ZuTestStorageRef store;
};

TEST_F(CTreeStorageTest, ARestoredTreeKeepsItsShapeAndObjects)
{
    DebugCapture quiet;
    std::vector<CTreeNodeRef> nodes;
    CTreeRef tree = Sample(nodes);
    CTreeRef back;
    ASSERT_TRUE(Restored(Stored(tree), back));
    const CTreeNodeRef root = back->RetRoot();
    EXPECT_TRUE(CTree::CheckLinks(root));
    EXPECT_EQ(4, root->GetSubtreeSize());
    EXPECT_EQ(std::vector<int>({-1, 1, 3, -1, 2}), DeepWalk(root, 1));
    // The drawing object knows its node again.
    CTreeNodeRef object;
    back->GetNode(object, 0, 0);
    object = object->RetFirstChild();
    EXPECT_TRUE(CGraObjectRef(object->RetObject())->GetTreeNode() == object);
    EXPECT_NE(std::string::npos, quiet.DebugText().find("CTreeNode::RestoreInstance\n"));
    back->Delete();
    tree->Delete();
}

TEST_F(CTreeStorageTest, StoredLinksThatDisagreeAreRefused)
{
    DebugCapture quiet;
    struct Case {
        const char* what;
        std::function<void(const std::vector<CTreeNodeRef>&)> spoil;
    } const cases[] = {
        // Page 2 also claims the layer as its only child.
        {"child with another parent",
         [](const std::vector<CTreeNodeRef>& n) {
             n[2]->RetFirstChild() = n[3];
             n[2]->RetLastChild() = n[3];
         }},
        // The layer's next leads back to page 1.
        {"cycle", [](const std::vector<CTreeNodeRef>& n) { n[3]->RetNext() = n[1]; }},
        // Page 2's prev is not page 1.
        {"prev", [](const std::vector<CTreeNodeRef>& n) { n[2]->RetPrev() = n[3]; }},
        // The root's last child is page 1.
        {"ends", [](const std::vector<CTreeNodeRef>& n) { n[0]->RetLastChild() = n[1]; }},
        // The object's node counts a child that is not there.
        {"counters",
         [](const std::vector<CTreeNodeRef>& n) {
             Make<CTreeNodeRef>()->InsertLastChild(n[4]);
             n[4]->RetFirstChild() = n[4]->RetLastChild() = CTreeNodeRef();
         }},
        // The root has a parent.
        {"root", [](const std::vector<CTreeNodeRef>& n) { n[0]->RetParent() = n[1]; }},
    };
    for (const Case& c : cases) {
        std::vector<CTreeNodeRef> nodes;
        CTreeRef tree = Sample(nodes);
        c.spoil(nodes);
        CTreeRef back;
        EXPECT_FALSE(Restored(Stored(tree), back)) << c.what;
        // Refused when it awakes, with its nodes cut loose.
        ASSERT_TRUE(back.IsValid()) << c.what;
        EXPECT_TRUE(back->RetRoot()->RetFirstChild().IsInvalid()) << c.what;
        for (const CTreeNodeRef& n : nodes) {
            n->RetParent() = n->RetPrev() = n->RetNext() = n->RetFirstChild() = n->RetLastChild() =
                CTreeNodeRef();
        }
    }
    EXPECT_NE(std::string::npos,
              quiet.DebugText().find("CTree: links of the stored tree disagree"));
}

// A stored tree in which an object is held by two nodes (a group within
// itself among them) is refused, with the cause the user is told, and
// each object read is deleted once.
TEST_F(CTreeStorageTest, AnObjectHeldByTwoNodesIsRefusedAndDeletedOnce)
{
    DebugCapture quiet;
    const std::string twice = "un m\xeame objet y figure \xe0 deux endroits";
    const std::string itself = "un groupe s'y contient lui-m\xeame";
    // A node holding `o`, linked last under `parent`.
    const auto hold = [](const ZuObjectRef& o, const CTreeNodeRef& parent) {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->InsertLastChild(parent);
        n->RetObject() = o;
        return n;
    };
    // Nodes holding `o` (or nothing), each the only child of the one
    // before, the first under `parent`: made from the deepest up, so that
    // each link counts no ancestor.
    const auto Chain = [](const ZuObjectRef& o, const CTreeNodeRef& parent, std::size_t nodes) {
        std::vector<CTreeNodeRef> chain(nodes);
        for (std::size_t i = chain.size(); i-- > 0;) {
            chain[i] = Make<CTreeNodeRef>();
            chain[i]->RetObject() = o;
            if (i + 1 < chain.size())
                chain[i + 1]->InsertLastChild(chain[i]);
        }
        chain[0]->InsertLastChild(parent);
        return chain;
    };
    struct Case {
        const char* what;
        // Spoils the sample; the nodes that hold an object a second time.
        std::function<std::vector<CTreeNodeRef>(const std::vector<CTreeNodeRef>&)> spoil;
        const std::string& cause;
    } const cases[] = {
        {"page 1's object under page 2 too",
         [&](const std::vector<CTreeNodeRef>& n) {
             return std::vector<CTreeNodeRef>{hold(n[1]->RetObject(), n[2])};
         },
         twice},
        {"the layer's drawing object beside itself",
         [&](const std::vector<CTreeNodeRef>& n) {
             return std::vector<CTreeNodeRef>{hold(n[4]->RetObject(), n[3])};
         },
         twice},
        {"a group in a node below its own",
         [&](const std::vector<CTreeNodeRef>& n) {
             const CGraGroupRef g = Make<CGraGroupRef>();
             const CTreeNodeRef own = hold(g, n[3]);
             return std::vector<CTreeNodeRef>{hold(g, hold(Make<CGraObjectRef>(), own))};
         },
         itself},
        {"a group in two children of its own node",
         [&](const std::vector<CTreeNodeRef>& n) {
             const CGraGroupRef g = Make<CGraGroupRef>();
             const CTreeNodeRef own = hold(g, n[3]);
             return std::vector<CTreeNodeRef>{hold(g, own), hold(g, own)};
         },
         itself},
        {"a group in the node right after its own and its member",
         [&](const std::vector<CTreeNodeRef>& n) {
             const CGraGroupRef g = Make<CGraGroupRef>();
             hold(Make<CGraObjectRef>(), hold(g, n[3]));
             return std::vector<CTreeNodeRef>{hold(g, n[3])};
         },
         twice},
        // Nodes each within the one before, as deep as a file makes them:
        // the layer's drawing object in every one of 32,000, and a group
        // at the foot of 2,000 below its own.
        {"the layer's drawing object in a chain of 32,000 nodes",
         [&](const std::vector<CTreeNodeRef>& n) { return Chain(n[4]->RetObject(), n[3], 32000); },
         twice},
        {"a group 2,000 nodes below its own",
         [&](const std::vector<CTreeNodeRef>& n) {
             const CGraGroupRef g = Make<CGraGroupRef>();
             const std::vector<CTreeNodeRef> chain = Chain(ZuObjectRef(), hold(g, n[3]), 2000);
             return std::vector<CTreeNodeRef>{hold(g, chain.back())};
         },
         itself},
    };
    for (const Case& c : cases) {
        std::vector<CTreeNodeRef> nodes;
        CTreeRef tree = Sample(nodes);
        const std::vector<CTreeNodeRef> again = c.spoil(nodes);
        CTreeRef back;
        EXPECT_FALSE(Restored(Stored(tree), back)) << c.what;
        EXPECT_EQ(ArchiveRefusal() ? ArchiveRefusal() : "", c.cause) << c.what;
        // The three test objects read (pages 1 and 2, the layer), each
        // deleted once with what was read.
        ASSERT_TRUE(back.IsValid()) << c.what;
        ZuTestNode::deleted = 0;
        back->Delete();
        EXPECT_EQ(ZuTestNode::deleted, 3u) << c.what;
        for (const CTreeNodeRef& n : again)
            n->RetObject() = ZuObjectRef();
        tree->Delete();
    }
    EXPECT_NE(std::string::npos, quiet.DebugText().find("CTree: an object held by two nodes"));
}

TEST_F(CTreeStorageTest, CountersBeyondAnyTreeAreRefusedAsTheyAreRead)
{
    // The root's subtree size stored as the least 32-bit number, and the
    // bytes cut short after it: the reading fails, and what it had made is
    // deleted, which unlinks nodes counted by that number.
    DebugCapture quiet;
    std::vector<CTreeNodeRef> nodes;
    CTreeRef tree = Sample(nodes);
    std::vector<unsigned char> bytes = Stored(tree);
    const unsigned char counters[] = {0x15, 0x04, 0x15, 0x02};
    const auto at =
        std::search(bytes.begin(), bytes.end(), std::begin(counters), std::end(counters));
    ASSERT_NE(at, bytes.end());
    ASSERT_EQ(std::search(at + 1, bytes.end(), std::begin(counters), std::end(counters)),
              bytes.end());
    const unsigned char least[] = {0x10, 0x80, 0x00, 0x00, 0x00, 0x15, 0x02};
    const std::size_t from = std::size_t(at - bytes.begin());
    bytes.erase(bytes.begin() + long(from), bytes.begin() + long(from) + 4);
    bytes.insert(bytes.begin() + long(from), std::begin(least), std::end(least));
    bytes.resize(bytes.size() - 2);
    CTreeRef back;
    EXPECT_FALSE(Restored(bytes, back));
    tree->Delete();
}

} // namespace
