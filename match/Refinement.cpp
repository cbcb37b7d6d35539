#include "match/Refinement.h"

#include "match/AlignmentScorer.h"

namespace trel {

void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount) {
    AlignmentScorer scorer(settings, probe, reference);
    refineWith(scorer, probe, reference, pairs, pairCount);
}

}  // namespace trel
