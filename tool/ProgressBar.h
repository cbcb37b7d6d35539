// A one-line progress bar on a terminal: what is being done, a bar, the count, the rate and
// the time left, redrawn in place at most a few times a second and erased when done. For one
// thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace trel::tool {

// True iff `stream` is std::cerr and the standard error is a terminal: a bar is only drawn
// where a person watches it, never into a pipe, a file or a test's string.
bool isTerminalStderr(const std::ostream& stream);

// The bar's text for `done` of `total` after `seconds`, e.g.
// "matching [##########----------]  100/200  50/s  ETA 0:02"; the time left is the rate so
// far carried on to the end ("--:--" before there is a rate).
std::string progressLine(const std::string& label, std::size_t done, std::size_t total,
                         double seconds);

class ProgressBar {
public:
    explicit ProgressBar(std::ostream& out);
    // Begins a stage: the label is shown and the rate and time left count from now.
    void start(std::string label);
    // Redraws the line unless it was drawn less than a tenth of a second ago; the last update
    // (done == total) is always drawn.
    void update(std::size_t done, std::size_t total);
    // Erases the line, so that what follows starts on a clean line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& out_;
    std::string label_;
    Clock::time_point start_, lastDraw_;
    bool drawn_ = false;
};

}  // namespace trel::tool
