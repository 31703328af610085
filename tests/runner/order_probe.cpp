// A small gtest program for the test of tools/gtest_groups.py: one suite
// per way a test can come out of a suite's shared process, and the
// fixtures that start servers, to see what is left when a run is stopped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <limits.h>
#include <unistd.h>

#include "tests/support/windowmanager.h"
#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"

namespace {

// Set by the first test of OrderDependent: the second sees it only when
// both run in one process.
bool left_behind = false;
// How many tests this process has run; a crash that needs company.
int ran = 0;
// Set by the suite Builds, which AfterOthers trips over.
bool built_up = false;

class Counted : public ::testing::Test {
protected:
    void TearDown() override { ++ran; }
};

// Where the tests that wait to be stopped say they are ready (from the
// test of the runner); without it they skip.
const char* ReadyFile()
{
    return std::getenv("ORDER_PROBE_READY");
}

void SayReady(const std::string& text)
{
    std::ofstream(std::string(ReadyFile()) + ".tmp") << text << "\n";
    std::rename((std::string(ReadyFile()) + ".tmp").c_str(), ReadyFile());
}

[[noreturn]] void WaitForEver()
{
    for (;;)
        ::pause();
}

} // namespace

TEST(Clean, One) {}
TEST(Clean, Two) {}

// Skips where another test passed before it in its process, as a test that
// checks only in a fresh process does.
TEST(SkipsInCompany, ChecksInAFreshProcessOnly)
{
    // The count takes in this test, which has not failed.
    if (::testing::UnitTest::GetInstance()->successful_test_count() > 1)
        GTEST_SKIP() << "checks in a fresh process only";
}

TEST(OrderDependent, LeavesState)
{
    left_behind = true;
}
TEST(OrderDependent, NeedsACleanProcess)
{
    EXPECT_FALSE(left_behind);
}

TEST(Crashes, Before) {}
TEST(Crashes, Dies)
{
    std::fflush(stdout);
    std::abort();
}
TEST(Crashes, After) {}

TEST(FailsAlways, Fails)
{
    FAIL() << "fails wherever it runs";
}

// Crashes after another test in one process, with a mark in its report; the
// test of the runner names that mark as a known crash.
TEST_F(Counted, First) {}
TEST_F(Counted, CrashesInCompany)
{
    if (ran > 0) {
        std::fprintf(stderr, "order_probe: known crash mark\n");
        std::abort();
    }
}

// Builds.Up leaves what AfterOthers crashes on, as a fault that builds up
// over a long session does: each suite passes in a process of its own, the
// two fail in one.
TEST(Builds, Up)
{
    built_up = true;
}
TEST(AfterOthers, CrashesAfterTheBuildUp)
{
    if (built_up) {
        std::fflush(stdout);
        std::abort();
    }
}

// Passes, and leaves a thread running that the process's end waits for:
// the process never ends.
TEST(HangsAtExit, LeavesAThreadRunning)
{
    struct Joined {
        std::thread thread{WaitForEver};
        ~Joined() { thread.join(); }
    };
    static Joined joined;
}

// Checks nothing, as the X tests do where no server can be started.
TEST(AllSkip, One)
{
    GTEST_SKIP() << "nothing to check here";
}
TEST(AllSkip, Two)
{
    GTEST_SKIP() << "nothing to check here";
}

// Some tests skip, one checks: the suite passes.
TEST(SomeSkip, Skips)
{
    GTEST_SKIP() << "nothing to check here";
}
TEST(SomeSkip, Checks) {}

// Starts a child process (in its session, nothing more) and waits to be
// stopped; "PROGRAM CHILD" in the ready file.
TEST(WaitsToBeStopped, WithAChild)
{
    if (ReadyFile() == nullptr)
        GTEST_SKIP() << "run by the test of the runner only";
    const pid_t child = ::fork();
    if (child == 0)
        WaitForEver();
    SayReady(std::to_string(::getpid()) + " " + std::to_string(child));
    WaitForEver();
}

// Starts what the X tests' fixtures start (an X server, a window manager
// on it, a whole program) and waits to be killed.
TEST(WaitsToBeKilled, WithServers)
{
    if (ReadyFile() == nullptr)
        GTEST_SKIP() << "run by the test of the runner only";
    XvfbEnvironment xvfb;
    xvfb.SetUp();
    XWindowManager manager;
    if (!XvfbEnvironment::Available() || !manager.Start()) {
        SayReady("missing");
        GTEST_SKIP() << "Xvfb or openbox is missing";
    }
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    XProgram program(self, ".", {"ORDER_PROBE_WAIT=1"});
    SayReady(std::to_string(::getpid()));
    WaitForEver();
}

int main(int argc, char** argv)
{
    // Started by WithServers as the program under test.
    if (std::getenv("ORDER_PROBE_WAIT") != nullptr)
        WaitForEver();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
