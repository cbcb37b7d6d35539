// The correspondence scoring: every element of an aligned probe paired with its nearest
// compatible reference element, duplicates removed, the pairs' weighted distances made into a
// score. The pieces here are shared by scoreAgainst and by the alignment scorer of the
// refinement, so that both compute the limit and the score with the same operations in the
// same order. Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>

#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Point.h"

namespace trel {

// Nearest and second-nearest squared distances start here: nothing at or beyond it is paired.
inline constexpr double kUnpaired = 1e9;

// The distance limit of a pairing: spreadFactor x the largest squared distance between the
// three anchor centres c0, c1, c2.
double spreadLimit(const Point& c0, const Point& c1, const Point& c2, double spreadFactor);

// spreadLimit of the centres of the print's elements 0, 1, 2 (its anchors).
// REQUIRES: at least three elements.
double anchorSpread(const FingerPrint& print, const MatchSettings& settings);

// The score of n pairs with the weighted distance sum `sum` (after duplicate removal), for
// prints of refCount and probeCount elements; offset is the number of pairs that count as no
// evidence, negated (-3: the anchors). +inf when n is 0.
double pairingScore(double normFactor, double sum, std::int32_t n, std::int32_t offset,
                    std::int32_t refCount, std::int32_t probeCount);

// Sorts the pairs by refIndex (stable) and keeps, of each group sharing a reference element,
// the one with the smallest distance (of equal distances the later). Subtracts each removed
// pair's unweighted distance from *sum. Null pairs or count, or a count below 1: nothing.
void removeDuplicatePairs(MatchPair* pairs, std::int32_t* count, double* sum);

// Pairs every element of the aligned probe with its nearest compatible reference element under
// `settings`, removes duplicate reference elements and returns the score (lower is better, 0 a
// perfect fit, +inf without pairs), also stored in probe.score, with probe.matchCount = the
// pair count. Entries of `pairs` past the count keep what the duplicate removal left there.
// Returns -1.0 when pairs or pairCount is null; probe.matchCount is then 0 and nothing else is
// touched.
// REQUIRES: both prints hold their anchor elements first; pairs has room for probe.count()
// pairs.
double scoreAgainst(const MatchSettings& settings, FingerPrint& probe, const FingerPrint& reference,
                    MatchPair* pairs, std::int32_t* pairCount, std::int32_t offset);

// scoreAgainst through `scorer` (a BasicAlignmentScorer, match/AlignmentScorer.h) built for
// this probe as it stands and this reference, so that one scorer, and one search of the
// reference, can serve the anchor alignment and the refinement after it.
// REQUIRES: pairs and pairCount are not null; as scoreAgainst otherwise.
template <class Scorer>
double scoreWith(Scorer& scorer, FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                 std::int32_t* pairCount, std::int32_t offset) {
    const double limit = anchorSpread(probe, scorer.settings());
    double sum = 0.0;
    probe.matchCount = 0;

    // The pairs go to the caller's buffer in probe order, and the duplicate removal works on
    // them there: entries past the final count keep what the removal left, as callers may see.
    *pairCount = scorer.pairAsItStands(limit, pairs, &sum);
    removeDuplicatePairs(pairs, pairCount, &sum);

    const double result = pairingScore(reference.normFactor, sum, *pairCount, offset,
                                       reference.count(), probe.count());
    probe.score = result;
    probe.matchCount = *pairCount;
    return result;
}

// scoreAgainst with a Scorer of its own: the library's (AlignmentScorer) or the oracle's.
template <class Scorer>
double scoreAgainstWith(const MatchSettings& settings, FingerPrint& probe,
                        const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount,
                        std::int32_t offset) {
    if (pairs == nullptr || pairCount == nullptr) {
        probe.matchCount = 0;
        return -1.0;
    }
    Scorer scorer(settings, probe, reference);
    return scoreWith(scorer, probe, reference, pairs, pairCount, offset);
}

}  // namespace trel
