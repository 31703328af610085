// Hands arbitrary bytes to the interpreter's font list as a font file: the
// font map gives one name that file, and another name an alias of it, as
// another package may install a file the program does not control. The
// list is read as the font pane reads it. Whatever the bytes, the list is
// had, every face listed without the file is listed still, the file adds
// at most its own face (its two names then kept with it), and the
// interpreter is left as it was found: its stacks as deep as before and no
// file left open.
//
// With FONTLIST_FUZZ_SEEDS set to a directory, the first run writes seeds
// there: font files of each kind the list reads, and odd ones.
#include "app/graport.h"
#include "fuzz/gsdepths.h"
#include "fuzz/harness.h"
#include "ghost/gscontext.h"
#include "ghost/gslibmain.h"
#include "si/classfactory.h"
#include "si/string.h"
#include "tests/support/openfiles.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

// Listing the interpreter's fonts makes the font configuration library
// that it calls keep a block to the end of the process: not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

const char kFace[] = "ZuviFuzzFace";
const char kAlias[] = "ZuviFuzzAlias";

std::string Scratch(const char* what)
{
    return Zuvi_FuzzScratch("lumbra-fontlist-fuzz", what);
}

void WriteSeeds(const ZuFuzzStorageRef&, const char* dir)
{
    const auto seed = [dir](const char* name, const std::string& text) {
        Zuvi_FuzzWriteSeed(dir, name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    seed("text", "%!PS-AdobeFont-1.0: ZuviFuzzFace 001\n/FontName /ZuviFuzzFace def\n");
    seed("other-face", "%!PS-AdobeFont-1.0\n/FontName /ZuviFuzzOther def\n/FontType 1 def\n");
    seed("binary", std::string("\x80\x01\x40\x00\x00\x00", 6) +
                       "%!PS-AdobeFont-1.0\n/FontName /ZuviFuzzFace def\n");
    seed("tables", std::string("\x00\x01\x00\x00\x00\x0c\x00\x80", 8));
    seed("string", "/FontName (ZuviFuzzFace) def\n");
    seed("number", "/FontName 123 def\n");
    seed("procedure", "/FontName { /ZuviFuzzFace } def\n");
    seed("unended", "/FontName <414");
}

struct Listing {
    bool ok = false;
    std::set<std::string> faces;
    std::map<std::string, std::string> aliases;
};

Listing List(const CGraPortRef& port)
{
    Listing out;
    ZuListRef names;
    out.ok = port->GetFontList(names, &out.aliases);
    ZuObjectRef item;
    for (unsigned i = 0; names.IsValid() && names->Get(i, item); ++i)
        out.faces.insert(ZuStringRef(item)->AccessLatin());
    return out;
}

struct Runtime : ZuviFuzzStorageRuntime {
    Runtime()
    {
        Zuvi_FuzzCheck(GSLazyStart() && GSRetLib() != nullptr && GSRetLib()->IsInitialised(),
                       "the interpreter starts");
        context = ZuNew<GSContext>(nullptr, __LINE__, "fuzz/fontlist_fuzz");
        Zuvi_FuzzCheck(context->CreateContext(40, 40, GS_VIEW_RGB24), "a display context");
        port = ZuNew<CGraPort>(nullptr, __LINE__, "fuzz/fontlist_fuzz");
        port->SetTarget(context);
        Zuvi_FuzzCheck(port->InitBinaryMode(), "the port's answers");
        system = List(port);
        Zuvi_FuzzCheck(system.ok && !system.faces.empty(), "the interpreter lists its fonts");
        file = Scratch("face.pfa");
        const std::string folder = file.substr(0, file.rfind('/'));
        Zuvi_FuzzCheck(GSRetLib()->PermitPath(GSLib::GS_FILE_READING, (folder + "/*").c_str()),
                       "the scratch folder read");
        std::ofstream(file).close();
        const std::string map = std::string("/") + kFace + " (" + file + ") .definefontmap /" +
                                kAlias + " /" + kFace + " .definefontmap\n";
        Zuvi_FuzzCheck(context->ExecuteText(map.c_str(), int(map.size())), "the font map");
        Zuvi_FuzzCheck(Ask(context, before), "the interpreter answers");
    }
    ~Runtime()
    {
        port->SetTarget(GSContextRef());
        port = CGraPortRef();
        context = GSContextRef();
    }
    GSContextRef context;
    CGraPortRef port;
    Listing system;
    std::string file;
    Depths before;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Runtime& runtime = Zuvi_FuzzRuntime<Runtime>("fontlist_fuzz", "FONTLIST_FUZZ_TRACE",
                                                 "FONTLIST_FUZZ_SEEDS", WriteSeeds);
    {
        std::ofstream out(runtime.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const int files = OpenFiles();
    const Listing listed = List(runtime.port);
    Zuvi_FuzzCheck(listed.ok, "the list is had");
    for (const std::string& face : runtime.system.faces)
        Zuvi_FuzzCheck(listed.faces.count(face) == 1, "a face listed without the file is lost");
    std::string added;
    for (const std::string& face : listed.faces)
        if (runtime.system.faces.count(face) == 0) {
            Zuvi_FuzzCheck(added.empty(), "the file adds more than one face");
            added = face;
        }
    // The file's face, under the name it gives or the one that reached it,
    // with its other names kept; a face listed already keeps them too.
    for (const char* name : {kFace, kAlias}) {
        const auto alias = listed.aliases.find(name);
        const std::string face = name == added                   ? added
                                 : alias != listed.aliases.end() ? alias->second
                                                                 : std::string();
        Zuvi_FuzzCheck(face.empty() || listed.faces.count(face) == 1,
                       "a name kept with a face not listed");
        Zuvi_FuzzCheck(added.empty() || face == added, "a name of the file not kept with its face");
    }
    Zuvi_FuzzCheckDepths(runtime.context, runtime.before);
    Zuvi_FuzzCheck(OpenFiles() == files, "a file left open");
    ZuObjectRef::RealiseDeletions();
    return 0;
}
