/*
 * Decides whether two elements may pair and how heavily their distance counts, both by
 * settings.mode. isCompatible goes from the degenerate rule through area to the mode's own
 * attributes and stops at the first failure; pairWeight multiplies in a factor for each usable
 * attribute. mayBeCompatibleUnder applies the same tests to whole ranges, so a change to a test
 * here must be matched there.
 */
#include "match/Compatibility.h"

#include <cmath>

namespace trel {

namespace {

// |a - b| folded so that 0 and 180 degrees are the same orientation: 0..90 for angles 0..180.
double foldedAngleDifference(double a, double b) {
    const double d = std::fabs(a - b);
    // For 170 and 10 degrees d is 160, and the fold gives 20.
    return 180.0 - d < d ? 180.0 - d : d;
}

}  // namespace

bool isCompatible(const Element& probe, const Element& ref, const MatchSettings& s) {
    if (s.mode == 0) return true;

    // Anchors (degenerate) pair only with anchors.
    const bool probeDegenerate = probe.isDegenerate();
    const bool refDegenerate = ref.isDegenerate();
    if (probeDegenerate && refDegenerate) return true;
    if (probeDegenerate != refDegenerate) return false;

    // A NaN ratio (two zero areas give 0/0) fails; a NaN threshold rejects nothing.
    const double areaRatio = ref.area <= probe.area ? ref.area / probe.area : probe.area / ref.area;
    if (areaRatio < s.minAreaRatio || std::isnan(areaRatio)) return false;

    if (s.mode == 3) return std::fabs(probe.value - ref.value) <= s.maxValueDiff;
    if (s.mode == 2) return true;

    // A ratio of -1 or below, or NaN, on either side skips this test, while two zero ratios give
    // 0/0 and are refused.
    if (probe.axisRatio > -1.0 && ref.axisRatio > -1.0) {
        const double similarity = probe.axisRatio < ref.axisRatio ? probe.axisRatio / ref.axisRatio
                                                                  : ref.axisRatio / probe.axisRatio;
        if (similarity < s.minAxisRatio || std::isnan(similarity)) return false;
    }
    if (ref.angle > -1.0 && probe.angle > -1.0) {
        if (foldedAngleDifference(ref.angle, probe.angle) > s.maxAngleDiff) return false;
    }
    return true;
}

double pairWeight(const Element& probe, const Element& ref, const MatchSettings& settings) {
    const std::int32_t mode = settings.mode;
    if (mode == 0) return 1.0;

    double w = 1.0;
    if (probe.area > 0.0 && ref.area > 0.0) {
        double s = std::sqrt(probe.area / ref.area);
        // Inverting makes the order irrelevant: areas 4 and 1 give s = 2 either way, so w = 1.5.
        if (s < 1.0) s = 1.0 / s;
        w = 0.5 * s + 0.5;
    }
    if (mode == 2 || mode == 3) return w;

    if (probe.axisRatio > 0.0 && ref.axisRatio > 0.0) {
        double u = probe.axisRatio / ref.axisRatio;
        if (u < 1.0) u = 1.0 / u;
        w = w * (0.5 * u + 0.5);
    }
    if (ref.angle > -1.0 && probe.angle > -1.0) {
        w = w * (1.0 + foldedAngleDifference(ref.angle, probe.angle) / 180.0);
    }
    return w;
}

}  // namespace trel
