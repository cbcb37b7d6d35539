// One correspondence found by the scoring: a probe element, a reference element and the
// distance between their centres. Indices count the three anchor elements first.
#pragma once

#include <cstdint>

namespace trel {

struct MatchPair {
    std::int32_t probeIndex = -1;
    std::int32_t refIndex = -1;
    double distance = -1e9;
};

}  // namespace trel
