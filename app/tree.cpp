#include "app/tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/docfile.h"
#include "app/gragroup.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storageformat.h"

ZU_IMPLEMENT_CLASS(CTree, "app/tree", ZU_CLASS_PLAIN)

CTree::CTree()
{
    root = ZuNew<CTreeNode>();
}

CTree::~CTree()
{
    if (root.IsValid())
        root->Delete();
}

void CTree::Delete()
{
    if (root.IsValid()) {
        const CTreeNodeRef r = root;
        root = CTreeNodeRef();
        r->Delete();
    }
    ZuObject::Delete();
}

void CTree::GetNode(CTreeNodeRef& out, int page, int layer) const
{
    if (page == -1) {
        out = root;
        return;
    }
    out = root.IsValid() ? root->GetChild(page) : CTreeNodeRef();
    if (layer != -1 && out.IsValid())
        out = out->GetChild(layer);
}

void CTree::Dump(const CTreeNodeRef& from) const
{
    Zuvi_Trace("Content of CTree :\n");
    for (CTreeNodeRef n = from; n.IsValid(); n = n->NextInPreorder(from, true))
        n->DumpLinks();
}

bool CTree::CheckLinks(const CTreeNodeRef& top)
{
    CTreeNode* const head = top.Resolve();
    if (!head)
        return false;
    // Nodes in pre-order with the place of each one's parent; subtree sizes
    // are then summed bottom up. Every node met has its parent and previous
    // links checked against the walk, so the walk meets no node twice: a
    // child list that loops back fails at the previous link of the first
    // node met again, and a node has one parent. Only the top itself could
    // come again (its own parent is not the walk's), and it is refused.
    std::vector<CTreeNode*> order{head};
    std::vector<std::size_t> above{0};
    for (std::size_t i = 0; i < order.size(); ++i) {
        CTreeNode* const n = order[i];
        CTreeNode* before = nullptr;
        int children = 0;
        for (CTreeNode* c = n->first_child.Resolve(); c; c = c->next.Resolve()) {
            if (c == head || c->parent.Resolve() != n || c->prev.Resolve() != before)
                return false;
            order.push_back(c);
            above.push_back(i);
            before = c;
            ++children;
        }
        if (n->last_child.Resolve() != before || children != n->child_count)
            return false;
    }
    std::vector<long long> sizes(order.size(), 0);
    for (std::size_t i = order.size(); i-- > 0;) {
        if (sizes[i] != order[i]->subtree_size)
            return false;
        if (i > 0)
            sizes[above[i]] += sizes[i] + 1;
    }
    return true;
}

const char* const CTree::TOO_DEEP = "des groupes y sont imbriqu\xe9s sur plus de 1000 niveaux";
const char* const CTree::NESTED_TOO_DEEP =
    "des groupes seraient imbriqu\xe9s sur plus de 1000 niveaux";
static_assert(CTree::MOST_NESTED_GROUPS == 1000, "the causes name the limit");

