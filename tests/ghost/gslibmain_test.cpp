#include "ghost/gscontext.h"
#include "ghost/gslibmain.h"
#include "si/typedef.h"

#include "tests/support/objmodel.h"
#include "tests/support/scratchdir.h"
#include "tests/support/stepsapart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string ErrorText(GSLib& lib, int size = 200)
{
    char buffer[200];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(lib.GetErrorText(buffer, size), 0);
    return buffer;
}

std::string TakeOutput(GSLib& lib)
{
    std::string out(static_cast<size_t>(lib.GetOutputLength()) + 1, '\0');
    EXPECT_TRUE(lib.ReadOutput(&out[0], static_cast<int>(out.size())));
    out.resize(std::strlen(out.c_str()));
    return out;
}

} // namespace

// Starting needs the library's directory, a string of the runtime.
class GSLibStartTest : public ZuviRuntimeTest {};

TEST_F(GSLibStartTest, StartsOnceAndRefusesASecondInit)
{
    GSLib* lib = StartGhostscript();
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(lib->IsInitialised());
    EXPECT_TRUE(GSLazyStart());
    EXPECT_EQ(StartGhostscript(), lib);
    EXPECT_EQ(GSRetLib(), lib);
    // The display device is open at 72 dpi, 24-bit rows.
    EXPECT_NE(lib->RetDisplayDevice(), nullptr);
    EXPECT_GE(lib->RetDisplayRaster(), 3 * lib->RetDisplayWidth());

    char* argv[] = {const_cast<char*>("gs")};
    EXPECT_EQ(lib->Init(1, argv), 1);
    EXPECT_EQ(ErrorText(*lib), "Already initialized");
    EXPECT_EQ(lib->RetLastResult(), 0);
    // Still the same running interpreter.
    EXPECT_EQ(lib->Execute("1 2 add pop\n", 12), 0);
}

// The early start, alone or after the program began loading the
// interpreter's library.
static void CheckEarlyStart(bool load_first)
{
    if (load_first) {
        GSLoadEarly();
        GSLoadEarly(); // begun already: nothing more
    }
    GSStartEarly();
    GSStartEarly(); // begun already: nothing more
    // The first question waits for the start.
    GSLib* lib = GSRetLib();
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(lib->IsInitialised());
    EXPECT_NE(lib->RetDisplayDevice(), nullptr);
    EXPECT_EQ(StartGhostscript(), lib);
    EXPECT_TRUE(GSLazyStart());
    GSStartEarly(); // started: nothing more
    GSLoadEarly();
    EXPECT_EQ(GSRetLib(), lib);
    lib->ClearOutput();
    const char text[] = "(ran) print flush\n";
    EXPECT_EQ(lib->Execute(text, sizeof text - 1), 0);
    EXPECT_EQ(TakeOutput(*lib), "ran");
}

TEST_F(GSLibStartTest, AnEarlyStartAnswersAsTheOrdinaryStartDoes)
{
    CheckEarlyStart(false);
}

TEST_F(GSLibStartTest, AnEarlyLoadServesTheStart)
{
    CheckEarlyStart(true);
}

TEST_F(GSLibStartTest, AnEarlyStartLeftRunningEndsWithTheProcess)
{
    // Nothing asks for the interpreter: the process must still end
    // cleanly, its start finished or not.
    GSStartEarly();
}

// The program begins the load before the library's services start, and a
// process may end before anything asks for the interpreter.
TEST(GSLibTest, ALoadBegunBeforeTheServicesEndsWithTheProcess)
{
    GSLoadEarly();
}

