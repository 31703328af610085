/*
 * Keeps a step's actions in a list and walks them for replay, merging, tracing and storage. The
 * position of a walk lives in the list itself, so a group has one walk at a time: StartIteration
 * sets it, GetNext and NextAction move it on, and starting another walk loses the first. Merging
 * walks two groups side by side, one action from each. The list may be absent, after Delete or
 * once TakeActionsOf has taken it, and the methods treat that as a group without actions.
 */
#include "app/undogroup.h"

#include <utility>
#include <vector>

#include "si/classfactory.h"
#include "si/error.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storageformat.h"

ZU_IMPLEMENT_CLASS(CUndoGroup, "app/undogroup", ZU_CLASS_PLAIN)

unsigned long long CUndoGroup::nodesWalked = 0;

// savedState() zeroes the block; the plain integers in CSavedState would otherwise start with
// undefined values.
CUndoGroup::CUndoGroup() : savedState()
{
    actions = ZuNew<CList>(nullptr, __LINE__, "undogroup");
}

CUndoGroup::~CUndoGroup()
{
    if (actions.IsValid()) {
        // The member is emptied before the list is deleted, so it never names a list that is being
        // taken apart.
        const CListRef list = actions;
        actions = CListRef();
        list->Delete();
    }
}

void CUndoGroup::Delete()
{
    if (actions.IsValid()) {
        // Leaves actions empty, so the destructor finds nothing to delete a second time.
        const CListRef list = actions;
        actions = CListRef();
        list->Delete();
    }
    ZuObject::Delete();
}

int CUndoGroup::GetCount() const
{
    return actions.IsValid() ? actions->GetCount() : 0;
}

void CUndoGroup::AddAction(const CListNodeRef& node)
{
    // A group whose list was taken by TakeActionsOf gets a new one with its next action.
    if (actions.IsInvalid())
        actions = ZuNew<CList>(nullptr, __LINE__, "undogroup");
    actions->Append(node);
}

// Removals must be taken back last to first. Take A and then B out of P, A, B: both records name P
// as the previous sibling. Putting back B and then A after P gives P, A, B; the other order gives
// P, B, A. The scan follows the node links and leaves a walk in progress where it is.
bool CUndoGroup::WalksBackward() const
{
    if (actions.IsInvalid())
        return false;
    // Bounded by the count: a walk never outruns the list.
    int n = 0;
    for (CListNodeRef node = actions->GetFirst(); node.IsValid() && n < actions->GetCount();
         node = node->GetNext(), ++n) {
        ++nodesWalked;
        const ZuObjectRef& o = node->GetObject();
        if (o.IsValid() && o->IsKindOf(CUndoActionRef::RetRuntime()) &&
            CUndoActionRef(o)->GetOper() == CUndoAction::REMOVED)
            return true;
    }
    return false;
}

void CUndoGroup::StartIteration()
{
    // The direction is settled once, before the first step. Inverting actions during the walk
    // turns removals into insertions and the reverse, so asking again halfway could give another
    // answer.
    StartIteration(WalksBackward());
}

void CUndoGroup::StartIteration(bool backward)
{
    if (actions.IsInvalid())
        return;
    actions->StartIteration(backward ? -1 : 1);
}

void CUndoGroup::TakeActionsOf(const CUndoGroupRef& other)
{
    // Taking from itself would end with the group's own list deleted.
    if (other.IsInvalid() || other.Resolve() == this)
        return;
    // The old list is held here until the new one is in place, and deleted last.
    const CListRef mine = actions;
    actions = other->actions;
    other->actions = CListRef();
    if (mine.IsValid())
        mine->Delete();
}

void CUndoGroup::ReverseActions()
{
    if (actions.IsInvalid())
        return;
    // The objects the nodes carry swapped end for end: no node is made,
    // let go or linked again.
    CListNodeRef low = actions->GetFirst(), high = actions->GetLast();
    // Half the count is enough: five nodes need two exchanges and the middle one stays, while a
    // list of one or none is left alone.
    for (int n = actions->GetCount() / 2; n > 0 && low.IsValid() && high.IsValid(); --n) {
        // A handle of its own keeps the object alive once low is given another.
        const ZuObjectRef carried = low->GetObject();
        low->SetObject(high->GetObject());
        high->SetObject(carried);
        low = low->GetNext();
        high = high->GetPrevious();
    }
}

void CUndoGroup::GetNext(CListNodeRef& out)
{
    out = actions.IsValid() ? actions->GetNext() : CListNodeRef();
    // The empty node at the end of the walk is not counted.
    if (out.IsValid())
        ++nodesWalked;
}

CUndoActionRef CUndoGroup::NextAction()
{
    // GetNext fills node and the test after the comma ends the loop, so nodes without an action
    // are stepped over in either direction.
    for (CListNodeRef node; GetNext(node), node.IsValid();) {
        const ZuObjectRef& o = node->GetObject();
        if (o.IsValid() && o->IsKindOf(CUndoActionRef::RetRuntime()))
            return CUndoActionRef(o);
    }
    return CUndoActionRef();
}

