#include "match/AlignmentScorer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "match/Scoring.h"

namespace trel {

namespace {

using Scan = ReferenceIndex::Searches::Scan;

// Neighbours listed per reference element.
constexpr std::int32_t kNeighbours = 8;
static_assert(kNeighbours <= ReferenceIndex::kMaxNeighbours);

// Whether lists of neighbours repay their building: they cost about as much as a few searches
// per reference element.
bool neighbourListsPay(std::int64_t searches, std::int32_t referenceCount) {
    return searches >= 64 * static_cast<std::int64_t>(referenceCount);
}

// Whether the score bound repays its building (a distance per pair of probe elements) and its
// looks: small refinements, most of them poor matches, seldom give a triple up; from 16 triples
// per probe element on, matching prints give up half their pairings.
bool scoreBoundPays(std::int64_t searches, std::int32_t probeCount) {
    return searches >= 16 * static_cast<std::int64_t>(probeCount) * probeCount;
}

// Probe elements paired between two looks at the bound: a look costs about as much as pairing
// one element, and a few looks per scoring find most triples that can be given up. Multiples
// of the four lanes, at least the three anchors.
std::int32_t elementsPerLook(std::int32_t probeCount) {
    return std::clamp(probeCount / 16 * 4, 4, 16);
}

// A probe element as the index's searches see it: its compatibility with reference elements,
// one at a time, and what its windows refuse outright, under a mode of kind kMode (as
// compatible takes it). Made
// once per pairing and pointed at each element in turn; the settings copied into it, a fixed
// place in the pairing's frame.
template <std::int32_t kMode>
class Compatible {
public:
    Compatible(const MatchSettings& settings, const WindowSettings& windows)
        : settings_(settings), windows_(windows) {}
    void of(AlignedElement& probe) { probe_ = &probe; }
    // Inlined by force into the searches' loops, the grid's and the scan's, where a call would
    // cost as much as the test.
    [[gnu::always_inline]] bool operator()(const ReferenceIndex::Entry& e) const {
        return compatible<true, kMode>(*probe_, e, settings_);
    }
    [[gnu::always_inline]] bool single(const ReferenceIndex::Entry& e) const {
        return compatible<false, kMode>(*probe_, e, settings_);
    }
    [[gnu::always_inline]] RefusalWindows refusals() const { return probe_->refusals(); }
    // A search of many elements follows: the windows spare its divisions.
    [[gnu::always_inline]] void beforeSearch() const {
        if (!probe_->framed) probe_->frame(settings_, windows_);
    }

private:
    AlignedElement* probe_ = nullptr;
    const MatchSettings settings_;
    const WindowSettings windows_;
};

// Appends the pair of probe element i (aligned as p) with entry r at squared distance d: to
// out[*n] and the pairing's columns, *n counted up, r claimed by `pairing` in claimedIn. Returns
// true iff another pair of the same pairing claimed r before.
[[gnu::always_inline]] inline bool appendPair(std::int32_t i, const AlignedElement& p,
                                              const ReferenceIndex::Entry& r, double d,
                                              const PairAttributes::Columns& paired, MatchPair* out,
                                              std::int32_t* n, std::uint64_t* claimedIn,
                                              std::uint64_t pairing) {
    const std::size_t k = static_cast<std::size_t>(*n);
    paired.set(k, p, r, d);
    out[k].probeIndex = i;  // and its distance when weighed
    out[k].refIndex = r.index;
    ++*n;
    std::uint64_t& claim = claimedIn[static_cast<std::size_t>(r.index)];
    const bool shared = claim == pairing;
    claim = pairing;
    return shared;
}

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
      scanMasks_(probe.elts.size()),
      scanWithin_(probe.elts.size()),
      shared_(probe.elts.size()),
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
      bound_(from.bound_),
      aligned_(from.aligned_.size()),
      pairs_(from.pairs_.size()),
      hints_(from.hints_.size(), -1),
      scanMasks_(from.hints_.size()),
      scanWithin_(from.hints_.size()),
      shared_(from.hints_.size()),
      claimedIn_(from.claimedIn_.size(), 0),
      paired_(from.hints_.size()),
      distances_(from.hints_.size()),
      weights_(from.hints_.size()) {}

void AlignmentScorer::rebind() {
    windows_ = WindowSettings::of(settings_);
    ends_.assign(probe_.elts);
    ownIndex_->rebuild(reference_);
    index_ = &*ownIndex_;
    ownLists_.reset();
    lists_ = nullptr;
    ownBound_.reset();
    bound_ = nullptr;
    const std::size_t probeCount = probe_.elts.size();
    aligned_.resize(probeCount);
    pairs_.resize(probeCount);
    hints_.assign(probeCount, -1);
    scanMasks_.resize(probeCount);
    scanWithin_.resize(probeCount);
    shared_.resize(probeCount);
    claimedIn_.assign(reference_.elts.size(), 0);
    paired_.resize(probeCount);
    distances_.resize(probeCount);
    weights_.resize(probeCount);
    pairing_ = 0;
    duplicates_ = false;
    lastCount_ = 0;
    lastSorted_ = false;
}

std::unique_ptr<AlignmentScorer> AlignmentScorer::sibling() const {
    return std::unique_ptr<AlignmentScorer>(new AlignmentScorer(*this, Shared{}));
}

void AlignmentScorer::expectScorings(std::int64_t searches, const CompareOptions& options) {
    using Neighbours = CompareOptions::Neighbours;
    using Bound = CompareOptions::Bound;
    const bool listsWanted = options.neighbours == Neighbours::always ||
                             (options.neighbours == Neighbours::whenWorthIt &&
                              neighbourListsPay(searches, reference_.count()));
    if (listsWanted && lists_ == nullptr) {
        ownLists_.emplace(*index_, kNeighbours, settings_.ratioTestFactor);
        lists_ = &*ownLists_;
    }
    const bool boundWanted =
        options.bound == Bound::always ||
        (options.bound == Bound::whenWorthIt && scoreBoundPays(searches, probe_.count()));
    if (boundWanted && !ownBound_) {
        ownBound_.emplace(settings_, probe_, reference_);
        if (ownBound_->usable()) bound_ = &*ownBound_;
    }
}

void AlignmentScorer::startPairing() {
    pairing_ += 3;  // what removeDuplicates marks lies below the next pairing's number
    duplicates_ = false;
}

std::int32_t AlignmentScorer::pairEach(std::int32_t from, std::int32_t to, double limit,
                                       MatchPair* out, std::int32_t n) {
    // A loop for each kind of mode, whose tests then leave out what the mode does not test.
    switch (settings_.mode) {
        case 0:
            return pairEachUnder<0>(from, to, limit, out, n);
        case 2:
            return pairEachUnder<2>(from, to, limit, out, n);
        case 3:
            return pairEachUnder<3>(from, to, limit, out, n);
        default:
            return pairEachUnder<1>(from, to, limit, out, n);
    }
}

template <std::int32_t kMode>
std::int32_t AlignmentScorer::pairEachUnder(std::int32_t from, std::int32_t to, double limit,
                                            MatchPair* out, std::int32_t n) {
    // A small reference's scans inline in a pairing loop compiled for their lanes.
    if (index_->scans()) {
#if TREL_AVX_LANES
        if (avxLanes()) return pairEachByFour<kMode>(from, to, limit, out, n);
#endif
        return pairEachBy<kMode, Scan::inTwoLanes>(from, to, limit, out, n);
    }
    return pairEachBy<kMode, Scan::never>(from, to, limit, out, n);
}

#if TREL_AVX_LANES
template <std::int32_t kMode>
std::int32_t AlignmentScorer::pairEachByFour(std::int32_t from, std::int32_t to, double limit,
                                             MatchPair* out, std::int32_t n) {
    return pairEachBy<kMode, Scan::inFourLanes>(from, to, limit, out, n);
}
#endif

template <std::int32_t kMode, ReferenceIndex::Searches::Scan kScan>
inline std::int32_t AlignmentScorer::pairEachBy(std::int32_t from, std::int32_t to, double limit,
                                                MatchPair* out, std::int32_t n) {
    const ReferenceIndex::Searches searches(*index_, limit, settings_.ratioTestFactor, lists_);
    if constexpr (kScan == Scan::inTwoLanes || kScan == Scan::inFourLanes) {
        if (searches.scansAlone()) return pairEachScanned<kMode, kScan>(searches, from, to, out, n);
    }
    // The loop's scratch through plain pointers: the arc tangent the tests may call could, for
    // all the compiler knows, change the vectors, which would be read again for every element.
    AlignedElement* const aligned = aligned_.data();
    std::int32_t* const hints = hints_.data();
    std::uint64_t* const claimedIn = claimedIn_.data();
    const std::uint64_t pairing = pairing_;
    const PairAttributes::Columns paired = paired_.columns();
    Compatible<kMode> test(settings_, windows_);
    bool duplicates = false;
    for (std::int32_t i = from; i < to; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        AlignedElement& p = aligned[at];
        test.of(p);
        double best;  // set wherever an element pairs
        const std::int32_t found = searches.find<kScan>(p.center, test, &best, hints[at]);
        if (found < 0) continue;
        hints[at] = found;
        duplicates |=
            appendPair(i, p, searches.entry(found), best, paired, out, &n, claimedIn, pairing);
    }
    if (duplicates) duplicates_ = true;
    return n;
}

template <std::int32_t kMode, ReferenceIndex::Searches::Scan kScan>
inline std::int32_t AlignmentScorer::pairEachScanned(const ReferenceIndex::Searches& searches,
                                                     std::int32_t from, std::int32_t to,
                                                     MatchPair* out, std::int32_t n) {
    // Every element's distances first, then the decisions of those with a centre within reach
    // only, in probe order: as find's scans would make them one by one, without a branch per
    // element on whether it has one (most have none where the prints do not match).
    constexpr LaneWidth kWidth = kScan == Scan::inFourLanes ? LaneWidth::four : LaneWidth::two;
    const ReferenceIndex& index = *index_;
    const std::size_t width = index.scanCount();
    const std::size_t stretch = static_cast<std::size_t>(to - from);
    if (scanDistances_.size() < stretch * width) scanDistances_.resize(stretch * width);
    double* const distances = scanDistances_.data();
    std::uint64_t* const masks = scanMasks_.data();
    std::int32_t* const within = scanWithin_.data();
    const double limit = searches.limit();
    const AlignedElement* const elements = aligned_.data() + from;
    index.scanDistancesOfEach<kWidth>(
        stretch, [elements](std::size_t k) -> const Point& { return elements[k].center; }, limit,
        distances, masks);
    std::size_t candidates = 0;
    for (std::size_t k = 0; k < stretch; ++k) {
        within[candidates] = static_cast<std::int32_t>(k);
        candidates += masks[k] != 0 ? 1 : 0;
    }
    std::int32_t* const hints = hints_.data();
    std::uint64_t* const claimedIn = claimedIn_.data();
    const std::uint64_t pairing = pairing_;
    const PairAttributes::Columns paired = paired_.columns();
    Compatible<kMode> test(settings_, windows_);
    const double factor = searches.ratioTestFactor();
    bool duplicates = false;
    for (std::size_t c = 0; c < candidates; ++c) {
        const std::size_t k = static_cast<std::size_t>(within[c]);
        const std::int32_t i = from + within[c];
        const std::size_t at = static_cast<std::size_t>(i);
        AlignedElement& p = aligned_[at];
        test.of(p);
        double best;  // set wherever an element pairs
        const std::int32_t found =
            index.scanDecision(masks[k], distances + k * width, limit, factor, test, &best);
        if (found < 0) continue;
        hints[at] = found;
        duplicates |=
            appendPair(i, p, index.entry(found), best, paired, out, &n, claimedIn, pairing);
    }
    if (duplicates) duplicates_ = true;
    return n;
}

void AlignmentScorer::weighEach(std::int32_t from, std::int32_t n, MatchPair* out, double* total) {
    // Two or four pairs at a time, free of the searches' branches, their sum in probe order.
    weighAll(paired_, static_cast<std::size_t>(from), static_cast<std::size_t>(n), settings_.mode,
             distances_.data(), weights_.data(), out, total);
}

std::int32_t AlignmentScorer::removeDuplicates(std::int32_t n, double* sum) {
    // Only pairs on shared reference elements can go, and removeDuplicatePairs's stable sort
    // brings them to its scan in the same order whether or not the other pairs are there: so it
    // runs on those alone, removing the same pairs and subtracting the same distances in the
    // same order. Their survivors, one per element, then join the rest; the order of the pairs
    // is lastPairs's sort's to set. The pairing's claims (pairing_) are counted again:
    // pairing_ + 1 once, pairing_ + 2 more often.
    const std::uint64_t once = pairing_ + 1, shared = pairing_ + 2;
    auto claimOf = [this](const MatchPair& pair) -> std::uint64_t& {
        return claimedIn_[static_cast<std::size_t>(pair.refIndex)];
    };
    const auto end = pairs_.begin() + n;
    for (auto pair = pairs_.begin(); pair != end; ++pair) {
        std::uint64_t& claim = claimOf(*pair);
        claim = claim == pairing_ ? once : shared;
    }
    const auto onShared = [&](const MatchPair& pair) { return claimOf(pair) == shared; };
    const auto sharedEnd = std::copy_if(pairs_.begin(), end, shared_.begin(), onShared);
    std::int32_t survivors = static_cast<std::int32_t>(sharedEnd - shared_.begin());
    removeDuplicatePairs(shared_.data(), &survivors, sum);
    const auto rest = std::remove_if(pairs_.begin(), end, onShared);
    const auto kept = std::copy_n(shared_.begin(), survivors, rest);
    return static_cast<std::int32_t>(kept - pairs_.begin());
}

std::int32_t AlignmentScorer::pairAsItStands(double limit, MatchPair* out, double* sum) {
    for (std::size_t i = 0; i < aligned_.size(); ++i) {
        aligned_[i].standAs(probe_.elts[i]);
    }
    startPairing();
    const std::int32_t n = pairEach(0, probe_.count(), limit, out, 0);
    weighEach(0, n, out, sum);
    return n;
}

double AlignmentScorer::scoreUnder(const AffineTransform& t) {
    return scoreBelow(t, std::numeric_limits<double>::quiet_NaN());
}

double AlignmentScorer::scoreBelow(const AffineTransform& t, double toBeat) {
    // Elements are moved and shaped a stretch at a time, two or four at a time in SIMD lanes;
    // between stretches, with the bound, a look at whether the score can still end below
    // toBeat (never below NaN). The first stretch holds the anchors, which set the limit.
    const std::int32_t probeCount = probe_.count();
    const bool mayGiveUp = bound_ != nullptr && !std::isnan(toBeat);
    std::int32_t perLook = mayGiveUp ? elementsPerLook(probeCount) : probeCount;
    startPairing();
    double limit = 0.0, sum = 0.0, keptSum = 0.0;
    ScoreBound::Alignment alignment;
    std::int32_t n = 0, weighed = 0;
    for (std::int32_t from = 0, to = 0; from < probeCount; from = to) {
        to = std::min(probeCount, from + perLook);
        alignAll(ends_, probe_.elts, static_cast<std::size_t>(from), static_cast<std::size_t>(to),
                 t, settings_, aligned_.data());
        if (from == 0) {
            limit = spreadLimit(aligned_[0].center, aligned_[1].center, aligned_[2].center,
                                settings_.spreadFactor);
            if (mayGiveUp) alignment = bound_->under(t, limit);
        }
        n = pairEach(from, to, limit, pairs_.data(), n);
        if (!mayGiveUp || to == probeCount) continue;
        // The bound reads the pairs weighed so far, taken four at a time as the lanes take
        // them; the others count as still to come.
        const std::int32_t ready = weighed + (n - weighed) / 4 * 4;
        weighEach(weighed, ready, pairs_.data(), &sum);
        const std::int32_t toCome = probeCount - to + (n - ready);
        // Where even all the terms so far could not outweigh the margin for those to come (pairs
        // all but on their partners, as in a print compared with itself), the bound has nothing
        // to say, and is unlikely to later: the rest is paired in one go.
        if (!(bound_->leastSum(alignment, sum, sum, toCome) > 0.0)) {
            perLook = probeCount;
        } else {
            for (std::int32_t k = weighed; k < ready; ++k) {
                const MatchPair& pair = pairs_[static_cast<std::size_t>(k)];
                if (bound_->keeps(alignment, pair.probeIndex, pair.distance)) {
                    keptSum = keptSum + weights_[static_cast<std::size_t>(k)] * pair.distance;
                }
            }
            const double least = bound_->leastSum(alignment, keptSum, sum, toCome);
            if (bound_->lowest(least, ready, toCome) >= toBeat) {
                lastCount_ = 0;
                lastSorted_ = true;
                return std::numeric_limits<double>::infinity();
            }
        }
        weighed = ready;
    }
    weighEach(weighed, n, pairs_.data(), &sum);
    // The removal of two pairs on one reference element changes the score; the sort by
    // reference element, which the score does not see, waits until the pairs are asked for.
    lastCount_ = duplicates_ ? removeDuplicates(n, &sum) : n;
    lastSorted_ = false;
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
