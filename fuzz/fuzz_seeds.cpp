// Writes the seed corpora of the fuzz targets: for every class the library
// registers (that can be made), a new object of the class stored through an
// archive (the archive target's input) and through a plain storage (the
// storage target's input), and a few filled containers of each kind. The
// seeds are valid inputs, so that a fuzz run starts from the stored forms
// the readers expect instead of discovering them byte by byte. Records that
// are well formed but describe something harmful (a phantom leading back to
// itself, contexts of the largest size, a font named outside the fonts
// folder, a chain of phantoms, a font name spelling separators by escapes,
// an array of many small contexts) join them, stored through the library and then changed as such a
// record would be.
//
// With a third argument it also writes a dictionary for the fuzzer (the
// -dict file of libFuzzer): the format's tags, the class records of every
// class, and the texts the seeds hold (class, field and record names).
//
//   fuzz_seeds <archive seed directory> <storage seed directory> [dictionary]
#include "app/gragroup.h"
#include "app/graobject.h"
#include "app/tree.h"
#include "app/undogroup.h"
#include "ghost/gscontext.h"
#include "sd/common/sd_grailfnt.h"
#include "fuzz/foundinputs.h"
#include "fuzz/quietsink.h"
#include "si/archive.h"
#include "si/array.h"
#include "si/array2d.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/cycarray.h"
#include "si/dataslot.h"
#include "si/dict.h"
#include "si/dictree.h"
#include "si/except.h"
#include "si/filewrite.h"
#include "si/listree.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "si/phantom.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storageformat.h"
#include "si/stream.h"
#include "si/string.h"

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <set>
#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

