// The busy box ("Ouverture en cours", "Création de l'image en cours"...)
// is never left under a message: when the view tells of a failure, the
// busy box is already gone from the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app/grarect.h"
#include "app/pageview.h"
#include "app/questiondlg.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/except.h"
#include "si/window.h"
#include "tests/app/shelltest.h"
#include "tests/support/scratchdir.h"
#include "w32/debug.h"
#include "w32/printdlg.h"

// A rectangle that, when asked, throws while it is stored or drawn: a
// fault of the program in the middle of a task.
ZU_HANDLE(TThrowingRect, CGraRect)
class TThrowingRect : public CGraRect {
    ZU_CLASS(TThrowingRect, CGraRect)
public:
    TThrowingRect() {}
    bool Draw(CGraPortRef& port, int flags) override
    {
        if (throwing)
            throw ZuExcObject(ZuExcObject::ZU_OBJ_WRONG_CLASS, this);
        return CGraRect::Draw(port, flags);
    }
    static bool throwing;

protected:
    void StoreInstance(const ZuStorageRef& storage) override
    {
        if (throwing)
            throw ZuExcObject(ZuExcObject::ZU_OBJ_WRONG_CLASS, this);
        CGraRect::StoreInstance(storage);
    }
};
ZU_CLASS_END(TThrowingRect)
ZU_IMPLEMENT_CLASS(TThrowingRect, "tests/app/busybox_test", ZU_CLASS_PLAIN)
bool TThrowingRect::throwing = false;

namespace {

class BusyBoxTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        busy = app->RetQuestionWait();
        W32_SetDebugSink(Sink, this, &previous, &previous_context);
    }
    void TearDown() override
    {
        W32_SetDebugSink(previous, previous_context);
        busy = CQuestionDlgRef();
        ShellTest::TearDown();
    }
    CPageViewRef View() const { return CPageViewRef(Main()->RetPageView()); }

    // At each message: whether the busy box was on the screen then.
    static int Sink(void* context, W32_DebugKind kind, LPCSTR, LPCSTR text, UINT type)
    {
        auto* self = static_cast<BusyBoxTest*>(context);
        if (kind == W32_MESSAGE_BOX) {
            self->texts.push_back(text);
            const ZuWindowRef w = self->busy.IsValid() ? self->busy->RetWindow() : ZuWindowRef();
            self->under.push_back(w.IsValid() && w->IsVisible());
        }
        return W32_FirstButton(type);
    }

    CQuestionDlgRef busy;
    std::vector<std::string> texts;
    std::vector<bool> under;
    W32_DebugSink previous = nullptr;
    void* previous_context = nullptr;
};

} // namespace

TEST_F(BusyBoxTest, NoMessageShowsOverTheBusyBox)
{
    ASSERT_TRUE(busy.IsValid());
    const CPageViewRef view = View();
    ASSERT_TRUE(view.IsValid());
    // A file that is not there, an image into a folder that is not there,
    // a device the interpreter does not have: each told in one message.
    EXPECT_FALSE(view->OpenDocument(ZuStringRef("absent.lumbra")));
    const double size[2] = {200.0, 300.0};
    EXPECT_FALSE(
        view->ExportRun(ZuStringRef("absent/image.png"), size, 72, 24, ZuStringRef("png16m"), 0));
    EXPECT_FALSE(
        view->ExportRun(ZuStringRef("image.png"), size, 72, 24, ZuStringRef("pasdetel"), 0));
    // A save the system refuses (a file where the path needs a folder).
    ScratchDir dir;
    std::ofstream("notes.txt") << "notes";
    EXPECT_FALSE(view->SaveDocument(ZuStringRef("notes.txt/plan.lumbra")));
    ASSERT_EQ(texts.size(), 4u);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_FALSE(under[i]) << "the busy box was up under: " << texts[i];
    EXPECT_FALSE(busy->RetWindow()->IsVisible());
}

// A task cut short by a throw (a drawing that throws while it is stored or
// drawn) closes its busy box all the same: the fault the loop tells then
// does not show over it.
TEST_F(BusyBoxTest, ATaskCutShortByAThrowClosesItsBusyBox)
{
    ASSERT_TRUE(busy.IsValid());
    const CPageViewRef view = View();
    ASSERT_TRUE(view.IsValid());
    ScratchDir dir;
    CTreeNodeRef layer;
    view->RetDocument()->GetTree()->GetNode(layer, 0, 0);
    CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
    const TThrowingRectRef rect = ZuNew<TThrowingRect>(Zuvi_app_zone);
    const DPoint corners[2] = {{-20, -20}, {20, 20}};
    rect->SetPoints(corners, 2);
    node->SetObject(rect);
    node->InsertLastChild(layer);
    const double size[2] = {200.0, 300.0};
    W32_ScriptPrintService(0, nullptr);
    const struct {
        const char* what;
        std::function<void()> run;
    } tasks[] = {
        {"save", [&] { view->SaveDocument(ZuStringRef("plan.lumbra")); }},
        {"export",
         [&] { view->ExportRun(ZuStringRef("plan.png"), size, 72, 24, ZuStringRef("png16m"), 0); }},
        {"print",
         [&] {
             PRINTDLGA answer;
             W32_DefaultPrintSettings(&answer);
             answer.Flags |= PD_PRINTTOFILE;
             std::snprintf(answer.szFile, sizeof answer.szFile, "%s", "plan.pdf");
             W32_ScriptPrintDialog(TRUE, &answer);
             view->PrintRun({60.0, 0.785398, 1, false, false});
         }},
    };
    for (const auto& task : tasks) {
        SCOPED_TRACE(task.what);
        TThrowingRect::throwing = true;
        bool thrown = false;
        try {
            task.run();
        } catch (const ZuExcObject&) {
            thrown = true;
        }
        TThrowingRect::throwing = false;
        EXPECT_TRUE(thrown);
        EXPECT_FALSE(busy->RetWindow()->IsVisible());
        // The loop goes on: what the task left goes, as after any event.
        ZuObjectRef::RealiseDeletions();
        Pump();
    }
    W32_ClearPrintScript();
    W32_ScriptPrintService(-1, nullptr);
    EXPECT_TRUE(texts.empty());
}
