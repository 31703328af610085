#include "app/selectobject.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/docfile.h"
#include "app/editshell.h"
#include "app/gragroup.h"
#include "app/tree.h"
#include "app/treeit.h"
#include "si/array.h"
#include "si/carbon.h"
#include "si/except.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/time.h"

ZU_IMPLEMENT_CLASS(CSelectObject, "app/selectobject", ZU_CLASS_NOT_STORED)

namespace {

const char* const kSource = "selectobject";

// The attribute kinds in the order every walk over an object's definitions
// visits them: stroke, the closed-path switch, fill, shadow, polygon and
// arc, arrow heads, corners, font and text.
const int kKindOrder[] = {11,  12, 15, 10, 18, 21, 22, 25,  20,  100, 102, 105,
                          101, 50, 51, 40, 41, 30, 31, 120, 125, 126, 127};

// The object's kinds marked in used; a kind outside the work arrays is
// passed over.
void MarkKinds(const CGraObjectRef& object, bool* used)
{
    int list[2 * CSelectObject::KINDS];
    std::memset(list, 0, sizeof list);
    object->GetDefinitionKinds(list);
    // A list that never ends stops at the buffer's end.
    list[2 * CSelectObject::KINDS - 1] = 0;
    for (const int* k = list; *k != 0; k++)
        if (*k > 0 && *k < CSelectObject::KINDS)
            used[*k] = true;
}

// What ShowKindsOfSelection finds of a selection, learnt one object at a
// time by a step that has the objects at hand: the kinds they use, per
// kind the first definition met and whether every definition held equals
// it (as CollectCommonDefs finds and decides). Kinds not to compare are
// left the same; their first definition is still looked for.
class KindLearner {
public:
    KindLearner()
    {
        for (int k = 0; k < CSelectObject::KINDS; k++) {
            used[k] = false;
            same[k] = true;
            compare[k] = true;
            look[k] = true;
        }
    }
    void Learn(const CGraObjectRef& o)
    {
        MarkKinds(o, used);
        // One handle for every kind: most answers are "no such kind".
        ZuObjectRef found;
        for (int kind : kKindOrder) {
            CDefRef& held = first[kind];
            if (!compare[kind] && (held.IsValid() || !look[kind]))
                continue;
            // Found to differ, its first definition held: nothing more to
            // learn of the kind.
            if (!same[kind] && held.IsValid())
                continue;
            if (!o->GetDefinition(kind, found))
                continue;
            if (found.IsInvalid() || !found->IsKindOf(CDefRef::RetRuntime()))
                continue;
            if (held.IsInvalid())
                held = CDefRef(found);
            else if (compare[kind] && same[kind] && !held->IsEqualCurrent(CDefRef(found)))
                same[kind] = false;
        }
    }
    // The first definitions met, by kind, as CollectCommonDefs gathers
    // them.
    CDefArray Found() const
    {
        ZuArrayRef array = ZuNew<ZuArray>(nullptr, __LINE__, kSource);
        array->SetSize(CSelectObject::KINDS);
        CDefArray defs = array;
        for (int kind : kKindOrder)
            if (first[kind].IsValid())
                defs[unsigned(kind)] = first[kind];
        return defs;
    }
    bool used[CSelectObject::KINDS];
    bool same[CSelectObject::KINDS];
    bool compare[CSelectObject::KINDS];
    // Whether a kind not compared may be met at all.
    bool look[CSelectObject::KINDS];

private:
    CDefRef first[CSelectObject::KINDS];
};

CGraObjectRef DrawingObject(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return CGraObjectRef();
    const ZuObjectRef& o = node->RetObject();
    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return CGraObjectRef();
    return CGraObjectRef(o);
}

// The drawing object the node holds, without a handle to it; null for none.
CGraObject* RawDrawingObject(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return nullptr;
    ZuObject* const o = node->RetObject().Resolve();
    if (o == nullptr || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return nullptr;
    return static_cast<CGraObject*>(o);
}

// The drawing object a replacement or a swap took out.
CGraObjectRef ReplacedObject(const CUndoActionRef& action)
{
    if (action->GetOper() != CUndoAction::SWAPPED)
        return DrawingObject(action->GetObjectNode());
    const ZuObjectRef& o = action->GetHeldObject();
    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return CGraObjectRef();
    return CGraObjectRef(o);
}

// The copies of a big move whose measures go to the interpreter together:
// their text stays well within the pieces the interpreter's queue holds.
constexpr size_t kMeasuresAtOnce = 256;

// New copies measured as a big move measures its copies: queued a few
// hundred at a time while the next ones are made, every box in by Finish,
// each what measuring its copy alone gives. The copies stay held (in a
// tree) until then. Without a port nothing is measured.
class QueuedMeasures {
public:
    explicit QueuedMeasures(CGraPortRef& port) : port(port)
    {
        if (port.IsValid())
            port->BeginQueuedBounds();
        copies.reserve(kMeasuresAtOnce);
    }
    QueuedMeasures(const QueuedMeasures&) = delete;
    QueuedMeasures& operator=(const QueuedMeasures&) = delete;
    ~QueuedMeasures() { Finish(); }
    void Add(const CGraObjectRef& copy)
    {
        if (port.IsInvalid())
            return;
        copies.push_back(copy.CheckAndResolve());
        if (copies.size() == kMeasuresAtOnce)
            Queue();
    }
    // True when every box was measured (the answers reached the port).
    bool Finish()
    {
        if (port.IsInvalid() || finished)
            return false;
        finished = true;
        Queue();
        return port->FlushQueuedBounds();
    }

private:
    void Queue()
    {
        for (CGraObject* copy : copies)
            copy->QueueBoundingBox(port);
        copies.clear();
    }
    CGraPortRef& port;
    std::vector<CGraObject*> copies;
    bool finished = false;
};

// Each child of parent that holds a drawing object, first to last, while f
// answers true; the walk has moved on when f gets a node, so f may unlink
// it.
template <class F>
void ForEachChildWhile(const CTreeNodeRef& parent, F f)
{
    if (parent.IsInvalid())
        return;
    CTreeItRef it = ZuNew<CTreeIt>(nullptr, __LINE__, kSource);
    it->Init(parent, 1);
    for (CTreeNodeRef node; it->Next(node), node.IsValid();) {
        const CGraObjectRef o = DrawingObject(node);
        if (o.IsValid() && !f(node, o))
            return;
    }
}

// Each child of parent that holds a drawing object, first to last.
template <class F>
void ForEachChild(const CTreeNodeRef& parent, F f)
{
    ForEachChildWhile(parent, [&f](const CTreeNodeRef& node, const CGraObjectRef& o) {
        f(node, o);
        return true;
    });
}

CListRef NewList()
{
    return ZuNew<CList>(nullptr, __LINE__, kSource);
}

// The mean of four points.
DPoint Mean(const DPoint p[4])
{
    return DPoint{(p[0].x + p[1].x + p[2].x + p[3].x) * 0.25,
                  (p[0].y + p[1].y + p[2].y + p[3].y) * 0.25};
}

DPoint Middle(const DPoint& p, const DPoint& q)
{
    return DPoint{(p.x + q.x) * 0.5, (p.y + q.y) * 0.5};
}

} // namespace

CSelectObject::CSelectObject()
{
    std::memset(&changeRecord, 0, sizeof changeRecord);
    std::memset(editBox, 0, sizeof editBox);
    std::memset(boxPoints, 0, sizeof boxPoints);
    std::memset(&pressRecord, 0, sizeof pressRecord);
    std::memset(pressBox, 0, sizeof pressBox);
    undoList = NewList();
    redoList = NewList();
}

CSelectObject::~CSelectObject() {}

// ---------------------------------------------------------------- wiring

void CSelectObject::SetDocument(CDocumentRef d)
{
    ++editStamp;
    document = d;
    handleBefore = CGraObjectRef();
}

void CSelectObject::SetViewSettings(CViewRef v)
{
    ++editStamp;
    viewSettings = v;
}

void CSelectObject::SetPorts(CGraPortRef edit, CGraPortRef second)
{
    editPort = edit;
    secondPort = second;
}

int CSelectObject::GetToolState(int code) const
{
    return RetEditShell().GetToolState(code);
}

// ---------------------------------------------------------------- the selection set

bool CSelectObject::EndSelection()
{
    return EndSelection(nullptr);
}

bool CSelectObject::EndSelection(std::vector<CTreeNodeRef>* staying)
{
    ++editStamp;
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    ForEachChild(parent, [this, staying](const CTreeNodeRef& node, const CGraObjectRef& o) {
        const int mode = o->GetEditMode();
        // Only a line of text is dropped for being empty: an object
        // without text answers "empty" too. A line made just now and left
        // empty takes its creation's step along: undo would bring back
        // nothing the user made.
        if (mode == 2 && o->HasText() && o->IsTextEmpty()) {
            if (IsNewestInsertOf(node))
                TakeBackNewLine(node);
            node->Unlink();
            node->Delete();
        } else if (mode != 0) {
            o->SetEditMode(0);
            if (staying != nullptr)
                staying->push_back(node);
        }
    });
    selectedAlone = false;
    const bool wasEditing = editingObject;
    editingObject = false;
    selectedCount = 0;
    UpdateSelectionCommands();
    // A paste takes from the other clipboard now.
    if (wasEditing)
        UpdateClipboardCommands();
    RebuildPropertyDlg(false);
    return true;
}

void CSelectObject::RebuildSelection(bool keepKinds)
{
    RebuildSelection(keepKinds, -1);
}

void CSelectObject::RebuildSelection(bool keepKinds, int counted)
{
    // What was known of the selection before the tree changed under it.
    const SelectionKinds before = kinds;
    keepKinds = keepKinds && before.key.valid && before.defs.IsValid();
    ++editStamp;
    ZuArrayRef array = ZuNew<ZuArray>(nullptr, __LINE__, kSource);
    array->SetSize(KINDS);
    CDefArray defs = array;
    bool same[KINDS];
    bool used[KINDS];
    CTreeNodeRef layer;
    GetCurrentLayerNode(layer);
    // The selected objects counted, their definitions read when asked.
    const auto walk = [&](bool read) {
        selectedCount = 0;
        for (int k = 0; k < KINDS; k++) {
            same[k] = true;
            used[k] = false;
        }
        if (layer.IsInvalid())
            return;
        CTreeItRef it = ZuNew<CTreeIt>(nullptr, __LINE__, kSource);
        it->InitDeep(layer, 1);
        for (CTreeNodeRef node; it->NextDeep(node), node.IsValid();) {
            const CGraObjectRef o = DrawingObject(node);
            if (o.IsInvalid() || o->GetEditMode() == 0)
                continue;
            if (node->GetDepth() - 3 != enteredDepth) {
                o->SetEditMode(0);
            } else {
                selectedCount += 1;
                if (read) {
                    ++definitionReads;
                    CollectCommonDefs(o, defs, same);
                    MarkKinds(o, used);
                }
            }
        }
    };
    if (keepKinds && counted >= 0) {
        selectedCount = counted;
    } else {
        ++selectionWalks;
        walk(!keepKinds);
    }
    if (keepKinds && selectedCount != before.key.count) {
        ++selectionWalks;
        keepKinds = false;
        walk(true);
    }
    if (keepKinds) {
        defs = before.defs;
        std::memcpy(same, before.sameMarks, sizeof same);
        std::memcpy(used, before.usedMarks, sizeof used);
    }
    bool noBox = true;
    for (const DPoint& p : editBox)
        noBox = noBox && p.x == 0.0 && p.y == 0.0;
    if (noBox)
        FitBoxToSelectedObjects();
    // One object brought back makes current all it answers, as picking it
    // does: a kind it holds no definition of (square corners, no shadow)
    // too, or what the undone step had made current would stay shown and
    // go to the next object drawn.
    if (selectedCount == 1) {
        CTreeNodeRef node;
        GetFirstSelectedNode(node);
        SetCurrentAll(DrawingObject(node));
    } else if (selectedCount != 0) {
        ApplyCommonDefs(defs, same);
    }
    UpdateSelectionCommands();
    RebuildPropertyDlg(false);
    // What the palettes are told next (ShowKindsOfSelection) is known.
    kinds.Take(*this, used, same, defs);
}

// ---------------------------------------------------------------- undo and redo

namespace {

// A new group for the step on the list, with the selection's state.
void AppendGroup(const CListRef& list, int oper, const CSavedState& state,
                 const CTreeNodeRef& entered, int depth)
{
    CUndoGroupRef group = ZuNew<CUndoGroup>(nullptr, __LINE__, kSource);
    group->SetOper(oper);
    group->SetSavedState(state);
    group->SetEnteredGroup(entered, depth);
    CListNodeRef node = ZuNew<CListNode>(nullptr, __LINE__, kSource);
    node->SetObject(group);
    list->Append(node);
}

CUndoGroupRef GroupOf(const CListNodeRef& node)
{
    if (node.IsInvalid())
        return CUndoGroupRef();
    const ZuObjectRef& o = node->GetObject();
    if (o.IsInvalid() || !o->IsKindOf(CUndoGroupRef::RetRuntime()))
        return CUndoGroupRef();
    return CUndoGroupRef(o);
}

void AppendAction(const CListRef& list, const CUndoActionRef& action)
{
    const CUndoGroupRef group = GroupOf(list->GetLast());
    ZU_ASSERT_TEXT(group.IsValid(), "an action recorded with no step open");
    CListNodeRef node = ZuNew<CListNode>(nullptr, __LINE__, kSource);
    node->SetObject(action);
    group->AddAction(node);
}

} // namespace

void CSelectObject::OpenUndoGroup(int oper, bool clearRedo)
{
    ++editStamp;
    CSavedState state;
    GetSavedState(state);
    AppendGroup(undoList, oper, state, enteredGroup, enteredDepth);
    // The old list is let go through its handle.
    if (clearRedo)
        redoList = NewList();
    UpdateUndoRedoCommands();
}

void CSelectObject::OpenRedoGroup(int oper)
{
    ++editStamp;
    CSavedState state;
    GetSavedState(state);
    AppendGroup(redoList, oper, state, enteredGroup, enteredDepth);
    UpdateUndoRedoCommands();
}

void CSelectObject::AddUndoAction(CUndoActionRef action)
{
    ++editStamp;
    AppendAction(undoList, action);
}

void CSelectObject::AddRedoAction(CUndoActionRef action)
{
    ++editStamp;
    AppendAction(redoList, action);
}

bool CSelectObject::Undo()
{
    return Replay(true);
}

bool CSelectObject::Redo()
{
    return Replay(false);
}

// What the selection knew of the objects an undo group's replay brings
// back, kept by the group.
struct UndoSelectionFacts {
    CSelectObject::SelectionKinds kinds;
};

bool CSelectObject::Replay(bool undo)
{
    // What the palettes were told of the selection holds before the step.
    const bool kindsKnown = kinds.IsValidFor(*this) && kinds.defs.IsValid();
    ++editStamp;
    const CListRef from = undo ? undoList : redoList;
    const CListNodeRef last = from->GetLast();
    const CUndoGroupRef group = GroupOf(last);
    if (group.IsInvalid())
        return false;
    const int oper = group->GetOper();
    // The objects selected now that the step takes out of the tree keep
    // their selection: replayed the other way they come back selected, as
    // they were shown when they left. Those that stay are unselected.
    std::vector<CTreeNodeRef> leaving;
    leaving.reserve(size_t(selectedCount));
    CTreeNodeRef parentBefore;
    GetEditParent(parentBefore);
    // Read before the selection ends: the palettes may be told of none.
    SelectionKinds now;
    if (kindsKnown)
        now = kinds;
    // The walk that ends the selection gathers them: an empty line of text
    // in its own editing goes for good, every other object selected stays.
    if (selectedCount != 0) {
        EndSelection(&leaving);
    } else {
        ForEachChild(parentBefore, [&leaving](const CTreeNodeRef& node, const CGraObjectRef& o) {
            const int mode = o->GetEditMode();
            if (mode != 0 && !(mode == 2 && o->HasText() && o->IsTextEmpty()))
                leaving.push_back(node);
        });
        EndSelection();
    }
    // The objects the selected nodes hold now: a swap takes an object out
    // of a node that stays.
    std::vector<CGraObject*> leavingObjects;
    leavingObjects.reserve(leaving.size());
    for (const CTreeNodeRef& node : leaving)
        leavingObjects.push_back(RawDrawingObject(node));
    const bool forward = !group->WalksBackward();
    // A step replaying exactly the objects selected now, each replaced by
    // one that comes back selected (checked as the actions are replayed),
    // brings back a selection known beforehand: one that holds the
    // definitions this one holds when the step changes none, else the one
    // known when the step was made, if it was. The selection now is what
    // the step the other way brings back.
    bool oneForOne = forward && size_t(group->GetCount()) == leaving.size();
    std::shared_ptr<const UndoSelectionFacts> known;
    if (kindsKnown && size_t(now.key.count) == leaving.size())
        known = std::make_shared<const UndoSelectionFacts>(UndoSelectionFacts{std::move(now)});
    const std::shared_ptr<const UndoSelectionFacts> back =
        group->KeepsDefinitions() ? known : group->RetSelectionFacts();
    // The step going the other way puts back the box and the page shown
    // now: a redo shows them as the step left them, not as they were
    // before it.
    CSavedState shown;
    GetSavedState(shown);
    CSavedState state;
    group->GetSavedState(state);
    const int page = viewSettings.IsValid() ? viewSettings->current_page : 0;
    const int layer = viewSettings.IsValid() ? viewSettings->current_layer : 0;
    SetSavedState(state);
    group->GetEnteredGroup(enteredGroup, enteredDepth);
    if (undo)
        OpenRedoGroup(oper);
    else
        OpenUndoGroup(oper, false);
    const CUndoGroupRef other = GroupOf((undo ? redoList : undoList)->GetLast());
    other->SetSavedState(shown);
    other->SetKeepsDefinitions(group->KeepsDefinitions());
    // The place of the last action replayed is shown again.
    CTreeNodeRef refresh;
    group->StartIteration(!forward);
    if (forward) {
        // Walked first to last, the inverses stand in the order of the
        // actions: each action becomes its own inverse, and the list goes
        // over whole to the step the other way.
        size_t i = 0;
        for (CUndoActionRef action = group->NextAction(); action.IsValid();
             action = group->NextAction(), ++i) {
            if (oneForOne) {
                // A swap brings back the object it holds, in the same node.
                const int o = action->GetOper();
                const CGraObjectRef returning = ReplacedObject(action);
                oneForOne = i < leaving.size() &&
                            (o == CUndoAction::REPLACED || o == CUndoAction::SWAPPED) &&
                            action->GetAttachNode().Resolve() == leaving[i].Resolve() &&
                            returning.IsValid() && returning->GetEditMode() != 0;
            }
            refresh = action->GetParentNode();
            action->Invert();
        }
        oneForOne = oneForOne && i == leaving.size();
        other->TakeActionsOf(group);
    } else {
        oneForOne = false;
        // Walked last to first, the inverses stand in the opposite order:
        // each action becomes its own inverse, and the list goes over
        // whole, turned end for end.
        for (CUndoActionRef action = group->NextAction(); action.IsValid();
             action = group->NextAction()) {
            refresh = action->GetParentNode();
            action->Invert();
        }
        group->ReverseActions();
        other->TakeActionsOf(group);
    }
    from->Remove(last);
    for (size_t i = 0; i < leaving.size(); ++i) {
        const CTreeNodeRef& node = leaving[i];
        CGraObject* const o = leavingObjects[i];
        // Out of the tree with its node, or out of the node that stays (the
        // record that took it holds it).
        if (o != nullptr && (node->RetParent().IsInvalid() || RawDrawingObject(node) != o))
            o->SetEditMode(1);
    }
    const bool pagesChanged =
        oper == CUndoGroup::STEP_NEW_PAGE || oper == CUndoGroup::STEP_DELETE_PAGE ||
        oper == CUndoGroup::STEP_NEW_LAYER || oper == CUndoGroup::STEP_DELETE_LAYER;
    if (pagesChanged || (viewSettings.IsValid() && (viewSettings->current_page != page ||
                                                    viewSettings->current_layer != layer))) {
        UpdatePageDialog();
        UpdateLayerDialog();
    }
    // The level edited must be the one the selection was known on.
    CTreeNodeRef parentAfter;
    GetEditParent(parentAfter);
    oneForOne = oneForOne && parentAfter.Resolve() == parentBefore.Resolve();
    if (oneForOne && !group->KeepsDefinitions())
        other->SetSelectionFacts(known);
    const bool keepKinds =
        oneForOne && back != nullptr && back->kinds.key.parentNode == parentAfter.Resolve() &&
        back->kinds.key.documentObject == (document.IsValid() ? document.Resolve() : nullptr) &&
        size_t(back->kinds.key.count) == leaving.size();
    // What RebuildSelection starts from: it checks the count again.
    if (keepKinds)
        kinds = back->kinds;
    // On a layer edited whole that holds no group, every object is at the
    // level edited, and the only objects selected there are those that
    // came back: the count needs no walk over the layer.
    int counted = -1;
    if (keepKinds && enteredDepth == 0) {
        CTreeNodeRef layerNode;
        GetCurrentLayerNode(layerNode);
        if (layerNode.IsValid() && layerNode.Resolve() == parentAfter.Resolve() &&
            layerNode->GetSubtreeSize() == layerNode->CountChildren())
            counted = int(leaving.size());
    }
    RebuildSelection(keepKinds, counted);
    if (refresh.IsValid())
        UpdateEnclosingBoxes(refresh, true);
    UpdateUndoRedoCommands();
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

void CSelectObject::CancelLastUndoGroup()
{
    ++editStamp;
    const CListNodeRef last = undoList->GetLast();
    const CUndoGroupRef group = GroupOf(last);
    if (group.IsInvalid())
        return;
    group->GetEnteredGroup(enteredGroup, enteredDepth);
    CTreeNodeRef refresh;
    group->StartIteration();
    for (CUndoActionRef action = group->NextAction(); action.IsValid();
         action = group->NextAction()) {
        refresh = action->GetParentNode();
        // The inverse is made for its change alone.
        CUndoActionRef inverse;
        action->MakeInverse(inverse);
    }
    undoList->Remove(last);
    if (refresh.IsValid())
        UpdateEnclosingBoxes(refresh, true);
    UpdateUndoRedoCommands();
}

bool CSelectObject::IsNewestInsertOf(const CTreeNodeRef& node) const
{
    const CUndoGroupRef group = GroupOf(undoList->GetLast());
    if (group.IsInvalid() || group->GetOper() != CUndoGroup::STEP_INSERT || group->GetCount() != 1)
        return false;
    group->StartIteration();
    const CUndoActionRef action = group->NextAction();
    return action.IsValid() && action->GetOper() == CUndoAction::INSERTED &&
           action->GetObjectNode() == node;
}

bool CSelectObject::MergeLastUndoGroups()
{
    const CListNodeRef last = undoList->GetLast();
    const CUndoGroupRef newer = GroupOf(last);
    if (newer.IsInvalid())
        return false;
    const CListNodeRef before = last->GetPrevious();
    const CUndoGroupRef older = GroupOf(before);
    if (older.IsInvalid() || !newer->MergeIfCan(older))
        return false;
    CSavedState state;
    older->GetSavedState(state);
    newer->SetSavedState(state);
    undoList->Remove(before);
    return true;
}

void CSelectObject::ClearUndo()
{
    ++editStamp;
    undoList->Delete();
    redoList->Delete();
    undoList = NewList();
    redoList = NewList();
    UpdateUndoRedoCommands();
}

// ---------------------------------------------------------------- edit parent and entered groups

void CSelectObject::GetCurrentLayerNode(CTreeNodeRef& out) const
{
    out = CTreeNodeRef();
    if (document.IsInvalid() || viewSettings.IsInvalid() || document->GetTree().IsInvalid())
        return;
    // Negative indexes would name the root or a page.
    if (viewSettings->current_page < 0 || viewSettings->current_layer < 0)
        return;
    document->GetTree()->GetNode(out, viewSettings->current_page, viewSettings->current_layer);
}

void CSelectObject::GetEditParent(CTreeNodeRef& out) const
{
    if (enteredDepth != 0 && enteredGroup.IsValid())
        out = enteredGroup;
    else
        GetCurrentLayerNode(out);
}

void CSelectObject::GetEnteredGroupBox(DRect& out) const
{
    out = DRect{0.0, 0.0, 0.0, 0.0};
    if (enteredDepth == 0)
        return;
    const CGraObjectRef o = DrawingObject(enteredGroup);
    if (o.IsValid())
        out = o->GetBoundingBox();
}

void CSelectObject::GetFirstSelectedNode(CTreeNodeRef& out) const
{
    out = CTreeNodeRef();
    if (selectedCount != 1)
        firstSelectedFound = CTreeNodeRef();
    if (selectedCount == 0)
        return;
    CTreeNodeRef parent;
    GetEditParent(parent);
    if (parent.IsInvalid())
        return;
    // The node found last, while it is still the answer: one object
    // selected, and it a selected child of the level.
    if (firstSelectedFound.IsValid() &&
        firstSelectedFound->RetParent().Resolve() == parent.Resolve()) {
        const CGraObjectRef o = DrawingObject(firstSelectedFound);
        if (o.IsValid() && o->GetEditMode() != 0) {
            out = firstSelectedFound;
            return;
        }
    }
    firstSelectedFound = CTreeNodeRef();
    // The first one ends the walk: a selection of one among thousands of
    // objects is asked for at every step of the hover's dashes.
    CTreeItRef it = ZuNew<CTreeIt>(nullptr, __LINE__, kSource);
    it->Init(parent, 1);
    for (CTreeNodeRef node; it->Next(node), node.IsValid();) {
        const CGraObjectRef o = DrawingObject(node);
        if (o.IsValid() && o->GetEditMode() != 0) {
            out = node;
            if (selectedCount == 1)
                firstSelectedFound = node;
            return;
        }
    }
}

bool CSelectObject::GroupGoIn()
{
    ++editStamp;
    if (!IsSingleGroupSelected())
        return false;
    EndSelection();
    enteredGroup = singleSelectedNode;
    enteredDepth += 1;
    UpdateSelectionCommands();
    RebuildPropertyDlg(false);
    return true;
}

bool CSelectObject::GroupGoOut()
{
    ++editStamp;
    if (enteredDepth == 0)
        return false;
    EndSelection();
    enteredDepth -= 1;
    if (enteredGroup.IsInvalid())
        return false;
    const CTreeNodeRef left = enteredGroup;
    // The level above first: the box is fitted among the group's siblings.
    enteredGroup = enteredDepth == 0 ? CTreeNodeRef() : CTreeNodeRef(left->RetParent());
    const CGraObjectRef o = DrawingObject(left);
    if (o.IsValid()) {
        o->SetEditMode(1);
        if (editPort.IsValid())
            o->UpdateBoundingBox(editPort);
        selectedCount = 1;
        FitBoxToSelection();
    }
    UpdateSelectionCommands();
    RebuildPropertyDlg(false);
    return true;
}

void CSelectObject::StartBox(const DPoint& p)
{
    for (DPoint& corner : editBox)
        corner = p;
    boxPoints[4] = p;
}

void CSelectObject::DragBox(const DPoint& p)
{
    editBox[1] = p;
    editBox[2].y = p.y;
    editBox[3].x = p.x;
}

void CSelectObject::EndBox(const DPoint& p)
{
    DragBox(p);
    boxPoints[4] = MidPoint(editBox[0], editBox[1]);
}

// ---------------------------------------------------------------- the box and its handles

int CSelectObject::GetHandleCount() const
{
    switch (boxHandleMode) {
    case MODE_SCALE:
        return 8;
    case MODE_ROTATE:
        return 5;
    case MODE_CORNERS:
        return 4;
    case MODE_ENVELOPE:
        return 12;
    default:
        return 0;
    }
}

int CSelectObject::GetHandleStyle(int n) const
{
    if ((boxHandleMode == MODE_SCALE || boxHandleMode == MODE_ENVELOPE) && n >= 4)
        return 3;
    if (boxHandleMode == MODE_ROTATE && n == 4)
        return 5;
    return 2;
}

DPoint CSelectObject::GetHandlePoint(int n) const
{
    if (n < 0 || n >= GetHandleCount())
        return Mean(editBox);
    if (n < 4)
        return editBox[n];
    switch (boxHandleMode) {
    case MODE_SCALE: {
        static const int ends[4][2] = {{0, 3}, {1, 2}, {0, 2}, {1, 3}};
        return Middle(editBox[ends[n - 4][0]], editBox[ends[n - 4][1]]);
    }
    case MODE_ROTATE:
        return boxPoints[4];
    default: {
        const int j = n - 4;
        if (DeformationGoesOn(5))
            return changeRecord.g[j];
        // Until a deformation goes on, the edge points stand where a press
        // puts them: a third of the way along each edge from either end
        // (the edges from corner 0 to 3, 3 to 1, 1 to 2 and 2 to 0).
        static const int around[4] = {0, 3, 1, 2};
        const DPoint& from = editBox[around[j / 2]];
        const DPoint& to = editBox[around[(j / 2 + 1) % 4]];
        const double third = 1.0 / 3.0;
        return j % 2 == 0 ? InterpolatePoint(from, to, third) : InterpolatePoint(to, from, third);
    }
    }
}

int CSelectObject::GetOppositeHandle(int n) const
{
    return n >= 0 && n < 8 ? n ^ 1 : -1;
}

DPoint CSelectObject::ConstrainPoint(const DPoint& p, int modifiers, int handle) const
{
    const DPoint& a = changeRecord.a;
    const DPoint& r = changeRecord.b;
    const bool shift = (modifiers & 2) != 0;
    if (handle == -1 && shift) {
        if (std::fabs(p.y - a.y) <= std::fabs(p.x - a.x))
            return DPoint{p.x, a.y};
        return DPoint{a.x, p.y};
    }
    if (handle >= 0 && handle <= 3 && boxHandleMode == MODE_SCALE && !shift) {
        // A box of no width has no diagonal to keep to.
        if (r.x == a.x)
            return p;
        const double y = (p.x - a.x) * (r.y - a.y) / (r.x - a.x) + a.y;
        if (!std::isfinite(y))
            return p;
        return DPoint{p.x, y};
    }
    return p;
}

DPoint CSelectObject::GetCenter() const
{
    if (boxShown)
        return Mean(editBox);
    CTreeNodeRef first;
    GetFirstSelectedNode(first);
    const CGraObjectRef o = DrawingObject(first);
    if (o.IsInvalid())
        return Mean(editBox);
    const DRect box = o->GetBoundingBox();
    return DPoint{(box.x1 + box.x2) * 0.5, (box.y1 + box.y2) * 0.5};
}

DPoint CSelectObject::GetBoxCorner(int n) const
{
    return n >= 0 && n < 4 ? editBox[n] : DPoint{0.0, 0.0};
}

void CSelectObject::GetSavedState(CSavedState& out) const
{
    std::memset(&out, 0, sizeof out);
    for (int i = 0; i < 4; i++)
        out.corners[i] = editBox[i];
    out.centre = boxPoints[4];
    out.boxShown = boxShown ? 1 : 0;
    out.handleMode = boxHandleMode;
    if (viewSettings.IsValid()) {
        out.page = viewSettings->current_page;
        out.layer = viewSettings->current_layer;
    }
}

void CSelectObject::SetSavedState(const CSavedState& state)
{
    for (int i = 0; i < 4; i++)
        editBox[i] = state.corners[i];
    boxPoints[4] = state.centre;
    // The flag is a byte of its word.
    boxShown = (state.boxShown & 0xFF) != 0;
    boxHandleMode = state.handleMode;
    if (viewSettings.IsValid()) {
        viewSettings->current_page = state.page;
        viewSettings->current_layer = state.layer;
    }
}

// ---------------------------------------------------------------- command states

void CSelectObject::UpdateUndoRedoCommands()
{
    IEditShell& shell = RetEditShell();
    shell.EnableCommand("Undo", CanUndo());
    shell.EnableCommand("Redo", CanRedo());
}

void CSelectObject::UpdateSelectionCommands()
{
    IEditShell& shell = RetEditShell();
    const bool any = HasSelection();
    const bool group = IsSingleGroupSelected();
    shell.EnableCommand("ClipboardCut", any);
    shell.EnableCommand("ClipboardCopy", any);
    shell.EnableCommand("EndSelected", CanEnd());
    shell.EnableCommand("DeleteSelected", any);
    shell.EnableCommand("DuplicateSelected", CanDuplicate());
    shell.EnableCommand("GroupGoIn", group);
    shell.EnableCommand("GroupGoOut", CanGoOutOfGroup());
    shell.EnableCommand("SelectGroup", CanGroup());
    shell.EnableCommand("SelectUngroup", group);
    for (const char* command :
         {"SelectSendToFront", "SelectSendToBack", "SelectMoveToFront", "SelectMoveToBack",
          "SelectMirrorX", "SelectMirrorY", "SelectRotate90", "SelectRotate180", "SelectRotate270"})
        shell.EnableCommand(command, any);
}

void CSelectObject::UpdateClipboardCommands()
{
    IEditShell& shell = RetEditShell();
    shell.EnableCommand("ClipboardCut", HasSelection());
    shell.EnableCommand("ClipboardCopy", HasSelection());
    shell.EnableCommand("ClipboardPaste", CanPaste());
}

void CSelectObject::UpdateSwapGridCommand()
{
    RetEditShell().SetCommandCheck("SwapGrid", viewSettings.IsValid() &&
                                                   viewSettings->switches[CView::SHOW_GRID]);
}

void CSelectObject::UpdateSwapOutlineCommand()
{
    RetEditShell().SetCommandCheck("SwapOutline", viewSettings.IsValid() &&
                                                      viewSettings->switches[CView::OUTLINE]);
}

void CSelectObject::UpdateSwapPropertyCommand()
{
    IEditShell& shell = RetEditShell();
    shell.SetCommandCheck("SwapProperty", shell.IsPropertyDlgVisible());
}

void CSelectObject::UpdateAllCommands()
{
    UpdateUndoRedoCommands();
    UpdateSelectionCommands();
    UpdateClipboardCommands();
    UpdateSwapGridCommand();
    UpdateSwapOutlineCommand();
    UpdateSwapPropertyCommand();
}

bool CSelectObject::CanDuplicate() const
{
    return selectedCount != 0 && !editingObject;
}

bool CSelectObject::CanEnd() const
{
    return HasSelection() || drawing;
}

bool CSelectObject::CanGoOutOfGroup() const
{
    return enteredDepth != 0;
}

bool CSelectObject::CanGroup() const
{
    return selectedCount >= 2;
}

bool CSelectObject::IsSingleGroupSelected()
{
    if (selectedCount != 1)
        return false;
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid() || !o->IsKindOf(CGraGroupRef::RetRuntime()))
        return false;
    singleSelectedNode = node;
    return true;
}

bool CSelectObject::CanPaste() const
{
    const IEditShell& shell = RetEditShell();
    return editingObject ? shell.HasClipboardText() : shell.HasClipboardTree();
}

bool CSelectObject::CanUndo() const
{
    return undoList->GetCount() != 0;
}

bool CSelectObject::CanRedo() const
{
    return redoList->GetCount() != 0;
}

void CSelectObject::Dump()
{
    Zuvi_Trace("\n");
    const CTreeRef tree = document.IsValid() ? document->GetTree() : CTreeRef();
    const CTreeNodeRef root = tree.IsValid() ? tree->RetRoot() : CTreeNodeRef();
    if (root.IsValid())
        tree->Dump(root);
    Zuvi_Trace("Objects in CTree :\n");
    if (root.IsValid()) {
        CTreeItRef it = ZuNew<CTreeIt>(nullptr, __LINE__, kSource);
        it->InitDeep(root, 1);
        for (CTreeNodeRef node; it->NextDeep(node), node.IsValid();)
            node->Dump();
    }
    const auto dumpList = [](const CListRef& list) {
        list->StartIteration(1);
        for (CListNodeRef node = list->GetNext(); node.IsValid(); node = list->GetNext()) {
            const CUndoGroupRef group = GroupOf(node);
            if (group.IsValid())
                group->Dump(true);
        }
    };
    Zuvi_Trace("UndoList :\n");
    dumpList(undoList);
    Zuvi_Trace("RedoList :\n");
    dumpList(redoList);
}

// ---------------------------------------------------------------- shared with the other operations

void CSelectObject::SetBoxFromRect(const DRect& r)
{
    editBox[0] = DPoint{r.x1, r.y1};
    editBox[1] = DPoint{r.x2, r.y2};
    editBox[2] = DPoint{r.x1, r.y2};
    editBox[3] = DPoint{r.x2, r.y1};
    boxPoints[4] = Middle(editBox[0], editBox[1]);
}

void CSelectObject::FitBoxToSelection()
{
    if (selectedCount >= 2) {
        boxShown = true;
        return;
    }
    boxShown = false;
    if (selectedCount != 1)
        return;
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsValid() && o->IsKindOf(CGraGroupRef::RetRuntime()) && o->GetEditMode() != 0) {
        boxShown = true;
        SetBoxFromRect(o->GetBoundingBox());
    }
}

