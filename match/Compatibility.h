// The compatibility test and the pair weight, written once over anything that offers an
// element's attributes: bool degenerate(), double area(), axisRatio(), angle() and value(), and
// bool mayHaveAngle(), true wherever angle() may be above -1.
// Element's members apply them to two elements; the alignment scorer to a probe element that
// is shaped only as far as a test reads it, and a reference element of the index. Attributes
// are read in the order below, so that an orientation is asked for only where it matters.
#pragma once

#include <cmath>

#include "model/Branchless.h"
#include "model/MatchSettings.h"

namespace trel {

// |a - b| folded so that 0 and 180 degrees are the same orientation: 0..90 for angles 0..180.
inline double foldedAngleDifference(double a, double b) {
    const double d = std::fabs(a - b);
    return 180.0 - d < d ? 180.0 - d : d;
}

// True iff `ref` may be paired with `probe` under `s` (Element::isCompatible).
template <class Probe, class Ref>
bool compatibleUnder(const MatchSettings& s, Probe& probe, const Ref& ref) {
    if (s.mode == 0) return true;

    // Anchors (degenerate) pair only with anchors.
    const bool probeDegenerate = probe.degenerate();
    const bool refDegenerate = ref.degenerate();
    if (probeDegenerate && refDegenerate) return true;
    if (probeDegenerate != refDegenerate) return false;

    // A NaN ratio (two zero areas give 0/0) fails; a NaN threshold rejects nothing.
    const double area = probe.area(), refArea = ref.area();
    // refArea <= area ? refArea / area : area / refArea, without the branch (of equal areas
    // either quotient is the same number, NaN for zeros and infinities).
    const double areaRatio = lesserOf(area, refArea) / greaterOf(refArea, area);
    if (areaRatio < s.minAreaRatio || std::isnan(areaRatio)) return false;

    if (s.mode == 3) return std::fabs(probe.value() - ref.value()) <= s.maxValueDiff;
    if (s.mode == 2) return true;

    const double axisRatio = probe.axisRatio(), refAxisRatio = ref.axisRatio();
    if (axisRatio > -1.0 && refAxisRatio > -1.0) {
        // axisRatio < refAxisRatio ? axisRatio / refAxisRatio : refAxisRatio / axisRatio
        const double similarity =
            lesserOf(refAxisRatio, axisRatio) / greaterOf(axisRatio, refAxisRatio);
        if (similarity < s.minAxisRatio || std::isnan(similarity)) return false;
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
