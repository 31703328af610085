// The interpreter's font list as the font pane reads it, with font files
// the program does not control beside good ones: another package's file
// may be no font, name its face with a string or a number, be cut short,
// be a folder or unreadable. Each such file leaves its own face out, and
// nothing else: the good faces are all listed, with their other names, and
// the interpreter keeps no stream open and no item on its stack.
#include "app/graport.h"
#include "ghost/gscontext.h"
#include "ghost/gslibmain.h"
#include "si/string.h"
#include "tests/app/newobject.h"
#include "tests/support/objmodel.h"
#include "tests/support/openfiles.h"
#include "tests/support/scratchdir.h"
#include "tests/support/selfrun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The text as a PostScript string.
std::string Quoted(const std::string& text)
{
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

class FontListTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        context = Make<GSContextRef>();
        ASSERT_TRUE(context->CreateContext(40, 40, GS_VIEW_RGB24));
        port = Make<CGraPortRef>();
        port->SetTarget(context);
        ASSERT_TRUE(port->InitBinaryMode());
    }
    void TearDown() override
    {
        port = CGraPortRef();
        context = GSContextRef();
        ZuviRuntimeTest::TearDown();
    }
    // What the interpreter prints running the text.
    std::string Run(const std::string& text)
    {
        context->ClearOutput();
        EXPECT_TRUE(context->ExecuteText(text.c_str(), int(text.size())));
        char out[256] = {};
        context->ReadOutput(out, int(sizeof out) - 1);
        return out;
    }
    int Depth() { return std::atoi(Run("count =only flush\n").c_str()); }
    // The faces listed and the other names with their faces.
    bool List(std::set<std::string>& faces, std::map<std::string, std::string>& aliases)
    {
        ZuListRef names;
        aliases.clear();
        faces.clear();
        const bool ok = port->GetFontList(names, &aliases);
        ZuObjectRef item;
        for (unsigned i = 0; names.IsValid() && names->Get(i, item); ++i)
            faces.insert(ZuStringRef(item)->AccessLatin());
        return ok;
    }

    GSContextRef context;
    CGraPortRef port;
};

