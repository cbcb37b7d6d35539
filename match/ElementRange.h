// What a group of reference elements spans in the attributes the compatibility test reads, so
// that a search can rule out the whole group against one probe element without testing each.
#pragma once

#include <cmath>
#include <limits>

#include "model/Element.h"
#include "model/MatchSettings.h"

namespace trel {

struct ElementRange {
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    bool degenerate = false;  // some element is degenerate
    bool ordinary = false;    // some element is not
    // Over the ordinary elements: areas and values that are not NaN (a NaN fails its test),
    // axis ratios above -1 (the others skip the axis-ratio test: axisRatioFree).
    double minArea = kInfinity, maxArea = -kInfinity;
    double minValue = kInfinity, maxValue = -kInfinity;
    double minAxisRatio = kInfinity, maxAxisRatio = -kInfinity;
    bool axisRatioFree = false;
    // The axis ratios as a test over an interval reads them: [-inf, +inf] where some element
    // skips the test (axisRatioFree), else [minAxisRatio, maxAxisRatio].
    double lowestAxisRatio = kInfinity, highestAxisRatio = -kInfinity;

    void add(const Element& e);
};

namespace detail {

// The smaller of two values over the larger, as the area and axis-ratio tests form it: can it
// reach `least` for some r in [lo, hi]? Outside the range it is best at the nearer end (x / p
// grows with x, p / x falls with x, both for non-negative values). A probe value inside the
// range, or anything negative, NaN aside, is given the benefit of the doubt.
inline bool ratioMayReach(double p, double lo, double hi, double least) {
    if (std::isnan(p)) return false;  // every ratio is NaN
    if (!(lo <= hi)) return false;    // nothing to compare with
    if (p < 0.0 || lo < 0.0) return true;
    double best;
    if (p > hi) {
        best = hi / p;
    } else if (p < lo) {
        best = p / lo;
    } else {
        return true;
    }
    return !(best < least) && !std::isnan(best);
}

// |p - r| <= most for some r in [lo, hi]? Outside the range the difference is smallest at the
// nearer end. REQUIRES: p is not NaN.
inline bool differenceMayStayWithin(double p, double lo, double hi, double most) {
    if (!(lo <= hi)) return false;
    double least;
    if (p > hi) {
        least = p - hi;
    } else if (p < lo) {
        least = lo - p;
    } else {
        return true;
    }
    return least <= most;
}

}  // namespace detail

// False only if the probe's compatibility test is false, under `settings`, for every element r
// that `range` summarises. The probe offers its attributes as bool degenerate(), double area(),
// axisRatio() and value(), and its ratio tests over a range as bool areaMayReach(lo, hi, least)
// and axisRatioMayReach(lo, hi, least), false only if the test fails for every value in
// [lo, hi] (as ratioMayReach of its value).
// Each test is evaluated the way isCompatible does, at the end of the range nearest the probe's
// attribute: the tests divide or subtract, and correctly rounded division and subtraction are
// monotonic, so no element inside the range can do better than that end.
template <class Probe>
bool mayBeCompatibleUnder(const MatchSettings& s, Probe& probe, const ElementRange& range) {
    if (s.mode == 0) return range.degenerate || range.ordinary;
    // The degenerate rule: a degenerate probe pairs with degenerate elements only, whatever
    // their attributes, and an ordinary one with ordinary elements only.
    if (probe.degenerate()) return range.degenerate;
    if (!range.ordinary) return false;

    if (!probe.areaMayReach(range.minArea, range.maxArea, s.minAreaRatio)) return false;
    if (s.mode == 3) {
        const double value = probe.value();
        return !std::isnan(value) && detail::differenceMayStayWithin(
                                         value, range.minValue, range.maxValue, s.maxValueDiff);
    }
    if (s.mode == 2) return true;
    // Orientation is left unbounded: its folded difference wraps around.
    const double axisRatio = probe.axisRatio();
    if (range.axisRatioFree || !(axisRatio > -1.0)) return true;
    return probe.axisRatioMayReach(range.minAxisRatio, range.maxAxisRatio, s.minAxisRatio);
}

// The same for an element: false only if isCompatible(probe, r, settings) is false for every
// element r that `range` summarises.
bool mayBeCompatible(const Element& probe, const ElementRange& range,
                     const MatchSettings& settings);

}  // namespace trel
