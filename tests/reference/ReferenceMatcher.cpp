/*
 * Runs the library's scoring, refinement and comparison templates with the exhaustive scorer
 * plugged in, giving each a plain function to call.
 */
#include "tests/reference/ReferenceMatcher.h"

#include "match/Compare.h"
#include "match/Refinement.h"
#include "match/Scoring.h"

namespace trel::reference {

double scoreAgainst(const MatchSettings& settings, FingerPrint& probe, const FingerPrint& reference,
                    MatchPair* pairs, std::int32_t* pairCount, std::int32_t offset) {
    return scoreAgainstWith<ExhaustiveScorer>(settings, probe, reference, pairs, pairCount, offset);
}

void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount) {
    // The scorer keeps references to its arguments, so all three must outlive it.
    ExhaustiveScorer scorer(settings, probe, reference);
    refineWith(scorer, probe, reference, pairs, pairCount);
}

// Takes the reference before the probe, unlike the two functions above. The null test comes first,
// so a refused call changes neither print.
bool compareTwo(const MatchSettings& settings, FingerPrint& reference, FingerPrint& probe,
                MatchPair* pairs, std::int32_t* pairCount) {
    if (pairs == nullptr || pairCount == nullptr) return false;
    compareWith<ExhaustiveScorer>(settings, reference, probe, pairs, pairCount);
    return true;
}

}  // namespace trel::reference