TEST_F(FontListTest, OddFontFilesLeaveOnlyTheirOwnFaceOut)
{
    std::set<std::string> system;
    std::map<std::string, std::string> systemAliases;
    ASSERT_TRUE(List(system, systemAliases));
    ASSERT_GT(system.size(), 10u);

    ScratchDir dir;
    const std::string binary = [] {
        std::string bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += char((i * 37 + 11) & 0xff);
        return bytes;
    }();
    // A name of the font map, the file it loads (or "/" and the name it
    // aliases), the file's bytes, and the face it is listed as (none: left
    // out).
    struct Entry {
        const char* name;
        const char* file;
        std::string bytes;
        const char* face;
    } const entries[] = {
        {"ZuviGoodText", "good.pfa",
         "%!PS-AdobeFont-1.0: ZuviGoodText 001\n/FontName /ZuviGoodText def\n", "ZuviGoodText"},
        {"ZuviGoodOlder", "good.pfa", "", "ZuviGoodText"},
        {"ZuviGoodBinary", "good.pfb",
         std::string("\x80\x01\x40\x00\x00\x00", 6) +
             "%!PS-AdobeFont-1.0\n/FontName /ZuviGoodBinary def\n" + binary,
         "ZuviGoodBinary"},
        {"ZuviGoodTables", "good.ttf", std::string("\x00\x01\x00\x00\x00\x0c", 6) + binary,
         "ZuviGoodTables"},
        {"ZuviOddString", "string.pfa", "%!PS-AdobeFont-1.0\n/FontName (ZuviOddString) def\n",
         nullptr},
        {"ZuviOddNumber", "number.pfa", "%!PS-AdobeFont-1.0\n/FontName 123 def\n", nullptr},
        {"ZuviOddExecutable", "exec.pfa", "%!PS-AdobeFont-1.0\n/FontName ZuviOdd def\n", nullptr},
        {"ZuviOddNone", "none.pfa", "%!PS-AdobeFont-1.0\n/FontType 1 def\n", nullptr},
        {"ZuviOddCut", "cut.pfa", "%!PS-AdobeFont-1.0\n/FontName /ZuviOddC", nullptr},
        {"ZuviOddUnended", "unended.pfa", "%!PS-AdobeFont-1.0\n/FontName <4142", nullptr},
        {"ZuviOddBinary", "binary.pfa", "/FontName " + binary, nullptr},
        {"ZuviOddEmpty", "empty.pfa", "", nullptr},
        {"ZuviOddLong", "long.pfa", "/FontName /" + std::string(300, 'L') + " def\n", nullptr},
        {"ZuviOddBeyond", "beyond.pfa", std::string(8180, ' ') + "/FontName /ZuviOddBeyond def\n",
         nullptr},
        {"ZuviOddFolder", "folder.pfa", "", nullptr},
        {"ZuviOddUnreadable", "unreadable.pfa", "", nullptr},
        {"ZuviOddMissing", "missing.pfa", "", nullptr},
        {"ZuviOddAlias", "/ZuviOddString", "", nullptr},
    };
    for (const Entry& e : entries)
        if (e.file[0] != '/' && !e.bytes.empty())
            std::ofstream(dir.Path() + "/" + e.file, std::ios::binary) << e.bytes;
    std::ofstream(dir.Path() + "/empty.pfa").close();
    ASSERT_EQ(mkdir((dir.Path() + "/folder.pfa").c_str(), 0755), 0);
    // Opened, it answers no byte (whoever reads it).
    ASSERT_EQ(symlink("/proc/self/mem", (dir.Path() + "/unreadable.pfa").c_str()), 0);

    GSLib* lib = GSRetLib();
    ASSERT_NE(lib, nullptr);
    const std::string permitted = dir.Path() + "/*";
    ASSERT_TRUE(lib->PermitPath(GSLib::GS_FILE_READING, permitted.c_str()));
    std::string map, names = "[";
    for (const Entry& e : entries) {
        map += std::string("/") + e.name + " " +
               (e.file[0] == '/' ? e.file : Quoted(dir.Path() + "/" + e.file)) +
               " .definefontmap\n";
        names += std::string(" /") + e.name;
    }
    names += " ]";
    Run(map);

    const int depth = Depth();
    const int files = OpenFiles();
    std::set<std::string> faces;
    std::map<std::string, std::string> aliases;
    const bool listed = List(faces, aliases);
    EXPECT_EQ(Depth(), depth);
    EXPECT_EQ(OpenFiles(), files);
    // Taken out of the shared interpreter's font map again.
    Run("currentglobal true setglobal " + names +
        " { dup Fontmap exch undef /Font /Category findresource /.Instances get exch undef }"
        " forall setglobal\n");
    lib->RevokePath(GSLib::GS_FILE_READING, permitted.c_str());

    EXPECT_TRUE(listed);
    for (const std::string& face : system)
        EXPECT_EQ(faces.count(face), 1u) << face;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const bool own = e.face != nullptr && e.name == std::string(e.face);
        EXPECT_EQ(faces.count(e.name), own ? 1u : 0u);
        // Another name of a listed face is kept with it.
        EXPECT_EQ(aliases.count(e.name), e.face != nullptr && !own ? 1u : 0u);
        if (e.face != nullptr && !own) {
            EXPECT_EQ(aliases[e.name], e.face);
        }
    }
    EXPECT_EQ(faces.size(), system.size() + 3);
}

