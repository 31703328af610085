#include "app/treenode.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

#include "app/graobject.h"
#include "app/hitindex.h"
#include "si/error.h"
#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CTreeNode, "app/treenode", ZU_CLASS_PLAIN)

namespace {

// Walks up parent links stop here: only a structure that is not a tree
// (given up by a failed read) is this deep, and it must not hang us.
const int kMaxDepth = 1 << 20;
// More nodes than any document holds: a node's counter and one more stay
// within an int.
const int kMostNodes = 1 << 24;

} // namespace

CTreeNode::~CTreeNode() {}

void CTreeNode::Delete()
{
    CHitIndex::NoteChange();
    // Links that lead back here (a structure given up by a failed read)
    // find the node busy.
    if (deleting)
        return;
    // Each node's children go before it, each taken off first: on a list
    // of the walk's own rather than the call stack, since a tree read from
    // a file may be as deep as it likes, and a child taken off its parent
    // leaves its own children no ancestors to count down.
    std::vector<CTreeNodeRef> left{CTreeNodeRef(this)};
    deleting = true;
    while (!left.empty()) {
        const CTreeNodeRef n = left.back();
        if (n->TakeChildForDeletion(left))
            continue;
        left.pop_back();
        if (n->object.IsValid()) {
            const ZuObjectRef held = n->object;
            n->object = ZuObjectRef();
            held->Delete();
        }
        n->ZuObject::Delete();
        n->deleting = false;
    }
}

bool CTreeNode::TakeChildForDeletion(std::vector<CTreeNodeRef>& left)
{
    const CTreeNodeRef self(this);
    // A child taken here loses its parent link as it is unlinked, and
    // nothing gives it back: met again, it stops the taking. So a drawing's
    // many children are let go without noting each one met.
    while (first_child.IsValid()) {
        const CTreeNodeRef child = first_child;
        if (child->parent != self || child->prev.IsValid())
            break;
        child->Unlink();
        if (child->deleting)
            continue;
        child->deleting = true;
        left.push_back(child);
        return true;
    }
    if (first_child.IsInvalid())
        return false;
    // What is left is not a tree: its children are cut loose and deleted
    // each once, the first first.
    std::unordered_set<CTreeNode*> seen;
    std::vector<CTreeNodeRef> rest;
    for (CTreeNodeRef c = first_child; c.IsValid() && seen.insert(c.Resolve()).second; c = c->next)
        rest.push_back(c);
    first_child = CTreeNodeRef();
    last_child = CTreeNodeRef();
    child_count = 0;
    for (const CTreeNodeRef& c : rest)
        c->Sever();
    bool taken = false;
    for (auto c = rest.rbegin(); c != rest.rend(); ++c)
        if (!(*c)->deleting) {
            (*c)->deleting = true;
            left.push_back(*c);
            taken = true;
        }
    return taken;
}

void CTreeNode::Sever()
{
    CHitIndex::NoteChange();
    parent = CTreeNodeRef();
    prev = CTreeNodeRef();
    next = CTreeNodeRef();
    first_child = CTreeNodeRef();
    last_child = CTreeNodeRef();
}

CTreeNodeRef CTreeNode::GetChild(int n) const
{
    if (n < 0)
        return CTreeNodeRef();
    CTreeNodeRef c = first_child;
    for (int i = 0; i < n && c.IsValid(); ++i)
        c = c->next;
    return c;
}

CTreeNodeRef CTreeNode::GetParentPrev() const
{
    return parent.IsValid() ? parent->prev : CTreeNodeRef();
}

CTreeNodeRef CTreeNode::GetParentNext() const
{
    return parent.IsValid() ? parent->next : CTreeNodeRef();
}

int CTreeNode::GetDepth() const
{
    // Up by the objects the handles hold, without a handle of its own: a
    // walk over a big selection asks every object's depth.
    int depth = 0;
    for (const CTreeNode* at = static_cast<const CTreeNode*>(parent.Resolve());
         at != nullptr && depth < kMaxDepth;
         at = static_cast<const CTreeNode*>(at->parent.Resolve()))
        ++depth;
    return depth;
}

CTreeNodeRef CTreeNode::NextInPreorder(const CTreeNodeRef& root, bool enter) const
{
    if (enter && first_child.IsValid())
        return first_child;
    // Never past the root: its own siblings lie outside the walk. The walk
    // goes up by the objects the handles hold, as a handle would reach
    // them, without a handle of its own: a walk of the whole tree takes a
    // step for each node, and a handle's making and unmaking cost more
    // than the step.
    const ZuObject* stop = root.Resolve();
    ZuObject* at = const_cast<CTreeNode*>(this);
    for (int i = 0; at != nullptr && i < kMaxDepth; ++i) {
        const ZuObject* resolved = at->Resolve();
        if (resolved == nullptr || resolved == stop)
            break;
        const CTreeNode* node = static_cast<CTreeNode*>(at->CheckAndResolve());
        if (node->next.IsValid())
            return node->next;
        at = node->parent.RetRawObject();
    }
    return CTreeNodeRef();
}