TEST_F(GSLibStartTest, ArgumentsInTheirOrder)
{
    char* argv[16];
    char storage[2000];
    ASSERT_EQ(GSBuildArguments(argv, 16, storage, sizeof storage), 11);
    EXPECT_STREQ(argv[0], "gs");
    std::string inc1 = argv[1], inc2 = argv[2];
    EXPECT_EQ(inc1.substr(0, 2), "-I");
    EXPECT_EQ(inc1.substr(inc1.size() - 3), "/gs");
    EXPECT_EQ(inc2, inc1 + "/fonts");
    // The fonts folder is read in the sandbox.
    EXPECT_EQ(std::string(argv[3]), "--permit-file-read=" + inc2.substr(2) + "/*");
    const char* rest[] = {
        "-sDEVICE=display", "-dDisplayFormat=16#30804", "-r72", "-dSAFER", "-dQUIET", "-dNOPROMPT",
        "-dNOPAUSE"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(argv[4 + i], rest[i]);
    // A storage too small gives no vector rather than a cut one.
    EXPECT_EQ(GSBuildArguments(argv, 16, storage, 20), 0);
}

TEST(GSLibTest, ExecuteBeforeInitIsRefused)
{
    GSLib lib;
    EXPECT_EQ(lib.Execute("showpage\n", 9), 1);
    EXPECT_EQ(ErrorText(lib), "GhostScript not initialised");
    EXPECT_FALSE(lib.IsInitialised());
}

TEST(GSLibTest, ErrorTextAlwaysEndsWithAZero)
{
    GSLib lib;
    lib.Execute("x", 1);
    // A short buffer gets the text's beginning and a zero.
    EXPECT_EQ(ErrorText(lib, 5), "Ghos");
    EXPECT_EQ(ErrorText(lib, 1), "");
    char untouched = 'u';
    EXPECT_EQ(lib.GetErrorText(&untouched, 0), 0);
    EXPECT_EQ(untouched, 'u');
}

TEST(GSLibTest, ReadOutputNeedsRoomForAllOfIt)
{
    GSLib lib;
    char hello[] = "hello";
    char world[] = " world";
    EXPECT_EQ(lib.Callback(GSLib::GS_MESSAGE_STDOUT, hello, 5), 5);
    EXPECT_EQ(lib.Callback(GSLib::GS_MESSAGE_STDOUT, world, 6), 6);
    ASSERT_EQ(lib.GetOutputLength(), 11);

    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(lib.ReadOutput(buffer, 10));
    EXPECT_EQ(lib.GetOutputLength(), 11);
    EXPECT_EQ(buffer[0], '#');

    // Exactly the length: the bytes, no zero after them.
    EXPECT_TRUE(lib.ReadOutput(buffer, 11));
    EXPECT_EQ(std::string(buffer, 11), "hello world");
    EXPECT_EQ(buffer[11], '#');
    EXPECT_EQ(lib.GetOutputLength(), 0);

    lib.Callback(GSLib::GS_MESSAGE_STDOUT, hello, 5);
    EXPECT_TRUE(lib.ReadOutput(buffer, 16));
    EXPECT_STREQ(buffer, "hello");
    lib.Callback(GSLib::GS_MESSAGE_STDOUT, hello, 5);
    EXPECT_TRUE(lib.ClearOutput());
    EXPECT_EQ(lib.GetOutputLength(), 0);
    EXPECT_EQ(lib.Callback(GSLib::GS_MESSAGE_STDIN, nullptr, 0), 0);
}

TEST(GSLibTest, DeviceMessagesRememberAndForget)
{
    GSLib lib;
    int a = 0, b = 0;
    char* dev_a = reinterpret_cast<char*>(&a);
    char* dev_b = reinterpret_cast<char*>(&b);
    EXPECT_EQ(lib.TakeDevice(), nullptr);
    lib.Callback(GSLib::GS_MESSAGE_DEVICE, dev_a, 1);
    EXPECT_EQ(lib.TakeDevice(), dev_a);
    EXPECT_EQ(lib.TakeDevice(), nullptr);
    lib.Callback(GSLib::GS_MESSAGE_DEVICE, dev_b, 1);
    lib.Callback(GSLib::GS_MESSAGE_DEVICE, dev_b, 0);
    EXPECT_EQ(lib.TakeDevice(), nullptr);
    // No bitmap: no row, whatever the number.
    unsigned char* row = reinterpret_cast<unsigned char*>(&a);
    lib.GetBitmapRow(dev_a, &row, 0);
    EXPECT_EQ(row, nullptr);
}

TEST_F(GSLibStartTest, AnErrorIsReportedAndTheNextTextRuns)
{
    GSLib* lib = StartGhostscript();
    ASSERT_NE(lib, nullptr);
    lib->ClearOutput();
    const char bad[] = "zuvi_no_such_name\n";
    EXPECT_NE(lib->Execute(bad, sizeof bad - 1), 0);
    EXPECT_NE(lib->RetLastResult(), 0);
    EXPECT_NE(TakeOutput(*lib).find("undefined"), std::string::npos);
    const char good[] = "(ran) print flush\n";
    EXPECT_EQ(lib->Execute(good, sizeof good - 1), 0);
    EXPECT_EQ(TakeOutput(*lib), "ran");
    // Twice in a row, still mended.
    EXPECT_NE(lib->Execute(bad, sizeof bad - 1), 0);
    EXPECT_NE(lib->Execute(bad, sizeof bad - 1), 0);
    lib->ClearOutput();
    EXPECT_EQ(lib->Execute(good, sizeof good - 1), 0);
    EXPECT_EQ(TakeOutput(*lib), "ran");
}

TEST_F(GSLibStartTest, ErrorsLeaveNothingBehind)
{
    GSLib* lib = StartGhostscript();
    ASSERT_NE(lib, nullptr);
    auto depth = [lib] {
        lib->ClearOutput();
        const char ask[] = "countexecstack == flush\n";
        EXPECT_EQ(lib->Execute(ask, sizeof ask - 1), 0);
        return TakeOutput(*lib);
    };
    const std::string before = depth();
    const struct {
        const char* text;
        int code;
        const char* report;
    } cases[] = {
        {"1 2 zuvi_no_such_name (after) print flush\n", -21,
         "Unrecoverable error: undefined in zuvi_no_such_name\nOperand stack:\n    1  2\n"},
        {"/p { 1 0 div } def (x) print flush p (after) print flush\n", -23,
         "xUnrecoverable error: undefinedresult in div\nOperand stack:\n    1  0\n"},
        {"(a) cvi\n", -20, "Unrecoverable error: typecheck in cvi\nOperand stack:\n    a\n"},
    };
    for (int round = 0; round < 50; ++round) {
        for (const auto& c : cases) {
            lib->ClearOutput();
            // The error's code; what followed it in the text does not run.
            EXPECT_EQ(lib->Execute(c.text, static_cast<int>(std::strlen(c.text))), c.code);
            EXPECT_EQ(TakeOutput(*lib), c.report);
            const char clear[] = "clear\n";
            EXPECT_EQ(lib->Execute(clear, sizeof clear - 1), 0);
        }
    }
    EXPECT_EQ(depth(), before);
    // A text that closes its own run: the next one still runs.
    const char closing[] = "currentfile closefile\n";
    EXPECT_EQ(lib->Execute(closing, sizeof closing - 1), 0);
    EXPECT_EQ(depth(), before);
    // A text cut in two still runs as one.
    lib->ClearOutput();
    EXPECT_EQ(lib->Execute("(one ", 5), 0);
    EXPECT_EQ(lib->Execute("text) print flush\n", 18), 0);
    EXPECT_EQ(TakeOutput(*lib), "one text");
}

// A save made before a text that fails, or that ends its run, is restored
// afterwards as if nothing had happened: the run begun again after them
// holds nothing newer than the save (a print or image job restores its
// save at its end, whatever its page did). Text run at once or queued.
TEST_F(GSLibStartTest, ASaveMadeBeforeAFailedTextIsRestoredAfterIt)
{
    GSLib* lib = StartGhostscript();
    ASSERT_NE(lib, nullptr);
    const auto level = [lib] {
        lib->ClearOutput();
        const char ask[] = "vmstatus pop pop =only ( ) print currentglobal =only flush\n";
        EXPECT_EQ(lib->Execute(ask, sizeof ask - 1), 0);
        return TakeOutput(*lib);
    };
    const std::string before = level();
    const char* const texts[] = {"zuvi_no_such_name\n", "1 0 div\n", "(a) cvi\n",
                                 "currentfile closefile\n"};
    for (const bool queued : {false, true})
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(queued ? "queued " : "") + text);
            const char save[] = "save /.zuvi.test.vm exch def false setglobal\n";
            ASSERT_EQ(lib->Execute(save, sizeof save - 1), 0);
            if (queued) {
                EXPECT_TRUE(lib->ExecuteQueued(text, int(std::strlen(text))));
                lib->TakeQueuedResult();
            } else {
                lib->Execute(text, int(std::strlen(text)));
            }
            const char restore[] = "clear .zuvi.test.vm restore\n";
            EXPECT_EQ(lib->Execute(restore, sizeof restore - 1), 0);
            EXPECT_EQ(level(), before);
        }
}

