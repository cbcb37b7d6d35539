#include "match/Refinement.h"

#include <algorithm>
#include <vector>

#include "match/Affine.h"
#include "match/AlignmentScorer.h"

namespace trel {

namespace {

// Neighbours listed per reference element.
constexpr std::int32_t kNeighbours = 8;

// Whether lists of neighbours repay their building: they cost about as much as a few searches
// per reference element, and each scoring makes one search per probe element.
bool neighbourListsPay(std::int64_t triples, std::int32_t probeCount, std::int32_t referenceCount) {
    return triples * probeCount >= 64 * static_cast<std::int64_t>(referenceCount);
}

}  // namespace

void refineByTriplets(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                      std::int32_t* pairCount) {
    AlignmentScorer scorer(probe, reference);
    refineByTriplets(scorer, probe, reference, pairs, pairCount);
}

void refineByTriplets(AlignmentScorer& scorer, FingerPrint& probe, const FingerPrint& reference,
                      MatchPair* pairs, std::int32_t* pairCount) {
    // Every triple is scored on the probe as it came in, so one scorer serves them all, and the
    // best alignment is the probe under the best triple's transform, applied once at the end.
    const std::int64_t k64 = *pairCount;
    const std::int64_t triples = k64 * (k64 - 1) * (k64 - 2) / 6;
    if (neighbourListsPay(triples, probe.count(), reference.count())) {
        scorer.listNeighbours(kNeighbours);
    }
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
                const Point& p1 = probe.getElt(pairs[a].probeIndex).center;
                const Point& p2 = probe.getElt(pairs[b].probeIndex).center;
                const Point& p3 = probe.getElt(pairs[c].probeIndex).center;
                const Point& r1 = reference.getElt(pairs[a].refIndex).center;
                const Point& r2 = reference.getElt(pairs[b].refIndex).center;
                const Point& r3 = reference.getElt(pairs[c].refIndex).center;
                AffineTransform t;
                if (!estimateAffine(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, r1.x, r1.y, r2.x, r2.y,
                                    r3.x, r3.y, &t)) {
                    continue;
                }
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
        probe.transformAll(&bestTransform);
        probe.score = bestScore;
        probe.matchCount = bestCount;
    }
    if (bestCount != 0) {
        *pairCount = bestCount;
        std::copy(bestPairs.begin(), bestPairs.begin() + bestCount, pairs);
    }
}

}  // namespace trel
