/*
 * Checks where debugger text and message boxes go: to standard error by default, or to a
 * DebugCapture while one lives. ZUVI_DEBUG_OUTPUT decides whether the default way shows debugger
 * text, so each test that depends on it sets it through a scoped object that restores the old
 * value. The last test checks the button that counts as first for each box type.
 */
#include "w32/debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/debugcapture.h"

namespace {

// Sets ZUVI_DEBUG_OUTPUT for as long as it lives (unset: null).
class DebugOutputVariable {
public:
    explicit DebugOutputVariable(const char* value)
    {
        // The value is copied because setenv and unsetenv may invalidate the pointer getenv
        // returned. The flag tells a variable that was unset from one that was set to an empty
        // text.
        if (const char* old = std::getenv("ZUVI_DEBUG_OUTPUT")) {
            had = true;
            previous = old;
        }
        if (value != nullptr)
            setenv("ZUVI_DEBUG_OUTPUT", value, 1);
        else
            unsetenv("ZUVI_DEBUG_OUTPUT");
    }
    ~DebugOutputVariable()
    {
        if (had)
            setenv("ZUVI_DEBUG_OUTPUT", previous.c_str(), 1);
        else
            unsetenv("ZUVI_DEBUG_OUTPUT");
    }

private:
    bool had = false;
    std::string previous;
};

} // namespace

TEST(W32Debug, TheDefaultSinkWritesToStandardError)
{
    DebugOutputVariable shown("1");
    testing::internal::CaptureStderr();
    OutputDebugStringA("piece one, ");
    OutputDebugStringA("piece two\n");
    int answer = MessageBoxA(nullptr, "Something happened", "Warning", MB_YESNO);
    int ok = MessageBoxA(nullptr, "line\n", nullptr, MB_OK);
    std::string err = testing::internal::GetCapturedStderr();
    // Debugger text is written as it stands, so the two pieces join into one line. A box gets a
    // line end only if its text lacks one: "line\n" is not followed by an empty line. A null
    // caption becomes "Error".
    EXPECT_EQ(err, "piece one, piece two\n[Warning] Something happened\n[Error] line\n");
    // Nobody presses a button here: the answer is the box type's first one, Yes for MB_YESNO.
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(ok, IDOK);
}

TEST(W32Debug, DebuggerOutputIsShownOnlyWhenAskedFor)
{
    // Boxes are always shown; the debugger output only with the variable
    // set to something other than "" or "0".
    struct Case {
        const char* value;
        bool shown;
    } const cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        // Built anew in each pass, so every case starts from the variable as it was before the
        // test.
        DebugOutputVariable variable(c.value);
        EXPECT_EQ(W32_DebugOutputShown(), c.shown);
        // A text is wanted where it is shown, or while a sink of the
        // program's takes it, and no longer once that sink is gone.
        EXPECT_EQ(W32_DebugStringsWanted(), c.shown);
        {
            DebugCapture capture;
            EXPECT_TRUE(W32_DebugStringsWanted());
        }
        EXPECT_EQ(W32_DebugStringsWanted(), c.shown);
        // Started once the capture above is gone, so that both texts take the default way. With
        // "0" only "[Note] box\n" is expected, with "1" it is "trace\n[Note] box\n".
        testing::internal::CaptureStderr();
        OutputDebugStringA("trace\n");
        MessageBoxA(nullptr, "box", "Note", MB_OK);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.shown ? "trace\n" : "") + "[Note] box\n");
    }
}

TEST(W32Debug, ACaptureSeesEverythingAndChoosesAnswers)
{
    // With debugger output switched on, text absent from standard error must have been taken by a
    // capture, not dropped because of the variable.
    DebugOutputVariable shown("1");
    testing::internal::CaptureStderr();
    {
        DebugCapture capture;
        OutputDebugStringA("trace");
        // The capture's answer is what MessageBoxA returns, so it has to be set before the box is
        // raised.
        capture.answer = IDNO;
        EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Question", MB_YESNOCANCEL), IDNO);
        ASSERT_EQ(capture.Entries().size(), 2u);
        EXPECT_EQ(capture.DebugText(), "trace");
        EXPECT_EQ(capture.LastBox().caption, "Question");
        EXPECT_EQ(capture.LastBox().text, "Save?");
        EXPECT_EQ(capture.LastBox().type, MB_YESNOCANCEL);
        {
            DebugCapture inner; // captures nest
            OutputDebugStringA("inner");
            EXPECT_EQ(inner.DebugText(), "inner");
        }
        OutputDebugStringA(" again");
        // The outer capture takes up again where it stopped and has nothing of "inner", which went
        // to the innermost one alone.
        EXPECT_EQ(capture.DebugText(), "trace again");
    }
    OutputDebugStringA("after\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
}

TEST(W32Debug, FirstButtonsOfEveryBoxType)
{
    EXPECT_EQ(W32_FirstButton(MB_OK), IDOK);
    EXPECT_EQ(W32_FirstButton(MB_OKCANCEL), IDOK);
    // The icon flag shares the type word with the buttons and must not change the choice.
    EXPECT_EQ(W32_FirstButton(MB_ABORTRETRYIGNORE | MB_ICONERROR), IDABORT);
    EXPECT_EQ(W32_FirstButton(MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(W32_FirstButton(MB_YESNO), IDYES);
    EXPECT_EQ(W32_FirstButton(MB_RETRYCANCEL), IDRETRY);
}
