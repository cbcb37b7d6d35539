// The straightforward search, kept as the oracle of the library's fast path: scoring by an
// exhaustive probe x reference scan, refinement by a deep copy of the probe for every triple.
// It shares the element operations (shape, transform, compatibility, weight, affine estimate,
// anchor spread) with the library; only the search differs, so the library must give the same
// bits for every input. Test and benchmark code only; reads the thread's MatchSettings.
#pragma once

#include <cstdint>

#include "model/FingerPrint.h"
#include "model/MatchPair.h"

namespace trel::reference {

// FingerPrint::scoreAgainst by the exhaustive in-order scan.
double scoreAgainst(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                    std::int32_t* pairCount, std::int32_t offset);

// removeDuplicatePairs with std::stable_sort.
void removeDuplicatePairs(MatchPair* pairs, std::int32_t* count, double* sum);

// refineByTriplets with a scored deep copy of the probe per triple.
void refineByTriplets(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                      std::int32_t* pairCount);

// Compare::compareTwo over the two functions above. Returns false iff pairs or pairCount is
// null (without the warning).
bool compareTwo(FingerPrint& reference, FingerPrint& probe, MatchPair* pairs,
                std::int32_t* pairCount);

}  // namespace trel::reference