CTreeNodeRef CTreeNode::PrevInPreorder(const CTreeNodeRef& root, bool enter) const
{
    if (enter && last_child.IsValid())
        return last_child;
    CTreeNodeRef node(const_cast<CTreeNode*>(this));
    for (int i = 0; node.IsValid() && node != root && i < kMaxDepth; ++i) {
        if (node->prev.IsValid())
            return node->prev;
        node = node->parent;
    }
    return CTreeNodeRef();
}

void CTreeNode::AddToSubtree(int delta)
{
    CTreeNode* n = this;
    for (int i = 0; n != nullptr && i < kMaxDepth; ++i) {
        // The counters of a structure given up by a failed read disagree
        // with its links, and unlinking many nodes from one could pass an
        // int's range: the sum stops at it.
        const long long sum = static_cast<long long>(n->subtree_size) + delta;
        n->subtree_size =
            static_cast<int>(std::min<long long>(std::max<long long>(sum, INT_MIN), INT_MAX));
        n = n->parent.Resolve();
    }
}

void CTreeNode::InsertFirstChild(const CTreeNodeRef& p)
{
    CHitIndex::NoteChange();
    if (p->first_child.IsValid()) {
        // A copy: the insertion changes p's first child.
        const CTreeNodeRef first = p->first_child;
        InsertBefore(first);
        return;
    }
    const CTreeNodeRef self(this);
    parent = p;
    prev = CTreeNodeRef();
    next = CTreeNodeRef();
    p->first_child = self;
    p->last_child = self;
    p->child_count += 1;
    p->AddToSubtree(subtree_size + 1);
}

void CTreeNode::InsertLastChild(const CTreeNodeRef& p)
{
    if (p->last_child.IsValid()) {
        const CTreeNodeRef last = p->last_child;
        InsertAfter(last);
        return;
    }
    InsertFirstChild(p);
}

void CTreeNode::InsertBefore(const CTreeNodeRef& at)
{
    CHitIndex::NoteChange();
    // A copy: the caller's handle may be one of the links changed here.
    const CTreeNodeRef sibling = at;
    const CTreeNodeRef self(this);
    const CTreeNodeRef p = sibling->parent;
    parent = p;
    next = sibling;
    prev = sibling->prev;
    if (prev.IsValid())
        prev->next = self;
    else if (p.IsValid())
        p->first_child = self;
    sibling->prev = self;
    if (p.IsValid()) {
        p->child_count += 1;
        p->AddToSubtree(subtree_size + 1);
    }
}

void CTreeNode::InsertAfter(const CTreeNodeRef& at)
{
    // A node that was no child put after the last child: told as such, the
    // index of the searches adds it on top.
    if (parent.IsInvalid() && at.IsValid() && at->next.IsInvalid() && at->parent.IsValid() &&
        at.Resolve() != this)
        CHitIndex::NoteAppended(at->parent.Resolve(), this);
    else
        CHitIndex::NoteChange();
    const CTreeNodeRef sibling = at;
    const CTreeNodeRef self(this);
    const CTreeNodeRef p = sibling->parent;
    parent = p;
    prev = sibling;
    next = sibling->next;
    if (next.IsValid())
        next->prev = self;
    else if (p.IsValid())
        p->last_child = self;
    sibling->next = self;
    if (p.IsValid()) {
        p->child_count += 1;
        p->AddToSubtree(subtree_size + 1);
    }
}

void CTreeNode::Unlink()
{
    CHitIndex::NoteChange();
    if (parent.IsInvalid())
        return;
    const CTreeNodeRef p = parent;
    p->child_count -= 1;
    p->AddToSubtree(-(subtree_size + 1));
    if (prev.IsValid())
        prev->next = next;
    else
        p->first_child = next;
    if (next.IsValid())
        next->prev = prev;
    else
        p->last_child = prev;
    parent = CTreeNodeRef();
    prev = CTreeNodeRef();
    next = CTreeNodeRef();
}

