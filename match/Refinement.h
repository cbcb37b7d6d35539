// The triplet refinement: every triple of the anchor alignment's pairs is tried as a new
// alignment, and the best-scoring one is kept.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "match/Affine.h"
#include "match/StopCheck.h"
#include "model/AffineTransform.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel {

// Tries every triple A < B < C of pairs[0 .. *pairCount-1], in lexicographic order, as the
// affine transform from the aligned probe's centres to the reference's, applied to the probe
// as it came in. A triple is accepted only when its score is strictly below the best so far
// (initially the probe's own score). On return the probe holds the best alignment and, when a
// triple was accepted, pairs and *pairCount hold its pairs.
// REQUIRES: probe has been scored against reference with these pairs; pairs has room for
// probe.count() entries.
void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount);

// refineByTriplets through `scorer` (a BasicAlignmentScorer, match/AlignmentScorer.h), built
// for this probe as it stands now and this reference. With `stop`, asks it before each triple
// and, once it is due, gives up: returns false and leaves probe, pairs and *pairCount as they
// came in. Returns true iff every triple was tried.
template <class Scorer>
bool refineWith(Scorer& scorer, FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                std::int32_t* pairCount, StopCheck* stop = nullptr) {
    // Every triple is scored on the probe as it came in, so one scorer serves them all, and the
    // best alignment is the probe under the best triple's transform, applied once at the end.
    // A scoring writes at most one pair per probe element, so buffers of the probe's size can
    // never overflow.
    std::vector<MatchPair> bestPairs(static_cast<std::size_t>(probe.count()));
    std::int32_t bestCount = 0;
    double bestScore = probe.score;
    AffineTransform bestTransform{};
    bool accepted = false;

    const std::int32_t k = *pairCount;
    for (std::int32_t a = 0; a + 2 < k; ++a) {
        for (std::int32_t b = a + 1; b + 1 < k; ++b) {
            for (std::int32_t c = b + 1; c < k; ++c) {
                if (stop != nullptr && stop->due()) return false;
                const Point& p1 = probe.getElt(pairs[a].probeIndex).center;
                const Point& p2 = probe.getElt(pairs[b].probeIndex).center;
                const Point& p3 = probe.getElt(pairs[c].probeIndex).center;
                const Point& r1 = reference.getElt(pairs[a].refIndex).center;
                const Point& r2 = reference.getElt(pairs[b].refIndex).center;
                const Point& r3 = reference.getElt(pairs[c].refIndex).center;
                AffineTransform t;
                if (!estimateAffine(p1, p2, p3, r1, r2, r3, &t)) continue;
                const double score = scorer.scoreUnder(t);
                // Strictly lower: of equal scores the first triple stays; NaN never wins.
                if (score < bestScore) {
                    bestScore = score;
                    bestCount = scorer.lastPairs(bestPairs.data());
                    bestTransform = t;
                    accepted = true;
                }
            }
        }
    }

    if (accepted) {
        probe.transformAll(&bestTransform, scorer.settings());
        probe.score = bestScore;
        probe.matchCount = bestCount;
    }
    if (bestCount != 0) {
        *pairCount = bestCount;
        std::copy(bestPairs.begin(), bestPairs.begin() + bestCount, pairs);
    }
    return true;
}

}  // namespace trel
