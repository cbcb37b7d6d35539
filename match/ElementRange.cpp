/*
 * Widens a group's summary one element at a time, and tests a probe element against it by handing
 * mayBeCompatibleUnder a small adapter.
 */
#include "match/ElementRange.h"

#include <algorithm>
#include <cmath>

namespace trel {

void ElementRange::add(const Element& e) {
    if (e.isDegenerate()) {
        // Returning here keeps a degenerate element's attributes out of the ranges, which are read
        // only for ordinary probes.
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
        // A NaN ratio also lands here. isCompatible skips the axis-ratio test for such an element,
        // so a single one leaves the interval open for the whole group from then on.
        axisRatioFree = true;
    }
    lowestAxisRatio = axisRatioFree ? -kInfinity : minAxisRatio;
    highestAxisRatio = axisRatioFree ? kInfinity : maxAxisRatio;
}

bool mayBeCompatible(const Element& probe, const ElementRange& range, const MatchSettings& s) {
    struct Attributes {
        const Element& e;
        bool degenerate() const { return e.isDegenerate(); }
        double area() const { return e.area; }
        double axisRatio() const { return e.axisRatio; }
        double value() const { return e.value; }
        bool areaMayReach(double lo, double hi, double least) const {
            return detail::ratioMayReach(e.area, lo, hi, least);
        }
        bool axisRatioMayReach(double lo, double hi, double least) const {
            return detail::ratioMayReach(e.axisRatio, lo, hi, least);
        }
    } attributes{probe};
    return mayBeCompatibleUnder(s, attributes, range);
}

}  // namespace trel
