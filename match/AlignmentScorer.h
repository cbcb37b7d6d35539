// Scores alignments of one probe against one reference with the results that scoreAgainst gives
// on a transformed copy of the probe, without copying the print: the reference is indexed once
// (ReferenceIndex), and each alignment moves the probe's elements into reused scratch storage
// (AlignedElement) before the index pairs them. When many alignments follow, lists of each
// reference element's neighbours let every probe element's search start at its last partner,
// and a bound of the score (ScoreBound) lets a scoring that cannot beat the best give up early.
//
// The scorer is the seam between the library and its oracle: the drivers (scoreWith,
// refineWith, compareWith) take either this one or the oracle's (tests/reference: copies
// shaped by applyTransform, isCompatible, pairWeight and an exhaustive scan), which must give
// the same bits. A Scorer provides
//   Scorer(const MatchSettings&, const FingerPrint& probe, const FingerPrint& reference);
//   const MatchSettings& settings() const;
//   std::int32_t pairAsItStands(double limit, MatchPair* out, double* sum);
//   double scoreUnder(const AffineTransform& t);
//   double scoreBelow(const AffineTransform& t, double toBeat);
//   std::int32_t lastPairs(MatchPair* out);
//   void expectScorings(std::int64_t searches, const CompareOptions& options);
//   std::unique_ptr<Scorer> sibling() const;
// as documented below.
//
// Allocates only when built, rebound to larger prints, and in expectScorings. The settings and both
// prints must outlive the scorer unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "match/AlignLanes.h"
#include "match/AlignedElement.h"
#include "match/CompareOptions.h"
#include "match/NeighbourLists.h"
#include "match/ReferenceIndex.h"
#include "match/ScoreBound.h"
#include "model/AffineTransform.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel {

class AlignmentScorer {
public:
    AlignmentScorer(const MatchSettings& settings, const FingerPrint& probe,
                    const FingerPrint& reference);
    AlignmentScorer(const AlignmentScorer&) = delete;
    AlignmentScorer& operator=(const AlignmentScorer&) = delete;

    const MatchSettings& settings() const { return settings_; }

    // Pairs the probe's elements as they stand with the reference's: writes the pairs to
    // out[0 .. n-1] in probe order, before any duplicate removal, adds their weighted distances
    // to *sum in that order and returns n.
    // REQUIRES: out has room for probe.count() pairs.
    std::int32_t pairAsItStands(double limit, MatchPair* out, double* sum);

    // The score that scoreAgainst(settings, copy, reference, ..., -3) gives a copy of the probe
    // transformed by t.
    // REQUIRES: the probe holds its three anchor elements first.
    double scoreUnder(const AffineTransform& t);

    // scoreUnder(t) where that is below toBeat. Otherwise either the same or +inf: with the
    // bound built (expectScorings), the scoring gives up once its score cannot end below
    // toBeat, and lastPairs is then not to be read.
    double scoreBelow(const AffineTransform& t, double toBeat);

    // The pairs of the last scoreUnder as scoreAgainst leaves them (ascending refIndex, no
    // duplicates), written to out; returns their number.
    // REQUIRES: out has room for probe.count() pairs.
    std::int32_t lastPairs(MatchPair* out);

    // Told that scorings of about `searches` probe elements follow (triples x probe count),
    // lists the reference's neighbours and builds the score bound if they repay their
    // building, or as `options` say.
    void expectScorings(std::int64_t searches, const CompareOptions& options);

    // A scorer for another thread, sharing this one's index, lists and bound (so this one must
    // outlive it) with scratch storage of its own.
    std::unique_ptr<AlignmentScorer> sibling() const;

    // Makes this scorer what the constructor makes of the settings and prints it was built on,
    // after they have changed in place (another compare on the same objects), in its own
    // storage: nothing is allocated where they are no larger than before, but for neighbour
    // lists and a bound that expectScorings builds again.
    // REQUIRES: this scorer is not a sibling, and has none alive.
    void rebind();

private:
    struct Shared {};
    AlignmentScorer(const AlignmentScorer& from, Shared);

