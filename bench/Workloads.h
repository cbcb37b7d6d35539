// Seeded synthetic prints for the benchmarks (trel::Print, model/Print.h).
//
// A print is `count` elliptical elements scattered over a 1000 x 1000 frame, no two centres
// closer than 10, each with a first axis of 8 to 20, an axis ratio of 0.3 to 1, a random
// orientation and a value in [0, 1), plus three anchors spanning most of the frame. A matching
// probe is a random subset of the reference in random order, moved by a rotation of 8 degrees,
// a scale of 0.97 and a shift, with every coordinate jittered by up to 0.25; its anchors are
// the reference's, moved the same way. A non-matching probe is an independent print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::bench {

struct Workload {
    std::string name;
    MatchSettings settings;
    Print reference;
    Print probe;
};

// REQUIRES: probeCount <= referenceCount when matching.
Workload makeWorkload(std::string name, std::int32_t probeCount, std::int32_t referenceCount,
                      bool matching, std::uint64_t seed);

}  // namespace trel::bench
