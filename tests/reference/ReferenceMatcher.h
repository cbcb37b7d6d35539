// The straightforward search, kept as the oracle of the library's fast path: every probe
// element is paired by an exhaustive in-order scan of the reference. Everything else (the
// driver, the scoring, the duplicate removal, the refinement and the element operations) is
// the library's own code, run with this search in place of the grid index, so the library must
// give the same bits for every input. Test and benchmark code only.
#pragma once

#include <cstdint>

#include "match/AlignmentScorer.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Point.h"

namespace trel::reference {

// The reference element that the scoring pairs with a probe element centred on p, or -1, found
// by testing every reference element in index order: ReferenceIndex::pairFor without the index.
class ExhaustiveSearch {
public:
    explicit ExhaustiveSearch(const FingerPrint& reference) : reference_(reference) {}

    template <class Compatible>
    std::int32_t pairFor(const Point& p, double limit, double ratioTestFactor,
                         Compatible& compatible, double* nearestDistance) const {
        double best = kUnpaired;
        double second = kUnpaired;
        std::int32_t bestIndex = -1;
        const std::int32_t refCount = reference_.count();
        for (std::int32_t j = 0; j < refCount; ++j) {
            if (!compatible(j)) continue;
            const double d =
                squaredDistance(p, reference_.elts[static_cast<std::size_t>(j)].center);
            if (d < best) {
                second = best;
                best = d;
                bestIndex = j;
            } else if (d < second) {
                second = d;
            }
        }
        if (bestIndex < 0 || !(ratioTestFactor * best <= second) || !(best < limit)) return -1;
        *nearestDistance = best;
        return bestIndex;
    }

private:
    const FingerPrint& reference_;
};

using ExhaustiveScorer = BasicAlignmentScorer<ExhaustiveSearch>;

// scoreAgainst with the exhaustive search.
double scoreAgainst(const MatchSettings& settings, FingerPrint& probe, const FingerPrint& reference,
                    MatchPair* pairs, std::int32_t* pairCount, std::int32_t offset);

// refineByTriplets with the exhaustive search.
void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount);

// Compare::compareTwo with the exhaustive search. Returns false iff pairs or pairCount is null
// (without the warning).
bool compareTwo(const MatchSettings& settings, FingerPrint& reference, FingerPrint& probe,
                MatchPair* pairs, std::int32_t* pairCount);

}  // namespace trel::reference
