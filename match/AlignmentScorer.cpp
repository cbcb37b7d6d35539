#include "match/AlignmentScorer.h"

#include <algorithm>
#include <cmath>

#include "match/Scoring.h"
#include "model/MatchSettings.h"

namespace trel {

namespace {

// Squared distances at or beyond this cannot change a decision: a pair needs best < limit,
// and a second matters only below ratioTestFactor x best < ratioTestFactor x limit. Nothing at
// or beyond kUnpaired is seen at all, whatever the limit.
double reachOf(double limit, double ratioTestFactor) {
    double reach = limit;
    const double scaled = ratioTestFactor * limit;
    if (scaled > reach) reach = scaled;
    return reach < kUnpaired ? reach : kUnpaired;
}

}  // namespace

AlignmentScorer::AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference)
    : probe_(probe),
      reference_(reference),
      index_(reference),
      centres_(probe.elts.size()),
      elements_(probe.elts.size()),
      shapedIn_(probe.elts.size(), 0),
      claimedIn_(reference.elts.size(), 0),
      pairs_(probe.elts.size()) {}

const Element& AlignmentScorer::shaped(std::int32_t i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (!transformed_) return probe_.elts[k];
    if (shapedIn_[k] != stamp_) {
        elements_[k] = probe_.elts[k];
        elements_[k].applyTransform(&transform_);
        shapedIn_[k] = stamp_;
    }
    return elements_[k];
}

std::int32_t AlignmentScorer::pairElements(double limit, MatchPair* out, double* sum) {
    if (++stamp_ == 0) {  // wrapped: no entry may look current
        std::fill(shapedIn_.begin(), shapedIn_.end(), 0);
        std::fill(claimedIn_.begin(), claimedIn_.end(), 0);
        stamp_ = 1;
    }
    duplicates_ = false;
    // Squared distances are never negative: a limit that is not positive pairs nothing.
    if (!(limit > 0.0)) return 0;

    const double ratioTestFactor = MatchSettings::current().ratioTestFactor;
    const double reach = reachOf(limit, ratioTestFactor);
    const std::int32_t probeCount = probe_.count();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        auto compatible = [&](std::int32_t j) {
            return shaped(i).isCompatible(reference_.elts[static_cast<std::size_t>(j)]);
        };
        const NearestTwo found =
            index_.nearestTwo(centres_[static_cast<std::size_t>(i)], reach, ratioTestFactor,
                              compatible);
        if (found.bestIndex < 0 || !(ratioTestFactor * found.best <= found.second) ||
            !(found.best < limit)) {
            continue;
        }
        const Element& r = reference_.elts[static_cast<std::size_t>(found.bestIndex)];
        const double distance = std::sqrt(found.best);
        const double w = shaped(i).pairWeight(r);
        *sum = *sum + w * distance;
        out[n] = {i, found.bestIndex, distance};
        ++n;

        std::uint32_t& claim = claimedIn_[static_cast<std::size_t>(found.bestIndex)];
        if (claim == stamp_) duplicates_ = true;
        claim = stamp_;
    }
    return n;
}

std::int32_t AlignmentScorer::pairAsItStands(double limit, MatchPair* out, double* sum) {
    transformed_ = false;
    for (std::size_t i = 0; i < centres_.size(); ++i) centres_[i] = probe_.elts[i].center;
    return pairElements(limit, out, sum);
}

double AlignmentScorer::scoreUnder(const AffineTransform& t) {
    transformed_ = true;
    transform_ = t;
    // The centre as applyTransform makes it: the midpoint of the transformed first-axis ends
    // (transforming the old centre would round differently).
    for (std::size_t i = 0; i < centres_.size(); ++i) {
        const Element& e = probe_.elts[i];
        centres_[i] = midpoint(transformPoint(t, e.axisEnds[0]), transformPoint(t, e.axisEnds[1]));
    }
    const double limit = spreadLimit(centres_[0], centres_[1], centres_[2],
                                     MatchSettings::current().spreadFactor);
    double sum = 0.0;
    lastCount_ = pairElements(limit, pairs_.data(), &sum);
    // Without two pairs on one reference element the removal would only reorder the pairs,
    // which the score does not see; it then waits until the pairs are asked for.
    lastSorted_ = duplicates_;
    if (duplicates_) removeDuplicatePairs(pairs_.data(), &lastCount_, &sum);
    return pairingScore(reference_.normFactor, sum, lastCount_, -kAnchorCount,
                        reference_.count(), probe_.count());
}

std::int32_t AlignmentScorer::lastPairs(MatchPair* out) {
    if (!lastSorted_) {
        double unused = 0.0;
        removeDuplicatePairs(pairs_.data(), &lastCount_, &unused);
        lastSorted_ = true;
    }
    std::copy(pairs_.begin(), pairs_.begin() + lastCount_, out);
    return lastCount_;
}

}  // namespace trel
