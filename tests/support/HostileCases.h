// Compare calls with hostile values (NaN, infinities, huge and tiny coordinates, coincident
// and collinear anchors, duplicates, zero-length axes) and what each gives. Shared by the core's
// and the export's tests, which must agree with these outcomes and with each other, bit for bit.
//
// Every case starts from one pair of prints: a probe on the reference's anchors whose elements
// lie exactly on the reference's, so that every pair found has distance 0. Element e0 is an
// exact copy; e1..e4 differ from their partner in one attribute each, which one threshold
// rejects under the usual settings:
//   e1 area (ratio 0.25 < minAreaRatio 0.5)   e2 orientation (90 degrees apart > maxAngleDiff 40)
//   e3 axis ratios (similarity 0.5 < minAxisRatio 0.666)   e4 value (1 apart > maxValueDiff 0.25)
// so which pairs a case finds shows which tests its values switch on or off.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "match/CompareArrays.h"
#include "model/MatchSettings.h"
#include "model/PairCode.h"
#include "model/Print.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel::test {

struct HostileCase {
    std::string name;
    MatchSettings settings;
    Print reference = blankPrint(), probe = blankPrint();
    std::vector<std::int32_t> codes;  // the pair codes the call gives
    bool nanScore = false;            // else the score follows from the codes (see below)
};

// Element record k of each print: index k + 3 in the codes.
inline std::int32_t code(std::int32_t probeRecord, std::int32_t refRecord) {
    return encodePairCode(probeRecord + kAnchorCount, refRecord + kAnchorCount);
}
inline constexpr std::int32_t kAnchorCodes[] = {0, 1001, 2002};

// The score of n pairs that all lie at distance 0: +inf without pairs, the score of a pairing
// with no pair beyond the anchors' three when n <= 3, else 0.
inline double scoreOfExactPairs(std::size_t n, std::int32_t refCount, std::int32_t probeCount) {
    if (n == 0) return kInf;
    if (n > 3) return 0.0;
    const double q = 2.0 * static_cast<double>(n) / (refCount + 3 + probeCount + 3);
    return 1e6 / (q * q);
}

inline MatchSettings modeOne() {
    MatchSettings s;
    s.mode = 1;
    return s;
}

inline HostileCase baseCase(std::string name) {
    HostileCase c{std::move(name), modeOne(), blankPrint(), blankPrint(), {}};
    addEllipse(c.reference, 30, 30, 10, 4, 0);
    addEllipse(c.reference, 70, 20, 10, 4, 0);
    addEllipse(c.reference, 20, 70, 10, 4, 0);
    addEllipse(c.reference, 60, 60, 10, 6, 0);
    addEllipse(c.reference, 45, 85, 10, 4, 0, 0.0);
    addEllipse(c.probe, 30, 30, 10, 4, 0);       // e0: a copy
    addEllipse(c.probe, 70, 20, 5, 2, 0);        // e1: a quarter of the area
    addEllipse(c.probe, 20, 70, 10, 4, 90);      // e2: turned by 90 degrees
    addEllipse(c.probe, 60, 60, 20, 6, 0);       // e3: axis ratio 0.3 against 0.6, half the area
    addEllipse(c.probe, 45, 85, 10, 4, 0, 1.0);  // e4: value 1 against 0
    return c;
}

// The codes of the three anchor pairs followed by those of the elements paired with their
// partners, in ascending order of the reference element.
inline std::vector<std::int32_t> anchorsAnd(std::vector<std::int32_t> records) {
    std::vector<std::int32_t> codes(std::begin(kAnchorCodes), std::end(kAnchorCodes));
    for (std::int32_t k : records) codes.push_back(code(k, k));
    return codes;
}

inline HostileCase make(std::string name, std::vector<std::int32_t> codes,
                        const std::function<void(HostileCase&)>& change) {
    HostileCase c = baseCase(std::move(name));
    change(c);
    c.codes = std::move(codes);
    return c;
}

inline double* coordinate(Print& p, std::int32_t record, int position) {
    return &p.records[static_cast<std::size_t>(kRecordSize * record + position)];
}