void CSelectObject::FitBoxToSelectedObjects()
{
    if (!boxShown || selectedCount == 0)
        return;
    CTreeNodeRef parent;
    GetEditParent(parent);
    DRect all{0.0, 0.0, 0.0, 0.0};
    ForEachChild(parent, [&all](const CTreeNodeRef&, const CGraObjectRef& o) {
        if (o->GetEditMode() != 0)
            all = UnionRect(all, o->GetBoundingBox());
    });
    SetBoxFromRect(all);
}

void CSelectObject::UpdateEnclosingBoxes(const CTreeNodeRef& node, bool includeNode)
{
    if (node.IsInvalid() || editPort.IsInvalid())
        return;
    const int levels = node->GetDepth() - 3;
    if (includeNode) {
        const CGraObjectRef o = DrawingObject(node);
        if (o.IsValid())
            o->UpdateBoundingBox(editPort);
    }
    CTreeNodeRef above = node->RetParent();
    for (int i = 0; i < levels && above.IsValid(); i++) {
        const CGraObjectRef o = DrawingObject(above);
        if (o.IsValid())
            o->UpdateBoundingBox(editPort);
        above = CTreeNodeRef(above->RetParent());
    }
}

void CSelectObject::RebuildPropertyDlg(bool force)
{
    IEditShell& shell = RetEditShell();
    if (!force && !shell.IsPropertyDlgVisible())
        return;
    CGraObjectRef single;
    if (selectedCount == 1) {
        CTreeNodeRef node;
        GetFirstSelectedNode(node);
        single = DrawingObject(node);
    }
    shell.ShowSelectionProperties(CSelectObjectRef(this), single);
}

