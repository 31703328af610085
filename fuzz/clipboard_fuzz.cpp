// Reads arbitrary bytes as another program's copy of objects, the way
// "Coller" takes them: the bytes go on the clipboard in the format of the
// library's object stream and the program reads its tree of drawing objects
// from there. Whatever the bytes, the read ends in a tree whose root's
// children each hold a drawing object, or in nothing, never in a crash, an
// abort or a hang. A tree that was read is walked both ways, put back on
// the clipboard (which must succeed) and read again, to as many objects.
//
// With CLIPBOARD_FUZZ_SEEDS set to a directory, the first run writes seeds
// there: the stream the program puts on the clipboard for a copied
// rectangle and line of text, the same cut short, and one that names a
// class the storage does not know in place of the rectangle's.
#include "app/app.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "app/treeit.h"
#include "fuzz/harness.h"
#include "si/classfactory.h"
#include "si/fileread.h"
#include "si/filewrite.h"
#include "si/string.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <class X>
ZuObjectRef New()
{
    return ZuNew<X>(nullptr, __LINE__, "fuzz/clipboard_fuzz");
}

// The bytes as the clipboard's object stream (none: an emptied clipboard).
void PutOnClipboard(const std::uint8_t* data, std::size_t size)
{
    const ZuFileWriteRef out = New<ZuFileWrite>();
    try {
        out->Open(ZuStringRef("clipboard:stream"), false);
        if (size != 0)
            out->Write(data, unsigned(size));
        out->Sync();
        out->Close();
    } catch (const ZuExcStream&) {}
}

// The object stream on the clipboard now.
std::vector<std::uint8_t> FromClipboard()
{
    std::vector<std::uint8_t> bytes;
    const ZuFileReadRef in = New<ZuFileRead>();
    try {
        in->Open(ZuStringRef("clipboard:stream"));
        std::uint8_t chunk[4096];
        for (unsigned n; (n = in->Read(chunk, sizeof chunk)) != 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        in->Close();
    } catch (const ZuExcStream&) {}
    return bytes;
}

void WriteSeeds(const ZuFuzzStorageRef&, const char* dir)
{
    CTreeRef tree = New<CTree>();
    CGraRectRef rect = New<CGraRect>();
    rect->SetHandlePosition(0, DPoint{10.0, 20.0});
    rect->SetHandlePosition(1, DPoint{110.0, 80.0});
    CGraLineTextRef text = New<CGraLineText>();
    text->SetHandlePosition(0, DPoint{5.0, 5.0});
    text->SetHandlePosition(1, DPoint{60.0, 5.0});
    text->SetText(ZuStringRef("\xe9t\xe9"));
    for (const CGraObjectRef& o : {CGraObjectRef(rect), CGraObjectRef(text)}) {
        CTreeNodeRef node = New<CTreeNode>();
        node->SetObject(o);
        node->InsertLastChild(tree->RetRoot());
    }
    if (!App::WriteClipboardTree(tree))
        std::abort();
    const std::vector<std::uint8_t> copied = FromClipboard();
    tree->Delete();
    Zuvi_FuzzWriteSeed(dir, "copied", copied);
    Zuvi_FuzzWriteSeed(
        dir, "truncated",
        std::vector<std::uint8_t>(copied.begin(), copied.begin() + copied.size() / 2));
    // The rectangle's class under a name no class answers to.
    std::vector<std::uint8_t> unknown = copied;
    const std::string name = "CGraRect";
    auto at = std::search(unknown.begin(), unknown.end(), name.begin(), name.end());
    if (at != unknown.end()) {
        std::copy(name.begin(), name.end(), at);
        at[1] = 'X';
        Zuvi_FuzzWriteSeed(dir, "unknown-class", unknown);
    }
}

// Walks the whole tree both ways; the walks must end.
int Walk(const CTreeRef& tree, int direction)
{
    CTreeItRef it = New<CTreeIt>();
    it->InitDeep(tree->RetRoot(), direction);
    int n = 0;
    CTreeNodeRef node;
    for (it->NextDeep(node); node.IsValid(); it->NextDeep(node))
        ++n;
    return n;
}

// The root's children, each of which must hold a drawing object.
int Copied(const CTreeRef& tree)
{
    int n = 0;
    for (CTreeNodeRef node = tree->RetRoot()->RetFirstChild(); node.IsValid();
         node = node->RetNext(), ++n)
        Zuvi_FuzzCheck(node->RetObject().IsValid() &&
                           node->RetObject()->IsKindOf(CGraObjectRef::RetRuntime()),
                       "a pasted node holds no drawing object");
    return n;
}

} // namespace

// The clipboard is the process's own (no display), so that the bytes read
// are the ones the target put there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("ZUVI_BACKEND", "headless", 1);
    return Zuvi_FuzzWarmUp();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zuvi_FuzzRuntime<ZuviFuzzStorageRuntime>("clipboard_fuzz", "CLIPBOARD_FUZZ_TRACE",
                                             "CLIPBOARD_FUZZ_SEEDS", WriteSeeds);
    PutOnClipboard(data, size);
    {
        const CTreeRef tree = App::ReadClipboardTree();
        if (tree.IsValid()) {
            const int copied = Copied(tree);
            Zuvi_FuzzCheck(copied > 0, "an empty copy read as objects");
            const int nodes = tree->RetRoot()->GetSubtreeSize() + 1;
            Zuvi_FuzzCheck(Walk(tree, 1) == nodes && Walk(tree, -1) == nodes,
                           "the walks do not meet every node");
            // What was read goes on the clipboard and comes back.
            Zuvi_FuzzCheck(App::WriteClipboardTree(tree), "a read copy does not write");
            const CTreeRef back = App::ReadClipboardTree();
            Zuvi_FuzzCheck(back.IsValid() && Copied(back) == copied,
                           "a written copy does not read back");
            back->Delete();
            tree->Delete();
        }
    }
    ZuObjectRef::RealiseDeletions();
    return 0;
}
