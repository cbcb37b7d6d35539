#include "match/ElementRange.h"

#include <algorithm>
#include <cmath>

namespace trel {

namespace {

// The smaller of two values over the larger, as the area and axis-ratio tests form it: can it
// reach `least` for some r in [lo, hi]? Outside the range it is best at the nearer end (x / p
// grows with x, p / x falls with x, both for non-negative values). A probe value inside the
// range, or anything negative, NaN aside, is given the benefit of the doubt.
bool ratioMayReach(double p, double lo, double hi, double least) {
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
bool differenceMayStayWithin(double p, double lo, double hi, double most) {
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

}  // namespace

void ElementRange::add(const Element& e) {
    if (e.isDegenerate()) {
        degenerate = true;
        return;
    }
    ordinary = true;
    if (!std::isnan(e.area)) {
        minArea = std::min(minArea, e.area);
        maxArea = std::max(maxArea, e.area);
    }
    if (!std::isnan(e.value)) {
        minValue = std::min(minValue, e.value);
        maxValue = std::max(maxValue, e.value);
    }
    if (e.axisRatio > -1.0) {
        minAxisRatio = std::min(minAxisRatio, e.axisRatio);
        maxAxisRatio = std::max(maxAxisRatio, e.axisRatio);
    } else {
        axisRatioFree = true;
    }
}

bool mayBeCompatible(const Element& probe, const ElementRange& range, const MatchSettings& s) {
    if (s.mode == 0) return range.degenerate || range.ordinary;
    // The degenerate rule: a degenerate probe pairs with degenerate elements only, whatever
    // their attributes, and an ordinary one with ordinary elements only.
    if (probe.isDegenerate()) return range.degenerate;
    if (!range.ordinary) return false;

    if (!ratioMayReach(probe.area, range.minArea, range.maxArea, s.minAreaRatio)) return false;
    if (s.mode == 3) {
        return !std::isnan(probe.value) &&
               differenceMayStayWithin(probe.value, range.minValue, range.maxValue, s.maxValueDiff);
    }
    if (s.mode == 2) return true;
    // Orientation is left unbounded: its folded difference wraps around.
    if (range.axisRatioFree || !(probe.axisRatio > -1.0)) return true;
    return ratioMayReach(probe.axisRatio, range.minAxisRatio, range.maxAxisRatio, s.minAxisRatio);
}

}  // namespace trel
