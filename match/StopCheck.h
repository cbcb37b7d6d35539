// How a compare in progress is told to give up: a stop request or a deadline. The refinement
// asks due() before each triple; the token and the clock are read on every kInterval-th
// question only, so that the check costs a counter per triple, and a compare that is never
// stopped runs exactly as without it.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

namespace trel {

class StopCheck {
public:
    using Clock = std::chrono::steady_clock;

    // Triples between two looks at the token and the clock: some milliseconds of scoring on
    // the largest prints, and more triples than a small compare has.
    static constexpr std::uint32_t kInterval = 64;

    StopCheck() = default;  // never due
    StopCheck(std::stop_token stop, Clock::time_point deadline)
        : stop_(std::move(stop)),
          deadline_(deadline),
          active_(stop_.stop_possible() || deadline_ != Clock::time_point::max()) {}

    // Returns true iff the compare should give up now: stop has been requested or the deadline
    // has passed, as seen at the last look. Once true, stays true.
    bool due() {
        if (!active_ || given_up_) return given_up_;
        if (++asked_ % kInterval != 0) return false;
        given_up_ = stop_.stop_requested() || Clock::now() >= deadline_;
        return given_up_;
    }

private:
    std::stop_token stop_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool active_ = false;
    bool given_up_ = false;
    std::uint32_t asked_ = 0;
};

}  // namespace trel
