/*
 * Checks how errors, debug text, traces and failed assertions are reported, and how an address is
 * described from the zone block that holds it. A DebugCapture local to a test collects message
 * boxes and debug output in place of the real ones. Reports that end the process run in death
 * tests, where a child process dies and its error output is matched against a pattern.
 */
#include "si/error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "si/memzone.h"
#include "tests/support/debugcapture.h"

TEST(Error, ShortSourceNamesDropTheRootAndTheExtension)
{
    EXPECT_STREQ(ZU_SRC_FILE, "tests/si/error_test");
    // A path outside the source root keeps only its base name, while this test's own path keeps
    // its directories below the root.
    constexpr auto outside = Zuvi_MakeSourceName("/elsewhere/dir/thing.cpp");
    EXPECT_STREQ(outside.text, "thing");
    constexpr auto bare = Zuvi_MakeSourceName("plain");
    EXPECT_STREQ(bare.text, "plain");
}

TEST(Error, ErrorPrintShowsFileLineAndMessageInABoxTitledError)
{
    DebugCapture capture;
    Zuvi_ErrorPrint("x", 12, "si/new");
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().caption, "Error");
    EXPECT_EQ(capture.LastBox().text, "si/new:12:error: x\n");
    EXPECT_EQ(capture.LastBox().type, MB_OK);
    // Long messages are not cut.
    std::string long_message(3000, 'm');
    // The line number is printed as a signed value, so -5 appears unchanged.
    Zuvi_ErrorPrint(long_message.c_str(), -5, "si/long");
    EXPECT_EQ(capture.LastBox().text, "si/long:-5:error: " + long_message + "\n");
}

TEST(Error, DebugStringSendsFileLineMessageAndALineBreak)
{
    DebugCapture capture;
    Zuvi_DebugString("hello", 34, "si/object");
    EXPECT_EQ(capture.DebugText(), "si/object:34: hello\n");
    // The line goes out in four separate pieces, which DebugText joins.
    EXPECT_EQ(capture.Entries().size(), 4u);
    EXPECT_TRUE(capture.Boxes().empty());
}

TEST(Error, TraceFormatsUpTo999Characters)
{
    DebugCapture capture;
    Zuvi_Trace("%s=%d", "count", 42);
    // Trace adds no line break of its own, unlike Zuvi_DebugString.
    EXPECT_EQ(capture.DebugText(), "count=42");
    capture.Clear();
    std::string longest(999, 'a');
    Zuvi_Trace("%s", longest.c_str());
    EXPECT_EQ(capture.DebugText(), longest);
    // A text without conversions is its format.
    capture.Clear();
    Zuvi_Trace("CTreeNode::RestoreInstance\n");
    EXPECT_EQ(capture.DebugText(), "CTreeNode::RestoreInstance\n");
}

TEST(ErrorDeath, TraceOfThousandCharactersOrMoreStops)
{
    std::string too_long(1000, 'a');
    EXPECT_DEATH(Zuvi_Trace("%s", too_long.c_str()),
                 "si/error:[0-9]+:error: Failed assertion: size >= 0");
    // So does a text without conversions that long, read by no one.
    const char* const plain = too_long.c_str();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    // The variable is unset inside the death statement, so only the child process loses it and
    // later tests keep their environment.
    EXPECT_DEATH(
        {
            unsetenv("ZUVI_DEBUG_OUTPUT");
            Zuvi_Trace(plain);
        },
        "si/error:[0-9]+:error: Failed assertion: size >= 0");
#pragma GCC diagnostic pop
}

TEST(ErrorDeath, AssertionsStopWithTheExpressionFileAndLine)
{
    int value = 3;
    // This line must stay directly above the assertion, since the expected number is its own plus
    // one.
    int expected_line = __LINE__ + 1;
    EXPECT_DEATH(ZU_ASSERT(value == 4), "tests/si/error_test:" + std::to_string(expected_line) +
                                            ":error: Failed assertion: value == 4");
    EXPECT_DEATH(ZU_NIY(), "tests/si/error_test:[0-9]+:error: NIY");
    EXPECT_DEATH(Zuvi_ErrorAbort("Cannot continue", 1, "si/objectref"),
                 "si/objectref:1:error: Cannot continue");
    ZU_ASSERT(value == 3); // a true assertion does nothing
}

TEST(Error, MemoryInspectorNamesTheBlockOrSaysUnknownAddress)
{
    DebugCapture capture;
    int on_stack = 0;
    EXPECT_STREQ(Zuvi_DebugAboutMemory(&on_stack), "unknown address");
    EXPECT_EQ(capture.LastBox().caption, "Debugger: About Memory");
    EXPECT_EQ(capture.LastBox().text, "unknown address");

    ZuMemZone zone;
    zone.Initialise("Inspected");
    char* p = static_cast<char*>(zone.Alloc(700, "ZuWidget", 88, "si/widget"));
    char expected[100];
    // The address shown lies 8 bytes before the pointer Alloc returned, although the query below
    // passes one 10 bytes inside the block.
    std::snprintf(expected, sizeof expected, "PTR=%lx/TYPE=ZuWidget in 88:si/widget",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p - 8)));
    EXPECT_EQ(std::string(Zuvi_DebugAboutMemory(p + 10)), expected);
    EXPECT_EQ(capture.LastBox().text, expected);

    // Names and files are cut to 50 and 200 characters.
    std::string name(80, 'n');
    std::string file(250, 'f');
    char* q = static_cast<char*>(zone.Alloc(700, name.c_str(), 1, file.c_str()));
    std::string text = Zuvi_DebugAboutMemory(q);
    // The slash-led type label before the 50 letters and the text right after them pin the cut
    // exactly: a 51st letter would break the match.
    EXPECT_NE(text.find("/TYPE=" + std::string(50, 'n') + " in 1:"), std::string::npos);
    // The separator " in 1:" is 6 characters long, so the rest of the text is the file name alone.
    EXPECT_EQ(text.substr(text.find(" in 1:") + 6), std::string(200, 'f'));

    // Once freed, the same address no longer resolves to a block.
    zone.Free(p, 1, "t");
    EXPECT_STREQ(Zuvi_DebugAboutMemory(p + 10), "unknown address");
}
