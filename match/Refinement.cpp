#include "match/Refinement.h"

#include <algorithm>
#include <vector>

#include "match/Affine.h"

namespace trel {

void refineByTriplets(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                      std::int32_t* pairCount) {
    // A scoring writes at most one pair per probe element before it removes duplicates, so
    // buffers of the probe's size can never overflow.
    const std::size_t capacity = static_cast<std::size_t>(probe.count());
    FingerPrint best = probe;
    std::vector<MatchPair> bestPairs(capacity);
    std::int32_t bestCount = 0;

    const std::int32_t k = *pairCount;
    for (std::int32_t a = 0; a + 2 < k; ++a) {
        for (std::int32_t b = a + 1; b + 1 < k; ++b) {
            for (std::int32_t c = b + 1; c < k; ++c) {
                FingerPrint candidate = probe;
                const Point& p1 = candidate.getElt(pairs[a].probeIndex).center;
                const Point& p2 = candidate.getElt(pairs[b].probeIndex).center;
                const Point& p3 = candidate.getElt(pairs[c].probeIndex).center;
                const Point& r1 = reference.getElt(pairs[a].refIndex).center;
                const Point& r2 = reference.getElt(pairs[b].refIndex).center;
                const Point& r3 = reference.getElt(pairs[c].refIndex).center;
                AffineTransform t;
                if (!estimateAffine(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, r1.x, r1.y, r2.x, r2.y,
                                    r3.x, r3.y, &t)) {
                    continue;
                }
                candidate.transformAll(&t);
                std::vector<MatchPair> candidatePairs(capacity);
                std::int32_t candidateCount = 0;
                candidate.scoreAgainst(reference, candidatePairs.data(), &candidateCount, -3);
                if (candidate.score < best.score) {
                    bestPairs = candidatePairs;
                    bestCount = candidateCount;
                    best = candidate;
                }
            }
        }
    }

    probe = best;
    if (bestCount != 0) {
        *pairCount = bestCount;
        std::copy(bestPairs.begin(), bestPairs.begin() + bestCount, pairs);
    }
}

}  // namespace trel
