#include "match/AlignmentScorer.h"

#include <algorithm>
#include <cmath>

#include "match/Scoring.h"

namespace trel {

namespace {

// Neighbours listed per reference element.
constexpr std::int32_t kNeighbours = 8;
static_assert(kNeighbours <= ReferenceIndex::kMaxNeighbours);

// Whether lists of neighbours repay their building: they cost about as much as a few searches
// per reference element.
bool neighbourListsPay(std::int64_t searches, std::int32_t referenceCount) {
    return searches >= 64 * static_cast<std::int64_t>(referenceCount);
}

// A probe element as the index's searches see it: its compatibility with reference elements,
// one at a time or a range at once. Made once per pairing and pointed at each element in turn;
// the settings copied into it, a fixed place in the pairing's frame.
class Compatible {
public:
    Compatible(const MatchSettings& settings, const WindowSettings& windows)
        : settings_(settings), windows_(windows) {}
    void of(AlignedElement& probe) { probe_ = &probe; }
    bool operator()(const ReferenceIndex::Entry& e) const {
        return compatible(*probe_, e, settings_);
    }
    bool mayMatch(const ElementRange& range) const {
        return mayBeCompatible(*probe_, range, settings_);
    }
    // A search of many elements follows: the windows spare its divisions.
    void beforeSearch() const {
        if (!probe_->framed) probe_->frame(settings_, windows_);
    }

private:
    AlignedElement* probe_ = nullptr;
    const MatchSettings settings_;
    const WindowSettings windows_;
};

}  // namespace

AlignmentScorer::AlignmentScorer(const MatchSettings& settings, const FingerPrint& probe,
                                 const FingerPrint& reference)
    : settings_(settings),
      windows_(WindowSettings::of(settings)),
      probe_(probe),
      reference_(reference),
      ends_(probe.elts),
      ownIndex_(std::in_place, reference),
      index_(&*ownIndex_),
      aligned_(probe.elts.size()),
      pairs_(probe.elts.size()),
      hints_(probe.elts.size(), -1),
      claimedIn_(reference.elts.size(), 0),
      paired_(probe.elts.size()),
      distances_(probe.elts.size()),
      weights_(probe.elts.size()) {}

AlignmentScorer::AlignmentScorer(const AlignmentScorer& from, Shared)
    : settings_(from.settings_),
      windows_(from.windows_),
      probe_(from.probe_),
      reference_(from.reference_),
      ends_(from.ends_),
      index_(from.index_),
      lists_(from.lists_),
      aligned_(from.aligned_.size()),
      pairs_(from.pairs_.size()),
      hints_(from.hints_.size(), -1),
      claimedIn_(from.claimedIn_.size(), 0),
      paired_(from.hints_.size()),
      distances_(from.hints_.size()),
      weights_(from.hints_.size()) {}

std::unique_ptr<AlignmentScorer> AlignmentScorer::sibling() const {
    return std::unique_ptr<AlignmentScorer>(new AlignmentScorer(*this, Shared{}));
}

void AlignmentScorer::expectScorings(std::int64_t searches, CompareOptions::Neighbours neighbours) {
    using Neighbours = CompareOptions::Neighbours;
    const bool wanted =
        neighbours == Neighbours::always ||
        (neighbours == Neighbours::whenWorthIt && neighbourListsPay(searches, reference_.count()));
    if (!wanted || lists_ != nullptr) return;
    ownLists_.emplace(*index_, kNeighbours, settings_.ratioTestFactor);
    lists_ = &*ownLists_;
}

std::int32_t AlignmentScorer::pairAligned(double limit, MatchPair* out, double* sum) {
    ++pairing_;
    const ReferenceIndex::Searches searches(*index_, limit, settings_.ratioTestFactor, lists_);
    const std::int32_t probeCount = probe_.count();
    // First the partners; then their distances and weights, two pairs at a time and free of the
    // searches' branches; then the sum, in probe order.
    // The loop's scratch through plain pointers: the arc tangent the tests may call could, for
    // all the compiler knows, change the vectors, which would be read again for every element.
    std::int32_t* const hints = hints_.data();
    std::uint64_t* const claimedIn = claimedIn_.data();
    const std::uint64_t pairing = pairing_;
    const PairAttributes::Columns paired = paired_.columns();
    Compatible test(settings_, windows_);
    bool duplicates = false;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        AlignedElement& p = aligned_[at];
        test.of(p);
        double best = 0.0;
        const std::int32_t found = searches.find(p.center, test, &best, hints[at]);
        if (found < 0) continue;
        hints[at] = found;
        const ReferenceIndex::Entry& r = searches.entry(found);
        const std::size_t k = static_cast<std::size_t>(n);
        paired.set(k, p, r, best);
        out[k].probeIndex = i;  // and its distance below
        out[k].refIndex = r.index;
        ++n;

        std::uint64_t& claim = claimedIn[static_cast<std::size_t>(r.index)];
        duplicates |= claim == pairing;
        claim = pairing;
    }
    duplicates_ = duplicates;
    weighAll(paired_, static_cast<std::size_t>(n), settings_.mode, distances_.data(),
             weights_.data());
    // The sum in a local of its own: *sum might alias a pair's distance for all the compiler
    // knows, and would go through memory on every pair.
    double total = *sum;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        out[k].distance = distances_[at];
        total = total + weights_[at] * distances_[at];
    }
    *sum = total;
    return n;
}

std::int32_t AlignmentScorer::pairAsItStands(double limit, MatchPair* out, double* sum) {
    for (std::size_t i = 0; i < aligned_.size(); ++i) {
        aligned_[i].standAs(probe_.elts[i]);
    }
    return pairAligned(limit, out, sum);
}

double AlignmentScorer::scoreUnder(const AffineTransform& t) {
    // All elements are moved and shaped up front, two at a time in SIMD lanes.
    alignAll(ends_, probe_.elts, t, settings_, aligned_.data());
    const double limit = spreadLimit(aligned_[0].center, aligned_[1].center, aligned_[2].center,
                                     settings_.spreadFactor);
    double sum = 0.0;
    lastCount_ = pairAligned(limit, pairs_.data(), &sum);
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
