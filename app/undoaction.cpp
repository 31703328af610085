/*
 * Each Record call changes the tree through the nodes' own link calls and keeps in oper, mode,
 * attach, object and held what is needed to take the change back. MakeInverse and Invert hand
 * those fields to the opposite Record call, so undo and redo are the same operation applied in
 * turn. A Record call deals with the first node of a run; UnlinkRun and LinkRun then move the
 * others, and they count on object and run being set by that time.
 */
#include "app/undoaction.h"

#include "si/classfactory.h"
#include "si/error.h"
#include "si/rtclass.h"

ZU_IMPLEMENT_CLASS(CUndoAction, "app/undoaction", ZU_CLASS_PLAIN)

CUndoAction::~CUndoAction() {}

// oper and mode keep their values, but with the handles empty RetNodeCount gives 0 and
// GetParentNode gives an empty node.
void CUndoAction::Delete()
{
    attach = CTreeNodeRef();
    object = CTreeNodeRef();
    held = ZuObjectRef();
    run.clear();
    ZuObject::Delete();
}

void CUndoAction::ExtendInsert(const CTreeNodeRef& node)
{
    // Only an insertion with a valid first node can grow; for other records the node is neither
    // linked nor kept.
    if (oper != INSERTED || object.IsInvalid() || node.IsInvalid())
        return;
    // With A as object and B in run, a new C goes after B, and run becomes B, C.
    node->InsertAfter(run.empty() ? object : run.back());
    run.push_back(node);
}

void CUndoAction::UnlinkRun()
{
    // run still holds the nodes once they are unlinked, which keeps them alive and in order for
    // LinkRun.
    for (const CTreeNodeRef& node : run)
        node->Unlink();
}

void CUndoAction::LinkRun()
{
    // object must already stand in its place. The anchor moves along with the run: linking B and
    // then C after A itself would give A, C, B.
    CTreeNodeRef previous = object;
    for (const CTreeNodeRef& node : run) {
        node->InsertAfter(previous);
        previous = node;
    }
}

void CUndoAction::RecordInsert(const CTreeNodeRef& node, const CTreeNodeRef& at, int how)
{
    // The Record calls start by emptying run, so a caller that carries one over must set it
    // afterwards.
    run.clear();
    if (node.IsValid() && at.IsValid()) {
        switch (how) {
        case FIRST_CHILD:
            node->InsertFirstChild(at);
            break;
        case LAST_CHILD:
            node->InsertLastChild(at);
            break;
        case BEFORE:
            node->InsertBefore(at);
            break;
        case AFTER:
            node->InsertAfter(at);
            break;
        default:
            break;
        }
    }
    oper = INSERTED;
    mode = 0;
    // An insertion needs no place of its own: RecordRemove reads it from the tree when the
    // insertion is taken back.
    attach = CTreeNodeRef();
    object = node;
}

void CUndoAction::RecordReplace(const CTreeNodeRef& newNode, const CTreeNodeRef& oldNode)
{
    run.clear();
    // The new node takes the old one's place in one step; an old node out
    // of any tree gets the new one linked before it, as ever.
    if (newNode.IsValid() && oldNode.IsValid() && !newNode->TakePlaceOf(oldNode)) {
        newNode->InsertBefore(oldNode);
        oldNode->Unlink();
    }
    oper = REPLACED;
    mode = 0;
    // If N replaces O, attach is N and object is O. The inverse passes them the other way round
    // and ends with attach O and object N.
    attach = newNode;
    object = oldNode;
}

void CUndoAction::RecordRemove(const CTreeNodeRef& node)
{
    run.clear();
    if (node.IsValid()) {
        // The place must be read before Unlink, which takes the node away from its sibling and
        // parent.
        const CTreeNodeRef before = node->RetPrev();
        if (before.IsValid()) {
            mode = AFTER;
            attach = before;
        } else {
            mode = FIRST_CHILD;
            attach = node->RetParent();
        }
        node->Unlink();
    } else {
        // With no node there is no place either, and the inverse RecordInsert then links nothing.
        mode = FIRST_CHILD;
        attach = CTreeNodeRef();
    }
    oper = REMOVED;
    object = node;
}

void CUndoAction::RecordSwap(const CTreeNodeRef& node, const ZuObjectRef& newObject)
{
    run.clear();
    // Read before the node lets it go.
    ZuObjectRef old;
    if (node.IsValid()) {
        old = node->RetObject();
        node->SetObject(newObject);
    }
    oper = SWAPPED;
    mode = 0;
    attach = node;
    // object stays empty for a swap, so RetNodeCount gives 0: no node enters or leaves the tree.
    object = CTreeNodeRef();
    held = old;
}

