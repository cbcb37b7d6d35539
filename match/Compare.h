// The compare driver: one whole comparison of a probe print against a reference print.
#pragma once

#include <cstdint>

#include "match/CompareOptions.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"

namespace trel {

class Compare {
public:
    // Adds the anchors to both prints, aligns the probe onto the reference by its anchors
    // (the identity when the probe's anchors admit no transform), scores the alignment and
    // refines it by triplets. The probe's score is the result. Returns false, after a warning,
    // iff pairs or pairCount is null; nothing is touched then.
    // REQUIRES: pairs has room for probe.count() + 3 entries; each pair of prints is compared
    // once (the anchors are prepended on every call).
    static bool compareTwo(FingerPrint& reference, FingerPrint& probe, MatchPair* pairs,
                           std::int32_t* pairCount, const CompareOptions& options = {});
};

}  // namespace trel
