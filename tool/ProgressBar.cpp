/*
 * Draws progress as one terminal line that overwrites itself. Starting a stage resets the label
 * and the clock, and each redraw takes the average rate since then to estimate the time left. The
 * drawn_ flag links updating and finishing: the first update after a finish is not held back, and
 * finishing writes nothing if no line is on screen.
 */
#include "tool/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace trel::tool {
namespace {

constexpr std::size_t kBarWidth = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Returns to the first column and clears to the end of the line, so a shorter text leaves no
// remains of a longer one.
constexpr const char* kEraseLine = "\r\x1b[K";

}  // namespace

bool isTerminalStderr(const std::ostream& stream) {
    return &stream == &std::cerr && isatty(STDERR_FILENO) == 1;
}

std::string timeLeft(std::size_t done, std::size_t total, double rate) {
    // Written as a negation so that a NaN rate also gives the placeholder; done above total would
    // make the unsigned subtraction below wrap.
    if (!(rate > 0) || done > total) return "--:--";
    // Rounded up: 100 items left at 30/s is 3.33 seconds and shows 0:04.
    const auto seconds =
        static_cast<long long>(std::ceil(static_cast<double>(total - done) / rate));
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

std::string progressLine(const std::string& label, std::size_t done, std::size_t total,
                         double seconds) {
    // An empty job shows a full bar, which also avoids dividing by zero. Otherwise the division
    // rounds down: 199 of 200 gives 19 marks, not 20.
    const std::size_t filled = total == 0 ? kBarWidth : std::min(done, total) * kBarWidth / total;
    std::string line =
        label + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char tail[128];
    const std::string totalText = std::to_string(total);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    std::snprintf(tail, sizeof tail, "  %*zu/%s  %.0f/s  ETA %s",
                  static_cast<int>(totalText.size()), done, totalText.c_str(), std::round(rate),
                  timeLeft(done, total, rate).c_str());
    return line + tail;
}

ProgressBar::ProgressBar(std::ostream& out) : out_(out), start_(Clock::now()) {}

void ProgressBar::start(std::string label) {
    label_ = std::move(label);
    start_ = Clock::now();
    lastDraw_ = {};  // the new stage shows at its first update
}

void ProgressBar::update(std::size_t done, std::size_t total) {
    const Clock::time_point now = Clock::now();
    if (drawn_ && done < total && now - lastDraw_ < kRedrawInterval) return;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    out_ << kEraseLine << progressLine(label_, done, total, seconds) << std::flush;
    lastDraw_ = now;
    drawn_ = true;
}

void ProgressBar::finish() {
    if (drawn_) out_ << kEraseLine << std::flush;
    drawn_ = false;
}

}  // namespace trel::tool
