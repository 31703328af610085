// CUndoAction: the record of one change of a document's object tree. Each
// record operation makes the change and remembers it in the same call; the
// inverse of a record is made by recording the opposite change on a new
// action, which makes that change. Nothing else applies or reverts an
// action.
//
//   oper 1 inserted: object the inserted node; attach empty. A run of
//          siblings inserted one after another (ExtendInsert) is one
//          record: object the first, the others after it in order.
//   oper 2 replaced: attach the new node (standing where the old one
//          stood), object the old node (taken out)
//   oper 3 removed:  object the removed node; attach its previous sibling
//          (mode 4, after it) or, when it was the first child, its parent
//          (mode 1, first child). A run removed keeps its others, which
//          go back after it in order.
//   oper 4 swapped:  attach the node, which stays where it stands; held the
//          drawing object it held before (taken out), the node holding the
//          new one. What a replacement does to a childless node's object,
//          without a new node for it: an edit of thousands of objects
//          makes one node less each.
//
// The nodes an action holds keep their subtrees and drawing objects alive:
// a node taken out of the tree lives on only through the record that holds
// it. No stored form of its own beyond the object's.
#ifndef LUMBRA_APP_UNDOACTION_H
#define LUMBRA_APP_UNDOACTION_H

#include "app/treenode.h"

#include <vector>

ZU_HANDLE(CUndoAction, ZuObject)

class CUndoAction : public ZuObject {
    ZU_CLASS(CUndoAction, ZuObject)
public:
    enum { INSERTED = 1, REPLACED = 2, REMOVED = 3, SWAPPED = 4 };
    // Where a node is linked relative to the attach node.
    enum { FIRST_CHILD = 1, LAST_CHILD = 2, BEFORE = 3, AFTER = 4 };

    CUndoAction() {}
    ~CUndoAction() override;
    // Empties both handles.
    void Delete() override;

    // The nodes the records take are never this action's own handles (an
    // inverse reads them into its own first, as Invert does).
    // Links node relative to attach by mode (any other mode links nothing
    // but is still recorded as an insertion).
    void RecordInsert(const CTreeNodeRef& node, const CTreeNodeRef& attach, int mode);
    // Of an insertion: links node right after the last node it inserted and
    // makes it part of the record. A paste of thousands of objects records
    // them as one action rather than an action and a list node each.
    void ExtendInsert(const CTreeNodeRef& node);
    // Room for a run of that many nodes after the first.
    void ReserveRun(size_t count) { run.reserve(count); }
    // The nodes the record inserted or removed: 1 but for a run.
    size_t RetNodeCount() const { return object.IsValid() ? 1 + run.size() : 0; }
    // Links the new node before the old one, then takes the old one out.
    void RecordReplace(const CTreeNodeRef& newNode, const CTreeNodeRef& oldNode);
    // Takes the node out, remembering where it stood.
    void RecordRemove(const CTreeNodeRef& node);
    // Gives the node the new object, holding the one it held.
    void RecordSwap(const CTreeNodeRef& node, const ZuObjectRef& newObject);
    // A new action in result that records (and so makes) the opposite
    // change; an empty action (oper 0) changes nothing.
    void MakeInverse(CUndoActionRef& result);
    // The opposite change made, and this action turned into its record:
    // what MakeInverse gives, without a new action.
    void Invert();

    int GetOper() const { return oper; }
    int GetMode() const { return mode; }
    const CTreeNodeRef& GetObjectNode() const { return object; }
    const CTreeNodeRef& GetAttachNode() const { return attach; }
    // The object a swap took out of its node (empty for other records).
    const ZuObjectRef& GetHeldObject() const { return held; }
    // The node whose children the change touched, read before the inverse
    // is made: the inserted node's parent, the new node's parent, the
    // parent that a removed node left (the attach node itself when it was
    // the first child), the parent of a swapped node; empty for an empty
    // action.
    CTreeNodeRef GetParentNode() const;

    // Whether this replacement follows the older one on the same node (its
    // old node is the node the older one put in).
    bool CanMerge(const CUndoActionRef& older) const;
    // One replacement for both: the old node becomes the older one's.
    void Merge(const CUndoActionRef& older);

    // Trace: the record, then the attach and object nodes when set.
    void Dump() const;

private:
    // The others of a run taken out, or put back after object.
    void UnlinkRun();
    void LinkRun();

    int oper = 0;
    int mode = 0;
    CTreeNodeRef attach;
    CTreeNodeRef object;
    ZuObjectRef held;
    // The nodes of a run after object, in order; empty for one node.
    std::vector<CTreeNodeRef> run;
};
ZU_CLASS_END(CUndoAction)

#endif
