/*
 * Keeps a sample's definitions in one linked list, which SetDef searches by code before it adds a
 * node and which FindDef and the code walk read. The constructor makes the list, a read replaces
 * it and Awake checks what was read, so the other methods use it without testing the handle. Once
 * Delete has dropped the list, SetDef, FindDef and the walk must not be called.
 */
#include "app/samplenode.h"

#include <string>
#include <unordered_set>

#include "app/graobject.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/storage.h"
#include "si/storageformat.h"

ZU_IMPLEMENT_CLASS(CSampleNode, "app/samplenode", ZU_CLASS_PLAIN)

namespace {

// The name as 8-bit text, for the debug trace.
std::string TextOf(const ZuStringRef& s)
{
    std::string text;
    if (s.IsValid()) {
        const unsigned n = s->CharacterCount();
        for (unsigned i = 0; i < n; ++i)
            text += char(s->RetCharacter(i));
    }
    return text;
}

} // namespace

CSampleNode::CSampleNode()
{
    definitions = ZuNew<CList>();
}

CSampleNode::~CSampleNode() {}

void CSampleNode::Delete()
{
    if (definitions.IsValid()) {
        // The member is cleared first, so that whatever runs during the list's own Delete finds no
        // list here; the local handle still reaches it.
        const CListRef d = definitions;
        definitions = CListRef();
        d->Delete();
    }
    ZuObject::Delete();
}

bool CSampleNode::GetName(ZuStringRef& out) const
{
    out = name;
    return true;
}

bool CSampleNode::SetName(const ZuStringRef& text)
{
    const ZuStringRef copy = ZuNew<ZuString>();
    if (text.IsValid())
        copy->SetString(text);
    name = copy;
    return true;
}

bool CSampleNode::SetDef(int code, const CDefRef& def)
{
    // NewDefinition gets only the type, so the code can reach a new copy through def alone and
    // must be set before CopyFrom. It stays on def even when false is returned.
    def->SetKind(code);
    for (CListNodeRef n = definitions->GetFirst(); n.IsValid(); n = n->GetNext()) {
        const CDefRef held(n->GetObject());
        if (held->GetKind() == code) {
            held->CopyFrom(def);
            return true;
        }
    }
    const CDefRef copy = NewDefinition(def->GetType());
    if (copy.IsInvalid())
        return false;
    copy->CopyFrom(def);
    const CListNodeRef node = ZuNew<CListNode>();
    node->SetObject(copy);
    // Setting code 11, then 15, then 11 again leaves two nodes, walked as 15, 11: the third call
    // overwrites in place.
    definitions->Prepend(node);
    return true;
}

bool CSampleNode::FindDef(int code, CDefRef& def) const
{
    for (CListNodeRef n = definitions->GetFirst(); n.IsValid(); n = n->GetNext()) {
        const CDefRef held(n->GetObject());
        if (held->GetKind() == code) {
            // The sample's own definition goes out, not a copy, so a caller's change to it changes
            // the sample.
            def = held;
            return true;
        }
    }
    return false;
}

void CSampleNode::StartDefIteration()
{
    // The position is kept by the list, so two walks over one sample cannot run side by side.
    definitions->StartIteration(1);
}

bool CSampleNode::NextDefCode(int& code)
{
    const CListNodeRef n = definitions->GetNext();
    if (n.IsInvalid())
        return false;
    code = CDefRef(n->GetObject())->GetKind();
    return true;
}

bool CSampleNode::SetKind(int k)
{
    kind = k;
    return true;
}

bool CSampleNode::SetObject(const ZuRuntimeRef& rt)
{
    object_class = rt;
    return true;
}

void CSampleNode::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    // RestoreInstance reads the fields in this same order; a change to one chain needs the same
    // change to the other.
    s << ZuStorageSync::begin << name << definitions << kind << object_class << ZuStorageSync::end;
    Zuvi_Trace("CSampleNode::StoreInstance %.900s\n", TextOf(name).c_str());
}

void CSampleNode::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    s >> ZuStorageSync::begin >> name >> definitions >> kind >> object_class >> ZuStorageSync::end;
    // The class is one the sample's preview can make: a stored name of any
    // other class (or of none registered) leaves the sample without one.
    if (object_class.IsValid() &&
        (!object_class->IsKindOf(CGraObjectRef::RetRuntime()) || object_class->IsAbstract()))
        object_class = ZuRuntimeRef();
    Zuvi_Trace("CSampleNode::RestoreInstance %.900s\n", TextOf(name).c_str());
}

void CSampleNode::Awake()
{
    ZuObject::Awake();
    // Every sample has its list, and the list holds definitions only (each
    // node looked at once, whatever its links).
    bool sound = definitions.IsValid();
    // insert answers false for a node met before, which ends the walk when the links run in a
    // ring.
    std::unordered_set<CListNode*> seen;
    for (CListNodeRef n = sound ? definitions->GetFirst() : CListNodeRef();
         sound && n.IsValid() && seen.insert(n.Resolve()).second; n = n->GetNext())
        sound = n->GetObject().IsValid() && n->GetObject()->IsKindOf(CDefRef::RetRuntime());
    if (!sound)
        Zuvi_StorageFormat::BadData("CSampleNode: stored definitions missing or foreign", __LINE__);
}
