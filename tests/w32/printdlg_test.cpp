/*
 * Runs the print settings, the print dialog call and the move of a finished print file, with
 * scripted answers in place of a real printer or window. The fixture points XDG_DESKTOP_DIR at the
 * working directory before each of its tests, and afterwards drops both scripts and puts the
 * variable back, since these outlive a test within the process. The move test works on real files
 * in a scratch folder. The last test stands outside the fixture and looks up functions in a
 * library loaded by name.
 */
#include "w32/module.h"
#include "w32/printdlg.h"
#include "tests/support/scratchdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

class W32PrintDialog : public ::testing::Test {
protected:
    // The default file is the first free name on the desktop: the test's
    // own folder stands for it, so a page the user printed before (or any
    // other run) never takes the name the tests expect.
    void SetUp() override
    {
        // The text is copied before setenv, which may invalidate the pointer getenv returned.
        const char* old = std::getenv("XDG_DESKTOP_DIR");
        had_desktop = old != nullptr;
        if (had_desktop)
            kept_desktop = old;
        setenv("XDG_DESKTOP_DIR", std::filesystem::current_path().c_str(), 1);
    }
    void TearDown() override
    {
        W32_ClearPrintScript();
        W32_ScriptPrintService(-1, nullptr);
        if (had_desktop)
            setenv("XDG_DESKTOP_DIR", kept_desktop.c_str(), 1);
        else
            unsetenv("XDG_DESKTOP_DIR");
    }

private:
    // Tells a variable that was not set from one set to empty text, so TearDown knows whether to
    // restore or unset it.
    bool had_desktop = false;
    std::string kept_desktop;
};

TEST_F(W32PrintDialog, DefaultsFollowThePrintService)
{
    W32_ScriptPrintService(0, nullptr);
    PRINTDLGA s;
    W32_DefaultPrintSettings(&s);
    EXPECT_EQ(s.lStructSize, sizeof s);
    EXPECT_EQ(s.nCopies, 1);
    EXPECT_EQ(s.dMediaWidth, 595.0);
    EXPECT_EQ(s.dMediaHeight, 842.0);
    EXPECT_TRUE(s.Flags & PD_PRINTTOFILE);
    std::string file = s.szFile;
    // The tail "/lumbra.pdf" is 11 characters; the folder before it depends on where the tests
    // run.
    EXPECT_EQ(file.substr(file.size() - 11), "/lumbra.pdf");
    char name[8];
    DWORD size = sizeof name;
    EXPECT_FALSE(GetDefaultPrinterA(name, &size));

    W32_ScriptPrintService(1, "laser");
    W32_DefaultPrintSettings(&s);
    EXPECT_FALSE(s.Flags & PD_PRINTTOFILE);
    EXPECT_STREQ(s.szPrinter, "laser");
    // "laser" and its zero need 6 bytes. The call with 3 fails but writes 6 into size, and the
    // next call passes that size on and succeeds.
    size = 3;
    EXPECT_FALSE(GetDefaultPrinterA(name, &size));
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_STREQ(name, "laser");
}

TEST_F(W32PrintDialog, AnswersWhatTheScriptSays)
{
    PRINTDLGA s;
    W32_DefaultPrintSettings(&s);
    // Unscripted: the settings as they are, confirmed.
    EXPECT_TRUE(PrintDlgA(&s));
    EXPECT_EQ(s.nCopies, 1);

    // A scripted refusal leaves the caller's settings alone, so the 4 copies stay. The count is 1
    // although two calls were made: the unscripted one is not in it.
    W32_ScriptPrintDialog(FALSE, nullptr);
    s.nCopies = 4;
    EXPECT_FALSE(PrintDlgA(&s));
    EXPECT_EQ(s.nCopies, 4);
    EXPECT_EQ(W32_PrintDialogCount(), 1u);

    // Copied before PD_PRINTSETUP is set on s, so the last check of this step shows that the
    // caller's flag outlives the scripted answer.
    PRINTDLGA answer = s;
    answer.nCopies = 2;
    std::strcpy(answer.szFile, "/tmp/x.pdf");
    W32_ScriptPrintDialog(TRUE, &answer);
    s.Flags |= PD_PRINTSETUP;
    EXPECT_TRUE(PrintDlgA(&s));
    EXPECT_EQ(s.nCopies, 2);
    EXPECT_STREQ(s.szFile, "/tmp/x.pdf");
    EXPECT_TRUE(s.Flags & PD_PRINTSETUP);

    PRINTDLGA wrong = s;
    wrong.lStructSize = 3;
    EXPECT_FALSE(PrintDlgA(&wrong));
    EXPECT_FALSE(PrintDlgA(nullptr));
}

TEST_F(W32PrintDialog, AFinishedPrintTakesTheNextFreeNameAndReplacesNothing)
{
    ScratchDir dir;
    const std::string folder = dir.Path() + "/";
    auto spit = [&](const std::string& name, const char* text) {
        std::ofstream(folder + name, std::ios::binary) << text;
    };
    auto slurp = [&](const std::string& name) {
        std::ifstream in(folder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* proposed; // the name the job was prepared with
        const char* taken;    // names taken since, with their text
        // When false, the move is refused, the name stays as proposed and the job's text stays in
        // job.tmp.
        bool moved;
        const char* written;
    } const cases[] = {
        {"lumbra.pdf", "", true, "lumbra.pdf"},
        // Taken by another print, then by the user's own file.
        {"lumbra.pdf", "lumbra.pdf", true, "lumbra-2.pdf"},
        {"lumbra-3.pdf", "lumbra-3.pdf lumbra-4.pdf", true, "lumbra-5.pdf"},
        // A name the user chose is not one of the proposed ones: refused.
        {"mien.pdf", "mien.pdf", false, "mien.pdf"},
        {"lumbra-03.pdf", "lumbra-03.pdf", false, "lumbra-03.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        // Files of the case before would count as taken names here.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            std::filesystem::remove(e.path());
        std::istringstream taken(c.taken);
        std::vector<std::string> names;
        for (std::string n; taken >> n;) {
            spit(n, ("user " + n).c_str());
            names.push_back(n);
        }
        spit("job.tmp", "%PDF-");
        // The name goes in as proposed and comes back as used: with lumbra-3.pdf and lumbra-4.pdf
        // taken, lumbra-3.pdf becomes lumbra-5.pdf.
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s%s", folder.c_str(), c.proposed);
        EXPECT_EQ(W32_MovePrintFile((folder + "job.tmp").c_str(), name) != FALSE, c.moved);
        EXPECT_EQ(std::string(name), folder + c.written);
        EXPECT_EQ(slurp(c.moved ? c.written : "job.tmp"), "%PDF-");
        // Each taken file must still hold its own text, which shows that the move overwrote none
        // of them.
        for (const std::string& n : names)
            EXPECT_EQ(slurp(n), "user " + n);
    }
}

TEST(W32Module, ProcedureAddressesOfALoadedLibrary)
{
    // Needs this library installed where the loader finds it; otherwise the test stops at the
    // assertion.
    HMODULE lib = LoadLibraryA("libgs.so.10");
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(GetProcAddress(lib, "gsapi_revision"), nullptr);
    EXPECT_EQ(GetProcAddress(lib, "no_such_function_here"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "gsapi_revision"), nullptr);
    EXPECT_EQ(GetProcAddress(lib, nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_FALSE(FreeLibrary(nullptr));
}
