// The progress bar of trel-compare identify: its line, and that it is only drawn on a terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "tool/ProgressBar.h"

namespace trel::tool {
namespace {

TEST(ProgressBar, ShowsTheBarTheCountTheRateAndTheTimeLeft) {
    EXPECT_EQ(progressLine("matching", 100, 200, 2.0),
              "matching [##########----------]  100/200  50/s  ETA 0:02");
    EXPECT_EQ(progressLine("loading", 7, 1000, 0.5),
              "loading [--------------------]     7/1000  14/s  ETA 1:11");
    EXPECT_EQ(progressLine("matching", 1000, 1000, 4.0),
              "matching [####################]  1000/1000  250/s  ETA 0:00");
    EXPECT_EQ(progressLine("matching", 1, 100000, 1.0),
              "matching [--------------------]       1/100000  1/s  ETA 27:46:39");
    EXPECT_EQ(progressLine("loading", 0, 10, 0.0),
              "loading [--------------------]   0/10  0/s  ETA --:--");
    // Never on a string stream: tests and pipes get no bar.
    std::ostringstream notATerminal;
    EXPECT_FALSE(isTerminalStderr(notATerminal));
}

}  // namespace
}  // namespace trel::tool
