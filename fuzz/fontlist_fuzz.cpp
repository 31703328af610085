// Hands arbitrary bytes to the interpreter's font list as a font file of
// any kind: the input's first byte says what the map's file is (a regular
// file of the other bytes, a named pipe with no writer, a folder, a link
// to a device, a link to a pipe, a socket, nothing), as another package
// may install what the program does not control. The font map gives one
// name that file, another name an alias of it, and a third a good font's
// file. The list is read as the font pane reads it, of the fuzz's own
// names only: one input costs a list of three names rather than of the
// system's fonts. Whatever the input, the list is had at once, the good
// face is listed still, a file of another kind adds no face, a regular
// file at most its own (its two names then kept with it), and the
// interpreter is left as it was found: its stacks as deep as before and
// no file left open.
//
// With FONTLIST_FUZZ_SEEDS set to a directory, the first run writes seeds
// there: font files of each kind the list reads, odd ones, and each kind
// of file that is no regular file.
#include "app/graport.h"
#include "fuzz/gsdepths.h"
#include "fuzz/harness.h"
#include "ghost/gscontext.h"
#include "ghost/gslibmain.h"
#include "si/classfactory.h"
#include "si/string.h"
#include "tests/support/openfiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
const char kGood[] = "ZuviFuzzGood";
const char kPattern[] = "ZuviFuzz*";

// What the map's file is, by the input's first byte (modulo their count).
enum FileKind {
    KIND_REGULAR,
    KIND_PIPE,
    KIND_FOLDER,
    KIND_DEVICE,
    KIND_PIPE_LINK,
    KIND_SOCKET,
    KIND_NONE,
    KIND_COUNT
};

std::string Scratch(const char* what)
{
    return Zuvi_FuzzScratch("lumbra-fontlist-fuzz", what);
}

void WriteSeeds(const ZuFuzzStorageRef&, const char* dir)
{
    const auto seed = [dir](const char* name, FileKind kind, const std::string& text) {
        std::vector<std::uint8_t> bytes(1, std::uint8_t(kind));
        bytes.insert(bytes.end(), text.begin(), text.end());
        Zuvi_FuzzWriteSeed(dir, name, bytes);
    };
    seed("text", KIND_REGULAR,
         "%!PS-AdobeFont-1.0: ZuviFuzzFace 001\n/FontName /ZuviFuzzFace def\n");
    seed("other-face", KIND_REGULAR,
         "%!PS-AdobeFont-1.0\n/FontName /ZuviFuzzOther def\n/FontType 1 def\n");
    seed("binary", KIND_REGULAR,
         std::string("\x80\x01\x40\x00\x00\x00", 6) +
             "%!PS-AdobeFont-1.0\n/FontName /ZuviFuzzFace def\n");
    seed("tables", KIND_REGULAR, std::string("\x00\x01\x00\x00\x00\x0c\x00\x80", 8));
    seed("string", KIND_REGULAR, "/FontName (ZuviFuzzFace) def\n");
    seed("number", KIND_REGULAR, "/FontName 123 def\n");
    seed("procedure", KIND_REGULAR, "/FontName { /ZuviFuzzFace } def\n");
    seed("unended", KIND_REGULAR, "/FontName <414");
    seed("pipe", KIND_PIPE, "");
    seed("folder", KIND_FOLDER, "");
    seed("device", KIND_DEVICE, "");
    seed("pipe-link", KIND_PIPE_LINK, "");
    seed("socket", KIND_SOCKET, "");
    seed("none", KIND_NONE, "");
}

// Whatever is at the path goes.
void Remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        ::rmdir(path.c_str());
}

// The map's file made anew as the input says.
void MakeFile(const std::string& path, const std::string& pipe, const std::uint8_t* data,
              std::size_t size)
{
    Remove(path);
    const FileKind kind = size > 0 ? FileKind(data[0] % KIND_COUNT) : KIND_REGULAR;
    switch (kind) {
    case KIND_REGULAR: {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (size > 1)
            out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        break;
    }
    case KIND_PIPE:
        Zuvi_FuzzCheck(::mkfifo(path.c_str(), 0600) == 0, "a pipe is made");
        break;
    case KIND_FOLDER:
        Zuvi_FuzzCheck(::mkdir(path.c_str(), 0700) == 0, "a folder is made");
        break;
    case KIND_DEVICE:
        Zuvi_FuzzCheck(::symlink("/dev/zero", path.c_str()) == 0, "a link to a device is made");
        break;
    case KIND_PIPE_LINK:
        Zuvi_FuzzCheck(::symlink(pipe.c_str(), path.c_str()) == 0, "a link to a pipe is made");
        break;
    case KIND_SOCKET: {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        Zuvi_FuzzCheck(s >= 0 && path.size() < sizeof address.sun_path &&
                           ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
                       "a socket is made");
        ::close(s);
        break;
    }
    default:
        break;
    }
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
    out.ok = port->GetFontList(names, &out.aliases, kPattern);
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
        file = Scratch("face.pfa");
        pipe = Scratch("pipe.pfa");
        const std::string good = Scratch("good.pfa");
        const std::string folder = file.substr(0, file.rfind('/'));
        Zuvi_FuzzCheck(GSRetLib()->PermitPath(GSLib::GS_FILE_READING, (folder + "/*").c_str()),
                       "the scratch folder read");
        Zuvi_FuzzCheck(::mkfifo(pipe.c_str(), 0600) == 0, "the pipe is made");
        std::ofstream(good) << "%!PS-AdobeFont-1.0: " << kGood << " 001\n/FontName /" << kGood
                            << " def\n";
        // Each input gives the map its entries anew: a file of another
        // kind takes its name out of the map.
        map = std::string("currentglobal true setglobal [ /") + kFace + " /" + kAlias + " /" +
              kGood + " ] { dup Fontmap exch undef /Font /Category findresource /.Instances get" +
              " exch undef } forall setglobal\n/" + kFace + " (" + file + ") .definefontmap /" +
              kAlias + " /" + kFace + " .definefontmap /" + kGood + " (" + good +
              ") .definefontmap\n";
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
    std::string file;
    std::string pipe;
    std::string map;
    Depths before;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Runtime& runtime = Zuvi_FuzzRuntime<Runtime>("fontlist_fuzz", "FONTLIST_FUZZ_TRACE",
                                                 "FONTLIST_FUZZ_SEEDS", WriteSeeds);
    MakeFile(runtime.file, runtime.pipe, data, size);
    const bool regular = size == 0 || data[0] % KIND_COUNT == KIND_REGULAR;
    Zuvi_FuzzCheck(runtime.context->ExecuteText(runtime.map.c_str(), int(runtime.map.size())),
                   "the font map");
    const int files = OpenFiles();
    const Listing listed = List(runtime.port);
    Zuvi_FuzzCheck(listed.ok, "the list is had");
    Zuvi_FuzzCheck(listed.faces.count(kGood) == 1, "the good face is lost");
    std::string added;
    for (const std::string& face : listed.faces)
        if (face != kGood) {
            Zuvi_FuzzCheck(added.empty(), "the file adds more than one face");
            added = face;
        }
    Zuvi_FuzzCheck(regular || added.empty(), "a file of another kind adds a face");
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
