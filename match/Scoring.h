// The pieces of the correspondence scoring that FingerPrint::scoreAgainst shares with the
// alignment scorer of the refinement, so that both compute the limit and the score with the
// same operations in the same order.
#pragma once

#include <cstdint>

#include "model/MatchPair.h"
#include "model/Point.h"

namespace trel {

class AlignmentScorer;
class FingerPrint;

// Nearest and second-nearest squared distances start here: nothing at or beyond it is paired.
inline constexpr double kUnpaired = 1e9;

// The distance limit of a pairing: spreadFactor x the largest squared distance between the
// three anchor centres c0, c1, c2.
double spreadLimit(const Point& c0, const Point& c1, const Point& c2, double spreadFactor);

// The score of n pairs with the weighted distance sum `sum` (after duplicate removal), for
// prints of refCount and probeCount elements; offset is the number of pairs that count as no
// evidence, negated (-3: the anchors). +inf when n is 0.
double pairingScore(double normFactor, double sum, std::int32_t n, std::int32_t offset,
                    std::int32_t refCount, std::int32_t probeCount);

// FingerPrint::scoreAgainst through `scorer`, which was built for this probe and reference,
// so that the compare driver and the refinement share one scorer and so one reference index.
// REQUIRES: pairs and pairCount are not null; pairs has room for probe.count() pairs.
double scoreAsItStands(AlignmentScorer& scorer, FingerPrint& probe, const FingerPrint& reference,
                       MatchPair* pairs, std::int32_t* pairCount, std::int32_t offset);

}  // namespace trel
