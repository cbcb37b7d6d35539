// The progress bar of trel-compare identify: its line, and that it is only drawn on a terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "tool/ProgressBar.h"

namespace trel::tool {
namespace {

TEST(ProgressBar, ShowsTheBarTheCountAndTheRate) {
    EXPECT_EQ(progressLine(100, 200, 2.0), "[##########----------]  100/200  50 refs/s");
    EXPECT_EQ(progressLine(7, 1000, 0.5), "[--------------------]     7/1000  14 refs/s");
    EXPECT_EQ(progressLine(1000, 1000, 4.0), "[####################]  1000/1000  250 refs/s");
    // Never on a string stream: tests and pipes get no bar.
    std::ostringstream notATerminal;
    EXPECT_FALSE(isTerminalStderr(notATerminal));
}

}  // namespace
}  // namespace trel::tool