bool CTreeNode::TakePlaceOf(const CTreeNodeRef& at)
{
    // A copy: the caller's handle may be one of the links changed here.
    const CTreeNodeRef old = at;
    if (old.IsInvalid() || old->parent.IsInvalid() || old.Resolve() == this) {
        CHitIndex::NoteChange();
        return false;
    }
    // A node that was no child in the place of another: the index of the
    // searches hands it the other's entry.
    if (parent.IsInvalid())
        CHitIndex::NoteReplaced(old.Resolve(), this);
    else
        CHitIndex::NoteChange();
    CTreeNode* o = old.CheckAndResolve();
    const CTreeNodeRef self(this);
    parent = o->parent;
    prev = o->prev;
    next = o->next;
    if (prev.IsValid())
        prev->next = self;
    else
        parent->first_child = self;
    if (next.IsValid())
        next->prev = self;
    else
        parent->last_child = self;
    o->parent = CTreeNodeRef();
    o->prev = CTreeNodeRef();
    o->next = CTreeNodeRef();
    if (subtree_size != o->subtree_size)
        parent->AddToSubtree(subtree_size - o->subtree_size);
    return true;
}

void CTreeNode::RemoveAllChildren()
{
    CHitIndex::NoteChange();
    // Each node taken off its parent before its own children are taken off
    // it: a list of the walk's own, not the call stack, for a tree as deep
    // as a file made it, and no ancestors left to count down. A child the
    // unlinking does not take off (links that disagree) ends its parent's
    // turn.
    std::vector<CTreeNodeRef> left{CTreeNodeRef(this)};
    while (!left.empty()) {
        const CTreeNodeRef n = left.back();
        const CTreeNodeRef child = n->first_child;
        if (child.IsValid())
            child->Unlink();
        if (child.IsInvalid() || n->first_child == child) {
            left.pop_back();
            continue;
        }
        left.push_back(child);
    }
}

void CTreeNode::SetObject(const ZuObjectRef& o)
{
    // A node that is no child is none that a search asks (a copy made
    // before it takes an object's place): nothing is told.
    if (parent.IsValid())
        CHitIndex::NoteChange();
    object = o;
    if (o.IsValid() && o->IsKindOf(CGraObjectRef::RetRuntime()))
        CGraObjectRef(o)->SetTreeNode(CTreeNodeRef(this));
}

void CTreeNode::TraceAddress() const
{
    Zuvi_Trace("%p", static_cast<const void*>(this));
}

void CTreeNode::DumpLinks() const
{
    auto address = [](const CTreeNodeRef& n) {
        if (n.IsValid())
            Zuvi_Trace("%p", static_cast<void*>(n.Resolve()));
        else
            Zuvi_Trace("--------");
    };
    TraceAddress();
    Zuvi_Trace(": p=");
    address(parent);
    Zuvi_Trace(" s=");
    address(prev);
    Zuvi_Trace(" j=");
    address(next);
    Zuvi_Trace(" f=");
    address(first_child);
    Zuvi_Trace(" l=");
    address(last_child);
    Zuvi_Trace(" %d/%d\n", subtree_size, child_count);
}

void CTreeNode::Dump() const
{
    if (object.IsInvalid() || !object->IsKindOf(CGraObjectRef::RetRuntime()))
        return;
    const CGraObjectRef g(object);
    const DRect box = g->GetBoundingBox();
    TraceAddress();
    Zuvi_Trace(": type=%s, sel=%d, bbox=%f;%f;%f;%f\n", object->RetRuntime()->RetClassName(),
               g->GetEditMode(), box.x1, box.y1, box.x2, box.y2);
}

void CTreeNode::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    s << ZuStorageSync::begin << parent << prev << next << first_child << last_child;
    s << subtree_size << child_count << object << ZuStorageSync::end;
}

void CTreeNode::RestoreInstance(const ZuStorageRef& s)
{
    CHitIndex::NoteChange();
    ZuObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> parent >> prev >> next >> first_child >> last_child;
    s >> subtree_size >> child_count >> object >> ZuStorageSync::end;
    // Counters no tree has are refused as they are read: the deletion of
    // what a failed reading made unlinks nodes by them, before any check
    // of the whole tree could tell them wrong.
    if (subtree_size < 0 || subtree_size > kMostNodes || child_count < 0 ||
        child_count > kMostNodes) {
        subtree_size = child_count = 0;
        Zuvi_StorageFormat::BadData("CTreeNode: counters beyond any tree", __LINE__);
    }
    if (object.IsValid() && object->IsKindOf(CGraObjectRef::RetRuntime()))
        CGraObjectRef(object)->SetTreeNode(CTreeNodeRef(this));
    Zuvi_Trace("CTreeNode::RestoreInstance\n");
}
