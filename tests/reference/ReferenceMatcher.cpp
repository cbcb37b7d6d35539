#include "tests/reference/ReferenceMatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "match/Affine.h"
#include "model/MatchSettings.h"

namespace trel::reference {

namespace {

void removePair(MatchPair* pairs, std::int32_t* count, double* sum, std::int32_t k) {
    *sum = *sum - pairs[k].distance;
    std::copy(pairs + k + 1, pairs + *count, pairs + k);
    *count -= 1;
}

}  // namespace

void removeDuplicatePairs(MatchPair* pairs, std::int32_t* count, double* sum) {
    if (pairs == nullptr || count == nullptr || *count <= 0) return;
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

double scoreAgainst(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                    std::int32_t* pairCount, std::int32_t offset) {
    const double limit = probe.anchorSpread();
    double sum = 0.0;
    probe.matchCount = 0;
    if (pairs == nullptr || pairCount == nullptr) return -1.0;
    *pairCount = 0;

    const double ratioTestFactor = MatchSettings::current().ratioTestFactor;
    const std::int32_t probeCount = probe.count();
    const std::int32_t refCount = reference.count();
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const Element& p = probe.elts[static_cast<std::size_t>(i)];
        double best = 1e9;
        double second = 1e9;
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

    reference::removeDuplicatePairs(pairs, pairCount, &sum);

    const std::int32_t n = *pairCount;
    const std::int32_t c = n + offset;
    double base = 1e6;
    if (c > 0) {
        const double cc = static_cast<double>(c);
        base = reference.normFactor * sum / (cc * cc);
    }
    if (c == 1) base = base * 4;
    if (c == 2) base = base * 3;
    if (c == 3) base = base * 2;

    const double q = 2.0 * n / (refCount + probeCount);
    const double result = base / (q * q);
    probe.score = result;
    probe.matchCount = n;
    return result;
}

void refineByTriplets(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                      std::int32_t* pairCount) {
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
                reference::scoreAgainst(candidate, reference, candidatePairs.data(),
                                        &candidateCount, -3);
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

bool compareTwo(FingerPrint& reference, FingerPrint& probe, MatchPair* pairs,
                std::int32_t* pairCount) {
    if (pairs == nullptr || pairCount == nullptr) return false;
    reference.addAnchors();
    probe.addAnchors();
    const Point* from = probe.anchors;
    const Point* to = reference.anchors;
    AffineTransform alignment;
    if (!estimateAffine(from[0].x, from[0].y, from[1].x, from[1].y, from[2].x, from[2].y, to[0].x,
                        to[0].y, to[1].x, to[1].y, to[2].x, to[2].y, &alignment)) {
        alignment = AffineTransform::identity();
    }
    probe.transformAll(&alignment);
    reference::scoreAgainst(probe, reference, pairs, pairCount, -3);
    reference::refineByTriplets(probe, reference, pairs, pairCount);
    return true;
}

}  // namespace trel::reference