namespace {

bool HoldsGroup(CTreeNode* n)
{
    const ZuObjectRef& o = n->RetObject();
    return o.IsValid() && o->IsKindOf(CGraGroupRef::RetRuntime());
}

// The node after n in a pre-order walk of the tree from top, by the nodes
// the links hold (no handle is made): for a tree whose links were checked.
CTreeNode* NextBelow(CTreeNode* n, CTreeNode* top)
{
    if (CTreeNode* child = n->RetFirstChild().Resolve())
        return child;
    for (; n != top; n = n->RetParent().Resolve())
        if (CTreeNode* next = n->RetNext().Resolve())
            return next;
    return nullptr;
}

// The nodes a walk met: open addressing with linear probing over a
// power-of-two table of pointers, grown at three quarters. A walk of a big
// clipboard meets every one of its nodes, and a node set of the standard
// kind makes a block of the heap for each.
class NodeSet {
public:
    NodeSet() : slots(64, nullptr), mask(63) {}
    // True when the node was not in the set yet (and now is).
    bool Insert(const CTreeNode* node)
    {
        if ((count + 1) * 4 > slots.size() * 3)
            Grow();
        std::size_t i = Home(node);
        for (; slots[i] != nullptr; i = (i + 1) & mask)
            if (slots[i] == node)
                return false;
        slots[i] = node;
        ++count;
        return true;
    }

private:
    std::size_t Home(const CTreeNode* node) const
    {
        const std::uint64_t address = std::uint64_t(reinterpret_cast<std::uintptr_t>(node));
        return std::size_t(((address >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    void Grow()
    {
        std::vector<const CTreeNode*> old(slots.size() * 2, nullptr);
        old.swap(slots);
        mask = slots.size() - 1;
        count = 0;
        for (const CTreeNode* node : old)
            if (node != nullptr)
                Insert(node);
    }
    std::vector<const CTreeNode*> slots;
    std::size_t mask;
    std::size_t count = 0;
};

} // namespace

int CTree::GroupsAround(const CTreeNodeRef& node)
{
    // Up by the objects the handles hold, as GetDepth goes; bounded as it
    // is.
    int groups = 0;
    int steps = 0;
    for (CTreeNode* at = node.Resolve(); at != nullptr && steps <= (1 << 20);
         at = at->parent.Resolve(), ++steps)
        groups += HoldsGroup(at) ? 1 : 0;
    return groups;
}

int CTree::GroupsWithin(const CTreeNodeRef& top)
{
    // Down the subtree with a list of its own, not the call stack: the
    // subtree may be as deep as a file made it. Each node is met once,
    // with the groups above it.
    CTreeNode* const head = top.Resolve();
    if (head == nullptr)
        return 0;
    int most = 0;
    std::vector<std::pair<CTreeNode*, int>> left{{head, 0}};
    NodeSet seen;
    seen.Insert(head);
    while (!left.empty()) {
        const auto [n, above] = left.back();
        left.pop_back();
        most = std::max(most, above);
        const int below = above + (HoldsGroup(n) ? 1 : 0);
        for (CTreeNode* c = n->first_child.Resolve(); c != nullptr && seen.Insert(c);
             c = c->next.Resolve())
            left.emplace_back(c, below);
    }
    return most;
}

const char* CTree::RefuseNesting(const CTreeNodeRef& parent, const CTreeNodeRef& top, int extra)
{
    const long long deepest =
        static_cast<long long>(GroupsAround(parent)) + extra + GroupsWithin(top);
    return deepest > MOST_NESTED_GROUPS ? NESTED_TOO_DEEP : nullptr;
}

void CTree::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    s << ZuStorageSync::begin << root << ZuStorageSync::end;
}

void CTree::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    const CTreeNodeRef before = root;
    s >> ZuStorageSync::begin >> root >> ZuStorageSync::end;
    if (before.IsValid() && before != root)
        before->Delete();
}

void CTree::Awake()
{
    ZuObject::Awake();
    // The nodes are read after the tree: only now can their links be
    // checked. The root stands alone: no parent, no siblings.
    const bool sound = root.IsValid() && root->parent.IsInvalid() && root->prev.IsInvalid() &&
                       root->next.IsInvalid() && CheckLinks(root);
    if (sound) {
        RefuseObjectsHeldTwice();
        RefuseDeepNesting();
        return;
    }
    // The nodes read are cut loose so that none keeps another alive.
    std::vector<CTreeNodeRef> reached;
    std::unordered_set<CTreeNode*> seen;
    if (root.IsValid() && seen.insert(root.Resolve()).second)
        reached.push_back(root);
    for (std::size_t i = 0; i < reached.size(); ++i) {
        const CTreeNodeRef n = reached[i];
        for (const CTreeNodeRef* l :
             {&n->parent, &n->prev, &n->next, &n->first_child, &n->last_child})
            if (l->IsValid() && seen.insert(l->Resolve()).second)
                reached.push_back(*l);
    }
    for (const CTreeNodeRef& n : reached)
        n->Sever();
    Zuvi_StorageFormat::BadData("CTree: links of the stored tree disagree", __LINE__);
}

void CTree::RefuseObjectsHeldTwice()
{
    // The program puts each object in one node. One in two nodes is drawn,
    // measured and deleted twice, and a group in a node below its own (or
    // a group in two children of a group, at each level) makes every walk
    // of its members go round again: which of the places is the object's
    // cannot be told, so the tree is refused rather than guessed at.
    // The links agree: the walk goes by the nodes themselves, and the
    // objects held, in the order met, are sorted to find those met again
    // (a document holds tens of thousands).
    CTreeNode* const top = root.Resolve();
    // Each node that holds an object, with its place in the walk.
    struct Holder {
        CTreeNode* node;
        long long place;
    };
    std::vector<Holder> nodes;
    std::vector<std::pair<const ZuObject*, std::size_t>> held;
    long long place = 0;
    for (CTreeNode* n = top; n != nullptr; n = NextBelow(n, top), ++place) {
        if (const ZuObject* o = n->object.Resolve()) {
            held.emplace_back(o, nodes.size());
            nodes.push_back({n, place});
        }
    }
    std::sort(held.begin(), held.end());
    std::vector<CTreeNode*> again;
    bool self = false;
    const ZuRuntimeRef group = CGraGroupRef::RetRuntime();
    // The first node met is the object's (the first of its run once
    // sorted). A pre-order walk meets a node's subtree right after it, and
    // the sizes were checked with the links: a node lies below the first
    // when its place falls within the first's subtree, told in one step
    // however deep the tree.
    std::size_t first = 0;
    for (std::size_t i = 1; i < held.size(); ++i) {
        if (held[i].first != held[first].first) {
            first = i;
            continue;
        }
        const Holder& holder = nodes[held[first].second];
        const Holder& n = nodes[held[i].second];
        again.push_back(n.node);
        self = self ||
               (n.place > holder.place && n.place - holder.place <= holder.node->subtree_size &&
                n.node->object->IsKindOf(group));
    }
    if (again.empty())
        return;
    // Each object is left in its first node only, so that the deletion of
    // what was read deletes it once.
    for (CTreeNode* n : again)
        n->object = ZuObjectRef();
    RefuseArchive(self ? "un groupe s'y contient lui-m\xeame"
                       : "un m\xeame objet y figure \xe0 deux endroits",
                  "CTree: an object held by two nodes", __LINE__);
}

void CTree::RefuseDeepNesting()
{
    // The links agree and each object is in one node: a walk from the root
    // meets every node once. Each drawing object learns its node here, as
    // SetObject tells it, whatever node its own record named: a group's
    // members are the children of the node that holds it, below which the
    // nesting is counted, and no other.
    const ZuRuntimeRef drawing = CGraObjectRef::RetRuntime();
    std::vector<std::pair<CTreeNode*, int>> left{{root.Resolve(), 0}};
    while (!left.empty()) {
        const auto [n, above] = left.back();
        left.pop_back();
        if (above > MOST_NESTED_GROUPS)
            RefuseArchive(TOO_DEEP, "CTree: groups nested too deep", __LINE__);
        if (n->object.IsValid() && n->object->IsKindOf(drawing))
            CGraObjectRef(n->object)->SetTreeNode(CTreeNodeRef(n));
        const int below = above + (HoldsGroup(n) ? 1 : 0);
        for (CTreeNode* c = n->first_child.Resolve(); c != nullptr; c = c->next.Resolve())
            left.emplace_back(c, below);
    }
}
