// CTree: the object tree of a document (and of the objects' clipboard). It
// owns its root node: deleting the tree deletes every node and object.
//
// Stored record (after the object part): begin, the root node, end. A
// stored tree whose links disagree (a cycle, a child whose parent is
// another node, prev not mirroring next, counters that do not add up) is
// refused as corrupt input, since walks over it would not end; so is one
// whose groups lie one within another more than MOST_NESTED_GROUPS deep,
// since every walk of a group's members goes down its groups one call
// within another.
#ifndef LUMBRA_APP_TREE_H
#define LUMBRA_APP_TREE_H

#include <cstddef>

#include "app/treenode.h"

ZU_HANDLE(CTree, ZuObject)

class CTree : public ZuObject {
    ZU_CLASS(CTree, ZuObject)
public:
    // Creates the root node.
    CTree();
    ~CTree() override;
    void Delete() override;

    const CTreeNodeRef& RetRoot() const { return root; }
    // The root for page -1; otherwise the root's child number page and,
    // when layer is not -1, that page's child number layer. Empty when a
    // child is missing.
    void GetNode(CTreeNodeRef& out, int page, int layer) const;
    // Debug trace of a forward walk from the node.
    void Dump(const CTreeNodeRef& from) const;

    // Whether every object of the tree had its box measured after it was
    // made (the copies a copy or a cut puts on the clipboard): false for a
    // tree read from a stream, whose boxes are those it held. Not stored.
    bool AreBoxesMeasured() const { return boxes_measured; }
    void SetBoxesMeasured(bool measured) { boxes_measured = measured; }
    // The memory the tree's objects took in the program's zone when they
    // were made (the copies a copy or a cut puts on the clipboard): a paste
    // of them makes about as much. 0 when not known (a tree read from a
    // stream). Not stored.
    std::size_t RetMadeBytes() const { return made_bytes; }
    void SetMadeBytes(std::size_t bytes) { made_bytes = bytes; }

    // Whether the links below root agree: every node met once, each child's
    // parent its parent, prev mirroring next, the ends and both counters
    // right.
    static bool CheckLinks(const CTreeNodeRef& root);

    // How many groups an object may lie within, one inside the other: far
    // more than anyone groups by hand, and few enough that every walk of a
    // group's members, which goes down the groups one call within another,
    // has the stack it needs (a build with the address checker's larger
    // frames included).
    static constexpr int MOST_NESTED_GROUPS = 1000;
    // The nodes holding a group among node and its ancestors: how many
    // groups a child of node lies within.
    static int GroupsAround(const CTreeNodeRef& node);
    // The most nodes holding a group above any node of top's subtree, from
    // top down (top counted when it holds one, the node itself not): how
    // many groups the subtree adds around its deepest object.
    static int GroupsWithin(const CTreeNodeRef& top);
    // Why the subtree of top may not be a child of parent: the words of a
    // refusal (French, for a message: NESTED_TOO_DEEP) when an object
    // would then lie within more than MOST_NESTED_GROUPS groups, `extra`
    // more groups put around the subtree; null when it may.
    static const char* RefuseNesting(const CTreeNodeRef& parent, const CTreeNodeRef& top,
                                     int extra);
    // The cause a reading is refused with for groups nested too deep, and
    // the cause of an edit that would nest them so.
    static const char* const TOO_DEEP;
    static const char* const NESTED_TOO_DEEP;

    // After a read (the storage's FinallyAwake): a tree whose links
    // disagree is cut loose and refused with ZuExcStream; one in which an
    // object is held by two nodes (a group within itself among them), or
    // an object lies within more than MOST_NESTED_GROUPS groups, is refused
    // too (RefuseArchive, app/docfile.h), each object left in one node.
    // Each drawing object of a tree taken learns the node that holds it.
    void Awake() override;

protected:
    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;

private:
    void RefuseObjectsHeldTwice();
    void RefuseDeepNesting();

    CTreeNodeRef root;
    bool boxes_measured = false;
    std::size_t made_bytes = 0;
};
ZU_CLASS_END(CTree)

#endif
