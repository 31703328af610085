// Opening a file whose layer holds one rectangle in many nodes, which the
// reading refuses ("un même objet y figure à deux endroits"): the nodes in
// a chain, each within the one before, beside the same number of nodes
// side by side in the layer, the reference measured in the same run. The
// refusal's work grows with the nodes alone, not with how deep they lie:
// a chain is refused in about the time of the flat layer of as many
// nodes, and four times the nodes take about four times the time.
#include "app/docfile.h"
#include "app/document.h"
#include "app/grarect.h"
#include "app/treenode.h"
#include "si/classfactory.h"
#include "si/maininit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

const char kTwice[] = "un m\xeame objet y figure \xe0 deux endroits";

std::string FileName(bool chain, int nodes)
{
    const std::string folder = std::filesystem::is_directory("/dev/shm")
                                   ? std::string("/dev/shm")
                                   : std::filesystem::temp_directory_path().string();
    return folder + "/zuvi_refusal_bench_" + std::to_string(getpid()) +
           (chain ? "_chain_" : "_flat_") + std::to_string(nodes) + ".lumbra";
}

// Writes the document as another program could write it (the save's own
// reading back would refuse it): a page, a layer, and `nodes` nodes that
// all hold one rectangle, in a chain below the layer or side by side in
// it. The chain is made from its deepest node up, so that each link
// counts no ancestor.
bool WriteDocument(const std::string& name, bool chain, int nodes)
{
    CDocumentRef doc = Make<CDocumentRef>();
    doc->Reset();
    CTreeNodeRef page = Make<CTreeNodeRef>();
    page->InsertLastChild(doc->GetTree()->RetRoot());
    CTreeNodeRef layer = Make<CTreeNodeRef>();
    layer->InsertLastChild(page);
    CGraObjectRef rect = Make<CGraRectRef>();
    const DPoint corners[2] = {{10.0, 10.0}, {40.0, 30.0}};
    rect->SetPoints(corners, 2);
    std::vector<CTreeNodeRef> held(static_cast<std::size_t>(nodes));
    for (std::size_t i = held.size(); i-- > 0;) {
        held[i] = Make<CTreeNodeRef>();
        held[i]->RetObject() = rect;
        if (chain && i + 1 < held.size())
            held[i + 1]->InsertLastChild(held[i]);
    }
    if (chain)
        held[0]->InsertLastChild(layer);
    else
        for (const CTreeNodeRef& n : held)
            n->InsertLastChild(layer);
    held[0]->SetObject(rect);
    const bool written = WriteArchiveFile(
        ZuStringRef(name.c_str()), [&doc](const ZuStorageRef& s) { s << doc; }, nullptr);
    for (std::size_t i = 1; i < held.size(); ++i)
        held[i]->RetObject() = ZuObjectRef();
    doc->Delete();
    ZuObjectRef::RealiseDeletions();
    return written;
}

struct Files {
    Files() { Zuvi_StartServices(); }
    ~Files()
    {
        for (const auto& f : made)
            std::remove(f.second.c_str());
    }
    // The file of that shape and size, written at its first use.
    const std::string* Of(bool chain, int nodes)
    {
        const auto key = std::make_pair(chain, nodes);
        auto found = made.find(key);
        if (found == made.end()) {
            const std::string name = FileName(chain, nodes);
            if (!WriteDocument(name, chain, nodes))
                return nullptr;
            found = made.emplace(key, name).first;
        }
        return &found->second;
    }
    std::map<std::pair<bool, int>, std::string> made;
};

Files& Shared()
{
    static Files files;
    return files;
}

// Argument 0: 1 for the chain, 0 for the flat layer; argument 1: the nodes.
void BM_OpenRefusedHeldTwice(benchmark::State& state)
{
    const bool chain = state.range(0) != 0;
    const int nodes = int(state.range(1));
    const std::string* file = Shared().Of(chain, nodes);
    if (file == nullptr) {
        state.SkipWithError("document not written");
        return;
    }
    const ZuStringRef name(file->c_str());
    for (auto _ : state) {
        CDocumentRef doc = CDocument::ReadFile(name);
        if (doc.IsValid() || ArchiveRefusal() == nullptr ||
            std::strcmp(ArchiveRefusal(), kTwice) != 0)
            state.SkipWithError("not refused as held twice");
        state.PauseTiming();
        ZuObjectRef::RealiseDeletions();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(std::filesystem::file_size(*file));
}

} // namespace

BENCHMARK(BM_OpenRefusedHeldTwice)
    ->ArgNames({"chain", "nodes"})
    ->Args({0, 8000})
    ->Args({1, 8000})
    ->Args({0, 32000})
    ->Args({1, 32000})
    ->Unit(benchmark::kMillisecond);
