// The compatibility test and the pair weight, written once over anything that offers an
// element's attributes: bool degenerate(), double area(), axisRatio(), angle() and value(), and
// bool mayHaveAngle(), true wherever angle() may be above -1. A probe also offers its two ratio
// tests, bool areaPasses(double refArea, double least) and axisRatioPasses(double refAxisRatio,
// double least), which must give ratioPasses of its own value (a RatioWindow may decide most of
// them without the division).
// Element's members apply them to two elements; the alignment scorer to a probe element that
// is shaped only as far as a test reads it, and a reference element of the index. Attributes
// are read in the order below, so that an orientation is asked for only where it matters.
#pragma once

#include <cmath>
#include <limits>

#include "model/Branchless.h"
#include "model/MatchSettings.h"

namespace trel {

// |a - b| folded so that 0 and 180 degrees are the same orientation: 0..90 for angles 0..180.
inline double foldedAngleDifference(double a, double b) {
    const double d = std::fabs(a - b);
    return 180.0 - d < d ? 180.0 - d : d;
}

// The area and axis-ratio tests: the smaller of two values over the larger (v < r ? v / r :
// r / v; of equal values either quotient is the same number, NaN for zeros and infinities), at
// least `least`. A NaN quotient fails; a NaN threshold rejects nothing.
inline bool ratioPasses(double v, double r, double least) {
    const double q = lesserOf(r, v) / greaterOf(v, r);
    return !(q < least) && !std::isnan(q);
}

// What decides most ratio tests of one value v against many r without the division: below
// failBelow and above failAbove ratioPasses(v, r, least) fails, from passFrom to passTo it
// passes, and between (thin bands around v x least and v / least) it is left to the division.
// Built only for v and least of moderate size, where the bounds below hold; otherwise nothing is
// decided here.
//
// Why: failBelow = v least (1 - 2^-40), rounded twice, is below v least, so r < failBelow has
// r < v and r / v < least (1 - 2^-40) (1 + u)^3 < least even as rounded (u = 2^-53). Likewise
// above failAbove, with v / r, and inside [passFrom, passTo] either quotient is at least
// least (1 + 2^-40) (1 - u)^3 > least. v in [2^-400, 2^400] and least in [2^-400, 1] keep every
// product normal and finite.
struct RatioWindow {
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    double failBelow = -kInf, passFrom = kInf, passTo = -kInf, failAbove = kInf;
    bool valid = false;

    // REQUIRES: windowFits(least); inverse = 1 / least.
    static RatioWindow around(double v, double least, double inverse) {
        RatioWindow w;
        if (!(v >= 0x1p-400 && v <= 0x1p400)) return w;
        const double lo = v * least, hi = v * inverse;
        w.failBelow = lo * (1.0 - 0x1p-40);
        w.passFrom = lo * (1.0 + 0x1p-40);
        w.passTo = hi * (1.0 - 0x1p-40);
        w.failAbove = hi * (1.0 + 0x1p-40);
        w.valid = true;
        return w;
    }
    static bool windowFits(double least) { return least >= 0x1p-400 && least <= 1.0; }

    // ratioPasses(v, r, least), deciding by the window where it can.
    bool passes(double v, double r, double least) const {
        if ((r < failBelow) | (r > failAbove)) return false;
        if ((r >= passFrom) & (r <= passTo)) return true;
        return ratioPasses(v, r, least);
    }
    // False only if ratioPasses(v, r, least) fails for every r in [lo, hi]: an empty range, or
    // one wholly beyond a failing bound. Without a window, see ratioMayReach.
    bool mayPass(double lo, double hi) const { return !(hi < failBelow) && !(lo > failAbove); }
};

// True iff `ref` may be paired with `probe` under `s` (Element::isCompatible).
template <class Probe, class Ref>
bool compatibleUnder(const MatchSettings& s, Probe& probe, const Ref& ref) {
    if (s.mode == 0) return true;

    // Anchors (degenerate) pair only with anchors.
    const bool probeDegenerate = probe.degenerate();
    const bool refDegenerate = ref.degenerate();
    if (probeDegenerate && refDegenerate) return true;
    if (probeDegenerate != refDegenerate) return false;

    if (!probe.areaPasses(ref.area(), s.minAreaRatio)) return false;

    if (s.mode == 3) return std::fabs(probe.value() - ref.value()) <= s.maxValueDiff;
    if (s.mode == 2) return true;

    const double axisRatio = probe.axisRatio(), refAxisRatio = ref.axisRatio();
    if (axisRatio > -1.0 && refAxisRatio > -1.0 &&
        !probe.axisRatioPasses(refAxisRatio, s.minAxisRatio)) {
        return false;
    }
    const double refAngle = ref.angle();
    if ((refAngle > -1.0) & probe.mayHaveAngle()) {
        const double angle = probe.angle();
        if (angle > -1.0 && foldedAngleDifference(refAngle, angle) > s.maxAngleDiff) return false;
    }
    return true;
}

// The factor (>= 1) by which the pair's centre distance is weighted under `mode`
// (Element::pairWeight). Reads both angles whatever they are: a probe that derives its angle on
// demand must offer it here without cost, and where it matters.
template <class Probe, class Ref>
double pairWeightUnder(std::int32_t mode, Probe& probe, const Ref& ref) {
    if (mode == 0) return 1.0;

    double w = 1.0;
    const double area = probe.area(), refArea = ref.area();
    if (area > 0.0 && refArea > 0.0) {
        double s = std::sqrt(area / refArea);
        s = choose(s < 1.0, 1.0 / s, s);  // if (s < 1.0) s = 1.0 / s
        w = 0.5 * s + 0.5;
    }
    if (mode == 2 || mode == 3) return w;

    const double axisRatio = probe.axisRatio(), refAxisRatio = ref.axisRatio();
    if (axisRatio > 0.0 && refAxisRatio > 0.0) {
        double u = axisRatio / refAxisRatio;
        u = choose(u < 1.0, 1.0 / u, u);  // if (u < 1.0) u = 1.0 / u
        w = w * (0.5 * u + 0.5);
    }
    // if (ref.angle > -1.0 && angle > -1.0) w = w * (...), without the branch: w * 1.0 is w.
    const double refAngle = ref.angle(), angle = probe.angle();
    const double orientation = 1.0 + foldedAngleDifference(refAngle, angle) / 180.0;
    return w * choose((refAngle > -1.0) & (angle > -1.0), orientation, 1.0);
}

}  // namespace trel
