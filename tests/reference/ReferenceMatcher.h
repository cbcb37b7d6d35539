// The straightforward scoring, kept as the oracle of the library's fast path: every alignment
// scores a copy of the probe's elements, moved and shaped by applyTransform and tested with
// isCompatible and pairWeight, and every probe element is paired by an exhaustive in-order scan
// of the reference. The drivers (scoreWith, refineWith, compareWith), the duplicate removal,
// the score and the element operations are the library's own code, run with this scorer in
// place of the library's, so the library must give the same bits for every input. Test and
// benchmark code only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "match/CompareOptions.h"
#include "match/Compatibility.h"
#include "match/Scoring.h"
#include "model/AffineTransform.h"
#include "model/Element.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Point.h"

namespace trel::reference {

// The reference element that the scoring pairs with a probe element centred on p, or -1, found
// by testing every reference element in index order: ReferenceIndex::pairFor without the index.
class ExhaustiveSearch {
public:
    explicit ExhaustiveSearch(const FingerPrint& reference) : reference_(reference) {}

    template <class Compatible>
    std::int32_t pairFor(const Point& p, double limit, double ratioTestFactor,
                         Compatible& compatible, double* nearestDistance) const {
        double best = kUnpaired;
        double second = kUnpaired;
        std::int32_t bestIndex = -1;
        const std::int32_t refCount = reference_.count();
        for (std::int32_t j = 0; j < refCount; ++j) {
            if (!compatible(j)) continue;
            const double d =
                squaredDistance(p, reference_.elts[static_cast<std::size_t>(j)].center);
            if (d < best) {
                second = best;
                best = d;
                bestIndex = j;
            } else if (d < second) {
                second = d;
            }
        }
        if (bestIndex < 0 || !(ratioTestFactor * best <= second) || !(best < limit)) return -1;
        *nearestDistance = best;
        return bestIndex;
    }

private:
    const FingerPrint& reference_;
};

// The straightforward scorer: every alignment scores a copy of the probe's elements moved by
// applyTransform, pairing each through `Search` with isCompatible and pairWeight (the Scorer of
// match/AlignmentScorer.h). Elements are shaped up front, in one loop.
template <class Search>
class BasicAlignmentScorer {
public:
    BasicAlignmentScorer(const MatchSettings& settings, const FingerPrint& probe,
                         const FingerPrint& reference);

    const MatchSettings& settings() const { return settings_; }

    // The drivers' other calls: a scorer for another thread, a hint (ignored here), and the
    // scoring that may give up (which never does here).
    std::unique_ptr<BasicAlignmentScorer> sibling() const {
        return std::make_unique<BasicAlignmentScorer>(settings_, probe_, reference_);
    }
    void expectScorings(std::int64_t, const CompareOptions&) {}
    double scoreBelow(const AffineTransform& t, double) { return scoreUnder(t); }

    // Pairs the probe's elements as they stand with the reference's: writes the pairs to
    // out[0 .. n-1] in probe order, before any duplicate removal, adds their weighted distances
    // to *sum in that order and returns n.
    // REQUIRES: out has room for probe.count() pairs.
    std::int32_t pairAsItStands(double limit, MatchPair* out, double* sum);

    // The score that scoreAgainst(settings, copy, reference, ..., -3) gives a copy of the probe
    // transformed by t.
    // REQUIRES: the probe holds its three anchor elements first.
    double scoreUnder(const AffineTransform& t);

    // The pairs of the last scoreUnder as scoreAgainst leaves them (ascending refIndex, no
    // duplicates), written to out; returns their number.
    // REQUIRES: out has room for probe.count() pairs.
    std::int32_t lastPairs(MatchPair* out);

private:
    // A probe element as the searches see it: its compatibility with reference elements, one
    // at a time.
    struct ProbeElement {
        const Element* element;
        const FingerPrint* reference;
        const MatchSettings* settings;
        bool operator()(std::int32_t j) const {
            return isCompatible(*element, reference->elts[static_cast<std::size_t>(j)], *settings);
        }
    };

    // Pairs elements[0 .. probe count - 1], as pairAsItStands.
    std::int32_t pairElements(const Element* elements, double limit, MatchPair* out, double* sum);

    const MatchSettings& settings_;
    const FingerPrint& probe_;
    const FingerPrint& reference_;
    Search search_;