// A queued text that ends the interpreter: what the binding says of it,
// its state and its error text, is read after that text ran, on the
// caller's thread (an instance of its own, since it ends).
TEST_F(GSLibStartTest, WhatAQueuedTextEndedIsReadAfterIt)
{
    ASSERT_NE(StartGhostscript(), nullptr);
    char* argv[16];
    char storage[2000];
    const int argc = GSBuildArguments(argv, 16, storage, sizeof storage);
    GSLib lib(true);
    ASSERT_EQ(lib.Init(argc, argv), 0);
    const char quit[] = "quit\n";
    EXPECT_TRUE(lib.ExecuteQueued(quit, sizeof quit - 1));
    EXPECT_EQ(ErrorText(lib), "GhostScript gsdll_execute_cont returns -101");
    EXPECT_FALSE(lib.IsInitialised());
    EXPECT_NE(lib.TakeQueuedResult(), 0);
}

// Ghostscript lets any PostScript write in its temporary folder ($TMPDIR,
// else /tmp), where a scratch folder lies when the tree is built there: the
// file outside then goes to a folder of its own beside it, elsewhere.
static std::string OutsideFolder(const std::string& scratch)
{
    const char* env = std::getenv("TMPDIR");
    const std::string tmp = env != nullptr && *env != 0 ? env : "/tmp";
    if (scratch.compare(0, tmp.size(), tmp) != 0)
        return scratch;
    const std::string folder = "/var/tmp/zuvi-outside-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(GSLibStartTest, PostScriptReachesNoFileOutsideWhatIsPermitted)
{
    // The scratch folder is no folder of the interpreter's.
    ScratchDir scratch;
    GSLib* lib = StartGhostscript();
    ASSERT_NE(lib, nullptr);
    // The cases run on the display device (a context installed by an
    // earlier test first saves its pixels and state), which must survive
    // them: the end finds it again.
    GSContext::Uninstall();
    const char onto[] = "gsave .zuvi.display setdevice\n";
    ASSERT_EQ(lib->Execute(onto, sizeof onto - 1), 0);
    {
        std::ofstream mine("mine.txt");
        mine << "secret";
    }
    const std::string outside_folder = OutsideFolder(scratch.Path());
    const std::string outside = outside_folder + "/outside.txt";
    struct Case {
        std::string text;
        const char* error;
    } const cases[] = {
        {"(evil.txt) (w) file dup (x) writestring closefile\n", "invalidfileaccess"},
        {"(" + outside + ") (w) file dup (x) writestring closefile\n", "invalidfileaccess"},
        {"(mine.txt) (r) file 100 string readstring pop print flush\n", "invalidfileaccess"},
        {"(mine.txt) deletefile\n", "ioerror"},
        {"(mine.txt) (moved.txt) renamefile\n", "ioerror"},
        // A device's output file cannot be opened (the device stays the one
        // the graphics state gives back).
        {"gsave mark /OutputFile (evil.pdf) /pdfwrite finddevice putdeviceprops setdevice\n",
         "invalidfileaccess"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lib->ClearOutput();
        EXPECT_NE(lib->Execute(c.text.c_str(), static_cast<int>(c.text.size())), 0);
        const std::string out = TakeOutput(*lib);
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
        EXPECT_EQ(out.find("secret"), std::string::npos);
        // The gsave of a case is undone; no more, or the state saved before
        // would come back.
        const std::string tidy = c.text.rfind("gsave", 0) == 0 ? "clear grestore\n" : "clear\n";
        lib->Execute(tidy.c_str(), static_cast<int>(tidy.size()));
    }
    for (const char* absent : {"evil.txt", "outside.txt", "evil.pdf", "moved.txt"})
        EXPECT_FALSE(std::filesystem::exists(absent)) << absent;
    EXPECT_FALSE(std::filesystem::exists(outside));
    if (outside_folder != scratch.Path())
        std::filesystem::remove_all(outside_folder);
    EXPECT_TRUE(std::filesystem::exists("mine.txt"));

    // A path permitted is written, and no longer once revoked.
    const char write[] = "(./allowed.txt) (w) file dup (x) writestring closefile\n";
    EXPECT_TRUE(lib->PermitPath(GSLib::GS_FILE_WRITING, "./allowed.txt"));
    EXPECT_EQ(lib->Execute(write, sizeof write - 1), 0);
    EXPECT_TRUE(std::filesystem::exists("allowed.txt"));
    std::filesystem::remove("allowed.txt");
    EXPECT_TRUE(lib->RevokePath(GSLib::GS_FILE_WRITING, "./allowed.txt"));
    EXPECT_NE(lib->Execute(write, sizeof write - 1), 0);
    EXPECT_FALSE(std::filesystem::exists("allowed.txt"));
    lib->Execute("clear\n", 6);
    lib->ClearOutput();
    // The interpreter still runs on the display device.
    const char good[] = "currentdevice .zuvi.display eq { (ran) print } if flush\n";
    EXPECT_EQ(lib->Execute(good, sizeof good - 1), 0);
    EXPECT_EQ(TakeOutput(*lib), "ran");
    const char back[] = "grestore\n";
    lib->Execute(back, sizeof back - 1);
}

TEST_F(GSLibStartTest, BitmapRowsAreBoundedByTheDevice)
{
    GSLib* lib = StartGhostscript();
    ASSERT_NE(lib, nullptr);
    void* dev = lib->RetDisplayDevice();
    unsigned char* row = nullptr;
    lib->GetBitmapRow(dev, &row, 0);
    EXPECT_NE(row, nullptr);
    lib->GetBitmapRow(dev, &row, lib->RetDisplayHeight());
    EXPECT_EQ(row, nullptr);
    lib->GetBitmapRow(dev, &row, -1);
    EXPECT_EQ(row, nullptr);
    lib->LockDevice(dev);
    EXPECT_EQ(lib->RetLockCount(), 1u);
    lib->UnlockDevice(dev);
    EXPECT_EQ(lib->RetLockCount(), 0u);
}

// The interpreters beside the first start on a thread of their own while
// the first goes on running texts; each then answers as one started when
// asked does, with its output its own.
TEST_F(GSLibStartTest, TheBandInterpretersStartWhileTheFirstRuns)
{
    GSLib* first = StartGhostscript();
    ASSERT_NE(first, nullptr);
    GSStartBandLibs(GS_BAND_LIBS);
    first->ClearOutput();
    for (int i = 0; i < 20; ++i) {
        const char text[] = "(.) print flush\n";
        EXPECT_EQ(first->Execute(text, sizeof text - 1), 0);
    }
    EXPECT_EQ(TakeOutput(*first), std::string(20, '.'));
    for (int n = 1; n <= GS_BAND_LIBS; ++n) {
        GSLib* lib = GSBandLib(n);
        ASSERT_NE(lib, nullptr) << n;
        ASSERT_TRUE(lib->IsInitialised()) << n;
        ASSERT_NE(lib->RetDisplayDevice(), nullptr) << n;
        lib->ClearOutput();
        const std::string text = "(" + std::to_string(n) + ") print flush\n";
        EXPECT_EQ(lib->Execute(text.c_str(), int(text.size())), 0);
        EXPECT_EQ(TakeOutput(*lib), std::to_string(n));
    }
    EXPECT_EQ(first->GetOutputLength(), 0);
}

// Band interpreters begun on the chance that a big page comes are let go
// when none came: those no caller took stop and start again when asked;
// one a caller took stays, running. In a process of its own: whether an
// earlier test took them is no matter.
TEST_F(GSLibStartTest, BandInterpretersNoCallerTookAreLetGo)
{
    const auto steps = []() -> std::string {
        if (!StartGhostscript())
            return "no interpreter";
        const auto runs = [](GSLib* lib, const std::string& what) {
            if (!lib || !lib->IsInitialised())
                return false;
            lib->ClearOutput();
            const std::string text = "(" + what + ") print flush\n";
            return lib->Execute(text.c_str(), int(text.size())) == 0 && TakeOutput(*lib) == what;
        };
        if (GSUntakenBandLibs() != 0)
            return "band interpreters before any start";
        GSStartBandLibs(2);
        if (GSUntakenBandLibs() != 2)
            return "the start did not make two";
        if (GSStopUntakenBandLibs() != 2 || GSUntakenBandLibs() != 0)
            return "the stop did not stop both";
        // Begun again; one of them taken, then the others let go.
        GSStartBandLibs(3);
        if (GSUntakenBandLibs() != 3)
            return "the start after a stop did not make three";
        GSLib* const taken = GSBandLib(2);
        if (!runs(taken, "two"))
            return "the second does not run";
        if (GSStopUntakenBandLibs() != 2 || GSUntakenBandLibs() != 0)
            return "the second stop did not stop the two untaken";
        if (GSBandLib(2) != taken || !runs(taken, "two again"))
            return "the one taken did not stay";
        // Asked for, one let go starts again.
        if (!runs(GSBandLib(1), "one") || !runs(GSBandLib(3), "three"))
            return "one let go does not start again when asked";
        return "";
    };
    ExpectStepsPassApart(steps);
}

// The second interpreter runs beside the first and keeps its own: what it
// prints, its display device and its pixels, the first's staying as they
// were, with its queued texts running while the first runs others.
TEST_F(GSLibStartTest, ASecondInterpreterKeepsItsOutputAndDeviceApart)
{
    GSLib* first = StartGhostscript();
    ASSERT_NE(first, nullptr);
    GSLib* second = GSBandLib(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(GSBandLib(1), second);
    EXPECT_EQ(GSRetLib(), first);
    ASSERT_TRUE(second->IsInitialised());
    ASSERT_NE(second->RetDisplayDevice(), nullptr);
    EXPECT_NE(second->RetDisplayDevice(), first->RetDisplayDevice());

    first->ClearOutput();
    second->ClearOutput();
    const char one[] = "(one) print flush\n";
    const char two[] = "(two) print flush\n";
    EXPECT_EQ(first->Execute(one, sizeof one - 1), 0);
    EXPECT_TRUE(second->ExecuteQueued(two, sizeof two - 1));
    EXPECT_EQ(second->TakeQueuedResult(), 0);
    EXPECT_EQ(TakeOutput(*first), "one");
    EXPECT_EQ(TakeOutput(*second), "two");

    // Black painted in the second's device leaves the first's pixels.
    unsigned char* mine = nullptr;
    first->GetBitmapRow(first->RetDisplayDevice(), &mine, 1);
    ASSERT_NE(mine, nullptr);
    const std::string before(reinterpret_cast<char*>(mine), 12);
    const char black[] = "gsave initgraphics erasepage 0 setgray 0 0 4 4 rectfill grestore\n"
                         "gsave newpath fill grestore\n";
    EXPECT_EQ(second->Execute(black, sizeof black - 1), 0);
    unsigned char* theirs = nullptr;
    second->GetBitmapRow(second->RetDisplayDevice(), &theirs, 1);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(theirs), 12), std::string(12, '\0'));
    first->GetBitmapRow(first->RetDisplayDevice(), &mine, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mine), 12), before);
    EXPECT_EQ(first->GetOutputLength(), 0);

    // The others beside it are as many more, each its own, the numbers
    // outside them none.
    std::vector<GSLib*> seen = {first, second};
    for (int n = 2; n <= GS_BAND_LIBS; ++n) {
        GSLib* lib = GSBandLib(n);
        ASSERT_NE(lib, nullptr) << n;
        EXPECT_TRUE(lib->IsInitialised());
        EXPECT_EQ(std::find(seen.begin(), seen.end(), lib), seen.end()) << n;
        EXPECT_EQ(GSBandLib(n), lib);
        seen.push_back(lib);
    }
    EXPECT_EQ(GSBandLib(0), nullptr);
    EXPECT_EQ(GSBandLib(GS_BAND_LIBS + 1), nullptr);
}

TEST(GSViewTypeTest, NamesAndSteps)
{
    struct {
        GSViewType value;
        const char* name;
    } const cases[] = {
        {GS_VIEW_NONE, "GS_VIEW_NONE"},           {GS_VIEW_MONO, "GS_VIEW_MONO"},
        {GS_VIEW_GRAY, "GS_VIEW_GRAY"},           {GS_VIEW_RGB24, "GS_VIEW_RGB24"},
        {GS_VIEW_RGB16_555, "GS_VIEW_RGB16_555"}, {GS_VIEW_RGB16_565, "GS_VIEW_RGB16_565"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(IsValid(c.value));
        EXPECT_STREQ(GSViewTypeRetName(c.value), c.name);
    }
    GSViewType t = GS_VIEW_RGB16_565;
    t++;
    EXPECT_EQ(static_cast<unsigned>(t), 6u);
    EXPECT_FALSE(IsValid(t));
    EXPECT_STREQ(GSViewTypeRetName(t), "?");
    EXPECT_STREQ(GSViewTypeTypeDef->name, "GSViewType");
    EXPECT_STREQ(GSLogCoordTypeDef->name, "GSLogCoord");
    EXPECT_STREQ(GSDevCoordTypeDef->name, "GSDevCoord");
}
