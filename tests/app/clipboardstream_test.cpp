// The copied objects as another program reads them from the system
// clipboard: the object stream written for a copy reads back as the same
// objects, and bytes that are no such tree (another format, cut short, a
// tree of something else) give nothing to paste.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/docfile.h"
#include "app/grarect.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/archive.h"
#include "si/except.h"
#include "si/filewrite.h"
#include "tests/app/selecttest.h"
#include "tests/support/scratchdir.h"
#include "w32/clipboard.h"
#include "w32/kernel.h"

namespace {

class ClipboardStreamTest : public CSelectObjectTest {
protected:
    void SetUp() override
    {
        CSelectObjectTest::SetUp();
        LiveEdit(200, 200);
        a = Rect(layer, 10, 10, 40, 30);
        b = Rect(layer, 60, 20, 100, 50);
    }
    void TearDown() override
    {
        a = b = CTreeNodeRef();
        CSelectObjectTest::TearDown();
    }
    // The bytes the clipboard holds in the object stream's format.
    static std::string StreamBytes()
    {
        std::string out;
        if (!OpenClipboard(nullptr))
            return out;
        HANDLE block = GetClipboardData(RegisterClipboardFormatA("Zuvi-1.0-stream"));
        if (block != nullptr) {
            const char* bytes = static_cast<const char*>(GlobalLock(block));
            out.assign(bytes, GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return out;
    }
    static void PutStream(const std::string& bytes)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(RegisterClipboardFormatA("Zuvi-1.0-stream"), block);
        CloseClipboard();
    }
    // An archive of one object on the clipboard.
    static void PutArchive(const ZuObjectRef& object)
    {
        ZuFileWriteRef out(ZuNew<ZuFileWrite>());
        out->Open(ZuStringRef("clipboard:stream"), false);
        ZuArchiveRef archive(ZuNew<ZuArchive>());
        archive->SetOutput(out);
        ZuStorageRef(archive) << object;
        archive->Reset();
        out->Sync();
        out->Close();
    }
    CTreeNodeRef a, b;
};

} // namespace

TEST_F(ClipboardStreamTest, CopiedObjectsReadBackAndOtherBytesGiveNothing)
{
    Select({a, b});
    ASSERT_TRUE(sel->Copy());
    ASSERT_TRUE(shell.clipboard.IsValid());
    ASSERT_TRUE(App::WriteClipboardTree(shell.clipboard));
    const std::string good = StreamBytes();
    ASSERT_GT(good.size(), 16u);

    const CTreeRef back = App::ReadClipboardTree();
    ASSERT_TRUE(back.IsValid());
    std::vector<CGraObjectRef> objects;
    for (CTreeNodeRef n = back->RetRoot()->RetFirstChild(); n.IsValid(); n = n->RetNext())
        objects.push_back(CGraObjectRef(n->RetObject()));
    ASSERT_EQ(objects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(objects[i]->IsKindOf(CGraRectRef::RetRuntime()));
        const CGraObjectRef original = Object(i == 0 ? a : b);
        EXPECT_EQ(objects[i]->GetHandlePosition(0).x, original->GetHandlePosition(0).x);
        EXPECT_EQ(objects[i]->GetHandlePosition(0).y, original->GetHandlePosition(0).y);
    }

    // A tree whose copied node holds no drawing object.
    CTreeRef odd = ZuNew<CTree>();
    CTreeNodeRef root;
    odd->GetNode(root, -1, -1);
    CTreeNodeRef node = ZuNew<CTreeNode>();
    node->SetObject(ZuObjectRef(ZuStringRef("pas un objet")));
    node->InsertLastChild(root);
    struct Case {
        const char* what;
        std::function<void()> put;
    } const cases[] = {
        {"bytes of no archive", [] { PutStream("pas un flux d'objets"); }},
        {"the stream cut short", [&] { PutStream(good.substr(0, good.size() / 2)); }},
        {"an archive of a string", [] { PutArchive(ZuObjectRef(ZuStringRef("texte"))); }},
        {"an empty tree", [] { PutArchive(ZuObjectRef(ZuNew<CTree>())); }},
        {"a tree of a string", [&] { PutArchive(ZuObjectRef(odd)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.put();
        EXPECT_TRUE(App::ReadClipboardTree().IsInvalid());
    }
    // Nothing on the clipboard in the format: nothing either.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(App::ReadClipboardTree().IsInvalid());
}

// Boxes and handles of drawing objects, compared whole.
bool SameObject(const CGraObjectRef& a, const CGraObjectRef& b)
{
    if (a->RetRuntime() != b->RetRuntime() || a->GetHandleCount() != b->GetHandleCount())
        return false;
    const DRect p = a->GetBoundingBox(), q = b->GetBoundingBox();
    if (p.x1 != q.x1 || p.y1 != q.y1 || p.x2 != q.x2 || p.y2 != q.y2)
        return false;
    for (int i = 0; i < a->GetHandleCount(); ++i)
        if (a->GetHandlePosition(i).x != b->GetHandlePosition(i).x ||
            a->GetHandlePosition(i).y != b->GetHandlePosition(i).y)
            return false;
    return true;
}

// A copy of a few hundred objects of several kinds: its stream goes onto
// the clipboard with its bytes copied a bounded number of times (the block
// grows ahead of the archive's pieces, where it was copied whole at each
// piece), and the bytes are those of the same tree's archive in a file.
// The copies are measured a few hundred at a time, each box what the
// object measured alone has; what reads back from the clipboard, and what
// a paste puts on the page, are the same objects.
TEST_F(ClipboardStreamTest, ABigCopyIsWrittenOnceAndComesBackTheSame)
{
    std::vector<CTreeNodeRef> originals{a, b};
    for (int i = 0; i < 450; ++i) {
        const double x = 5.0 + (i % 30) * 6.0, y = 5.0 + (i / 30) * 12.0;
        originals.push_back(i % 3 == 2 ? Poly(layer, {{x, y}, {x + 4, y + 7}, {x + 1, y + 9}})
                                       : Rect(layer, x, y, x + 3.0 + i % 4, y + 5.0));
    }
    originals.push_back(Text(layer, "copie", 0));
    Select(originals);
    ASSERT_TRUE(sel->Copy());
    const CTreeRef copied = shell.clipboard;
    std::vector<CGraObjectRef> copies;
    for (CTreeNodeRef n = copied->RetRoot()->RetFirstChild(); n.IsValid(); n = n->RetNext())
        copies.push_back(CGraObjectRef(n->RetObject()));
    ASSERT_EQ(copies.size(), originals.size());
    for (size_t i = 0; i < copies.size(); ++i)
        ASSERT_TRUE(SameObject(copies[i], Object(originals[i]))) << "copy " << i;

    const uint64_t moved_before = W32_GlobalBytesCopied();
    ASSERT_TRUE(App::WriteClipboardTree(copied));
    const uint64_t moved = W32_GlobalBytesCopied() - moved_before;
    const std::string bytes = StreamBytes();
    ASSERT_GT(bytes.size(), 200000u);
    EXPECT_LT(moved, 2 * uint64_t(bytes.size()));

    const ScratchDir scratch;
    const std::string name = scratch.Path() + "/copie.lumbra";
    ASSERT_TRUE(WriteArchiveFile(ZuStringRef(name.c_str()),
                                 [&](const ZuStorageRef& s) { s << ZuObjectRef(copied); }, {}));
    std::ifstream file(name, std::ios::binary);
    const std::string archived{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    EXPECT_TRUE(bytes == archived) << bytes.size() << " bytes against " << archived.size();

    const CTreeRef back = App::ReadClipboardTree();
    ASSERT_TRUE(back.IsValid());
    size_t read = 0;
    for (CTreeNodeRef n = back->RetRoot()->RetFirstChild(); n.IsValid(); n = n->RetNext(), ++read)
        ASSERT_TRUE(read < copies.size() && SameObject(CGraObjectRef(n->RetObject()), copies[read]))
            << "read back " << read;
    EXPECT_EQ(read, copies.size());

    sel->EndSelection();
    ASSERT_TRUE(sel->Paste());
    EXPECT_EQ(sel->GetSelectedCount(), int(originals.size()));
    const std::vector<CTreeNode*> children = Children(layer);
    ASSERT_EQ(children.size(), 2 * originals.size());
    for (size_t i = 0; i < originals.size(); ++i) {
        const CGraObjectRef pasted = Object(CTreeNodeRef(children[originals.size() + i]));
        EXPECT_EQ(pasted->GetEditMode(), 1);
        ASSERT_TRUE(SameObject(pasted, Object(originals[i]))) << "pasted " << i;
    }
}
