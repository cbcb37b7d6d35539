// The settings of a comparison: the match mode and six thresholds. Every operation that
// depends on them takes them as a `const MatchSettings&`, passed down from the top of the
// compare, so calls on different threads never disturb each other.
//
// There is also one block per thread (MatchSettings::current()): compareArrays, the call of the
// JNI export, stores each call's settings there, where Java callers read them back after a call;
// nothing in the library reads it. The block is trivially destructible, which keeps it safe
// under the emulated TLS of mingw.
//
// What the modes switch on:
//   0            nothing is derived; every pair is compatible, every weight is 1
//   2            area
//   3            area and value
//   1, any other area, axis ratio and orientation
#pragma once

#include <cstdint>
#include <type_traits>

namespace trel {

struct MatchSettings {
    std::int32_t mode = 2;
    double spreadFactor = 0.01;    // distance limit: spreadFactor x longest squared anchor side
    double ratioTestFactor = 1.5;  // nearest must be this much nearer than the second-nearest
    double minAreaRatio = 0.5;     // smaller area / larger area
    double maxAngleDiff = 40.0;    // degrees, folded into 0..90
    double minAxisRatio = 0.666;   // smaller axis ratio / larger axis ratio
    double maxValueDiff = 0.25;    // |value difference|, mode 3 only

    // Below this axis ratio an element is elongated enough to have an orientation. Fixed.
    static constexpr double roundnessLimit = 0.666;

    // The calling thread's block. Starts with the defaults above.
    static MatchSettings& current();
};

static_assert(std::is_trivially_destructible_v<MatchSettings>);

}  // namespace trel
