#ifndef TESTS_SUPPORT_SELFRUN_H
#define TESTS_SUPPORT_SELFRUN_H

// Runs one of this test program's disabled tests in a process of its own,
// for what happens once a process (the interpreter's start reads its search
// path once): `environment` (NAME='value' words) is set before it, and a
// watchdog of `seconds` turns a wait for ever into a failure. The child's
// output goes to `log`; the answer is whether its one test passed, and
// `output` holds what it printed to say why not.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline bool RunDisabledTestApart(const std::string& environment, const std::string& test,
                                 int seconds, const std::string& log, std::string& output)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = environment + " timeout -s KILL " + std::to_string(seconds) + " '" +
                                self + "' --gtest_filter=" + test +
                                " --gtest_also_run_disabled_tests > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

#endif