void CSelectObject::CollectCommonDefs(const CGraObjectRef& object, CDefArray& defs,
                                      bool* same) const
{
    if (object.IsInvalid())
        return;
    // Called for every object of a large selection (a band, a paste): one
    // handle for every kind, as most answers are "no such kind", and the
    // array's slots read in place. A kind already found to differ, its
    // first definition held, learns nothing more from any object.
    ZuObjectRef found;
    CDefRef def;
    for (int kind : kKindOrder) {
        ZuObjectRef& held = defs.ZuArrayRef::operator[](unsigned(kind));
        if (!same[kind] && held.IsValid())
            continue;
        // Empty before each answer, as a handle of its own would be.
        if (found.IsValid())
            found = ZuObjectNull;
        if (!object->GetDefinition(kind, found))
            continue;
        if (found.IsInvalid() || !found->IsKindOf(CDefRef::RetRuntime()))
            continue;
        if (held.IsInvalid()) {
            held = found;
            continue;
        }
        def = found;
        if (!static_cast<CDef*>(held.CheckAndResolve())->IsEqualCurrent(def))
            same[kind] = false;
    }
}

void CSelectObject::ApplyCommonDefs(CDefArray& defs, const bool* same)
{
    for (int kind : kKindOrder) {
        if (!same[kind])
            continue;
        const CDefRef def = defs[unsigned(kind)];
        if (def.IsValid())
            SetCurrentDef(kind, def);
    }
    RetEditShell().RedisplayDefinitions();
}

void CSelectObject::SelectForOwnEditing(const CTreeNodeRef& node)
{
    ++editStamp;
    const CGraObjectRef o = SelectableObject(node);
    if (o.IsInvalid())
        return;
    if (o->GetEditMode() == 0)
        selectedCount += 1;
    o->SetEditMode(2);
    editingObject = true;
    selectedAlone = false;
    boxShown = false;
    UpdateSelectionCommands();
    // A paste takes from the text clipboard now.
    UpdateClipboardCommands();
    RebuildPropertyDlg(false);
}

// ---------------------------------------------------------------- selecting objects

CGraObjectRef CSelectObject::SelectableObject(const CTreeNodeRef& node) const
{
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid())
        return o;
    // Only the level being edited can be selected, or the count would
    // stray from the objects it counts.
    CTreeNodeRef parent;
    GetEditParent(parent);
    const CTreeNodeRef above = node->RetParent();
    if (parent.IsInvalid() || above.IsInvalid() || above.Resolve() != parent.Resolve())
        return CGraObjectRef();
    return o;
}

void CSelectObject::SelectionChanged()
{
    ++editStamp;
    FitBoxToSelection();
    FitBoxToSelectedObjects();
    UpdateSelectionCommands();
    RebuildPropertyDlg(false);
}

void CSelectObject::SelectOnly(const CTreeNodeRef& node)
{
    ++editStamp;
    EndSelection();
    const CGraObjectRef o = SelectableObject(node);
    if (o.IsValid()) {
        o->SetEditMode(1);
        selectedCount = 1;
        SelectionChanged();
    }
    selectedAlone = true;
}

void CSelectObject::AddToSelection(const CTreeNodeRef& node)
{
    ++editStamp;
    const CGraObjectRef o = SelectableObject(node);
    if (o.IsValid()) {
        // An object already selected is counted once.
        if (o->GetEditMode() == 0)
            selectedCount += 1;
        o->SetEditMode(1);
        SelectionChanged();
    }
    selectedAlone = false;
}

void CSelectObject::RemoveFromSelection(const CTreeNodeRef& node)
{
    ++editStamp;
    const CGraObjectRef o = SelectableObject(node);
    if (o.IsValid()) {
        if (o->GetEditMode() != 0) {
            selectedCount -= 1;
            // The object in its own editing was the one selected.
            if (o->GetEditMode() == 2) {
                editingObject = false;
                UpdateClipboardCommands();
            }
        }
        o->SetEditMode(0);
        SelectionChanged();
    }
    selectedAlone = false;
}

void CSelectObject::RubberBandSelect(bool handles)
{
    ++editStamp;
    DRect band{editBox[0].x, editBox[0].y, editBox[1].x, editBox[1].y};
    NormaliseRect(band);
    // A box stands up to a pixel of its measure past the outline (the
    // interpreter's thinnest stroke covers one): a band on an outline's
    // edge takes it.
    const double pixel = 1.0 / CGraPort::kMeasureScale;
    band = DRect{band.x1 - pixel, band.y1 - pixel, band.x2 + pixel, band.y2 + pixel};
    ZuArrayRef array = ZuNew<ZuArray>(nullptr, __LINE__, kSource);
    array->SetSize(KINDS);
    CDefArray defs = array;
    bool same[KINDS];
    for (bool& s : same)
        s = true;
    bool used[KINDS];
    for (bool& u : used)
        u = false;
    // From nothing selected, the band's objects are the whole selection:
    // the kinds the palettes are told next are learnt on this walk.
    const bool fromNone = selectedCount == 0;
    CTreeNodeRef parent;
    GetEditParent(parent);
    ForEachChild(parent, [&](const CTreeNodeRef&, const CGraObjectRef& o) {
        if (o->GetEditMode() != 0)
            return;
        const DRect box = o->GetBoundingBox();
        bool take = IsRectInRect(box, band);
        if (!take && handles && o->IsEditing() == 1 && DoRectsIntersect(box, band)) {
            const int count = o->GetHandleCount();
            for (int i = 0; i < count && !take; i++) {
                DPoint at;
                take = o->GetHandleType(i) == 2 && o->GetHandle(i, at) && IsPointInRect(at, band);
            }
        }
        if (!take)
            return;
        o->SetEditMode(1);
        selectedCount += 1;
        CollectCommonDefs(o, defs, same);
        if (fromNone)
            MarkKinds(o, used);
    });
    if (selectedCount != 0)
        ApplyCommonDefs(defs, same);
    SelectionChanged();
    if (fromNone && selectedCount != 0)
        kinds.Take(*this, used, same, defs);
}

