// How low a scoring's score can still end while its pairing is part done, so that the
// refinement can give up on a triple as soon as it cannot beat the best one so far. Most triples
// of a matching compare are ruled out after about half the probe's elements.
//
// The bound rests on four facts about the scoring (match/Scoring.h):
//  - the score is non-decreasing in the weighted distance sum and non-increasing in the number
//    of pairs (pairingScore is made of correctly rounded operations, each monotonic in its
//    operands; of three pairs or fewer the score does not depend on the sum);
//  - every pair weight is at least 1 and at most a factor that the thresholds set (wMax below),
//    so each pair adds a term of at least 0, and a sum of terms in order never falls below the
//    sum of some of them in the same order;
//  - the duplicate removal takes a pair away only for a pair on the same reference element at
//    a distance no larger. Another probe element's centre is then within twice the pair's
//    distance of the pair's probe centre; the probe's spacing and the alignment's least stretch
//    rule that out for most pairs, which are "kept" whatever the elements still to come pair
//    with;
//  - the removal subtracts the distances of the pairs it takes away, which rounding can make
//    cost more than the terms they added: at most a few units in the last place of the largest
//    sum the scoring can reach, which the pairs to come bound (each closer than the limit).
// The margins (2^-40 relative, and the slack terms) cover the rounding of every quantity
// involved with room to spare; FastPathTest holds refinements with the bound forced on to the
// straightforward scoring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/AffineTransform.h"
#include "model/FingerPrint.h"
#include "model/MatchSettings.h"

namespace trel {

class ScoreBound {
public:
    // The bound for alignments of `probe` onto `reference` under `settings`; costs a distance
    // computation per pair of probe elements. Nothing is bounded (usable() false) where the
    // thresholds leave the weights unbounded, the reference's normalisation is not a finite
    // positive factor, a reference element's angle lies outside 0..180, or the midpoint of a
    // probe element's finite first axis overflows.
    ScoreBound(const MatchSettings& settings, const FingerPrint& probe,
               const FingerPrint& reference);

    bool usable() const { return usable_; }

    // What one alignment t, under distance limit `limit`, does to the probe's spacing (every
    // two aligned probe centres lie at least stretch x their spacing - slack apart) and to the
    // terms of pairs (each at most largestTerm).
    struct Alignment {
        double stretch = 0.0;
        double slack = 0.0;
        double largestTerm = 0.0;
    };
    Alignment under(const AffineTransform& t, double limit) const;

    // True iff the pair of probe element `element` at `distance` (sqrt of its squared distance,
    // as the scoring computes it) survives the duplicate removal whatever the other elements
    // pair with. False for NaN.
    bool keeps(const Alignment& a, std::int32_t element, double distance) const {
        return 2.0 * distance * (1.0 + 0x1p-40) + a.slack <
               a.stretch * spacing_[static_cast<std::size_t>(element)];
    }

    // A sum that the scoring's final one cannot end below, once pairs have added their terms
    // to `sum` (in probe order, from 0), the kept ones' terms to `keptSum` (likewise), and at
    // most `remaining` more pairs can still add theirs (one per element still to pair, and any
    // pair not yet summed). May be 0 or less (NaN for a NaN sum): then it bounds nothing.
    double leastSum(const Alignment& a, double keptSum, double sum, std::int32_t remaining) const;

    // A score that the scoring cannot end below, once `pairs` pairs are summed, at most
    // `remaining` more can come, and its final sum is at least `leastSum`; NaN where nothing
    // can be said.
    double lowest(double leastSum, std::int32_t pairs, std::int32_t remaining) const;

private:
    bool usable_ = false;
    double normFactor_ = 0.0;
    std::int32_t probeCount_ = 0, referenceCount_ = 0;
    double wMax_ = 0.0;    // no pair weight exceeds it
    double extent_ = 0.0;  // of the probe's first-axis ends' coordinates
    // Per probe element: a lower bound of the true distance from its centre to every other
    // probe element's (that can pair at all), +inf for none.
    std::vector<double> spacing_;
};

}  // namespace trel