// Files of other kinds named by a font map on the interpreter's search
// path: a named pipe (and a link to one), whose opening waits for a writer
// for ever, a device, a socket, a folder. The start, the font list and a
// text drawn in such a face each answer at once: the file is left out, as
// any odd file, and the others are listed. A font map that is itself a pipe
// is passed over the same way, the maps of the other folders read. The map is read at the
// interpreter's start, the process's one: the test program runs itself
// with the test below, under a watchdog that turns a wait into a failure.
TEST_F(FontListTest, FilesOfOtherKindsOnTheSearchPathAreLeftOutWithoutAWait)
{
    ScratchDir dir;
    const std::string d = dir.Path();
    ASSERT_EQ(mkfifo((d + "/fifo.pfa").c_str(), 0644), 0);
    ASSERT_EQ(symlink((d + "/fifo.pfa").c_str(), (d + "/link.pfa").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (d + "/zero.pfa").c_str()), 0);
    ASSERT_EQ(mkdir((d + "/folder.pfa").c_str(), 0755), 0);
    {
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Bound by a name relative to the folder: a clone's scratch folder
        // may lie deeper than a socket's address can name.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket.pfa");
        const int here = open(".", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(here, 0);
        ASSERT_EQ(chdir(d.c_str()), 0);
        const int bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ASSERT_EQ(fchdir(here), 0);
        close(here);
        ASSERT_EQ(bound, 0);
        close(s);
    }
    ASSERT_EQ(mkfifo((d + "/late.pfa").c_str(), 0644), 0);
    // A folder ahead of it on the path whose font map is itself a pipe.
    ASSERT_EQ(mkdir((d + "/piped").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((d + "/piped/Fontmap").c_str(), 0644), 0);
    std::ofstream(d + "/good.pfa") << "%!PS-AdobeFont-1.0: ZuviGoodFace 001\n"
                                      "/FontName /ZuviGoodFace def\n";
    std::ofstream(d + "/Fontmap") << "/ZuviOddFifo (fifo.pfa) ;\n"
                                     "/ZuviOddLink (link.pfa) ;\n"
                                     "/ZuviOddZero (zero.pfa) ;\n"
                                     "/ZuviOddSocket (socket.pfa) ;\n"
                                     "/ZuviOddFolder (folder.pfa) ;\n"
                                     "/ZuviOddAbsolute (" +
                                         d +
                                         "/fifo.pfa) ;\n"
                                         "/ZuviGoodFace (good.pfa) ;\n"
                                         "/ZuviGoodAlias /ZuviOddFifo ;\n";
    std::string output;
    EXPECT_TRUE(RunDisabledTestApart("GS_LIB='" + d + "/piped:" + d + "'",
                                     "FontListTest.DISABLED_FilesOfOtherKindsInChild", 60,
                                     d + "/child.log", output))
        << output;
}

TEST_F(FontListTest, DISABLED_FilesOfOtherKindsInChild)
{
    const char* lib = std::getenv("GS_LIB");
    ASSERT_NE(lib, nullptr);
    std::set<std::string> faces;
    std::map<std::string, std::string> aliases;
    ASSERT_TRUE(List(faces, aliases));
    EXPECT_EQ(faces.count("ZuviGoodFace"), 1u);
    for (const char* odd : {"ZuviOddFifo", "ZuviOddLink", "ZuviOddZero", "ZuviOddSocket",
                            "ZuviOddFolder", "ZuviOddAbsolute", "ZuviGoodAlias"}) {
        EXPECT_EQ(faces.count(odd), 0u) << odd;
        EXPECT_EQ(aliases.count(odd), 0u) << odd;
    }
    // A pipe the map is given after the start is left out as well.
    GSLib* gs = GSRetLib();
    ASSERT_NE(gs, nullptr);
    const std::string folder = std::string(lib).substr(std::string(lib).rfind(':') + 1);
    Run("/ZuviOddLate (" + folder + "/late.pfa) .definefontmap\n");
    ASSERT_TRUE(List(faces, aliases));
    EXPECT_EQ(faces.count("ZuviOddLate"), 0u);
    EXPECT_EQ(faces.count("ZuviGoodFace"), 1u);
    // Drawn in the interpreter's substitute.
    for (const char* odd : {"ZuviOddFifo", "ZuviOddLate", "ZuviGoodAlias"}) {
        CFontDefRef font = Make<CFontDefRef>();
        font->SetName(ZuStringRef(odd));
        font->SetScale(12.0);
        port->SetFont(font);
        EXPECT_TRUE(port->DrawText(DPoint{2, 10}, 0.0, "Ab", 2)) << odd;
    }
}

} // namespace
