// One comparison kept whole for a picture: both prints as compareArrays writes them back
// (anchors as records 0 to 2, then the elements; the probe in the reference's frame under its
// best alignment), the pairs and the score. A plain value; alignMatch is safe on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "identify/Print.h"
#include "model/MatchSettings.h"

namespace trel {

struct AlignedMatch {
    std::vector<double> reference;  // 9 * (count + 3) doubles, anchors first
    std::vector<double> probe;      // the same, aligned onto the reference
    std::vector<std::int32_t> pairCodes;
    double score;

    std::int32_t referenceCount() const {
        return static_cast<std::int32_t>(reference.size() / 9) - 3;
    }
    std::int32_t probeCount() const { return static_cast<std::int32_t>(probe.size() / 9) - 3; }
};

// Compares `probe` with `reference` through compareArrays and keeps what it writes back.
// REQUIRES: the views are as large as they state.
AlignedMatch alignMatch(const MatchSettings& settings, PrintView reference, PrintView probe);

}  // namespace trel