bool CSelectObject::HitBox(const DPoint& p)
{
    return HitBox(p, editPort);
}

bool CSelectObject::HitBox(const DPoint& p, CGraPortRef& port)
{
    if (!boxShown || port.IsInvalid())
        return false;
    port->BeginHitTest();
    port->DrawLine(editBox[0], editBox[2]);
    port->DrawLine(editBox[2], editBox[1]);
    port->DrawLine(editBox[1], editBox[3]);
    port->DrawLine(editBox[3], editBox[0]);
    return port->EndHitTest(p, 1.0, true, false, true);
}

bool CSelectObject::GetSelectionBox(DRect& out) const
{
    // A box left shown after the selection ended frames nothing.
    if (selectedCount == 0)
        return false;
    if (boxShown) {
        out = DRect{editBox[0].x, editBox[0].y, editBox[1].x, editBox[1].y};
        return true;
    }
    if (selectedCount != 1)
        return false;
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid())
        return false;
    out = o->GetBoundingBox();
    return true;
}

bool CSelectObject::ComputeSelectionBounds(DRect& out) const
{
    ClearRect(out);
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    DRect all{0.0, 0.0, 0.0, 0.0};
    ForEachChild(parent, [&all](const CTreeNodeRef&, const CGraObjectRef& o) {
        if (o->GetEditMode() != 0)
            all = UnionRect(all, o->GetBoundingBox());
    });
    out = all;
    return true;
}

bool CSelectObject::GetSelectionText(ZuStringRef& out) const
{
    // Shown with the box too: a rotation or a slant is made on the box of
    // one object, and what it did (the angle above all) is read here.
    if (selectedCount != 1)
        return false;
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    return o.IsValid() && o->GetDebugText(out);
}

// ---------------------------------------------------------------- the selection tool

namespace {

// The corner entries of a change record of kinds 4 and 5, in the order of
// the box's corners 0, 3, 1, 2.
DPoint& Entry(ChangeRecord& r, int i)
{
    switch (i) {
    case 0:
        return r.c;
    case 1:
        return r.d;
    case 2:
        return r.e;
    default:
        return r.f;
    }
}

const DPoint& Entry(const ChangeRecord& r, int i)
{
    return Entry(const_cast<ChangeRecord&>(r), i);
}

// The record's corner entry of each corner handle, and the box corner of
// each entry.
const int kEntryOfHandle[4] = {0, 2, 3, 1};
const int kCornerOfEntry[4] = {0, 3, 1, 2};

// A rotation with Shift turns by 22.5 degrees.
const double kRotationStep = 0.3926990816875;

bool SamePoint(const DPoint& p, const DPoint& q)
{
    return p.x == q.x && p.y == q.y;
}

} // namespace

CUndoGroupRef CSelectObject::DragGroup() const
{
    if (dragStep.IsInvalid())
        return CUndoGroupRef();
    const CListNodeRef last = undoList->GetLast();
    if (last.IsInvalid() || last.Resolve() != dragStep.Resolve())
        return CUndoGroupRef();
    return GroupOf(dragStep);
}

bool CSelectObject::DeformationGoesOn(int kind) const
{
    if (kind < 4 || changeRecord.kind != kind)
        return false;
    bool same = true;
    for (int i = 0; i < 4; i++)
        same = same && SamePoint(Entry(changeRecord, i), editBox[kCornerOfEntry[i]]);
    // The earlier deformation goes on only while its step is the newest:
    // any step since has copies of its own that are not this one's.
    const CListNodeRef last = undoList.IsValid() ? undoList->GetLast() : CListNodeRef();
    return same && deformStep.IsValid() && last.IsValid() && last.Resolve() == deformStep.Resolve();
}

bool CSelectObject::SelectPress(const DPoint& p, int, int handle)
{
    stampBeforePress = editStamp;
    ++editStamp;
    dragStep = CListNodeRef();
    dragStepOpened = false;
    copiesAtRelease = false;
    if (selectedCount == 0)
        return false;
    toolValues[0] = p.x;
    toolValues[1] = p.y;
    if (handle < 0 || handle >= GetHandleCount())
        handle = -1;
    int kind = 1;
    if (handle != -1) {
        switch (boxHandleMode) {
        case MODE_SCALE:
            kind = 2;
            break;
        case MODE_ROTATE:
            kind = 3;
            break;
        case MODE_CORNERS:
            kind = 4;
            break;
        default:
            kind = 5;
            break;
        }
    }
    if (DeformationGoesOn(kind)) {
        dragStep = deformStep;
        pressRecord = changeRecord;
        for (int i = 0; i < 4; i++)
            pressBox[i] = editBox[i];
        pressBox[4] = boxPoints[4];
        return false;
    }
    ChangeRecord& r = changeRecord;
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    switch (kind) {
    case 1:
        r.a = r.b = p;
        break;
    case 2:
        r.a = GetHandlePoint(GetOppositeHandle(handle));
        r.b = GetHandlePoint(handle);
        r.c = DPoint{1.0, 1.0};
        break;
    case 3:
        r.a = boxPoints[4];
        r.b = p;
        break;
    default:
        r.a = editBox[0];
        r.b = editBox[1];
        for (int i = 0; i < 4; i++)
            Entry(r, i) = editBox[kCornerOfEntry[i]];
        if (kind == 5) {
            const double third = 1.0 / 3.0;
            for (int k = 0; k < 4; k++) {
                const DPoint& from = Entry(r, k);
                const DPoint& to = Entry(r, (k + 1) % 4);
                r.g[2 * k] = InterpolatePoint(from, to, third);
                r.g[2 * k + 1] = InterpolatePoint(to, from, third);
            }
        }
        break;
    }
    static const int codes[6] = {0,
                                 CUndoGroup::STEP_MOVE,
                                 CUndoGroup::STEP_SCALE,
                                 CUndoGroup::STEP_ROTATE,
                                 CUndoGroup::STEP_DEFORM,
                                 CUndoGroup::STEP_DEFORM};
    OpenUndoGroup(codes[kind], true);
    dragStep = undoList->GetLast();
    // The copies of a move or a turn share their definitions (below).
    GroupOf(dragStep)->SetKeepsDefinitions(kind == 1 || kind == 3);
    dragStepOpened = true;
    deformStep = kind >= 4 ? dragStep : CListNodeRef();
    for (int i = 0; i < 4; i++)
        boxPoints[i] = editBox[i];
    boxPoints[5] = boxPoints[4];
    // So many objects follow the pointer as the selection's frame: their
    // copies are made at the release, each changed while it is at hand,
    // rather than walked over at the press and again at the release.
    if (selectedCount > LIVE_OUTLINES) {
        copiesAtRelease = true;
        return true;
    }
    CTreeNodeRef parent;
    GetEditParent(parent);
    const CUndoGroupRef step = GroupOf(dragStep);
    ForEachChild(parent, [&](const CTreeNodeRef& node, const CGraObjectRef& o) {
        CGraObjectRef copy;
        StepCopy(step, node, o, copy);
    });
    return true;
}

CTreeNodeRef CSelectObject::StepCopy(const CUndoGroupRef& step, const CTreeNodeRef& node,
                                     const CGraObjectRef& o, CGraObjectRef& copy, bool inNode)
{
    if (o->GetEditMode() == 0)
        return CTreeNodeRef();
    copy = NewGraObjectToCopy(o->RetRuntime());
    if (copy.IsInvalid())
        return CTreeNodeRef();
    // The object's values into the copy, its geometry saved for the change
    // record. A move or a turn changes no definition: the copies share them
    // with the objects the step keeps.
    const auto copyObject = [&]() {
        if (changeRecord.kind == 1 || changeRecord.kind == 3) {
            const SharedDefinitions sharing;
            copy->CopyFrom(o);
        } else {
            copy->CopyFrom(o);
        }
        copy->SaveGeometry(changeRecord);
    };
    // A group's copy makes its members' copies below its own node, so it
    // needs a node of its own; so does an object with children.
    if (inNode && node->RetFirstChild().IsInvalid() &&
        !copy->IsKindOf(CGraGroupRef::RetRuntime())) {
        copyObject();
        ++editStamp;
        CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
        action->RecordSwap(node, copy);
        CListNodeRef item = ZuNew<CListNode>(nullptr, __LINE__, kSource);
        item->SetObject(action);
        step->AddAction(item);
        return node;
    }
    CTreeNodeRef copyNode = ZuNew<CTreeNode>(nullptr, __LINE__, kSource);
    copyNode->SetObject(copy);
    copyObject();
    RecordReplaceIn(step, copyNode, node);
    return copyNode;
}

void CSelectObject::DragTo(const DPoint& p, int modifiers, int handle, bool live)
{
    const DPoint at = ConstrainPoint(p, modifiers, handle);
    ChangeRecord& r = changeRecord;
    bool moveCentre = true;
    switch (r.kind) {
    case 1:
        r.b = at;
        break;
    case 2: {
        DPoint f = PointRatio(r.a, r.b, at);
        // An axis along which the box has no extent has nothing to scale.
        if (handle == 4 || handle == 5 || r.a.x == r.b.x)
            f.x = 1.0;
        if (handle == 6 || handle == 7 || r.a.y == r.b.y)
            f.y = 1.0;
        r.c = f;
        break;
    }
    case 3:
        if (handle == 4) {
            boxPoints[4] = at;
            moveCentre = false;
        } else {
            double angle = AngleBetween(r.a, r.b, at);
            if ((modifiers & 2) != 0)
                angle = int(angle * 2.546479089543109 + 0.19634954084375) * kRotationStep;
            r.c.x = angle;
        }
        break;
    case 4:
    case 5:
        if (handle >= 0 && handle < 4) {
            const int k = kEntryOfHandle[handle];
            if (r.kind == 5) {
                // The edge points on the corner's two edges keep their
                // places along the edges.
                DPoint corners[4];
                for (int i = 0; i < 4; i++)
                    corners[i] = Entry(r, i);
                DPoint moved[4];
                for (int i = 0; i < 4; i++)
                    moved[i] = corners[i];
                moved[k] = at;
                for (int e : {k, (k + 3) % 4}) {
                    const int next = (e + 1) % 4;
                    for (int j : {2 * e, 2 * e + 1}) {
                        const double t = LineParam(corners[e], corners[next], r.g[j]);
                        r.g[j] = InterpolatePoint(moved[e], moved[next], t);
                    }
                }
            }
            Entry(r, k) = at;
        } else if (r.kind == 5 && handle >= 4 && handle < 12) {
            r.g[handle - 4] = at;
        }
        break;
    default:
        break;
    }
    ApplyChangeRecord(moveCentre, live);
    if (selectedCount == 1) {
        const CUndoGroupRef group = DragGroup();
        if (group.IsValid()) {
            group->StartIteration();
            const CUndoActionRef action = group->NextAction();
            if (action.IsValid())
                RefreshPropertyDlg(DrawingObject(action->GetAttachNode()), at, -1);
        }
    }
}

void CSelectObject::ApplyChangeRecord(bool moveCentre, bool copies)
{
    for (int i = 0; i < 4; i++) {
        DPoint q = boxPoints[i];
        TransformPoints(q, q, changeRecord);
        editBox[i] = q;
    }
    if (moveCentre) {
        DPoint q = boxPoints[5];
        TransformPoints(q, q, changeRecord);
        boxPoints[4] = q;
    }
    const CUndoGroupRef group = copies ? DragGroup() : CUndoGroupRef();
    if (group.IsInvalid())
        return;
    // Each copy is transformed from its geometry at the press: the last
    // record alone makes it what every motion before would have made it.
    group->StartIteration();
    for (CUndoActionRef action = group->NextAction(); action.IsValid();
         action = group->NextAction()) {
        const CGraObjectRef copy = DrawingObject(action->GetAttachNode());
        if (copy.IsValid())
            copy->Transform(changeRecord, selectOption);
    }
}

bool CSelectObject::SelectDrag(const DPoint& p, int modifiers, int handle)
{
    ++editStamp;
    if (DragGroup().IsInvalid())
        return false;
    DragTo(p, modifiers, handle, selectedCount <= LIVE_OUTLINES);
    return true;
}

bool CSelectObject::SelectRelease(const DPoint& p, int modifiers, int handle)
{
    return SelectReleaseWith(p, modifiers, handle, CopyWays{});
}

bool CSelectObject::SelectReleaseInNewNodes(const DPoint& p, int modifiers, int handle)
{
    CopyWays plain;
    plain.copiesInNodes = false;
    return SelectReleaseWith(p, modifiers, handle, plain);
}

