// The correspondence scoring: nearest compatible neighbours, the ratio test, the distance
// limit, duplicate removal and the normalised score.
#include <algorithm>
#include <cmath>

#include "model/FingerPrint.h"
#include "model/MatchSettings.h"

namespace trel {

namespace {

// Nothing at or beyond this squared distance is ever paired.
constexpr double kUnpaired = 1e9;
// The base score when no pair is left beyond the anchors.
constexpr double kNoEvidenceScore = 1e6;

void removePair(MatchPair* pairs, std::int32_t* count, double* sum, std::int32_t k) {
    *sum = *sum - pairs[k].distance;
    std::copy(pairs + k + 1, pairs + *count, pairs + k);
    *count -= 1;
}

}  // namespace

double FingerPrint::anchorSpread() const {
    const Point& c0 = elts[0].center;
    const Point& c1 = elts[1].center;
    const Point& c2 = elts[2].center;
    double m = squaredDistance(c0, c1);
    const double d02 = squaredDistance(c0, c2);
    const double d12 = squaredDistance(c1, c2);
    if (d02 > m) m = d02;
    if (d12 > m) m = d12;
    return m * MatchSettings::current().spreadFactor;
}

void removeDuplicatePairs(MatchPair* pairs, std::int32_t* count, double* sum) {
    if (pairs == nullptr || count == nullptr || *count <= 0) return;
    // Stable, so that which of two equally distant pairs survives is the same everywhere.
    std::stable_sort(pairs, pairs + *count, [](const MatchPair& a, const MatchPair& b) {
        return a.refIndex < b.refIndex;
    });
    std::int32_t i = 1;
    while (i < *count) {
        if (pairs[i - 1].refIndex != pairs[i].refIndex) {
            ++i;
        } else if (pairs[i].distance > pairs[i - 1].distance) {
            removePair(pairs, count, sum, i);
        } else {
            removePair(pairs, count, sum, i - 1);
        }
    }
}

double FingerPrint::scoreAgainst(const FingerPrint& reference, MatchPair* pairs,
                                 std::int32_t* pairCount, std::int32_t offset) {
    const double limit = anchorSpread();
    double sum = 0.0;
    matchCount = 0;
    if (pairs == nullptr || pairCount == nullptr) return -1.0;
    *pairCount = 0;

    const double ratioTestFactor = MatchSettings::current().ratioTestFactor;
    const std::int32_t probeCount = count();
    const std::int32_t refCount = reference.count();
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const Element& p = elts[static_cast<std::size_t>(i)];
        double best = kUnpaired;
        double second = kUnpaired;
        std::int32_t bestIndex = -1;
        for (std::int32_t j = 0; j < refCount; ++j) {
            const Element& r = reference.elts[static_cast<std::size_t>(j)];
            if (!p.isCompatible(r)) continue;
            const double d = squaredDistance(p.center, r.center);
            if (d < best) {
                second = best;
                best = d;
                bestIndex = j;
            } else if (d < second) {
                second = d;
            }
        }
        if (bestIndex < 0 || !(ratioTestFactor * best <= second) || !(best < limit)) continue;

        const double distance = std::sqrt(best);
        const double w = p.pairWeight(reference.elts[static_cast<std::size_t>(bestIndex)]);
        sum = sum + w * distance;
        pairs[*pairCount] = {i, bestIndex, distance};
        *pairCount += 1;
    }

    removeDuplicatePairs(pairs, pairCount, &sum);

    const std::int32_t n = *pairCount;
    const std::int32_t c = n + offset;
    double base = kNoEvidenceScore;
    if (c > 0) {
        const double cc = static_cast<double>(c);
        base = reference.normFactor * sum / (cc * cc);
    }
    // Few pairs beyond the anchors are weak evidence: scale their score up.
    if (c == 1) base = base * 4;
    if (c == 2) base = base * 3;
    if (c == 3) base = base * 2;

    const double q = 2.0 * n / (refCount + probeCount);
    const double result = base / (q * q);
    score = result;
    matchCount = n;
    return result;
}

}  // namespace trel
