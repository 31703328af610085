#ifndef TESTS_SUPPORT_STEPSAPART_H
#define TESTS_SUPPORT_STEPSAPART_H

// Runs a test's steps in a process of its own (a death test), for what
// happens once a process (the band interpreters' start, their stop): the
// steps answer "" when all went as they should, else what went wrong,
// which the failure shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

inline void ExpectStepsPassApart(const std::function<std::string()>& steps)
{
    EXPECT_EXIT(
        {
            const std::string failed = steps();
            if (!failed.empty())
                std::fprintf(stderr, "FAILED: %s\n", failed.c_str());
            std::fflush(stderr);
            std::_Exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#endif
