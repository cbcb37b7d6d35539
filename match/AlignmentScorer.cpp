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
      elements_(probe.elts.size()),
      pairs_(probe.elts.size()),
      claimedIn_(reference.elts.size(), 0) {}

bool AlignmentScorer::ProbeElement::operator()(std::int32_t j) const {
    return element->isCompatible(reference->elts[static_cast<std::size_t>(j)]);
}

bool AlignmentScorer::ProbeElement::mayMatch(const ElementRange& range) const {
    return mayBeCompatible(*element, range, *settings);
}

std::int32_t AlignmentScorer::pairElements(const Element* elements, double limit, MatchPair* out,
                                           double* sum) {
    ++pairing_;
    duplicates_ = false;
    const MatchSettings& settings = MatchSettings::current();
    const double ratioTestFactor = settings.ratioTestFactor;
    const std::int32_t probeCount = probe_.count();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const Element& p = elements[i];
        ProbeElement compatible{&p, &reference_, &settings};
        double best = 0.0;
        const std::int32_t j = index_.pairFor(p.center, limit, ratioTestFactor, compatible, &best);
        if (j < 0) continue;
        const double distance = std::sqrt(best);
        const double w = p.pairWeight(reference_.elts[static_cast<std::size_t>(j)]);
        *sum = *sum + w * distance;
        out[n] = {i, j, distance};
        ++n;

        std::uint64_t& claim = claimedIn_[static_cast<std::size_t>(j)];
        if (claim == pairing_) duplicates_ = true;
        claim = pairing_;
    }
    return n;
}

std::int32_t AlignmentScorer::pairAsItStands(double limit, MatchPair* out, double* sum) {
    return pairElements(probe_.elts.data(), limit, out, sum);
}

double AlignmentScorer::scoreUnder(const AffineTransform& t) {
    // The probe transformed into scratch storage, as transformAll would transform a copy. All
    // elements are shaped up front, in one loop: most need their shape for a compatibility
    // test, and the latencies of independent elements' square roots and arc tangents overlap.
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        elements_[i] = probe_.elts[i];
        elements_[i].applyTransform(&t);
    }
    const double limit = spreadLimit(elements_[0].center, elements_[1].center, elements_[2].center,
                                     MatchSettings::current().spreadFactor);
    double sum = 0.0;
    lastCount_ = pairElements(elements_.data(), limit, pairs_.data(), &sum);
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