    // Scratch of the size of the probe (elements_, pairs_) and of the reference (claimedIn_:
    // the last pairing that claimed each reference element; counting one per pairing, 64 bits
    // never wrap).
    std::vector<Element> elements_;
    std::vector<MatchPair> pairs_;
    std::vector<std::uint64_t> claimedIn_;
    std::uint64_t pairing_ = 0;
    bool duplicates_ = false;     // two of the last pairing's pairs share a reference element
    std::int32_t lastCount_ = 0;  // pairs of the last scoreUnder
    bool lastSorted_ = false;     // and whether they have been through the duplicate removal
};

template <class Search>
BasicAlignmentScorer<Search>::BasicAlignmentScorer(const MatchSettings& settings,
                                                   const FingerPrint& probe,
                                                   const FingerPrint& reference)
    : settings_(settings),
      probe_(probe),
      reference_(reference),
      search_(reference),
      elements_(probe.elts.size()),
      pairs_(probe.elts.size()),
      claimedIn_(reference.elts.size(), 0) {}

template <class Search>
std::int32_t BasicAlignmentScorer<Search>::pairElements(const Element* elements, double limit,
                                                        MatchPair* out, double* sum) {
    ++pairing_;
    duplicates_ = false;
    const double ratioTestFactor = settings_.ratioTestFactor;
    const std::int32_t probeCount = probe_.count();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const Element& p = elements[i];
        ProbeElement compatible{&p, &reference_, &settings_};
        double best = 0.0;
        const std::int32_t j = search_.pairFor(p.center, limit, ratioTestFactor, compatible, &best);
        if (j < 0) continue;
        const double distance = std::sqrt(best);
        const double w = pairWeight(p, reference_.elts[static_cast<std::size_t>(j)], settings_);
        *sum = *sum + w * distance;
        out[n] = {i, j, distance};
        ++n;

        std::uint64_t& claim = claimedIn_[static_cast<std::size_t>(j)];
        if (claim == pairing_) duplicates_ = true;
        claim = pairing_;
    }
    return n;
}

template <class Search>
std::int32_t BasicAlignmentScorer<Search>::pairAsItStands(double limit, MatchPair* out,
                                                          double* sum) {
    return pairElements(probe_.elts.data(), limit, out, sum);
}

template <class Search>
double BasicAlignmentScorer<Search>::scoreUnder(const AffineTransform& t) {
    // The probe transformed into scratch storage, as transformAll would transform a copy. All
    // elements are shaped up front, in one loop: most need their shape for a compatibility
    // test, and the latencies of independent elements' square roots and arc tangents overlap.
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        elements_[i] = probe_.elts[i];
        elements_[i].applyTransform(&t, settings_);
    }
    const double limit = spreadLimit(elements_[0].center, elements_[1].center, elements_[2].center,
                                     settings_.spreadFactor);
    double sum = 0.0;
    lastCount_ = pairElements(elements_.data(), limit, pairs_.data(), &sum);
    // Without two pairs on one reference element the removal would only reorder the pairs,
    // which the score does not see; it then waits until the pairs are asked for.
    lastSorted_ = duplicates_;
    if (duplicates_) removeDuplicatePairs(pairs_.data(), &lastCount_, &sum);
    return pairingScore(reference_.normFactor, sum, lastCount_, -kAnchorCount, reference_.count(),
                        probe_.count());
}

template <class Search>
std::int32_t BasicAlignmentScorer<Search>::lastPairs(MatchPair* out) {
    if (!lastSorted_) {
        double unused = 0.0;
        removeDuplicatePairs(pairs_.data(), &lastCount_, &unused);
        lastSorted_ = true;
    }
    std::copy(pairs_.begin(), pairs_.begin() + lastCount_, out);
    return lastCount_;
}

using ExhaustiveScorer = BasicAlignmentScorer<ExhaustiveSearch>;

// scoreAgainst with the exhaustive search.
double scoreAgainst(const MatchSettings& settings, FingerPrint& probe, const FingerPrint& reference,
                    MatchPair* pairs, std::int32_t* pairCount, std::int32_t offset);

// refineByTriplets with the exhaustive search.
void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount);

// Compare::compareTwo with the exhaustive search. Returns false iff pairs or pairCount is null
// (without the warning).
bool compareTwo(const MatchSettings& settings, FingerPrint& reference, FingerPrint& probe,
                MatchPair* pairs, std::int32_t* pairCount);

}  // namespace trel::reference
