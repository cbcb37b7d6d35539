// The triplet refinement: every triple of the anchor alignment's pairs is tried as a new
// alignment, and the best-scoring one is kept.
#pragma once

#include <cstdint>

#include "match/AlignmentScorer.h"
#include "match/CompareOptions.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"

namespace trel {

// Tries every triple A < B < C of pairs[0 .. *pairCount-1], in lexicographic order, as the
// affine transform from the aligned probe's centres to the reference's, applied to the probe
// as it came in. A triple is accepted only when its score is strictly below the best so far
// (initially the probe's own score). On return the probe holds the best alignment and, when a
// triple was accepted, pairs and *pairCount hold its pairs.
// REQUIRES: probe has been scored against reference with these pairs; pairs has room for
// probe.count() entries.
void refineByTriplets(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                      std::int32_t* pairCount);

// The same through `scorer`, built for this probe (as it stands now) and reference, with the
// threads and neighbour lists of `options`. Every thread count gives the same result: the
// lowest score, of equal scores the first triple in the order above, NaN never.
void refineByTriplets(AlignmentScorer& scorer, FingerPrint& probe, const FingerPrint& reference,
                      MatchPair* pairs, std::int32_t* pairCount,
                      const CompareOptions& options = {});

}  // namespace trel