    // A pairing in three steps, over stretches of the probe's elements. Starts a pairing.
    void startPairing();
    // Pairs aligned_[from .. to-1], appending the pairs from out[n] on; returns the new n.
    std::int32_t pairEach(std::int32_t from, std::int32_t to, double limit, MatchPair* out,
                          std::int32_t n);
    // pairEach under a mode of kind kMode (as compatible takes it).
    template <std::int32_t kMode>
    std::int32_t pairEachUnder(std::int32_t from, std::int32_t to, double limit, MatchPair* out,
                               std::int32_t n);
    // pairEachUnder with the searches made as kScan says; compiled into each of the loops
    // below.
    template <std::int32_t kMode, ReferenceIndex::Searches::Scan kScan>
    [[gnu::always_inline]] std::int32_t pairEachBy(std::int32_t from, std::int32_t to, double limit,
                                                   MatchPair* out, std::int32_t n);
    // pairEachBy where its searches scan a small reference alone (Searches::scansAlone), in
    // the lanes kScan names; compiled into each of the loops below.
    template <std::int32_t kMode, ReferenceIndex::Searches::Scan kScan>
    [[gnu::always_inline]] std::int32_t pairEachScanned(const ReferenceIndex::Searches& searches,
                                                        std::int32_t from, std::int32_t to,
                                                        MatchPair* out, std::int32_t n);
#if TREL_AVX_LANES
    template <std::int32_t kMode>
    [[gnu::target("avx"), gnu::noinline]] std::int32_t pairEachByFour(std::int32_t from,
                                                                      std::int32_t to, double limit,
                                                                      MatchPair* out,
                                                                      std::int32_t n);
#endif
    // The distances of pairs out[from .. n-1] into them, and their weighted distances added
    // to *total in order (their weights stay in weights_).
    void weighEach(std::int32_t from, std::int32_t n, MatchPair* out, double* total);
    // removeDuplicatePairs(pairs_, &n, sum) but for the order: of the last pairing's n pairs
    // (in probe order), removes those it removes, subtracting their distances from *sum in
    // the same order, and leaves the rest in pairs_ (unsorted); returns their number.
    std::int32_t removeDuplicates(std::int32_t n, double* sum);

    const MatchSettings& settings_;
    WindowSettings windows_;
    const FingerPrint& probe_;
    const FingerPrint& reference_;
    PackedEnds ends_;  // of the probe's elements
    std::optional<ReferenceIndex> ownIndex_;
    const ReferenceIndex* index_;
    std::optional<NeighbourLists> ownLists_;
    const NeighbourLists* lists_ = nullptr;
    std::optional<ScoreBound> ownBound_;
    const ScoreBound* bound_ = nullptr;  // only when usable

    // Scratch of the size of the probe (aligned_, pairs_, hints_: the entry each element last
    // paired with, or -1; shared_: the pairs on reference elements paired more than once) and of
    // the reference (claimedIn_: the last pairing that claimed each reference element, or what
    // removeDuplicates made of it; counting three per pairing, 64 bits never wrap).
    std::vector<AlignedElement> aligned_;
    std::vector<MatchPair> pairs_;
    std::vector<std::int32_t> hints_;
    // A scanning pairing's scratch: each element's mask of centres within reach, the elements
    // with one, and their distances, an element's after another's (sized for the largest
    // stretch times the reference's scanned centres, and kept).
    std::vector<std::uint64_t> scanMasks_;
    std::vector<std::int32_t> scanWithin_;
    std::vector<double> scanDistances_;
    std::vector<MatchPair> shared_;
    std::vector<std::uint64_t> claimedIn_;
    // The pairs of the pairing in progress: what their weights read, their distances and
    // weights.
    PairAttributes paired_;
    std::vector<double> distances_, weights_;
    std::uint64_t pairing_ = 0;
    bool duplicates_ = false;     // two of the last pairing's pairs share a reference element
    std::int32_t lastCount_ = 0;  // pairs of the last scoreUnder
    bool lastSorted_ = false;     // and whether they have been through the duplicate removal
};

}  // namespace trel
