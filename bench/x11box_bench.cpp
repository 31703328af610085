// Breaking a message box's text into lines (w32/x11box.h): a word of
// 1,000 to 64,000 characters, beside the least any breaking does, one pass
// that adds the characters' widths. The two stay in the same ratio
// whatever the length: the breaking takes time in proportion to it.
#include <benchmark/benchmark.h>

#include <string>

#include "w32/x11box.h"

namespace {

struct Widths {
    int w[256];
    Widths()
    {
        for (int c = 0; c < 256; ++c)
            w[c] = 5 + c % 4;
    }
};
const Widths kWidths;

std::string Word(int64_t n)
{
    std::string text;
    for (int64_t i = 0; i < n; ++i)
        text.push_back(char('a' + i % 26));
    return text;
}

void BM_WrapLongWord(benchmark::State& state)
{
    const std::string text = Word(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(W32_WrapBoxText(kWidths.w, text.c_str(), 560));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WrapLongWord)->Arg(1000)->Arg(8000)->Arg(64000);

void BM_ReferenceAddWidths(benchmark::State& state)
{
    const std::string text = Word(state.range(0));
    for (auto _ : state) {
        long total = 0;
        for (char c : text)
            total += kWidths.w[static_cast<unsigned char>(c)];
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceAddWidths)->Arg(1000)->Arg(8000)->Arg(64000);

} // namespace