// Moves every element (not the anchors) by dx along x.
inline void shiftElements(Print& p, double dx) {
    for (std::size_t i = 0; i < p.records.size(); ++i) {
        if (i % kRecordSize != kValueIndex && i % 2 == 0) p.records[i] += dx;
    }
}

inline void scale(Print& p, double factor) {
    for (double& a : p.anchors) a *= factor;
    for (std::size_t i = 0; i < p.records.size(); ++i) {
        if (i % kRecordSize != kValueIndex) p.records[i] *= factor;
    }
}

inline std::vector<HostileCase> hostileCases() {
    using S = MatchSettings;
    const auto setting = [](double S::*field, double value, std::int32_t mode = 1) {
        return [=](HostileCase& c) {
            c.settings.mode = mode;
            c.settings.*field = value;
        };
    };
    const std::vector<std::int32_t> none;
    const std::vector<std::int32_t> anchorsOnly = anchorsAnd({});
    return {
        make("UsualSettings", anchorsAnd({0, 4}), [](HostileCase&) {}),
        make("ModeThree", anchorsAnd({0, 2, 3}), [](HostileCase& c) { c.settings.mode = 3; }),
        make("ModeIntMinIsModeOne", anchorsAnd({0, 4}),
             [](HostileCase& c) { c.settings.mode = std::numeric_limits<std::int32_t>::min(); }),

        // Every comparison with NaN is false. A NaN threshold of a test that rejects on a
        // comparison (area or axis ratios below their minimum, an angle difference above its
        // maximum) rejects nothing; one of a test that accepts on a comparison (a value
        // difference within its maximum, the ratio test, the distance limit) accepts nothing.
        make("NaNMinAreaRatioRejectsNothing", anchorsAnd({0, 1, 4}),
             setting(&S::minAreaRatio, kNaN)),
        make("NaNMaxAngleDiffRejectsNothing", anchorsAnd({0, 2, 4}),
             setting(&S::maxAngleDiff, kNaN)),
        make("NaNMinAxisRatioRejectsNothing", anchorsAnd({0, 3, 4}),
             setting(&S::minAxisRatio, kNaN)),
        make("NaNMaxValueDiffRejectsEveryElement", anchorsOnly, setting(&S::maxValueDiff, kNaN, 3)),
        make("NaNSpreadFactorPairsNothing", none, setting(&S::spreadFactor, kNaN)),
        make("NaNRatioTestFactorPairsNothing", none, setting(&S::ratioTestFactor, kNaN)),
        make("AllSixNaNPairNothing", none,
             [](HostileCase& c) {
                 for (double S::*f : {&S::spreadFactor, &S::ratioTestFactor, &S::minAreaRatio,
                                      &S::maxAngleDiff, &S::minAxisRatio, &S::maxValueDiff}) {
                     c.settings.*f = kNaN;
                 }
             }),

        // Infinite thresholds act as the extreme values they are.
        make("InfiniteMinAreaRatioRejectsEveryElement", anchorsOnly,
             setting(&S::minAreaRatio, kInf)),
        make("NegativeInfiniteMinAreaRatioRejectsNothing", anchorsAnd({0, 1, 4}),
             setting(&S::minAreaRatio, -kInf)),
        make("InfiniteMaxAngleDiffRejectsNothing", anchorsAnd({0, 2, 4}),
             setting(&S::maxAngleDiff, kInf)),
        make("NegativeInfiniteMaxAngleDiffRejectsEveryOrientedElement", anchorsOnly,
             setting(&S::maxAngleDiff, -kInf)),
        make("InfiniteMinAxisRatioRejectsEveryElement", anchorsOnly,
             setting(&S::minAxisRatio, kInf)),
        make("InfiniteMaxValueDiffRejectsNothing", anchorsAnd({0, 2, 3, 4}),
             setting(&S::maxValueDiff, kInf, 3)),
        make("InfiniteSpreadFactorLimitsNothing", anchorsAnd({0, 4}),
             setting(&S::spreadFactor, kInf)),
        make("NegativeInfiniteSpreadFactorPairsNothing", none, setting(&S::spreadFactor, -kInf)),
        // inf x 0 is NaN: a pair at distance 0 fails the ratio test, whatever its sign.
        make("InfiniteRatioTestFactorPairsNothing", none, setting(&S::ratioTestFactor, kInf)),
        make("NegativeInfiniteRatioTestFactorPairsNothingAtDistanceZero", none,
             setting(&S::ratioTestFactor, -kInf)),
        // But -inf x d, for any d > 0, passes against every second-nearest distance: with the
        // probe's elements half a unit off their partners, everything the other tests let
        // through pairs, even e0, which a rival as near as its partner makes ambiguous (the
        // lower index wins). The anchors, at distance 0, still do not pair: two pairs, no triple
        // to refine by.
        make("NegativeInfiniteRatioTestFactorPairsEveryNonzeroDistance", {code(0, 0), code(4, 4)},
             [](HostileCase& c) {
                 c.settings.ratioTestFactor = -kInf;
                 shiftElements(c.probe, 0.5);
                 addEllipse(c.reference, 31, 30, 10, 4, 0);  // e0's rival, 0.5 away too
             }),

        // An element with a NaN or infinite centre is never paired; the others are.
        make("NaNInAProbeFirstAxis", anchorsAnd({4}),
             [](HostileCase& c) { *coordinate(c.probe, 0, 0) = kNaN; }),
        make("NaNInAReferenceFirstAxis", anchorsAnd({4}),
             [](HostileCase& c) { *coordinate(c.reference, 0, 3) = kNaN; }),
        make("InfinityInAProbeFirstAxis", anchorsAnd({4}),
             [](HostileCase& c) { *coordinate(c.probe, 0, 1) = kInf; }),
        make("OppositeInfinitiesInOneAxis", anchorsAnd({4}),
             [](HostileCase& c) {
                 *coordinate(c.probe, 0, 0) = -kInf;
                 *coordinate(c.probe, 0, 2) = kInf;
             }),
        // The second axis only shapes the element: NaN there makes its area NaN, which no area
        // test passes; mode 0 looks at centres alone.
        make("NaNInAProbeSecondAxis", anchorsAnd({4}),
             [](HostileCase& c) { *coordinate(c.probe, 0, 5) = kNaN; }),
        make("NaNInASecondAxisUnderModeZero", anchorsAnd({0, 1, 2, 3, 4}),
             [](HostileCase& c) {
                 c.settings.mode = 0;
                 *coordinate(c.probe, 0, 5) = kNaN;
             }),

        // Anchors that admit no alignment or no distance limit.
        // A NaN reference anchor leaves no triangle to normalise the score by: NaN.
        make("NaNReferenceAnchorPairsNothing", none,
             [](HostileCase& c) {
                 c.reference.anchors[2] = kNaN;
                 c.nanScore = true;
             }),
        // A NaN probe anchor fails the alignment, so the probe stays where it is. The distance
        // limit is the longest anchor side, taken as: side 0-1, unless 0-2 or then 1-2 is longer.
        // A NaN side 0-1 makes the limit NaN; a NaN in anchor 2 alone leaves side 0-1 to it.
        make("NaNProbeAnchor0PairsNothing", none,
             [](HostileCase& c) { c.probe.anchors[1] = kNaN; }),
        make("NaNProbeAnchor2LeavesTheProbeInPlace", {0, 1001, code(0, 0), code(4, 4)},
             [](HostileCase& c) { c.probe.anchors[5] = kNaN; }),
        make("InfiniteProbeAnchorPairsNothing", none,
             [](HostileCase& c) { c.probe.anchors[0] = kInf; }),
        make("CoincidentProbeAnchorsPairNothing", none,
             [](HostileCase& c) { c.probe.anchors = {40, 40, 40, 40, 40, 40}; }),
        // Collinear probe anchors admit no transform: the probe stays where it is, and only its
        // anchor 0 still lies on a reference anchor.
        make("CollinearProbeAnchorsLeaveTheProbeInPlace", {0, code(0, 0), code(4, 4)},
             [](HostileCase& c) { c.probe.anchors = {0, 0, 50, 50, 100, 100}; }),
        // The same under mode 0, on reference anchors that coincide: their perimeter 0 makes the
        // normalisation infinite, and infinity times a sum of 0 is NaN.
        make("CoincidentReferenceAnchorsGiveNaN",
             {0, code(0, 0), code(1, 1), code(2, 2), code(3, 3), code(4, 4)},
             [](HostileCase& c) {
                 c.settings.mode = 0;
                 c.reference.anchors = {0, 0, 0, 0, 0, 0};
                 c.probe.anchors = {0, 0, 50, 50, 100, 100};
                 c.nanScore = true;
             }),

        // Coordinates at the ends of the range: squares overflow to infinity or vanish to 0,
        // and with them the perimeter of the reference's anchor triangle, which then cannot
        // normalise the score: NaN.
        make("HugePrintsPairOnlyTheirAnchors", anchorsOnly,
             [](HostileCase& c) {
                 scale(c.reference, 1e300);
                 scale(c.probe, 1e300);
                 c.nanScore = true;
             }),
        make("TinyPrintsPairNothing", none,
             [](HostileCase& c) {
                 scale(c.reference, 1e-300);
                 scale(c.probe, 1e-300);
                 c.nanScore = true;
             }),
        // Reference anchors that are valid JSON but whose perimeter overflows: the normalisation
        // 10000 / inf is 0, which made this pairing (mode 0: every element with its copy) a
        // perfect 0. Anchors 1 and 2, at 1.5e308, overflow every distance and do not pair.
        make("OverflowingReferencePerimeterGivesNaN",
             {0, code(0, 0), code(1, 1), code(2, 2), code(3, 3), code(4, 4)},
             [](HostileCase& c) {
                 c.settings.mode = 0;
                 c.reference.anchors = {0, 0, 1.5e308, 0, 0, 1.5e308};
                 c.probe.anchors = c.reference.anchors;
                 c.nanScore = true;
             }),
        // A perimeter so small that 10000 over it overflows to +inf; the distance limit, the
        // square of a side, is 0: nothing pairs.
        make("SubnormalReferencePerimeterGivesNaN", none,
             [](HostileCase& c) {
                 c.reference.anchors = {0, 0, 1e-310, 0, 0, 1e-310};
                 c.probe.anchors = c.reference.anchors;
                 c.nanScore = true;
             }),

        // Duplicates and zero-length axes.
        make("DuplicateReferenceElementPairsTheFirst", anchorsAnd({0, 4}),
             [](HostileCase& c) { addEllipse(c.reference, 30, 30, 10, 4, 0); }),
        make("DuplicateProbeElementLeavesTheLaterPair", {0, 1001, 2002, code(5, 0), code(4, 4)},
             [](HostileCase& c) { addEllipse(c.probe, 30, 30, 10, 4, 0); }),
        make("ZeroLengthFirstAxisPairsOnlyWithAnchors", anchorsAnd({4}),
             [](HostileCase& c) {
                 *coordinate(c.probe, 0, 2) = *coordinate(c.probe, 0, 0);
                 *coordinate(c.probe, 0, 3) = *coordinate(c.probe, 0, 1);
             }),
        make("ZeroLengthSecondAxisHasNoArea", anchorsAnd({4}),
             [](HostileCase& c) {
                 *coordinate(c.probe, 0, 6) = *coordinate(c.probe, 0, 4);
                 *coordinate(c.probe, 0, 7) = *coordinate(c.probe, 0, 5);
             }),
    };
}

// What a call leaves: the score and the three arrays it writes.
struct CallOutcome {
    double score;
    std::vector<std::int32_t> codes;
    std::vector<double> refElements, probeElements;
};

// Room for two pair codes more than the call needs, all unset.
inline std::vector<std::int32_t> codeArray(const HostileCase& c) {
    return std::vector<std::int32_t>(static_cast<std::size_t>(c.probe.count() + 5), 424242);
}

inline CallOutcome compareInCore(const HostileCase& c) {
    CallOutcome o{0.0, codeArray(c), writeBackBuffer(c.reference.view()),
                  writeBackBuffer(c.probe.view())};
    o.score = compareArrays(c.settings,
                            {c.reference.anchors.data(), c.reference.count(), o.refElements.data()},
                            {c.probe.anchors.data(), c.probe.count(), o.probeElements.data()},
                            o.codes.data(), static_cast<std::int32_t>(o.codes.size()))
                  .score;
    return o;
}

}  // namespace trel::test
