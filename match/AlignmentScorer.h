// Scores alignments of one probe against one reference with the results that
// FingerPrint::scoreAgainst gives on a transformed copy of the probe, without copying the print:
// the reference is indexed once, and each alignment transforms the probe's elements into
// reused scratch storage before the index pairs them.
//
// Allocates only when built. Both prints must outlive the scorer unchanged. Scoring reads the
// calling thread's MatchSettings, which must not change while the scorer is in use.
#pragma once

#include <cstdint>
#include <vector>

#include "match/ReferenceIndex.h"
#include "model/AffineTransform.h"
#include "model/Element.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel {

class AlignmentScorer {
public:
    AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference);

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
    // A probe element as the index's searches see it: its compatibility with reference
    // elements, one at a time or a range at once.
    struct ProbeElement {
        const Element* element;
        const FingerPrint* reference;
        const MatchSettings* settings;
        bool operator()(std::int32_t j) const;
        bool mayMatch(const ElementRange& range) const;
    };

    // Pairs elements[0 .. probe count - 1], as pairAsItStands.
    std::int32_t pairElements(const Element* elements, double limit, MatchPair* out, double* sum);

    const FingerPrint& probe_;
    const FingerPrint& reference_;
    ReferenceIndex index_;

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

}  // namespace trel
