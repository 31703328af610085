// The copied objects as another program reads them from the system
// clipboard: the object stream written for a copy reads back as the same
// objects, and bytes that are no such tree (another format, cut short, a
// tree of something else) give nothing to paste.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/grarect.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/archive.h"
#include "si/except.h"
#include "si/filewrite.h"
#include "tests/app/selecttest.h"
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