ZU_HANDLE(ZuSeedStorage, ZuStorage)
class ZuSeedStorage : public ZuStorage {
    ZU_CLASS(ZuSeedStorage, ZuStorage)
public:
    ZuSeedStorage() {}
    void Start()
    {
        bytes.clear();
        SetStorageMode(ZU_STORAGE_REMOTE);
    }
    void Stop() { SetStorageMode(ZU_STORAGE_OFF); }
    void StoreData(const void* data, unsigned int size) override
    {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void RestoreData(void*, unsigned int) override
    {
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    }
    std::uint64_t RetRemainingData() const override { return 0; }
    std::vector<unsigned char> bytes;
};
ZU_CLASS_END(ZuSeedStorage)
ZU_IMPLEMENT_CLASS(ZuSeedStorage, "fuzz/fuzz_seeds", ZU_CLASS_PLAIN)

namespace {

template <class R>
R Make()
{
    return ZuObjectRef(
        ZuClassFactory::New(R::RetRuntime(), Zuvi_app_zone, __LINE__, "fuzz/fuzz_seeds"));
}

// Filled containers: the stored forms with repeats, gaps, levels and marks.
std::vector<std::pair<std::string, ZuObjectRef>> FilledSamples()
{
    std::vector<std::pair<std::string, ZuObjectRef>> samples;
    ZuStringRef text("texte \xe9t\xe9");

    ZuDictRef dict = Make<ZuDictRef>();
    dict->Insert(ZuAtomRef("a"), text);
    dict->Insert(ZuAtomRef("a"), text);
    dict->Insert(ZuAtomRef("b"), ZuAtomRef("c"));
    samples.emplace_back("filled-dict", dict);

    ZuDicTreeRef tree = Make<ZuDicTreeRef>();
    tree->InsertUsingPath("k:l:m", text);
    tree->InsertUsingPath("k:n", ZuAtomRef("x"));
    tree->InsertUsingPath("o", ZuStringRef("y"));
    samples.emplace_back("filled-dictree", tree);

    ZuArrayRef array = Make<ZuArrayRef>();
    array->SetSize(7);
    array->Access(1) = text;
    array->Access(2) = ZuAtomRef("z");
    array->Access(5) = dict;
    samples.emplace_back("filled-array", array);

    ZuCyclicArrayRef ring = Make<ZuCyclicArrayRef>();
    ring->SetModulo(2);
    for (const char* x : {"x", "y", "z"})
        ring->Insert(ZuObjectRef(ZuStringRef(x)));
    samples.emplace_back("filled-ring", ring);

    ZuArray2DRef grid = Make<ZuArray2DRef>();
    grid->SetSize(2, 3);
    grid->Access(1, 2) = text;
    samples.emplace_back("filled-grid", grid);

    ZuLisTreeRef list_tree = Make<ZuLisTreeRef>();
    list_tree->Insert(text);
    list_tree->InsertNewLevel();
    list_tree->Insert(ZuAtomRef("deep"));
    list_tree->InsertMark();
    list_tree->InsertEndLevel();
    list_tree->InsertMark();
    samples.emplace_back("filled-listree", list_tree);

    // Undo steps: actions of every kind over a small tree, a saved state
    // and an entered group.
    CTreeRef objects = Make<CTreeRef>();
    CTreeNodeRef layer = Make<CTreeNodeRef>();
    layer->SetObject(Make<CGraObjectRef>());
    layer->InsertLastChild(objects->RetRoot());
    CTreeNodeRef group = Make<CTreeNodeRef>();
    group->SetObject(Make<CGraGroupRef>());
    group->InsertLastChild(layer);
    const auto node = [&](const CTreeNodeRef& parent) {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(Make<CGraObjectRef>());
        if (parent.IsValid())
            n->InsertLastChild(parent);
        return n;
    };
    const auto step = [&](int oper, int depth) {
        CUndoGroupRef g = Make<CUndoGroupRef>();
        g->SetOper(oper);
        CSavedState state = {};
        state.corners[1] = DPoint{10.0, 20.0};
        state.centre = DPoint{5.0, 10.0};
        state.boxShown = 1;
        state.handleMode = 91;
        g->SetSavedState(state);
        g->SetEnteredGroup(depth > 0 ? group : CTreeNodeRef(), depth);
        return g;
    };
    const auto add = [&](const CUndoGroupRef& g, const CUndoActionRef& a) {
        CListNodeRef n = Make<CListNodeRef>();
        n->SetObject(a);
        g->AddAction(n);
    };
    CUndoGroupRef mixed = step(10, 1);
    CUndoActionRef insert = Make<CUndoActionRef>();
    insert->RecordInsert(node(CTreeNodeRef()), group, 1);
    add(mixed, insert);
    CUndoActionRef replace = Make<CUndoActionRef>();
    replace->RecordReplace(node(CTreeNodeRef()), node(group));
    add(mixed, replace);
    CUndoActionRef remove = Make<CUndoActionRef>();
    remove->RecordRemove(node(layer));
    add(mixed, remove);
    add(mixed, Make<CUndoActionRef>());
    samples.emplace_back("filled-undogroup", mixed);
    samples.emplace_back("filled-undogroup-top", step(200, 0));
    return samples;
}

bool WriteFile(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// One object through an archive into a file.
bool WriteArchive(const std::string& name, const ZuObjectRef& object)
{
    ZuFileWriteRef out = Make<ZuFileWriteRef>();
    ZuArchiveRef archive = Make<ZuArchiveRef>();
    try {
        out->Open(ZuStringRef(name.c_str()), false);
        archive->SetOutput(out);
        ZuStorageRef(archive) << object;
        archive->Reset();
        out->Close();
        return true;
    } catch (const ZuException&) {
        archive->Reset();
        out->Close();
        std::remove(name.c_str());
        return false;
    }
}

// Every occurrence of `from` in the bytes becomes `to`; how many there were.
unsigned Replace(std::vector<unsigned char>& bytes, const std::string& from, const std::string& to)
{
    unsigned n = 0;
    for (std::size_t at = 0; at + from.size() <= bytes.size();) {
        if (std::equal(from.begin(), from.end(), bytes.begin() + long(at),
                       [](char a, unsigned char b) { return (unsigned char)a == b; })) {
            bytes.erase(bytes.begin() + long(at), bytes.begin() + long(at + from.size()));
            bytes.insert(bytes.begin() + long(at), to.begin(), to.end());
            at += to.size();
            n++;
        } else {
            at++;
        }
    }
    return n;
}

// The storage target's bytes of one object (empty when it cannot be stored).
std::vector<unsigned char> Stored(const ZuSeedStorageRef& storage, const ZuObjectRef& object)
{
    storage->Start();
    try {
        storage->StoreObject(object);
        storage->StoreInt(0);
        storage->Stop();
    } catch (const ZuException&) {
        storage->Stop();
        return {};
    }
    return storage->bytes;
}

// One object through a plain storage, followed by the number the storage
// target reads after each object.
bool WriteStorage(const ZuSeedStorageRef& storage, const std::string& name,
                  const ZuObjectRef& object)
{
    const std::vector<unsigned char> bytes = Stored(storage, object);
    return !bytes.empty() && WriteFile(name, bytes);
}

// Well-formed records that describe something harmful, by name.
std::vector<
    std::pair<std::string, std::function<std::vector<unsigned char>(const ZuSeedStorageRef&)>>>
HarmfulRecords()
{
    return {
        // A phantom whose root is a data slot holding, under the field its
        // path names, a phantom of the same root and path (the storage
        // writes it as it is, now that resolving it ends).
        {"found-phantom-loop",
         [](const ZuSeedStorageRef& storage) {
             ZuDataSlotRef root = Make<ZuDataSlotRef>();
             ZuPhantomRef inner = Make<ZuPhantomRef>();
             inner.RetRawObject()->Initialise(root, ZuAtomPathRef("loop"), false);
             root->InsertField("loop", ZuObjectRef(inner.RetRawObject()));
             ZuPhantomRef outer = Make<ZuPhantomRef>();
             outer.RetRawObject()->Initialise(root, ZuAtomPathRef("loop"), false);
             return Stored(storage, ZuObjectRef(outer.RetRawObject()));
         }},
        // An interpreter context of the largest size a record names.
        {"found-context-large",
         [](const ZuSeedStorageRef& storage) {
             std::vector<unsigned char> bytes = Stored(storage, Make<GSContextRef>());
             using F = Zuvi_StorageFormat;
             const std::string empty = {char(F::TYP_CARD_ZERO), char(F::TYP_CARD_ZERO),
                                        char(F::TYP_SYNC_MARK)};
             const std::string large = {char(F::TYP_INT16_POS), char(0x7F), char(0xFF),
                                        char(F::TYP_INT16_POS), char(0x20), char(0x00),
                                        char(F::TYP_SYNC_MARK)};
             return Replace(bytes, empty, large) ? bytes : std::vector<unsigned char>();
         }},
        // A font whose name climbs out of the fonts folder to a device that
        // reads without end.
        {"found-font-outside",
         [](const ZuSeedStorageRef& storage) {
             std::string outside;
             for (int i = 0; i < 16; i++)
                 outside += "../";
             outside += "dev/zero";
             const std::string placeholder(outside.size(), 'q');
             ZuGrailFontRef font = Make<ZuGrailFontRef>();
             font->Initialise(ZuStringRef(placeholder.c_str()), ZuStringRef("Normal"), 12.0, false,
                              false);
             std::vector<unsigned char> bytes = Stored(storage, font);
             return Replace(bytes, placeholder, outside) ? bytes : std::vector<unsigned char>();
         }},
        // A chain of 40 distinct phantoms of one data slot, each naming the
        // field that holds the next, the last a string; and one whose links
        // walk paths of two segments through the next (the slot's "x" is
        // the slot).
        {"found-phantom-chain",
         [](const ZuSeedStorageRef& storage) {
             ZuDataSlotRef root = Make<ZuDataSlotRef>();
             root->InsertField("f41", ZuStringRef("fin"));
             for (int i = 1; i <= 40; i++) {
                 ZuPhantomRef link = Make<ZuPhantomRef>();
                 link.RetRawObject()->Initialise(
                     root, ZuAtomPathRef(("f" + std::to_string(i + 1)).c_str()), false);
                 root->InsertField(ZuAtomRef(("f" + std::to_string(i)).c_str()),
                                   ZuObjectRef(link.RetRawObject()));
             }
             ZuObjectRef first;
             root->GetField(ZuAtomRef("f1"), first);
             return Stored(storage, first);
         }},
        {"found-phantom-chain-paths",
         [](const ZuSeedStorageRef& storage) {
             ZuDataSlotRef root = Make<ZuDataSlotRef>();
             root->InsertField("x", root);
             for (int i = 1; i <= 40; i++) {
                 ZuPhantomRef link = Make<ZuPhantomRef>();
                 const std::string path = i == 40 ? "x" : "f" + std::to_string(i + 1) + ".x";
                 link.RetRawObject()->Initialise(root, ZuAtomPathRef(path.c_str()), false);
                 root->InsertField(ZuAtomRef(("f" + std::to_string(i)).c_str()),
                                   ZuObjectRef(link.RetRawObject()));
             }
             ZuObjectRef first;
             root->GetField(ZuAtomRef("f1"), first);
             return Stored(storage, first);
         }},
        // Fonts whose names climb out of the fonts folder with each "/"
        // spelled by an escape of the file-name layer.
        {"found-font-escapes",
         [](const ZuSeedStorageRef& storage) {
             std::string outside;
             const char* const slashes[] = {"\xa4{2F}", "\xa4{x2F}", "\xa4{02f}"};
             for (int i = 0; i < 16; i++)
                 outside += std::string("..") + slashes[i % 3];
             outside += "dev\xa4{2f}zero";
             const std::string placeholder(outside.size(), 'q');
             ZuGrailFontRef font = Make<ZuGrailFontRef>();
             font->Initialise(ZuStringRef(placeholder.c_str()), ZuStringRef("Normal"), 12.0, false,
                              false);
             std::vector<unsigned char> bytes = Stored(storage, font);
             return Replace(bytes, placeholder, outside) ? bytes : std::vector<unsigned char>();
         }},
        // An array of 1,500 contexts of one pixel: more than contexts read
        // from bytes may make.
        {"found-contexts-many",
         [](const ZuSeedStorageRef& storage) {
             ZuArrayRef contexts = Make<ZuArrayRef>();
             for (int i = 0; i < 1500; i++)
                 contexts->Insert(ZuObjectRef(Make<GSContextRef>()));
             std::vector<unsigned char> bytes = Stored(storage, contexts);
             using F = Zuvi_StorageFormat;
             const std::string empty = {char(F::TYP_CARD_ZERO), char(F::TYP_CARD_ZERO),
                                        char(F::TYP_SYNC_MARK)};
             const std::string one = {char(F::TYP_INT8_POS), char(1), char(F::TYP_INT8_POS),
                                      char(1), char(F::TYP_SYNC_MARK)};
             return Replace(bytes, empty, one) == 1500 ? bytes : std::vector<unsigned char>();
         }},
    };
}

// A dictionary entry: the bytes quoted as libFuzzer reads them.
std::string DictEntry(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// The format's tags, the class records of the classes and the texts of
// three or more printable bytes that the seeds of the folder hold.
bool WriteDictionary(const std::string& name, const std::vector<std::string>& classes,
                     const std::string& seed_dir)
{
    std::set<std::string> entries;
    using F = Zuvi_StorageFormat;
    for (int tag : {F::TYP_NULL,        F::TYP_FALSE,      F::TYP_TRUE,      F::TYP_INT32,
                    F::TYP_CARD32,      F::TYP_POINTER32,  F::TYP_INT8_NEG,  F::TYP_INT8_POS,
                    F::TYP_INT16_NEG,   F::TYP_INT16_POS,  F::TYP_INT_ZERO,  F::TYP_CARD_ZERO,
                    F::TYP_INT64,       F::TYP_CARD64,     F::TYP_POINTER64, F::TYP_REAL,
                    F::TYP_REAL_INT,    F::TYP_REAL_ZERO,  F::TYP_REAL_ONE,  F::TYP_REAL_MINUS_ONE,
                    F::TYP_O_NEW_CLASS, F::TYP_O_NEW,      F::TYP_O_AGAIN,   F::TYP_O_DATA,
                    F::TYP_O_SLOT,      F::TYP_O_PHANTOM,  F::TYP_ATOM,      F::TYP_ATOM_ID,
                    F::TYP_ATOM_OLD,    F::TYP_BIN8,       F::TYP_BIN16,     F::TYP_BIN32,
                    F::TYP_SYNC_TYPE,   F::TYP_SYNC_BEGIN, F::TYP_SYNC_END,  F::TYP_SYNC_MARK,
                    F::TYP_LONG_ID})
        entries.insert(std::string(1, char(tag)));
    // libFuzzer takes entries of up to 64 bytes.
    const std::size_t kMaxEntry = 64;
    for (const std::string& c : classes) {
        if (c.size() + 4 > kMaxEntry)
            continue;
        entries.insert(c);
        // A new class record as the storage writes it: tag, length, version.
        entries.insert(std::string{char(F::TYP_O_NEW_CLASS), char(c.size()), 1, 1} + c);
    }
    if (DIR* dir = opendir(seed_dir.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(seed_dir + "/" + e->d_name, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            std::string run;
            for (std::size_t i = 0; i <= bytes.size(); i++) {
                const unsigned char c = i < bytes.size() ? (unsigned char)bytes[i] : 0;
                if (c >= 0x20 && c < 0x7F) {
                    run += char(c);
                    continue;
                }
                if (run.size() >= 3 && run.size() <= kMaxEntry)
                    entries.insert(run);
                run.clear();
            }
        }
        closedir(dir);
    }
    std::ofstream out(name, std::ios::trunc);
    for (const std::string& e : entries)
        out << DictEntry(e) << "\n";
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seeds <archive seed directory> <storage seed directory> "
                             "[dictionary]\n");
        return 2;
    }
    std::string const archive_dir = argv[1];
    std::string const storage_dir = argv[2];
    Zuvi_FuzzQuietUnless("FUZZ_SEEDS_TRACE");
    Zuvi_StartServices();
    unsigned written = 0;
    {
        ZuSeedStorageRef storage = Make<ZuSeedStorageRef>();
        // Each sample is made and written by a child process: a class that
        // cannot be made here (a port wants the program's font manager) or
        // refuses to be stored stops the program, and only its own seeds
        // are lost.
        std::vector<std::pair<std::string, ZuRuntimeRef>> classes;
        for (unsigned i = 0; i < ZuClassFactory::TotalCount(); i++) {
            ZuRuntimeRef runtime;
            if (!ZuClassFactory::GetClass(i, runtime) || runtime.IsInvalid() ||
                runtime->IsAbstract())
                continue;
            std::string const name = runtime->RetClassName();
            // Storages and streams (which refuse to be stored), and atoms
            // (which travel as atom items, never as objects), make no seeds.
            if (runtime->IsKindOf(ZuStorageRef::RetRuntime()) ||
                runtime->IsKindOf(ZuStreamRef::RetRuntime()) || name == "ZuAtom")
                continue;
            classes.emplace_back(name, runtime);
        }
        std::vector<std::pair<std::string, ZuObjectRef>> filled = FilledSamples();
        const auto write = [&](const std::string& name, const std::function<ZuObjectRef()>& make) {
            std::string const archive_name = archive_dir + "/" + name + ".arc";
            std::string const storage_name = storage_dir + "/" + name;
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                bool ok = false;
                try {
                    const ZuObjectRef object = make();
                    if (object.IsValid()) {
                        // Both forms are written, whatever the first gave.
                        const bool archived = WriteArchive(archive_name, object);
                        ok = WriteStorage(storage, storage_name, object) && archived;
                    }
                } catch (const ZuException&) {}
                _exit(ok ? 0 : 1);
            }
            int status = 1;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                std::remove(archive_name.c_str());
                std::remove(storage_name.c_str());
                std::fprintf(stderr, "fuzz_seeds: no seed for %s\n", name.c_str());
                return;
            }
            written += 2;
        };
        for (const auto& c : classes)
            write(c.first, [&] {
                return ZuObjectRef(
                    ZuClassFactory::New(c.second, Zuvi_app_zone, __LINE__, "fuzz/fuzz_seeds"));
            });
        for (const auto& sample : filled)
            write(sample.first, [&] { return sample.second; });
        for (auto& sample : filled)
            sample.second->Delete();
        for (const auto& record : HarmfulRecords()) {
            const std::string name = storage_dir + "/" + record.first;
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                bool ok = false;
                try {
                    const std::vector<unsigned char> bytes = record.second(storage);
                    ok = !bytes.empty() && WriteFile(name, bytes);
                } catch (const ZuException&) {}
                _exit(ok ? 0 : 1);
            }
            int status = 1;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                std::remove(name.c_str());
                std::fprintf(stderr, "fuzz_seeds: no seed %s\n", record.first.c_str());
                continue;
            }
            ++written;
        }
        if (argc == 4) {
            std::vector<std::string> names;
            for (const auto& c : classes)
                names.push_back(c.first);
            if (!WriteDictionary(argv[3], names, storage_dir))
                std::fprintf(stderr, "fuzz_seeds: no dictionary %s\n", argv[3]);
        }
    }
    // What earlier runs found, as the storage target reads it: the record
    // and then the number it reads after each object.
    for (const auto& found : Zuvi_FoundObjectInputs())
        if (WriteFile(storage_dir + "/" + found.first, found.second))
            ++written;
    std::printf("fuzz_seeds: %u seeds written\n", written);
    Zuvi_StopServices();
    return written ? 0 : 1;
}