bool CSelectObject::SelectReleaseWith(const DPoint& p, int modifiers, int handle,
                                      const CopyWays& ways)
{
    ++editStamp;
    const CUndoGroupRef group = DragGroup();
    const bool opened = dragStepOpened;
    const bool copyNow = copiesAtRelease && opened;
    copiesAtRelease = false;
    if (group.IsInvalid()) {
        dragStep = CListNodeRef();
        return false;
    }
    const bool inPlace = p.x == toolValues[0] && p.y == toolValues[1];
    if (inPlace && !opened) {
        // A press that went on with a finished deformation, released where
        // it was pressed: everything as it was at the press.
        changeRecord = pressRecord;
        ApplyChangeRecord(true, true);
        for (int i = 0; i < 4; i++)
            editBox[i] = pressBox[i];
        boxPoints[4] = pressBox[4];
        dragStep = CListNodeRef();
        return false;
    }
    DragTo(p, modifiers, handle, !copyNow);
    dragStep = CListNodeRef();
    if (inPlace) {
        // Copies not made yet leave an empty step to take back. The turn's
        // centre too stays where it was: a click on it, a little off its
        // middle, does not move it there.
        CancelLastUndoGroup();
        for (int i = 0; i < 4; i++)
            editBox[i] = boxPoints[i];
        boxPoints[4] = boxPoints[5];
        deformStep = CListNodeRef();
        UpdateSelectionCommands();
        return false;
    }
    CTreeNodeRef parent;
    GetEditParent(parent);
    if (changeRecord.kind == 3 && handle == 4) {
        // The step's copies, changed as a release changes copies made at
        // the press.
        if (copyNow)
            ForEachChild(parent, [&](const CTreeNodeRef& node, const CGraObjectRef& o) {
                CGraObjectRef copy;
                if (StepCopy(group, node, o, copy).IsValid())
                    copy->Transform(changeRecord, selectOption);
            });
        // The centre moved: the step stays, and its undo puts the centre
        // back through the state it saved.
        if (document.IsValid())
            document->SetModified(true);
        UpdateSelectionCommands();
        return true;
    }
    CTreeNodeRef last;
    // A move shifts each copy's box with it: the boxes are measured at one
    // scale whatever the zoom, so the box before the move, moved, is what a
    // measure would give. Other changes measure the copies again.
    const bool moved = changeRecord.kind == 1;
    const DPoint offset{changeRecord.b.x - changeRecord.a.x, changeRecord.b.y - changeRecord.a.y};
    // The copies live in the group until the boxes are set below.
    if (editPort.IsValid())
        editPort->BeginQueuedBounds();
    if (copyNow) {
        // Each copy made and changed from its geometry at the press in one
        // visit; their measures go to the interpreter a few hundred at a
        // time, so that it measures while the next copies are made. Sent
        // one by one between the copies they slowed the walk; all at the
        // end, the release waited for every measure after the last copy;
        // in bigger batches the walk waits for the interpreter's queue.
        std::vector<CGraObject*> copies;
        copies.reserve(kMeasuresAtOnce);
        const auto measure = [&] {
            if (editPort.IsValid())
                for (CGraObject* copy : copies)
                    copy->QueueBoundingBox(editPort);
            copies.clear();
        };
        ForEachChild(parent, [&](const CTreeNodeRef& node, const CGraObjectRef& o) {
            CGraObjectRef copy;
            const CTreeNodeRef copyNode = StepCopy(group, node, o, copy, ways.copiesInNodes);
            if (copyNode.IsInvalid())
                return;
            copy->Transform(changeRecord, selectOption);
            copy->AcceptsChange(changeRecord);
            last = copyNode;
            if (moved && copy->MoveBoxFrom(o, offset))
                return;
            copies.push_back(copy.CheckAndResolve());
            if (copies.size() == kMeasuresAtOnce)
                measure();
        });
        // The copies stand in the tree: nothing lets them go meanwhile.
        measure();
    } else {
        group->StartIteration();
        for (CUndoActionRef action = group->NextAction(); action.IsValid();
             action = group->NextAction()) {
            const CTreeNodeRef node = action->GetAttachNode();
            const CGraObjectRef copy = DrawingObject(node);
            if (copy.IsInvalid())
                continue;
            copy->AcceptsChange(changeRecord);
            last = node;
            if (moved && copy->MoveBoxFrom(ReplacedObject(action), offset))
                continue;
            if (editPort.IsValid())
                copy->QueueBoundingBox(editPort);
        }
    }
    // The boxes of the copies before the boxes that enclose them.
    if (editPort.IsValid())
        editPort->FlushQueuedBounds();
    if (last.IsValid())
        UpdateEnclosingBoxes(last, false);
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    UpdateSelectionCommands();
    // The copies of a move or a turn hold the very definitions the objects
    // they replace held: what was known of those still holds of them.
    if (opened && (changeRecord.kind == 1 || changeRecord.kind == 3)) {
        if (held.key.valid && held.key.stamp == stampBeforePress)
            held.key.Take(*this);
        if (kinds.key.valid && kinds.key.stamp == stampBeforePress)
            kinds.key.Take(*this);
    }
    return true;
}

void CSelectObject::RefreshPropertyDlg(const CGraObjectRef& object, const DPoint& position,
                                       int skip)
{
    IEditShell& shell = RetEditShell();
    if (object.IsValid() && shell.IsPropertyDlgVisible())
        shell.RefreshObjectProperties(object, position, skip);
}

void CSelectObject::UpdatePropertyValues(int skip)
{
    if (selectedCount == 0 || !RetEditShell().IsPropertyDlgVisible())
        return;
    if (selectedCount > 1) {
        // Several objects: the dialog shows their centre, which it asks
        // of the selection itself.
        RetEditShell().RefreshObjectProperties(CGraObjectRef(), GetCenter(), skip);
        return;
    }
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    RefreshPropertyDlg(DrawingObject(node), GetCenter(), skip);
}

// ---------------------------------------------------------------- drawing new objects

bool CSelectObject::CreatePress(const DPoint& p, int option, int code)
{
    boxPoints[6] = p;
    if (drawing && newObject.IsValid()) {
        newObject->SetPoints(&p, option);
        return true;
    }
    newObject = NewGraObject(GetGraObjectRuntime(code));
    if (newObject.IsInvalid())
        return false;
    newObject->SetPoints(&p, option);
    for (int kind : kKindOrder) {
        const CDefRef def = GetCurrentDef(kind);
        if (def.IsValid())
            newObject->SetDefinition(kind, def);
    }
    newObject->PruneDefinitions();
    return true;
}

void CSelectObject::CreateDrag(const DPoint& p, int option)
{
    if (newObject.IsValid())
        newObject->PlacePoint(p, option);
}

void CSelectObject::CreateAddPoint(const DPoint& p, int option, bool withStart)
{
    if (newObject.IsInvalid())
        return;
    if (newObject->DragPoint(p, option)) {
        if (withStart)
            newObject->DragPoint(boxPoints[6], option);
        if (!drawing) {
            drawing = true;
            UpdateSelectionCommands();
        }
    } else if (!withStart) {
        CreateFinish(false);
    } else if (!drawing) {
        // A click that an object of one drag refuses makes nothing: left
        // here, it would be an object under creation that nothing ends.
        newObject = CGraObjectRef();
    }
}

bool CSelectObject::IsCreatingText() const
{
    return newObject.IsValid() && newObject->HasText();
}

void CSelectObject::EndCreating()
{
    if (!drawing)
        return;
    drawing = false;
    UpdateSelectionCommands();
}

void CSelectObject::DropCreated()
{
    newObject = CGraObjectRef();
    newLine = NewLine();
    EndCreating();
}

bool CSelectObject::DropEmptyNewLine()
{
    if (!editingObject || selectedCount != 1)
        return false;
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid() || o->GetEditMode() != 2 || !o->HasText() || !o->IsTextEmpty() ||
        !IsNewestInsertOf(node))
        return false;
    return EndSelection();
}

void CSelectObject::TakeBackNewLine(const CTreeNodeRef& node)
{
    CancelLastUndoGroup();
    const NewLine before = newLine;
    newLine = NewLine();
    if (before.node.IsInvalid() || before.node != node)
        return;
    if (before.redo.IsValid() && redoList->GetCount() == 0) {
        redoList = before.redo;
        UpdateUndoRedoCommands();
    }
    if (document.IsInvalid())
        return;
    // The flag goes back only when nothing marked the document after the
    // line was made: a setting changed meanwhile stays counted. Saved
    // since, the file holds the line, and its going is a change.
    if (document->RetMarks() == before.marks) {
        if (!before.modified)
            document->SetModified(false);
    } else if (!document->IsModified()) {
        document->SetModified(true);
    }
}

void CSelectObject::MarkTextEdited(const CTreeNodeRef& node)
{
    if (document.IsInvalid())
        return;
    if (node.IsValid() && newLine.node == node && document->RetMarks() == newLine.marks &&
        document->IsModified())
        return;
    document->SetModified(true);
}

bool CSelectObject::CreateFinish(bool select)
{
    EndCreating();
    // The object leaves the tool here: later drags must not reach it in
    // the tree.
    const CGraObjectRef o = newObject;
    newObject = CGraObjectRef();
    if (viewSettings.IsValid() && viewSettings->switches[CView::SELECT_NEW_OBJECTS])
        select = true;
    CTreeNodeRef parent;
    GetEditParent(parent);
    if (o.IsInvalid() || parent.IsInvalid() || !o->CanRemovePoint())
        return false;
    if (editPort.IsValid())
        o->UpdateBoundingBox(editPort);
    CTreeNodeRef node = ZuNew<CTreeNode>(nullptr, __LINE__, kSource);
    node->SetObject(o);
    // A line of text is made empty and may be dropped so: what its step
    // replaces is kept until the next object is made.
    NewLine line;
    if (o->HasText()) {
        line.node = node;
        if (redoList->GetCount() != 0)
            line.redo = redoList;
        line.modified = document.IsValid() && document->IsModified();
    }
    InsertNewObject(node, parent);
    if (select)
        AddToSelection(node);
    if (document.IsValid()) {
        document->SetModified(true);
        line.marks = document->RetMarks();
    }
    newLine = line;
    return true;
}

void CSelectObject::InsertNewObject(CTreeNodeRef node, CTreeNodeRef parent)
{
    CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
    action->RecordInsert(node, parent, CUndoAction::LAST_CHILD);
    OpenUndoGroup(CUndoGroup::STEP_INSERT, true);
    AddUndoAction(action);
    UpdateEnclosingBoxes(node, false);
    if (document.IsValid())
        document->SetModified(true);
}

// ---------------------------------------------------------------- one object's handles

void CSelectObject::BeginHandleEdit(int handle, const DPoint& p)
{
    singleSelectedPart = handle;
    toolValues[0] = p.x;
    toolValues[1] = p.y;
    // Where the handle itself stands, so that the release can put the
    // object back exactly as it was.
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    handleStart = selectedCount == 1 && o.IsValid() ? o->GetHandlePosition(handle) : p;
    // The drag changes the object in place (a corner's length, a star's
    // points): a copy made by a move or a turn shares its definitions with
    // the object an undo step keeps, which must not change with it.
    handleBefore = CGraObjectRef();
    if (selectedCount == 1 && o.IsValid() && !o->IsKindOf(CGraGroupRef::RetRuntime())) {
        const CGraObjectRef own = NewGraObject(o->RetRuntime());
        if (own.IsValid()) {
            own->CopyFrom(o);
            o->CopyFrom(own);
            handleBefore = own;
        }
    }
}

void CSelectObject::HandleEditDrag(const DPoint& p, int)
{
    ++editStamp;
    if (selectedCount != 1 || singleSelectedPart < 0)
        return;
    CTreeNodeRef node;
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid())
        return;
    o->MoveHandle(singleSelectedPart, p);
    RefreshPropertyDlg(o, p, -1);
}

CGraObjectRef CSelectObject::EndHandleEdit(CTreeNodeRef& node, int& handle)
{
    ++editStamp;
    handle = singleSelectedPart;
    singleSelectedPart = -1;
    const CGraObjectRef before = handleBefore;
    handleBefore = CGraObjectRef();
    if (selectedCount != 1 || handle < 0)
        return CGraObjectRef();
    GetFirstSelectedNode(node);
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid())
        return o;
    if (before.IsValid() && before->RetRuntime() == o->RetRuntime())
        o->CopyFrom(before);
    else
        o->MoveHandle(handle, handleStart);
    return o;
}

void CSelectObject::CancelHandleEdit()
{
    CTreeNodeRef node;
    int handle = -1;
    const CGraObjectRef o = EndHandleEdit(node, handle);
    if (o.IsValid())
        RefreshPropertyDlg(o, o->GetHandlePosition(handle), -1);
}