bool CUndoGroup::CanMerge(CUndoGroupRef older)
{
    // A group cannot be paired with itself, since both sides would move the same list position.
    if (older.IsInvalid() || older.Resolve() == this || oper != older->oper ||
        GetCount() != older->GetCount())
        return false;
    StartIteration();
    older->StartIteration();
    for (;;) {
        const CUndoActionRef mine = NextAction();
        const CUndoActionRef theirs = older->NextAction();
        // Both walks must end together. Equal counts do not ensure that, because a list node may
        // carry no action. Two groups without actions can merge.
        if (mine.IsInvalid() || theirs.IsInvalid())
            return mine.IsInvalid() && theirs.IsInvalid();
        if (!mine->CanMerge(theirs))
            return false;
    }
}

// Works in two passes: every pair is checked and collected first, and changes start only when all
// have passed. A refusal therefore leaves both groups' actions as they were, though their list
// positions have moved.
bool CUndoGroup::MergeIfCan(const CUndoGroupRef& older)
{
    if (older.IsInvalid() || older.Resolve() == this || oper != older->oper ||
        GetCount() != older->GetCount() || actions.IsInvalid() || older->actions.IsInvalid())
        return false;
    // A removal never merges: groups that can merge hold replacements
    // only, and walk first to last.
    std::vector<std::pair<CUndoActionRef, CUndoActionRef>> pairs;
    pairs.reserve(size_t(GetCount()));
    // Forward is given outright, which saves the scan of WalksBackward. Should a removal be
    // present, its pair fails in CUndoAction::CanMerge.
    actions->StartIteration(1);
    older->actions->StartIteration(1);
    for (;;) {
        CUndoActionRef mine = NextAction();
        CUndoActionRef theirs = older->NextAction();
        if (mine.IsInvalid() || theirs.IsInvalid()) {
            if (mine.IsValid() || theirs.IsValid())
                return false;
            break;
        }
        if (!mine->CanMerge(theirs))
            return false;
        pairs.emplace_back(std::move(mine), std::move(theirs));
    }
    keepsDefinitions = keepsDefinitions && older->keepsDefinitions;
    // The merged step goes back to the state before the older one, so what was known then is what
    // counts.
    facts = older->facts;
    for (const auto& p : pairs)
        p.first->Merge(p.second);
    return true;
}

// Checks neither the code, the counts nor the pairs, so CanMerge must have answered yes first. It
// stops when either walk runs out.
void CUndoGroup::Merge(CUndoGroupRef older)
{
    if (older.IsInvalid() || older.Resolve() == this)
        return;
    keepsDefinitions = keepsDefinitions && older->keepsDefinitions;
    facts = older->facts;
    StartIteration();
    older->StartIteration();
    for (;;) {
        const CUndoActionRef mine = NextAction();
        const CUndoActionRef theirs = older->NextAction();
        if (mine.IsInvalid() || theirs.IsInvalid())
            return;
        mine->Merge(theirs);
    }
}

void CUndoGroup::Dump(bool withActions)
{
    Zuvi_Trace("UndoGroup: oper=%d, nb=%d rect=%f;%f tool=%d\n", oper, GetCount(),
               savedState.corners[0].x, savedState.corners[0].y, savedState.handleMode);
    if (!withActions)
        return;
    // Moves the list position, so tracing the actions in the middle of a walk disturbs that walk.
    StartIteration();
    for (CUndoActionRef a = NextAction(); a.IsValid(); a = NextAction())
        a->Dump();
}

void CUndoGroup::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    // RestoreInstance reads the same fields in the same order, and a change to one needs the same
    // change in the other.
    s << ZuStorageSync::begin << actions << oper << label << ZuStorageSync::mark;
    for (const DPoint& p : savedState.corners)
        s << p.x << p.y;
    s << savedState.centre.x << savedState.centre.y;
    // The flag is written as a Bool, so any nonzero value comes back as 1.
    s << (savedState.boxShown != 0) << savedState.handleMode << ZuStorageSync::mark;
    s << enteredGroup << enteredDepth << ZuStorageSync::end;
}

void CUndoGroup::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    // The list the group had before reading is kept here, to be deleted below if the stored one
    // takes its place.
    const CListRef before = actions;
    s >> ZuStorageSync::begin >> actions >> oper >> label >> ZuStorageSync::mark;
    for (DPoint& p : savedState.corners)
        s >> p.x >> p.y;
    s >> savedState.centre.x >> savedState.centre.y;
    // boxShown is a 32-bit integer, while the stream holds a Bool, so it is read through a local.
    bool shown = false;
    s >> shown >> savedState.handleMode >> ZuStorageSync::mark;
    savedState.boxShown = shown ? 1 : 0;
    s >> enteredGroup >> enteredDepth >> ZuStorageSync::end;
    if (before.IsValid() && before != actions)
        before->Delete();
    // Gives later code a list to work on even when the stored handle was empty.
    if (actions.IsInvalid())
        actions = ZuNew<CList>(nullptr, __LINE__, "undogroup");
    // Tested after the end mark, when the whole record has been read.
    if (enteredDepth < 0)
        Zuvi_StorageFormat::BadData("CUndoGroup: negative entered depth", __LINE__);
}