void CUndoAction::MakeInverse(CUndoActionRef& result)
{
    result = ZuNew<CUndoAction>(nullptr, __LINE__, "undoaction");
    switch (oper) {
    case INSERTED:
        result->RecordRemove(object);
        // Set after RecordRemove, which has just cleared it. Take children P, A, B, C with A the
        // object and B, C the run: RecordRemove keeps P as the place of A, then B and C are
        // unlinked.
        result->run = run;
        result->UnlinkRun();
        break;
    case REPLACED:
        result->RecordReplace(object, attach);
        break;
    case REMOVED:
        result->RecordInsert(object, attach, mode);
        result->run = run;
        // Starts from the object that RecordInsert has just linked and stored, so P, then A, is
        // followed by B and C again.
        result->LinkRun();
        break;
    case SWAPPED:
        result->RecordSwap(attach, held);
        break;
    default:
        break;
    }
}

void CUndoAction::Invert()
{
    // The records read their nodes before they set this action's fields.
    const CTreeNodeRef node = object;
    // The Record calls take references and overwrite attach and object, hence the copies.
    const CTreeNodeRef place = attach;
    if (oper == SWAPPED) {
        const ZuObjectRef back = held;
        RecordSwap(place, back);
        return;
    }
    // A run goes with its first node, kept apart while the records set
    // this action's fields.
    std::vector<CTreeNodeRef> others;
    // Taken out of the way because RecordRemove and RecordInsert clear run; swapping moves the
    // whole list without copying its handles.
    others.swap(run);
    switch (oper) {
    case INSERTED:
        RecordRemove(node);
        run.swap(others);
        UnlinkRun();
        break;
    case REPLACED:
        RecordReplace(node, place);
        break;
    case REMOVED:
        // mode goes in by value, so RecordInsert can reset the field to 0 without losing the place
        // asked for.
        RecordInsert(node, place, mode);
        run.swap(others);
        LinkRun();
        break;
    default:
        break;
    }
}

CTreeNodeRef CUndoAction::GetParentNode() const
{
    switch (oper) {
    case INSERTED:
        return object.IsValid() ? object->RetParent() : CTreeNodeRef();
    case REMOVED:
        // The first child of attach was removed: attach is the place.
        if (mode == FIRST_CHILD || mode == LAST_CHILD)
            return attach;
        // With mode AFTER, attach is the former previous sibling, so the parent they shared is its
        // parent.
        return attach.IsValid() ? attach->RetParent() : CTreeNodeRef();
    case REPLACED:
    case SWAPPED:
        return attach.IsValid() ? attach->RetParent() : CTreeNodeRef();
    default:
        return CTreeNodeRef();
    }
}

bool CUndoAction::CanMerge(const CUndoActionRef& older) const
{
    // The two must form a chain: the older put N1 in place of O, and this one put N2 in place of
    // N1. Resolve compares the nodes themselves.
    return older.IsValid() && oper == REPLACED && older->oper == REPLACED && object.IsValid() &&
           older->attach.IsValid() && object.Resolve() == older->attach.Resolve();
}

// O to N1 and N1 to N2 become O to N2: attach stays N2, and this record lets go of N1. It checks
// only that older is valid; whether the two fit is for CanMerge to answer.
void CUndoAction::Merge(const CUndoActionRef& older)
{
    if (older.IsValid())
        object = older->object;
}

void CUndoAction::Dump() const
{
    auto address = [](const CTreeNodeRef& n) {
        if (n.IsValid())
            n->TraceAddress();
        else
            Zuvi_Trace("--------");
    };
    Zuvi_Trace("  UndoAction: oper=%d object=", oper);
    address(object);
    Zuvi_Trace(" attach=");
    address(attach);
    Zuvi_Trace(" mode=%d\n", mode);
    // The count includes object, which run does not hold.
    if (!run.empty())
        Zuvi_Trace("        run of %u\n", unsigned(1 + run.size()));
    if (held.IsValid())
        Zuvi_Trace("        held: %s\n", held->RetRuntime()->RetClassName());
    if (attach.IsValid()) {
        Zuvi_Trace("        attach: ");
        attach->Dump();
    }
    if (object.IsValid()) {
        Zuvi_Trace("        object: ");
        object->Dump();
    }
}
