#include "match/Scoring.h"

#include <algorithm>

#include "match/AlignmentScorer.h"

namespace trel {

namespace {

// The base score when no pair is left beyond the anchors.
constexpr double kNoEvidenceScore = 1e6;

void removePair(MatchPair* pairs, std::int32_t* count, double* sum, std::int32_t k) {
    *sum = *sum - pairs[k].distance;
    std::copy(pairs + k + 1, pairs + *count, pairs + k);
    *count -= 1;
}

}  // namespace

double spreadLimit(const Point& c0, const Point& c1, const Point& c2, double spreadFactor) {
    double m = squaredDistance(c0, c1);
    const double d02 = squaredDistance(c0, c2);
    const double d12 = squaredDistance(c1, c2);
    if (d02 > m) m = d02;
    if (d12 > m) m = d12;
    return m * spreadFactor;
}

double pairingScore(double normFactor, double sum, std::int32_t n, std::int32_t offset,
                    std::int32_t refCount, std::int32_t probeCount) {
    const std::int32_t c = n + offset;
    double base = kNoEvidenceScore;
    if (c > 0) {
        const double cc = static_cast<double>(c);
        base = normFactor * sum / (cc * cc);
    }
    // Few pairs beyond the anchors are weak evidence: scale their score up.
    if (c == 1) base = base * 4;
    if (c == 2) base = base * 3;
    if (c == 3) base = base * 2;

    const double q = 2.0 * n / (refCount + probeCount);
    return base / (q * q);
}

double anchorSpread(const FingerPrint& print, const MatchSettings& settings) {
    return spreadLimit(print.elts[0].center, print.elts[1].center, print.elts[2].center,
                       settings.spreadFactor);
}

void removeDuplicatePairs(MatchPair* pairs, std::int32_t* count, double* sum) {
    if (pairs == nullptr || count == nullptr || *count <= 0) return;
    // Stable, so that which of two equally distant pairs survives is the same everywhere; an
    // insertion sort because it allocates nothing (std::stable_sort takes a buffer) and the
    // buffer holds at most one pair per probe element. The count in a local: for all the
    // compiler knows, every pair moved could change *count.
    std::int32_t n = *count;
    for (std::int32_t i = 1; i < n; ++i) {
        const MatchPair moving = pairs[i];
        std::int32_t j = i;
        for (; j > 0 && pairs[j - 1].refIndex > moving.refIndex; --j) pairs[j] = pairs[j - 1];
        pairs[j] = moving;
    }
    std::int32_t i = 1;
    while (i < n) {
        if (pairs[i - 1].refIndex != pairs[i].refIndex) {
            ++i;
        } else if (pairs[i].distance > pairs[i - 1].distance) {
            removePair(pairs, &n, sum, i);
        } else {
            removePair(pairs, &n, sum, i - 1);
        }
    }
    *count = n;
}

double scoreAgainst(const MatchSettings& settings, FingerPrint& probe, const FingerPrint& reference,
                    MatchPair* pairs, std::int32_t* pairCount, std::int32_t offset) {
    return scoreAgainstWith<AlignmentScorer>(settings, probe, reference, pairs, pairCount, offset);
}

}  // namespace trel
