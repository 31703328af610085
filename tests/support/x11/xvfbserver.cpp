// The one X server of the program of X tests, for all its files: each suite
// runs in a process of its own, and every server more that the process
// started would cost its start-up (about a second of the processor) again.

#include "tests/support/xvfb.h"

namespace {

auto* const g_xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace
