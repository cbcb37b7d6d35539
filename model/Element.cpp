/*
 * Derives an element's area, axis ratio and orientation from its axis ends, stopping early once
 * the mode or the shape leaves the rest undefined. A move transforms only the four ends.
 * setCentreAndShape then rebuilds the centre before the shape, because the degeneracy test
 * compares the centre with the first end.
 */
#include "model/Element.h"

#include <cmath>

namespace trel {

void Element::computeShape(const MatchSettings& settings) {
    area = 0.0;
    axisRatio = -1.0;
    angle = -1.0;

    const std::int32_t mode = settings.mode;
    if (mode == 0 || isDegenerate()) return;

    const double len1 = distanceBetween(axisEnds[0], axisEnds[1]);
    const double len2 = distanceBetween(axisEnds[2], axisEnds[3]);
    // The lengths are full axes, hence the quarter: 4 and 2 give 2 * pi, about 6.28.
    area = len1 * len2 * kPi * 0.25;
    if (mode == 2 || mode == 3) return;

    if (std::fabs(len1 - len2) < kEqualLengthTolerance) {
        axisRatio = 1.0;
    } else {
        axisRatio = len1 < len2 ? len1 / len2 : len2 / len1;
    }
    // Written so that a NaN ratio counts as round too.
    if (!(axisRatio < MatchSettings::roundnessLimit)) return;

    // The orientation is that of the shorter axis.
    const Point& from = len1 > len2 ? axisEnds[2] : axisEnds[0];
    const Point& to = len1 > len2 ? axisEnds[3] : axisEnds[1];
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (std::fabs(dx) < kMinOrientingExtent && std::fabs(dy) < kMinOrientingExtent) return;

    angle = std::atan2(dy, dx) * 180.0 / kPi;
    // Opposite directions are one orientation, so -30 becomes 150.
    if (angle < 0.0) angle += 180.0;
}

void Element::setCentreAndShape(const MatchSettings& settings) {
    center = midpoint(axisEnds[0], axisEnds[1]);
    computeShape(settings);
}

void Element::applyTransform(const AffineTransform* transform, const MatchSettings& settings) {
    if (transform == nullptr) return;
    for (Point& end : axisEnds) end = transformPoint(*transform, end);
    setCentreAndShape(settings);
}

}  // namespace trel
