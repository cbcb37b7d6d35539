#include "tool/ProgressBar.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace trel::tool {
namespace {

constexpr std::size_t kBarWidth = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr const char* kEraseLine = "\r\x1b[K";

}  // namespace

bool isTerminalStderr(const std::ostream& stream) {
    return &stream == &std::cerr && isatty(STDERR_FILENO) == 1;
}

std::string progressLine(std::size_t done, std::size_t total, double seconds) {
    const std::size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char tail[96];
    const std::string totalText = std::to_string(total);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    std::snprintf(tail, sizeof tail, "  %*zu/%s  %.0f refs/s", static_cast<int>(totalText.size()),
                  done, totalText.c_str(), std::round(rate));
    return line + tail;
}

ProgressBar::ProgressBar(std::ostream& out) : out_(out), start_(Clock::now()) {}

void ProgressBar::update(std::size_t done, std::size_t total) {
    const Clock::time_point now = Clock::now();
    if (drawn_ && done < total && now - lastDraw_ < kRedrawInterval) return;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    out_ << kEraseLine << progressLine(done, total, seconds) << std::flush;
    lastDraw_ = now;
    drawn_ = true;
}

void ProgressBar::finish() {
    if (drawn_) out_ << kEraseLine << std::flush;
    drawn_ = false;
}

}  // namespace trel::tool
