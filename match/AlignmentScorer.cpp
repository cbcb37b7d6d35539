#include "match/AlignmentScorer.h"

#include <algorithm>
#include <cmath>

#include "match/ElementRange.h"
#include "match/Scoring.h"
#include "model/MatchSettings.h"

namespace trel {

AlignmentScorer::AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference)
    : probe_(probe),
      reference_(reference),
      index_(reference),
      centres_(probe.elts.size()),
      elements_(probe.elts.size()),
      shapedIn_(probe.elts.size(), 0),
      claimedIn_(reference.elts.size(), 0),
      pairs_(probe.elts.size()) {}

bool AlignmentScorer::ProbeElement::operator()(std::int32_t j) const {
    return scorer->shaped(i).isCompatible(scorer->reference_.elts[static_cast<std::size_t>(j)]);
}

bool AlignmentScorer::ProbeElement::mayMatch(const ElementRange& range) const {
    return mayBeCompatible(scorer->shaped(i), range);
}

const Element& AlignmentScorer::shaped(std::int32_t i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (!transformed_) return probe_.elts[k];
    if (shapedIn_[k] != stamp_) {
        // What applyTransform does, from the probe's element into the scratch one, without
        // copying it first.
        const Element& source = probe_.elts[k];
        Element& e = elements_[k];
        for (int q = 0; q < 4; ++q) e.axisEnds[q] = transformPoint(transform_, source.axisEnds[q]);
        e.value = source.value;
        e.setCentreAndShape();
        shapedIn_[k] = stamp_;
    }
    return elements_[k];
}

std::int32_t AlignmentScorer::pairElements(double limit, MatchPair* out, double* sum) {
    ++stamp_;
    duplicates_ = false;
    const double ratioTestFactor = MatchSettings::current().ratioTestFactor;
    const std::int32_t probeCount = probe_.count();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        ProbeElement compatible{this, i};
        double best = 0.0;
        const std::int32_t j = index_.pairFor(centres_[static_cast<std::size_t>(i)], limit,
                                              ratioTestFactor, compatible, &best);
        if (j < 0) continue;
        const double distance = std::sqrt(best);
        const double w = shaped(i).pairWeight(reference_.elts[static_cast<std::size_t>(j)]);
        *sum = *sum + w * distance;
        out[n] = {i, j, distance};
        ++n;

        std::uint64_t& claim = claimedIn_[static_cast<std::size_t>(j)];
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
    const double limit =
        spreadLimit(centres_[0], centres_[1], centres_[2], MatchSettings::current().spreadFactor);
    double sum = 0.0;
    lastCount_ = pairElements(limit, pairs_.data(), &sum);
    // Without two pairs on one reference element the removal would only reorder the pairs,
    // which the score does not see; it then waits until the pairs are asked for.
    lastSorted_ = duplicates_;
    if (duplicates_) removeDuplicatePairs(pairs_.data(), &lastCount_, &sum);
    return pairingScore(reference_.normFactor, sum, lastCount_, -kAnchorCount, reference_.count(),
                        probe_.count());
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