bool CSelectObject::HandleEditRelease(const DPoint& p, int)
{
    CTreeNodeRef node;
    int handle = -1;
    const CGraObjectRef o = EndHandleEdit(node, handle);
    if (o.IsInvalid())
        return false;
    CGraObjectRef copy(
        ZuObjectRef(ZuClassFactory::New(o->RetRuntime(), nullptr, __LINE__, kSource)));
    if (copy.IsInvalid())
        return false;
    CTreeNodeRef copyNode = ZuNew<CTreeNode>(nullptr, __LINE__, kSource);
    copyNode->SetObject(copy);
    copy->CopyFrom(o);
    copy->MoveHandle(handle, p);
    if (editPort.IsValid())
        copy->UpdateBoundingBox(editPort);
    CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
    action->RecordReplace(copyNode, node);
    OpenUndoGroup(CUndoGroup::STEP_MOVE, true);
    AddUndoAction(action);
    UpdateEnclosingBoxes(copyNode, false);
    RefreshPropertyDlg(copy, p, -1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

// ---------------------------------------------------------------- current definitions

CDefRef CSelectObject::GetCurrentDef(int kind) const
{
    return RetEditShell().RetCurrentDefinition(kind);
}

void CSelectObject::SetCurrentDef(int kind, const ZuObjectRef& def)
{
    const std::int64_t start = ZuTime::NowLocalAbsTime();
    RetEditShell().SetCurrentDefinition(kind, CDefRef(def));
    if (document.IsValid())
        document->MarkWithoutChange();
    Zuvi_Trace("CSelectObject::SetCurrentDef att=%d t=%d\n", kind,
               int(ZuTime::NowLocalAbsTime() - start));
}

void CSelectObject::SetCurrentAll(CGraObjectRef object)
{
    const std::int64_t start = ZuTime::NowLocalAbsTime();
    if (object.IsValid()) {
        for (int kind : kKindOrder) {
            ZuObjectRef def;
            if (!object->GetDefinition(kind, def))
                continue;
            // A kind the object answers without a definition (no shadow,
            // no brush) makes a new definition current: what the dialog
            // shows, and what the next objects drawn take, is the picked
            // object's "none", not what an object picked before held.
            if (def.IsInvalid())
                SetCurrentDef(kind, ZuObjectRef());
            else if (def->IsKindOf(CDefRef::RetRuntime()))
                SetCurrentDef(kind, def);
        }
    }
    const std::int64_t looped = ZuTime::NowLocalAbsTime();
    RetEditShell().RedisplayDefinitions();
    const std::int64_t end = ZuTime::NowLocalAbsTime();
    Zuvi_Trace("CSelectObject::SetCurrentAll t=%d (%d %d)\n", int(end - start), int(looped - start),
               int(end - looped));
}

namespace {

// The marked kinds in increasing order, ended by 0.
std::vector<int> KindList(const bool* marked)
{
    std::vector<int> out;
    for (int k = 1; k < CSelectObject::KINDS; k++)
        if (marked[k])
            out.push_back(k);
    out.push_back(0);
    return out;
}

} // namespace

void CSelectObject::ShowKindsOfSelection()
{
    IEditShell& shell = RetEditShell();
    if (kinds.IsValidFor(*this)) {
        shell.SetDefDlgUsedKinds(kinds.used.data(), kinds.differing.data());
        shell.SetSampleDlgUsedKinds(kinds.used.data(), kinds.differing.data());
        return;
    }
    ZuArrayRef array = ZuNew<ZuArray>(nullptr, __LINE__, kSource);
    array->SetSize(KINDS);
    CDefArray defs = array;
    bool same[KINDS];
    bool used[KINDS];
    for (int k = 0; k < KINDS; k++) {
        same[k] = true;
        used[k] = false;
    }
    CTreeNodeRef parent;
    GetEditParent(parent);
    bool done = false;
    ForEachChild(parent, [&](const CTreeNodeRef&, const CGraObjectRef& o) {
        if (done || o->GetEditMode() == 0)
            return;
        ++kindLooks;
        ++definitionReads;
        MarkKinds(o, used);
        CollectCommonDefs(o, defs, same);
        done = selectedCount == 1;
    });
    kinds.Take(*this, used, same, defs);
    shell.SetDefDlgUsedKinds(kinds.used.data(), kinds.differing.data());
    shell.SetSampleDlgUsedKinds(kinds.used.data(), kinds.differing.data());
}

void CSelectObject::SelectionKinds::Take(const CSelectObject& s, const bool* usedKinds,
                                         const bool* same, const CDefArray& found)
{
    bool differs[KINDS];
    for (int k = 0; k < KINDS; k++)
        differs[k] = !same[k];
    used = KindList(usedKinds);
    differing = KindList(differs);
    defs = found;
    std::memcpy(usedMarks, usedKinds, sizeof usedMarks);
    std::memcpy(sameMarks, same, sizeof sameMarks);
    key.Take(s);
}

void CSelectObject::ShowKindsOfNewObject(int code)
{
    std::vector<int> first;
    const CGraObjectRef o = NewGraObject(GetGraObjectRuntime(code));
    if (o.IsValid()) {
        int list[2 * KINDS];
        std::memset(list, 0, sizeof list);
        o->GetDefinitionKinds(list);
        list[2 * KINDS - 1] = 0;
        for (const int* k = list; *k != 0; k++)
            if (*k > 0 && *k < KINDS)
                first.push_back(*k);
    }
    first.push_back(0);
    const int none[1] = {0};
    IEditShell& shell = RetEditShell();
    shell.SetDefDlgUsedKinds(first.data(), none);
    shell.SetSampleDlgUsedKinds(first.data(), none);
}

// ---------------------------------------------------------------- whole-selection edits

namespace {

// Each selected child of parent in the direction given, at most count of
// them (all when count < 0); the walk has moved on when f gets a node.
template <class F>
void ForEachSelected(const CTreeNodeRef& parent, int direction, int count, F f)
{
    if (parent.IsInvalid())
        return;
    CTreeItRef it = ZuNew<CTreeIt>(nullptr, __LINE__, kSource);
    it->Init(parent, direction);
    while (count != 0) {
        CTreeNodeRef node;
        it->Next(node);
        if (node.IsInvalid())
            break;
        const CGraObjectRef o = DrawingObject(node);
        if (o.IsInvalid() || o->GetEditMode() == 0)
            continue;
        if (count > 0)
            --count;
        f(node, o);
    }
}

// Each selected child of parent, first to last, while f answers true.
template <class F>
void ForEachSelectedWhile(const CTreeNodeRef& parent, F f)
{
    ForEachChildWhile(parent, [&f](const CTreeNodeRef&, const CGraObjectRef& o) {
        return o->GetEditMode() == 0 || f(o);
    });
}

} // namespace

CTreeNodeRef CSelectObject::CopyInNewNode(const CGraObjectRef& object, CGraObjectRef& copy,
                                          bool share) const
{
    copy = NewGraObjectToCopy(object->RetRuntime());
    if (copy.IsInvalid())
        return CTreeNodeRef();
    CTreeNodeRef node = ZuNew<CTreeNode>(nullptr, __LINE__, kSource);
    node->SetObject(copy);
    if (share) {
        const SharedDefinitions sharing;
        copy->CopyFrom(object);
    } else {
        copy->CopyFrom(object);
    }
    return node;
}

void CSelectObject::ChangeCopy(const CGraObjectRef& copy, const ChangeRecord& record)
{
    copy->SaveGeometry(record);
    copy->Transform(record, false);
    copy->AcceptsChange(record);
    // A move shifts the box the copy was made with (see SelectRelease).
    if (record.kind == 1 &&
        copy->MoveBoxFrom(copy, DPoint{record.b.x - record.a.x, record.b.y - record.a.y}))
        return;
    if (editPort.IsValid())
        copy->UpdateBoundingBox(editPort);
}

void CSelectObject::RecordReplaceIn(const CUndoGroupRef& step, const CTreeNodeRef& fresh,
                                    const CTreeNodeRef& old)
{
    ++editStamp;
    CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
    action->RecordReplace(fresh, old);
    CListNodeRef node = ZuNew<CListNode>(nullptr, __LINE__, kSource);
    node->SetObject(action);
    step->AddAction(node);
}

void CSelectObject::RecordReplaceNode(const CTreeNodeRef& fresh, const CTreeNodeRef& old,
                                      bool enclosing)
{
    CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
    action->RecordReplace(fresh, old);
    AddUndoAction(action);
    if (enclosing)
        UpdateEnclosingBoxes(fresh, false);
}

// Each selected object of the edit parent replaced, as one recorded action,
// by a copy that `change` alters first; an object that cannot be copied
// stays.
template <class F>
void CSelectObject::ReplaceSelectedByCopies(F change, bool share)
{
    CTreeNodeRef parent;
    GetEditParent(parent);
    CTreeNodeRef last;
    ForEachSelected(parent, 1, -1, [&](const CTreeNodeRef& old, const CGraObjectRef& o) {
        CGraObjectRef copy;
        const CTreeNodeRef node = CopyInNewNode(o, copy, share);
        if (node.IsInvalid())
            return;
        change(copy);
        RecordReplaceNode(node, old, false);
        last = node;
    });
    // The groups around the edited level, measured once they hold every
    // copy: once per copy would measure a group of n members n times.
    UpdateEnclosingBoxes(last, false);
}

CTreeRef CSelectObject::CopySelectionToTree()
{
    // What the copies take in the program's zone, which their paste takes
    // again: a paste makes that memory ready beside its copying.
    const std::uint64_t before = Zuvi_app_zone != nullptr ? Zuvi_app_zone->RetBytesInUse() : 0;
    CTreeRef tree = ZuNew<CTree>(nullptr, __LINE__, kSource);
    const CTreeNodeRef root = tree->RetRoot();
    CTreeNodeRef parent;
    GetEditParent(parent);
    QueuedMeasures measures(editPort);
    ForEachSelected(parent, 1, -1, [&](const CTreeNodeRef&, const CGraObjectRef& o) {
        CGraObjectRef copy;
        const CTreeNodeRef node = CopyInNewNode(o, copy);
        if (node.IsInvalid())
            return;
        node->InsertLastChild(root);
        measures.Add(copy);
    });
    tree->SetBoxesMeasured(measures.Finish());
    const std::uint64_t after = Zuvi_app_zone != nullptr ? Zuvi_app_zone->RetBytesInUse() : 0;
    tree->SetMadeBytes(after > before ? std::size_t(after - before) : 0);
    return tree;
}

void CSelectObject::RemoveSelected(int oper, const CTreeRef& clipboard)
{
    OpenUndoGroup(oper, true);
    CTreeNodeRef parent;
    GetEditParent(parent);
    ForEachSelected(parent, 1, -1, [this](const CTreeNodeRef& node, const CGraObjectRef&) {
        CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
        action->RecordRemove(node);
        AddUndoAction(action);
    });
    if (clipboard.IsValid())
        RetEditShell().SetClipboard(clipboard);
    UpdateEnclosingBoxes(parent, true);
    selectedCount = 0;
    selectedAlone = false;
    editingObject = false;
    UpdateSelectionCommands();
    if (clipboard.IsValid())
        UpdateClipboardCommands();
    RebuildPropertyDlg(false);
    if (document.IsValid())
        document->SetModified(true);
}

bool CSelectObject::DeleteSelected()
{
    if (selectedCount == 0)
        return false;
    RemoveSelected(CUndoGroup::STEP_DELETE, CTreeRef());
    return true;
}

bool CSelectObject::Cut()
{
    if (selectedCount == 0)
        return false;
    // The copies are made before anything leaves the tree.
    RemoveSelected(CUndoGroup::STEP_CUT, CopySelectionToTree());
    return true;
}

bool CSelectObject::Copy()
{
    if (selectedCount == 0)
        return false;
    RetEditShell().SetClipboard(CopySelectionToTree());
    UpdateClipboardCommands();
    return true;
}

bool CSelectObject::Paste()
{
    return PasteWith(CopyWays{});
}

bool CSelectObject::PasteEachAsAnAction()
{
    CopyWays plain;
    plain.pasteRuns = false;
    return PasteWith(plain);
}

bool CSelectObject::PasteEachMeasured()
{
    CopyWays plain;
    plain.pastedBoxesKept = false;
    return PasteWith(plain);
}

bool CSelectObject::PasteUnreadied()
{
    CopyWays plain;
    plain.pasteMemoryReadied = false;
    return PasteWith(plain);
}

bool CSelectObject::PasteWith(const CopyWays& ways)
{
    refusal = nullptr;
    const CTreeRef clipboard = RetEditShell().RetClipboard();
    if (clipboard.IsInvalid())
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    if ((refusal = CTree::RefuseNesting(parent, clipboard->RetRoot(), 0)) != nullptr)
        return false;
    EndSelection();
    OpenUndoGroup(CUndoGroup::STEP_PASTE, true);
    // The step the insertions go to, found once for every copy.
    const CUndoGroupRef step = GroupOf(undoList->GetLast());
    QueuedMeasures measures(editPort);
    // The copies of objects measured when they were copied take their
    // boxes along: measured again, each would give the same box (one
    // scale whatever the zoom), but for a class whose measure sets more
    // than its box, or a copy that shares a definition (which an edit may
    // have changed since the copy was measured).
    const bool boxesKnown = ways.pastedBoxesKept && clipboard->AreBoxesMeasured();
    // What the palettes are told next, learnt from each copy while it is
    // at hand: the selection is the copies, in the order they are put in.
    KindLearner learnt;
    // The copies take about what the clipboard's objects took when they
    // were made: that memory, where the zone lacks it, is made ready on a
    // thread of its own while the copies are made (a big paste's first
    // touch of fresh memory costs the system as much as the copying).
    ZoneReadying readying;
    if (ways.pasteMemoryReadied)
        readying.Start(Zuvi_app_zone, clipboard->RetMadeBytes() + clipboard->RetMadeBytes() / 8);
    // The copies go in one after another: one action records them all.
    CUndoActionRef run;
    // The copies, in the order they go in: the selection's frame is
    // theirs, once each has its box.
    std::vector<const CGraObject*> copies;
    copies.reserve(size_t(clipboard->RetRoot()->CountChildren()));
    ForEachChild(clipboard->RetRoot(), [&](const CTreeNodeRef&, const CGraObjectRef& o) {
        CGraObjectRef copy;
        const unsigned long long shared = CDef::RetSharedHandOns();
        const CTreeNodeRef node = CopyInNewNode(o, copy);
        if (node.IsInvalid() || parent.IsInvalid())
            return;
        // Pasted copies are the new selection, whatever mode the cut
        // objects had (one taken into its own editing included).
        copy->SetEditMode(1);
        ++editStamp;
        if (ways.pasteRuns && run.IsValid()) {
            // After the copy before it, as the last child.
            run->ExtendInsert(node);
        } else {
            CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
            action->RecordInsert(node, parent, CUndoAction::LAST_CHILD);
            CListNodeRef record = ZuNew<CListNode>(nullptr, __LINE__, kSource);
            record->SetObject(action);
            step->AddAction(record);
            run = action;
            if (ways.pasteRuns)
                run->ReserveRun(size_t(clipboard->RetRoot()->CountChildren()));
        }
        if (!boxesKnown || !copy->MeasuresBoxAlone() || CDef::RetSharedHandOns() != shared)
            measures.Add(copy);
        copies.push_back(copy.CheckAndResolve());
        learnt.Learn(copy);
        ++selectedCount;
    });
    // What the copies did not take goes back.
    readying.Stop();
    // The copies' boxes before the boxes that enclose them.
    measures.Finish();
    UpdateEnclosingBoxes(parent, true);
    FitBoxToSelection();
    // The selection is the copies: the other objects were let go of, and
    // a copy goes in after the one before it, as the last child.
    if (boxShown && selectedCount != 0 && ways.pastedBoxesKept) {
        DRect all{0.0, 0.0, 0.0, 0.0};
        for (const CGraObject* copy : copies)
            all = UnionRect(all, copy->GetBoundingBox());
        SetBoxFromRect(all);
    } else {
        FitBoxToSelectedObjects();
    }
    UpdateSelectionCommands();
    UpdateClipboardCommands();
    RebuildPropertyDlg(false);
    if (document.IsValid())
        document->SetModified(true);
    if (selectedCount != 0)
        kinds.Take(*this, learnt.used, learnt.same, learnt.Found());
    return true;
}

bool CSelectObject::ApplyDefinitions(const int* kinds, int n)
{
    if (drawing) {
        if (newObject.IsInvalid())
            return false;
        for (int i = 0; i < n; i++)
            newObject->SetDefinition(kinds[i], GetCurrentDef(kinds[i]));
        newObject->PruneDefinitions();
        return true;
    }
    if (selectedCount == 0 || HoldsCurrentDefinitions(kinds, n))
        return false;
    // What the palettes are told next is learnt from each object while it
    // is at hand. Known before, a kind on which the objects agreed and that
    // the change does not set still agrees: a copy holds the very
    // definition its object held, or none once pruned. Only the kinds set
    // and those that differed are compared.
    KindLearner learnt;
    const bool knew = this->kinds.IsValidFor(*this);
    if (knew) {
        for (bool& c : learnt.compare)
            c = false;
        for (int k : this->kinds.differing)
            if (k > 0 && k < KINDS)
                learnt.compare[k] = true;
        for (int i = 0; i < n; i++)
            if (kinds[i] > 0 && kinds[i] < KINDS)
                learnt.compare[kinds[i]] = true;
        // A kind not compared that no object held is held by no copy: it
        // is neither set nor given as missing (that leaves the kinds
        // unsure), and pruning only takes away. Every object need not be
        // asked for it.
        if (this->kinds.defs.IsValid())
            for (int k : kKindOrder) {
                const CDefRef def = this->kinds.defs[unsigned(k)];
                learnt.look[k] = learnt.compare[k] || def.IsValid();
            }
    }
    // A kind a copy is given as missing that was not compared leaves the
    // learnt kinds unsure.
    bool sure = true;
    OpenUndoGroup(CUndoGroup::STEP_DEFINITIONS, true);
    const CUndoGroupRef step = GroupOf(undoList->GetLast());
    // Taken back, the step brings back the objects known now.
    if (knew && this->kinds.defs.IsValid())
        step->SetSelectionFacts(
            std::make_shared<const UndoSelectionFacts>(UndoSelectionFacts{this->kinds}));
    bool allHold = true;
    int copied = 0;
    // The current definitions, asked of the shell once for every object.
    std::vector<CDefRef> current(static_cast<size_t>(KINDS));
    std::vector<bool> asked(static_cast<size_t>(KINDS), false);
    auto currentOf = [&](int kind) -> CDefRef {
        if (kind < 0 || kind >= KINDS)
            return GetCurrentDef(kind);
        if (!asked[size_t(kind)]) {
            asked[size_t(kind)] = true;
            current[size_t(kind)] = GetCurrentDef(kind);
        }
        return current[size_t(kind)];
    };
    CTreeNodeRef parent;
    GetEditParent(parent);
    // The copies share the definitions the change does not set: each one
    // set is a clone of the current one (SetDefinition always clones).
    // The union of the boxes, as FitBoxToSelectedObjects makes it.
    DRect all{0.0, 0.0, 0.0, 0.0};
    CTreeNodeRef last;
    ForEachSelected(parent, 1, -1, [&](const CTreeNodeRef& old, const CGraObjectRef& o) {
        CGraObjectRef copy;
        const CTreeNodeRef node = CopyInNewNode(o, copy, true);
        if (node.IsInvalid()) {
            // An object that cannot be copied keeps what it held.
            learnt.Learn(o);
            all = UnionRect(all, o->GetBoundingBox());
            return;
        }
        bool shaped = false;
        for (int i = 0; i < n; i++) {
            copy->SetDefinition(kinds[i], ZuObjectRef(currentOf(kinds[i])));
            shaped = shaped || ChangesShape(kinds[i]);
        }
        copy->PruneDefinitions();
        // What the copy needs now (a shadow's pen and fills) from the
        // current definitions too; room for as many kinds as there are.
        int missing[KINDS] = {};
        int count = 0;
        copy->GetMissingDefinitions(missing, &count);
        for (int i = 0; i < count && i < KINDS; i++) {
            copy->SetDefinition(missing[i], ZuObjectRef(currentOf(missing[i])));
            shaped = shaped || ChangesShape(missing[i]);
            sure = sure && missing[i] > 0 && missing[i] < KINDS && learnt.compare[missing[i]];
        }
        // A colour or a fill leaves the outline and its box as they were.
        if (shaped && editPort.IsValid())
            copy->UpdateBoundingBox(editPort);
        allHold = allHold && HoldsClonesOf(copy, kinds, n);
        ++copied;
        RecordReplaceIn(step, node, old);
        last = node;
        learnt.Learn(copy);
        all = UnionRect(all, copy->GetBoundingBox());
    });
    // The groups around the edited level, once they hold every copy.
    UpdateEnclosingBoxes(last, false);
    MergeLastUndoGroups();
    // An object that could not be copied kept what it held.
    if (allHold && copied == selectedCount)
        RememberHeld(kinds, n);
    if (boxShown)
        SetBoxFromRect(all);
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    // With the definitions met, a later undo or redo of a move of these
    // objects need not read them again.
    if (sure)
        this->kinds.Take(*this, learnt.used, learnt.same, learnt.Found());
    return true;
}

namespace {

// The bytes a definition stores: two definitions that store the same bytes
// draw and save the same. Empty when it cannot be stored.
std::string StoredBytes(const ZuCarbonCopyRef& copy, const ZuObjectRef& def)
{
    std::string bytes;
    try {
        copy->StartStoring();
        copy->StoreObject(def);
        bytes.resize(copy->RetRawDataSize());
        if (!copy->ExtractRawData(&bytes[0], unsigned(bytes.size())))
            bytes.clear();
    } catch (const ZuException&) {
        bytes.clear();
    }
    copy->StartStoring();
    return bytes;
}

} // namespace

bool CSelectObject::HoldsCurrentDefinitions(const int* kinds, int n)
{
    if (kinds == nullptr || n <= 0 || selectedCount == 0)
        return false;
    // A change reported again (a colour field reports its press, its drag
    // and its release; a pane reports what it shows when asked again) must
    // not copy every selected object and add an undo step for nothing: the
    // current definitions are compared with what each object holds, which
    // costs a small store per object instead of a copy of the object.
    ZuCarbonCopyRef copy = ZuNew<ZuCarbonCopy>(nullptr, __LINE__, kSource);
    std::vector<CDefRef> current(static_cast<size_t>(n));
    std::vector<std::string> bytes(static_cast<size_t>(n));
    bool holds = true;
    for (int i = 0; i < n && holds; i++) {
        current[size_t(i)] = GetCurrentDef(kinds[i]);
        if (current[size_t(i)].IsInvalid())
            holds = false;
        else
            bytes[size_t(i)] = StoredBytes(copy, ZuObjectRef(current[size_t(i)]));
        holds = holds && !bytes[size_t(i)].empty();
    }
    // Nothing changed the selection or what it holds since it was known to
    // hold these bytes: no object need be looked at.
    if (holds && held.key.IsValidFor(*this)) {
        bool known = true;
        for (int i = 0; i < n && known; i++) {
            const auto at = held.bytes.find(kinds[i]);
            known = at != held.bytes.end() && at->second == bytes[size_t(i)];
        }
        if (known) {
            copy->Delete();
            return true;
        }
    }
    CTreeNodeRef parent;
    GetEditParent(parent);
    int seen = 0;
    // The first object that does not hold them ends the look.
    ForEachSelectedWhile(parent, [&](const CGraObjectRef& o) {
        if (!holds)
            return false;
        ++seen;
        int missing[KINDS] = {};
        int count = 0;
        o->GetMissingDefinitions(missing, &count);
        if (count != 0) {
            holds = false;
            return false;
        }
        for (int i = 0; i < n && holds; i++) {
            ZuObjectRef def;
            // A kind the object has no place for is never set on it.
            if (!o->GetDefinition(kinds[i], def))
                continue;
            if (def.IsValid() && def != ZuObjectRef(current[size_t(i)]))
                ++comparedStores;
            holds = def.IsValid() && (def == ZuObjectRef(current[size_t(i)]) ||
                                      StoredBytes(copy, def) == bytes[size_t(i)]);
        }
        return holds;
    });
    copy->Delete();
    if (holds && seen > 0)
        RememberHeld(kinds, n);
    return holds && seen > 0;
}

bool CSelectObject::ChangesShape(int kind)
{
    // The stroke and fill colours, the fill and its brush and pulsar, and
    // the shadow's fill, brush and colour: the outline is measured without
    // them.
    switch (kind) {
    case 15:
    case 20:
    case 21:
    case 22:
    case 25:
    case 101:
    case 102:
    case 105:
        return false;
    default:
        return true;
    }
}

bool CSelectObject::HoldsClonesOf(const CGraObjectRef& copy, const int* kinds, int n) const
{
    int missing[KINDS] = {};
    int count = 0;
    copy->GetMissingDefinitions(missing, &count);
    if (count != 0)
        return false;
    for (int i = 0; i < n; i++) {
        ZuObjectRef def;
        if (copy->GetDefinition(kinds[i], def) && def.IsInvalid())
            return false;
    }
    return true;
}

void CSelectObject::RememberHeld(const int* kinds, int n)
{
    ZuCarbonCopyRef copy = ZuNew<ZuCarbonCopy>(nullptr, __LINE__, kSource);
    held.bytes.clear();
    held.key = SelectionKey();
    for (int i = 0; i < n; i++) {
        const CDefRef def = GetCurrentDef(kinds[i]);
        const std::string bytes = def.IsValid() ? StoredBytes(copy, ZuObjectRef(def)) : "";
        if (bytes.empty()) {
            copy->Delete();
            held.bytes.clear();
            held.key = SelectionKey();
            return;
        }
        held.bytes[kinds[i]] = bytes;
    }
    copy->Delete();
    held.key.Take(*this);
}

void CSelectObject::SelectionKey::Take(const CSelectObject& s)
{
    stamp = s.editStamp;
    CTreeNodeRef parent;
    s.GetEditParent(parent);
    parentNode = parent.IsValid() ? static_cast<const void*>(parent.Resolve()) : nullptr;
    documentObject =
        s.document.IsValid() ? static_cast<const void*>(s.document.Resolve()) : nullptr;
    count = s.selectedCount;
    valid = true;
}

bool CSelectObject::SelectionKey::IsValidFor(const CSelectObject& s) const
{
    if (!valid || stamp != s.editStamp || count != s.selectedCount)
        return false;
    CTreeNodeRef parent;
    s.GetEditParent(parent);
    const void* p = parent.IsValid() ? static_cast<const void*>(parent.Resolve()) : nullptr;
    const void* d = s.document.IsValid() ? static_cast<const void*>(s.document.Resolve()) : nullptr;
    return p == parentNode && d == documentObject;
}

bool CSelectObject::SetPropertyValue(int refresh, int property, double value, int kind)
{
    if (selectedCount == 0)
        return false;
    OpenUndoGroup(CUndoGroup::STEP_PROPERTY, true);
    CTreeNodeRef parent;
    GetEditParent(parent);
    if (selectedCount == 1) {
        CTreeNodeRef old;
        GetFirstSelectedNode(old);
        const CGraObjectRef o = DrawingObject(old);
        CGraObjectRef copy;
        const CTreeNodeRef node = o.IsValid() ? CopyInNewNode(o, copy) : CTreeNodeRef();
        if (node.IsValid()) {
            copy->SetPropertyValue(property, value);
            if (editPort.IsValid())
                copy->UpdateBoundingBox(editPort);
            RecordReplaceNode(node, old);
            RefreshPropertyDlg(copy, GetCenter(), refresh);
            ZuObjectRef def;
            if (kind != -1 && copy->GetDefinition(kind, def) && def.IsValid())
                SetCurrentDef(kind, def);
            FitBoxToSelectedObjects();
        }
    } else {
        const DPoint centre = PageToUserPoint(GetCenter());
        ChangeRecord record;
        std::memset(&record, 0, sizeof record);
        record.kind = 1;
        if (property == 0)
            record.b.x = value - centre.x;
        else
            record.b.y = value - centre.y;
        TransformPoints(editBox[0], editBox[1], record);
        TransformPoints(editBox[2], editBox[3], record);
        ReplaceByChangedCopies(record);
        UpdatePropertyValues(refresh);
    }
    MergeLastUndoGroups();
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

bool CSelectObject::EditPoints(int a, int b, const DPoint& p, int command)
{
    if (selectedCount == 0)
        return false;
    OpenUndoGroup(CUndoGroup::STEP_EDIT_POINTS, true);
    ReplaceSelectedByCopies([&](const CGraObjectRef& copy) {
        copy->EditPoints(a, b, p, command);
        if (editPort.IsValid())
            copy->UpdateBoundingBox(editPort);
    });
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

void CSelectObject::ReplaceByChangedCopies(const ChangeRecord& record)
{
    // A move or a turn changes no definition (a scale may change the pen).
    ReplaceSelectedByCopies([&](const CGraObjectRef& copy) { ChangeCopy(copy, record); },
                            record.kind == 1 || record.kind == 3);
}

// ---------------------------------------------------------------- stacking order and groups

bool CSelectObject::Restack(int oper, int direction, const CTreeNodeRef& attach, int mode)
{
    OpenUndoGroup(oper, true);
    CTreeNodeRef parent;
    GetEditParent(parent);
    // The count keeps an object moved to the end the walk goes to from
    // being met again.
    ForEachSelected(parent, direction, selectedCount,
                    [&](const CTreeNodeRef& node, const CGraObjectRef&) {
                        CUndoActionRef out = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
                        out->RecordRemove(node);
                        AddUndoAction(out);
                        CUndoActionRef in = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
                        in->RecordInsert(node, attach, mode);
                        AddUndoAction(in);
                    });
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

bool CSelectObject::SendToFront()
{
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    return Restack(CUndoGroup::STEP_SEND_TO_FRONT, 1, parent, CUndoAction::LAST_CHILD);
}

bool CSelectObject::SendToBack()
{
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    return Restack(CUndoGroup::STEP_SEND_TO_BACK, -1, parent, CUndoAction::FIRST_CHILD);
}

bool CSelectObject::MoveToFront()
{
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    CTreeNodeRef front;
    ForEachSelected(parent, -1, 1,
                    [&front](const CTreeNodeRef& node, const CGraObjectRef&) { front = node; });
    if (front.IsInvalid())
        return false;
    const CTreeNodeRef next = front->RetNext();
    if (next.IsInvalid())
        return false;
    const CTreeNodeRef after = next->RetNext();
    if (after.IsValid())
        return Restack(CUndoGroup::STEP_MOVE_TO_FRONT, 1, after, CUndoAction::BEFORE);
    return Restack(CUndoGroup::STEP_MOVE_TO_FRONT, 1, CTreeNodeRef(next->RetParent()),
                   CUndoAction::LAST_CHILD);
}

bool CSelectObject::MoveToBack()
{
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    CTreeNodeRef back;
    ForEachSelected(parent, 1, 1,
                    [&back](const CTreeNodeRef& node, const CGraObjectRef&) { back = node; });
    if (back.IsInvalid())
        return false;
    const CTreeNodeRef previous = back->RetPrev();
    if (previous.IsInvalid())
        return false;
    const CTreeNodeRef before = previous->RetPrev();
    if (before.IsValid())
        return Restack(CUndoGroup::STEP_MOVE_TO_BACK, -1, before, CUndoAction::AFTER);
    return Restack(CUndoGroup::STEP_MOVE_TO_BACK, -1, CTreeNodeRef(previous->RetParent()),
                   CUndoAction::FIRST_CHILD);
}

bool CSelectObject::Group()
{
    refusal = nullptr;
    if (selectedCount == 0)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    if (parent.IsInvalid())
        return false;
    ForEachSelected(parent, 1, selectedCount, [&](const CTreeNodeRef& node, const CGraObjectRef&) {
        if (refusal == nullptr)
            refusal = CTree::RefuseNesting(parent, node, 1);
    });
    if (refusal != nullptr)
        return false;
    OpenUndoGroup(CUndoGroup::STEP_GROUP, true);
    DRect box{0.0, 0.0, 0.0, 0.0};
    GetSelectionBox(box);
    CGraGroupRef group = ZuNew<CGraGroup>(nullptr, __LINE__, kSource);
    group->SetHandlePosition(0, DPoint{box.x1, box.y1});
    group->SetHandlePosition(1, DPoint{box.x2, box.y2});
    if (editPort.IsValid())
        group->UpdateBoundingBox(editPort);
    CTreeNodeRef groupNode = ZuNew<CTreeNode>(nullptr, __LINE__, kSource);
    groupNode->SetObject(group);
    CUndoActionRef insert = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
    insert->RecordInsert(groupNode, parent, CUndoAction::LAST_CHILD);
    AddUndoAction(insert);
    ForEachSelected(parent, 1, selectedCount,
                    [&](const CTreeNodeRef& node, const CGraObjectRef& o) {
                        CUndoActionRef out = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
                        out->RecordRemove(node);
                        AddUndoAction(out);
                        CUndoActionRef in = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
                        in->RecordInsert(node, groupNode, CUndoAction::LAST_CHILD);
                        AddUndoAction(in);
                        o->SetEditMode(0);
                    });
    group->SetEditMode(1);
    selectedCount = 1;
    FitBoxToSelection();
    UpdateSelectionCommands();
    RebuildPropertyDlg(false);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

bool CSelectObject::Ungroup()
{
    if (!IsSingleGroupSelected())
        return false;
    const CTreeNodeRef groupNode = singleSelectedNode;
    OpenUndoGroup(CUndoGroup::STEP_UNGROUP, true);
    ForEachChild(groupNode, [&](const CTreeNodeRef& node, const CGraObjectRef& o) {
        o->SetEditMode(1);
        ++selectedCount;
        CUndoActionRef out = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
        out->RecordRemove(node);
        AddUndoAction(out);
        CUndoActionRef in = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
        in->RecordInsert(node, groupNode, CUndoAction::BEFORE);
        AddUndoAction(in);
    });
    CUndoActionRef out = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
    out->RecordRemove(groupNode);
    AddUndoAction(out);
    --selectedCount;
    FitBoxToSelection();
    UpdateSelectionCommands();
    RebuildPropertyDlg(false);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

// ---------------------------------------------------------------- duplicate, mirror, rotate

bool CSelectObject::Duplicate(const DPoint& offset)
{
    if (selectedCount == 0)
        return false;
    ChangeRecord record;
    std::memset(&record, 0, sizeof record);
    record.kind = 1;
    record.b = offset;
    // The box follows the copies; its centre point stays.
    TransformPoints(editBox[0], editBox[1], record);
    TransformPoints(editBox[2], editBox[3], record);
    OpenUndoGroup(CUndoGroup::STEP_DUPLICATE, true);
    CTreeNodeRef parent;
    GetEditParent(parent);
    // The copies go to the end of the children walked: the count stops the
    // walk before it meets them.
    ForEachSelected(parent, 1, selectedCount, [&](const CTreeNodeRef&, const CGraObjectRef& o) {
        CGraObjectRef copy;
        const CTreeNodeRef node = CopyInNewNode(o, copy);
        if (node.IsInvalid())
            return;
        ChangeCopy(copy, record);
        if (editPort.IsValid())
            o->UpdateBoundingBox(editPort);
        o->SetEditMode(0);
        CUndoActionRef action = ZuNew<CUndoAction>(nullptr, __LINE__, kSource);
        action->RecordInsert(node, parent, CUndoAction::LAST_CHILD);
        AddUndoAction(action);
        UpdateEnclosingBoxes(node, false);
    });
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

// Mirroring and turning about the selection's centre: one step of changed
// copies, the record's kind and factors as given.
bool CSelectObject::ChangeAboutCentre(int oper, int kind, const DPoint& factors)
{
    if (selectedCount == 0)
        return false;
    OpenUndoGroup(oper, true);
    std::memset(&changeRecord, 0, sizeof changeRecord);
    changeRecord.kind = kind;
    changeRecord.a = GetCenter();
    changeRecord.c = factors;
    ReplaceByChangedCopies(changeRecord);
    FitBoxToSelectedObjects();
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

bool CSelectObject::MirrorX()
{
    return ChangeAboutCentre(CUndoGroup::STEP_MIRROR_X, 2, DPoint{-1.0, 1.0});
}

bool CSelectObject::MirrorY()
{
    return ChangeAboutCentre(CUndoGroup::STEP_MIRROR_Y, 2, DPoint{1.0, -1.0});
}

bool CSelectObject::Rotate90()
{
    return Rotate(1.57079632675, CUndoGroup::STEP_ROTATE_90);
}

bool CSelectObject::Rotate180()
{
    return Rotate(3.1415926535, CUndoGroup::STEP_ROTATE_180);
}

bool CSelectObject::Rotate270()
{
    return Rotate(4.71238898025, CUndoGroup::STEP_ROTATE_270);
}

bool CSelectObject::Rotate(double angle, int oper)
{
    return ChangeAboutCentre(oper, 3, DPoint{angle, 0.0});
}

// ---------------------------------------------------------------- alignment, distribution, the grid

namespace {

// Where the view settings keep the grid's steps: the last two further
// values (its origin, the first two, they turn into page coordinates).
const int kGridStepValue = 4;

DPoint RectMiddle(const DRect& r)
{
    return DPoint{(r.x1 + r.x2) * 0.5, (r.y1 + r.y2) * 0.5};
}

double SnapAxis(double p, double origin, double step)
{
    if (step == 0.0)
        return p;
    if (p >= origin)
        return origin + std::trunc((p - origin + step / 2) / step) * step;
    return origin - std::trunc((origin - p + step / 2) / step) * step;
}

} // namespace

DRect CSelectObject::PageRect() const
{
    const double w = document.IsValid() ? document->GetPageWidth() : 0.0;
    const double h = document.IsValid() ? document->GetPageHeight() : 0.0;
    return DRect{-w / 2, -h / 2, w / 2, h / 2};
}

void CSelectObject::GetObjectBox(DRect& out, const CGraObjectRef& object, int flags) const
{
    out = (flags & BOUNDING_BOXES) != 0 ? object->GetBoundingBox() : object->GetHandlesBox();
}

template <class F>
void CSelectObject::MoveEachSelected(int flags, F offsetOf)
{
    std::memset(&changeRecord, 0, sizeof changeRecord);
    changeRecord.kind = 1;
    CTreeNodeRef parent;
    GetEditParent(parent);
    int j = 0;
    ForEachSelected(parent, 1, -1, [&](const CTreeNodeRef& old, const CGraObjectRef& o) {
        // Every selected object keeps its place in the count, copied or
        // not, so that each finds its own entry.
        const int index = j++;
        DRect box;
        GetObjectBox(box, o, flags);
        CGraObjectRef copy;
        const CTreeNodeRef node = CopyInNewNode(o, copy);
        if (node.IsInvalid())
            return;
        changeRecord.b = offsetOf(index, box);
        ChangeCopy(copy, changeRecord);
        RecordReplaceNode(node, old);
    });
}

bool CSelectObject::Align(int flags)
{
    if (selectedCount < 2)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    DRect r{0.0, 0.0, 0.0, 0.0};
    if ((flags & ON_GUIDE) != 0) {
        // The guide is checked before the step opens: a refusal leaves no
        // empty step behind.
        bool horizontal = false;
        int index = -1;
        if (document.IsValid())
            document->GetCurrentGuide(horizontal, index);
        if (index < 0 || index >= document->GetGuideCount(horizontal))
            return false;
        const double g = document->GetGuide(horizontal, index);
        if (horizontal) {
            if ((flags & (ALIGN_LEFT | ALIGN_RIGHT | ALIGN_CENTER_H)) != 0)
                return false;
            r.y1 = r.y2 = g - document->GetPageHeight() / 2;
        } else {
            if ((flags & (ALIGN_TOP | ALIGN_BOTTOM | ALIGN_CENTER_V)) != 0)
                return false;
            r.x1 = r.x2 = g - document->GetPageWidth() / 2;
        }
    } else if ((flags & ON_PAGE) != 0) {
        r = PageRect();
    } else {
        ForEachSelected(parent, 1, -1, [&](const CTreeNodeRef&, const CGraObjectRef& o) {
            DRect box;
            GetObjectBox(box, o, flags);
            r = UnionRect(r, box);
        });
    }
    OpenUndoGroup(CUndoGroup::STEP_ALIGN, true);
    MoveEachSelected(flags, [&](int, const DRect& b) {
        DPoint d{0.0, 0.0};
        if (flags & ALIGN_TOP)
            d.y = r.y2 - b.y2;
        if (flags & ALIGN_BOTTOM)
            d.y = r.y1 - b.y1;
        if (flags & ALIGN_LEFT)
            d.x = r.x1 - b.x1;
        if (flags & ALIGN_RIGHT)
            d.x = r.x2 - b.x2;
        if (flags & ALIGN_CENTER_H)
            d.x = RectMiddle(r).x - RectMiddle(b).x;
        if (flags & ALIGN_CENTER_V)
            d.y = RectMiddle(r).y - RectMiddle(b).y;
        return d;
    });
    FitBoxToSelectedObjects();
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

void CSelectObject::SortDistribution(DistributionEntry* table, int n)
{
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < n; i++) {
            if (table[i + 1].key < table[i].key) {
                const DistributionEntry t = table[i];
                table[i] = table[i + 1];
                table[i + 1] = t;
                swapped = true;
            }
        }
    }
}

int CSelectObject::FindDistributionRank(const DistributionEntry* table, int n, int index)
{
    for (int i = 0; i < n; i++)
        if (table[i].index == index)
            return i;
    return 0;
}

bool CSelectObject::Distribute(int flags)
{
    if (selectedCount < 2)
        return false;
    CTreeNodeRef parent;
    GetEditParent(parent);
    // One entry for every selected object, however many there are.
    std::vector<DistributionEntry> table;
    std::vector<DRect> boxes;
    DRect r{0.0, 0.0, 0.0, 0.0};
    double sumW = 0.0, sumH = 0.0;
    // Equal vertical gaps win over horizontal ones.
    const int space = (flags & SPACE_V) != 0 ? SPACE_V : flags & SPACE_H;
    ForEachSelected(parent, 1, -1, [&](const CTreeNodeRef&, const CGraObjectRef& o) {
        DRect b;
        GetObjectBox(b, o, flags);
        r = UnionRect(r, b);
        sumW += b.x2 - b.x1;
        sumH += b.y2 - b.y1;
        double key = 0.0;
        if (flags & ALIGN_TOP)
            key = b.y2;
        if (flags & ALIGN_BOTTOM)
            key = b.y1;
        if (flags & ALIGN_LEFT)
            key = b.x1;
        if (flags & ALIGN_RIGHT)
            key = b.x2;
        if (flags & ALIGN_CENTER_H)
            key = RectMiddle(b).x;
        if (flags & ALIGN_CENTER_V)
            key = RectMiddle(b).y;
        double size = 0.0;
        if (space == SPACE_H) {
            key = b.x1;
            size = b.x2 - b.x1;
        } else if (space == SPACE_V) {
            key = b.y1;
            size = b.y2 - b.y1;
        }
        table.push_back(DistributionEntry{int(table.size()), key, size});
        boxes.push_back(b);
    });
    const int n = int(table.size());
    if (n < 2)
        return false;
    OpenUndoGroup(CUndoGroup::STEP_DISTRIBUTE, true);
    SortDistribution(table.data(), n);
    if (flags & ON_PAGE)
        r = PageRect();
    // R runs from the first object's key to the last one's.
    const DRect& first = boxes[size_t(table[0].index)];
    const DRect& last = boxes[size_t(table[size_t(n - 1)].index)];
    if (flags & ALIGN_RIGHT)
        r.x1 += first.x2 - first.x1;
    if (flags & ALIGN_TOP)
        r.y1 += first.y2 - first.y1;
    if (flags & ALIGN_CENTER_H)
        r.x1 += (first.x2 - first.x1) / 2;
    if (flags & ALIGN_CENTER_V)
        r.y1 += (first.y2 - first.y1) / 2;
    if (flags & ALIGN_LEFT)
        r.x2 -= last.x2 - last.x1;
    if (flags & ALIGN_BOTTOM)
        r.y2 -= last.y2 - last.y1;
    if (flags & ALIGN_CENTER_H)
        r.x2 -= (last.x2 - last.x1) / 2;
    if (flags & ALIGN_CENTER_V)
        r.y2 -= (last.y2 - last.y1) / 2;
    if (space != 0) {
        const double gap =
            space == SPACE_V ? ((r.y2 - r.y1) - sumH) / (n - 1) : ((r.x2 - r.x1) - sumW) / (n - 1);
        double at = space == SPACE_V ? r.y1 : r.x1;
        for (int i = 0; i < n; i++) {
            const double size = table[size_t(i)].size;
            table[size_t(i)].key = at;
            at += size + gap;
        }
    }
    const double stepX = (r.x2 - r.x1) / (n - 1);
    const double stepY = (r.y2 - r.y1) / (n - 1);
    MoveEachSelected(flags, [&](int j, const DRect& b) {
        const int k = FindDistributionRank(table.data(), n, j);
        DPoint d{0.0, 0.0};
        if (flags & ALIGN_TOP)
            d.y = r.y1 + stepY * k - b.y2;
        if (flags & ALIGN_BOTTOM)
            d.y = r.y1 + stepY * k - b.y1;
        if (flags & ALIGN_LEFT)
            d.x = r.x1 + stepX * k - b.x1;
        if (flags & ALIGN_RIGHT)
            d.x = r.x1 + stepX * k - b.x2;
        if (flags & ALIGN_CENTER_H)
            d.x = r.x1 + stepX * k - RectMiddle(b).x;
        if (flags & ALIGN_CENTER_V)
            d.y = r.y1 + stepY * k - RectMiddle(b).y;
        if (space == SPACE_H)
            d.x = table[size_t(k)].key - b.x1;
        if (space == SPACE_V)
            d.y = table[size_t(k)].key - b.y1;
        return d;
    });
    FitBoxToSelectedObjects();
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}

DPoint CSelectObject::GetGridStep() const
{
    if (viewSettings.IsInvalid())
        return DPoint{0.0, 0.0};
    return DPoint{viewSettings->values[kGridStepValue], viewSettings->values[kGridStepValue + 1]};
}

DPoint CSelectObject::GetGridOrigin() const
{
    if (viewSettings.IsInvalid())
        return DPoint{0.0, 0.0};
    const double w = document.IsValid() ? document->GetPageWidth() : 0.0;
    const double h = document.IsValid() ? document->GetPageHeight() : 0.0;
    return DPoint{viewSettings->GridOriginX(w), viewSettings->GridOriginY(h)};
}

void CSelectObject::SnapPointToGrid(DPoint& out, const DPoint& p, const DPoint& origin) const
{
    const DPoint step = GetGridStep();
    out = DPoint{SnapAxis(p.x, origin.x, step.x), SnapAxis(p.y, origin.y, step.y)};
}

bool CSelectObject::SnapToGrid(int)
{
    if (selectedCount < 2)
        return false;
    OpenUndoGroup(CUndoGroup::STEP_SNAP_TO_GRID, true);
    const DPoint origin = GetGridOrigin();
    ReplaceSelectedByCopies([&](const CGraObjectRef& copy) {
        const int count = copy->GetHandleCount();
        for (int h = 0; h < count; h++) {
            if (copy->GetHandleType(h) != 2)
                continue;
            DPoint to;
            SnapPointToGrid(to, copy->GetHandlePosition(h), origin);
            copy->MoveHandle(h, to);
        }
        if (editPort.IsValid())
            copy->UpdateBoundingBox(editPort);
    });
    FitBoxToSelectedObjects();
    UpdatePropertyValues(-1);
    if (document.IsValid())
        document->SetModified(true);
    return true;
}
