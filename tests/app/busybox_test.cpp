// The busy box ("Ouverture en cours", "Création de l'image en cours"...)
// is never left under a message: when the view tells of a failure, the
// busy box is already gone from the screen.
#include <gtest/gtest.h>

#include <string>

#include "app/pageview.h"
#include "app/questiondlg.h"
#include "si/window.h"
#include "tests/app/shelltest.h"
#include "w32/debug.h"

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
    ASSERT_EQ(texts.size(), 3u);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_FALSE(under[i]) << "the busy box was up under: " << texts[i];
    EXPECT_FALSE(busy->RetWindow()->IsVisible());
}
