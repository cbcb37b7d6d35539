// Scores alignments of one probe against one reference with the results that
// FingerPrint::scoreAgainst gives on a transformed copy of the probe, without copying the print:
// the reference is indexed once, and each alignment transforms the probe's elements into
// reused scratch storage before the index pairs them.
//
// Allocates only when built. Both prints (and the index and lists it is given) must outlive
// the scorer unchanged. The calling thread's MatchSettings are read once, when it is built.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "match/Compatibility.h"
#include "match/NeighbourLists.h"
#include "match/ReferenceIndex.h"
#include "model/AffineTransform.h"
#include "model/Element.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel {

class AlignmentScorer {
public:
    // With an index of its own.
    AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference);
    // With `index`, built over `reference`, optionally `lists` over that index (then each
    // probe element's search starts at the reference element it paired with last) and
    // `settings` in place of the calling thread's: a scorer for another thread.
    AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference,
                    const ReferenceIndex& index, const NeighbourLists* lists,
                    const MatchSettings& settings);

    // The reference's index, and the neighbour lists over it if any.
    const ReferenceIndex& index() const { return index_; }
    const NeighbourLists* neighbourLists() const { return lists_; }
    const MatchSettings& settings() const { return settings_; }

    // Lists the neighbours of every reference element (`count` each), for searches that start
    // at each probe element's last partner: worth their cost when many alignments follow.
    void listNeighbours(std::int32_t count);

    AlignmentScorer(const AlignmentScorer&) = delete;
    AlignmentScorer& operator=(const AlignmentScorer&) = delete;

    // Pairs the probe's elements as they stand with the reference's: writes the pairs to
    // out[0 .. n-1] in probe order, before any duplicate removal, adds their weighted distances
    // to *sum in that order and returns n.
    // REQUIRES: out has room for probe.count() pairs.
    std::int32_t pairAsItStands(double limit, MatchPair* out, double* sum);

    // The score that scoreAgainst(reference, ..., -3) gives a copy of the probe transformed by t.
    // REQUIRES: the probe holds its three anchor elements first.
    double scoreUnder(const AffineTransform& t);

    // The pairs of the last scoreUnder as scoreAgainst leaves them (ascending refIndex, no
    // duplicates), written to out; returns their number.
    // REQUIRES: out has room for probe.count() pairs.
    std::int32_t lastPairs(MatchPair* out);

private:
    // A probe element under the alignment being scored: its centre and shape as
    // applyTransform leaves them, but the angle, derived on demand from its direction.
    struct Aligned {
        Point center;
        double area, axisRatio, angle, value;
        double dx, dy;  // the orienting direction
        bool degenerate;
        bool oriented;  // the angle is orientationOf(dx, dy); otherwise -1
        bool angleKnown;
        RatioWindow areaWindow, axisRatioWindow;  // of area and axisRatio under the settings
    };
    // Sets the ratio windows of a from its area and axis ratio.
    void frame(Aligned& a) const;
    class Probe;
    class Paired;
    class Compatible;

    // Pairs aligned_, as pairAsItStands.
    std::int32_t pairAligned(double limit, MatchPair* out, double* sum);

    const FingerPrint& probe_;
    const FingerPrint& reference_;
    const MatchSettings settings_;
    // Whether the settings' ratio thresholds admit windows, and their inverses.
    bool areaWindows_, axisRatioWindows_;
    double inverseMinAreaRatio_, inverseMinAxisRatio_;
    std::optional<ReferenceIndex> ownIndex_;
    const ReferenceIndex& index_;
    std::optional<NeighbourLists> ownLists_;
    const NeighbourLists* lists_;

    // Scratch of the size of the probe (aligned_, pairs_, hints_: the entry each element last
    // paired with, or -1) and of the reference (claimedIn_: the last pairing that claimed each
    // reference element; counting one per pairing, 64 bits never wrap).
    std::vector<Aligned> aligned_;
    std::vector<MatchPair> pairs_;
    std::vector<std::int32_t> hints_;
    std::vector<std::uint64_t> claimedIn_;
    std::uint64_t pairing_ = 0;
    bool duplicates_ = false;     // two of the last pairing's pairs share a reference element
    std::int32_t lastCount_ = 0;  // pairs of the last scoreUnder
    bool lastSorted_ = false;     // and whether they have been through the duplicate removal
};

}  // namespace trel
