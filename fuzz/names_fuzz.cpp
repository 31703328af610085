// Converts arbitrary bytes as a program's file name and as a system's, and
// checks what the readers of names from outside rely on:
// - a program's name reaches the system with the same separators, dots and
//   '%' in the same order (no escape spells one);
// - the conversion is one-to-one: any program name comes back to itself
//   through its system name, and any system name through its program name
//   (so no two names of one side share a name of the other).
//
// With NAMES_FUZZ_SEEDS set to a directory, the first run writes seeds
// there: names with escapes of each form, good and bad.
#include "fuzz/harness.h"
#include "w32/names.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Plain(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c == '/' || c == '.' || c == '%' || c == '\\')
            out += c;
    return out;
}

void WriteSeeds(const char* dir)
{
    const char* const names[] = {
        "plan.lumbra",
        "dessin-\xe9t\xe9.lumbra",
        "\xa4{65E5}\xa4{672C}.txt",
        "caf\xa4{xE9}.txt",
        "\xa4{A4}{65E5}",
        "\xa4{\xa4{A4}{prix\xa4{2F}\xa4{A4}{A4}{xE9}",
        "..\xa4{2F}..\xa4{2F}tmp\xa4{2F}x\xa4{2F}face.ttf",
        "\xa4{x2F}\xa4{02f}\xa4{2f}\xa4{2E}\xa4{5C}\xa4{25}",
        "\xa4{xC3}\xa4{xA9}\xa4{A4}x\xa4{065E5}\xa4{65e5}",
    };
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; i++) {
        const std::string name = names[i];
        Zuvi_FuzzWriteSeed(dir, "name" + std::to_string(i),
                           std::vector<std::uint8_t>(name.begin(), name.end()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        if (const char* seeds = std::getenv("NAMES_FUZZ_SEEDS"))
            WriteSeeds(seeds);
        return true;
    }();
    (void)started;
    if (size > 4096)
        return 0;
    // Names end at their first zero byte.
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.c_str();

    const std::string system = W32_SystemName(name.c_str());
    Zuvi_FuzzCheck(Plain(system) == Plain(name), "an escape spelled a separator, dot or '%'");
    Zuvi_FuzzCheck(W32_ProgramName(system.c_str()) == name,
                   "a program name did not come back to itself");
    Zuvi_FuzzCheck(W32_SystemName(W32_ProgramName(name.c_str()).c_str()) == name,
                   "a system name did not come back to itself");
    return 0;
}
