// CTreeNode: a node of a document's object tree (CTree). The root's
// children are the pages, a page's children its layers, a layer's children
// its drawing objects (a group holding its members in turn). A node carries
// one object, which it owns, and keeps explicit sibling and child links with
// two counters that every structural edit keeps up to date:
//   - the subtree size, the number of descendants (the node not counted);
//   - the child count, the number of direct children.
//
// Stored record (after the object part): begin, parent, prev, next, first
// child, last child (five objects), Int subtree size, Int child count, the
// object, end. A restored node hands itself to a drawing object it carries.
#ifndef LUMBRA_APP_TREENODE_H
#define LUMBRA_APP_TREENODE_H

#include <vector>

#include "si/object.h"

ZU_HANDLE(CTreeNode, ZuObject)

class CTreeNode : public ZuObject {
    ZU_CLASS(CTreeNode, ZuObject)
public:
    CTreeNode() {}
    ~CTreeNode() override;
    // Unlinks and deletes every child (with its subtree), then deletes the
    // object.
    void Delete() override;

    CTreeNodeRef& RetParent() { return parent; }
    CTreeNodeRef& RetPrev() { return prev; }
    CTreeNodeRef& RetNext() { return next; }
    CTreeNodeRef& RetFirstChild() { return first_child; }
    CTreeNodeRef& RetLastChild() { return last_child; }
    // Child n counted from 0; empty when n < 0 or there are fewer children.
    CTreeNodeRef GetChild(int n) const;
    // The parent's siblings; empty without a parent.
    CTreeNodeRef GetParentPrev() const;
    CTreeNodeRef GetParentNext() const;
    int GetSubtreeSize() const { return subtree_size; }
    int CountChildren() const { return child_count; }
    // The number of ancestors.
    int GetDepth() const;
    // One step of a depth-first walk of root's subtree: the first (last)
    // child when enter is true and there is one, else the next (previous)
    // sibling of this node or of the nearest ancestor below root that has
    // one; empty at the end.
    CTreeNodeRef NextInPreorder(const CTreeNodeRef& root, bool enter) const;
    CTreeNodeRef PrevInPreorder(const CTreeNodeRef& root, bool enter) const;

    // Link this unlinked node, with its subtree, into a tree.
    void InsertFirstChild(const CTreeNodeRef& parent);
    void InsertLastChild(const CTreeNodeRef& parent);
    void InsertBefore(const CTreeNodeRef& sibling);
    void InsertAfter(const CTreeNodeRef& sibling);
    // Takes this node with its subtree out of the tree; nothing without a
    // parent.
    void Unlink();
    // This unlinked node, with its subtree, where the node `old` stands,
    // and `old` unlinked: as InsertBefore(old) then old->Unlink(), in one
    // step that leaves the other links and the ancestors' counters alone
    // (the sizes change only by the difference of the two subtrees). False,
    // nothing changed, when old has no parent.
    bool TakePlaceOf(const CTreeNodeRef& old);
    // Unlinks every descendant.
    void RemoveAllChildren();

    // Stores the object; a drawing object learns its node.
    void SetObject(const ZuObjectRef& object);
    ZuObjectRef& RetObject() { return object; }

    // Debug trace.
    void TraceAddress() const;
    void DumpLinks() const;
    void Dump() const;

protected:
    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;

private:
    friend class CTree;

    // Adds delta to the subtree size of the node and of its ancestors.
    void AddToSubtree(int delta);
    // Empties the five links (a corrupt structure given up).
    void Sever();
    // One step of Delete: the next child unlinked (or, from links that
    // disagree, each child cut loose), marked deleting and put on `left`;
    // false when no child is left to delete.
    bool TakeChildForDeletion(std::vector<CTreeNodeRef>& left);

    // The size first: it takes the four bytes that the object part leaves
    // at its end, and the node fits a smaller zone block.
    int subtree_size = 0;
    CTreeNodeRef parent;
    CTreeNodeRef prev;
    CTreeNodeRef next;
    CTreeNodeRef first_child;
    CTreeNodeRef last_child;
    int child_count = 0;
    bool deleting = false;
    ZuObjectRef object;
};
ZU_CLASS_END(CTreeNode)

#endif
