// A copy's object stream written onto the clipboard as the archive writes
// it, through the file kind "clipboard:stream" in pieces of 4 KB (/MB: the
// stream's size in megabytes), until the clipboard holds it; beside the
// same bytes appended to a std::vector in the same pieces and written onto
// the clipboard in one write (the references). The block grows ahead of
// the pieces: the stream costs what the one write costs, in proportion to
// its size, where a block resized to each piece's end copied everything
// written at every piece. "copied" counts the bytes the block's growth
// moved, per byte of the stream.
#include "si/classfactory.h"
#include "si/except.h"
#include "si/filewrite.h"
#include "si/maininit.h"
#include "si/string.h"
#include "w32/kernel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

const unsigned kPiece = 4096;

void Start()
{
    static const bool started = [] {
        // The clipboard of the process alone: no display is asked.
        setenv("ZUVI_BACKEND", "headless", 1);
        Zuvi_StartServices();
        return true;
    }();
    (void)started;
}

std::vector<char> Bytes(size_t size)
{
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 131 >> 7);
    return bytes;
}

// The stream written in pieces (or in one write) and closed: the clipboard
// holds it.
void WriteStream(const std::vector<char>& bytes, unsigned piece)
{
    const ZuFileWriteRef out = ZuNew<ZuFileWrite>();
    out->Open(ZuStringRef("clipboard:stream"), false);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
        out->Write(bytes.data() + at, unsigned(n));
    }
    out->Sync();
    out->Close();
}

void BM_ClipboardStream(benchmark::State& state)
{
    Start();
    const std::vector<char> bytes = Bytes(size_t(state.range(0)) << 20);
    const uint64_t copied = W32_GlobalBytesCopied();
    for (auto _ : state)
        WriteStream(bytes, kPiece);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["copied"] = double(W32_GlobalBytesCopied() - copied) / double(bytes.size()) /
                               double(state.iterations());
}

void BM_ClipboardOneWrite(benchmark::State& state)
{
    Start();
    const std::vector<char> bytes = Bytes(size_t(state.range(0)) << 20);
    for (auto _ : state)
        WriteStream(bytes, unsigned(bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_VectorAppend(benchmark::State& state)
{
    const std::vector<char> bytes = Bytes(size_t(state.range(0)) << 20);
    for (auto _ : state) {
        std::vector<char> out;
        for (size_t at = 0; at < bytes.size(); at += kPiece)
            out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + kPiece));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(BM_ClipboardStream)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardOneWrite)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorAppend)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
