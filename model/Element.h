// One feature of a print: an ellipse given by the end points of two axes, plus a scalar value.
//
// The first axis runs from axisEnds[0] to axisEnds[1] and fixes the position (its midpoint is
// the centre); the second, crossing axis runs from axisEnds[2] to axisEnds[3]. The derived
// fields depend on MatchSettings::current().mode at the moment computeShape last ran.
// Angles are in degrees, 0..180 (0 and 180 are the same orientation); -1 in axisRatio or angle
// means "not defined". A plain record of fourteen doubles that owns nothing.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/AffineTransform.h"
#include "model/Branchless.h"
#include "model/MatchSettings.h"
#include "model/Point.h"

namespace trel {

inline constexpr double kPi = 3.141592653589793;

// What computeShape derives before the orientation: the area, the axis ratio and, when the
// element has an orientation, the direction of its shorter axis (the arc tangent is left to
// orientationOf, so that callers who never read the angle need not pay for it).
struct Outline {
    double area = 0.0;
    double axisRatio = -1.0;
    bool oriented = false;      // the angle is orientationOf(dx, dy); otherwise -1
    double dx = 0.0, dy = 0.0;  // read only when oriented
};

// Absolute tolerance, in coordinate units, under which two axis lengths count as equal.
inline constexpr double kEqualLengthTolerance = 0.01;
// An orienting axis shorter than this in both coordinates has no usable direction.
inline constexpr double kMinOrientingExtent = 0.0001;

// The outline of an element with axis ends `ends` under `mode`; degenerate as isDegenerate.
inline Outline outlineOf(const Point (&ends)[4], bool degenerate, std::int32_t mode) {
    Outline out;
    if (mode == 0 || degenerate) return out;

    const double len1 = distanceBetween(ends[0], ends[1]);
    const double len2 = distanceBetween(ends[2], ends[3]);
    out.area = len1 * len2 * kPi * 0.25;
    if (mode == 2 || mode == 3) return out;

    // len1 < len2 ? len1 / len2 : len2 / len1, without the branch.
    const double ratio = lesserOf(len2, len1) / greaterOf(len1, len2);
    out.axisRatio = choose(std::fabs(len1 - len2) < kEqualLengthTolerance, 1.0, ratio);
    // The orientation is that of the shorter axis, for an elongated element (a NaN ratio
    // counts as round).
    const bool firstLonger = len1 > len2;
    const Point& from = ends[firstLonger ? 2 : 0];
    const Point& to = ends[firstLonger ? 3 : 1];
    out.dx = to.x - from.x;
    out.dy = to.y - from.y;
    out.oriented =
        (out.axisRatio < MatchSettings::roundnessLimit) &
        !((std::fabs(out.dx) < kMinOrientingExtent) & (std::fabs(out.dy) < kMinOrientingExtent));
    return out;
}

// The orientation, in degrees 0..180, of the direction (dx, dy).
inline double orientationOf(double dx, double dy) {
    const double angle = std::atan2(dy, dx) * 180.0 / kPi;
    return choose(angle < 0.0, angle + 180.0, angle);  // if (angle < 0.0) angle += 180.0
}

struct Element {
    Point axisEnds[4];
    Point center;
    double area = 0.0;
    double axisRatio = -1.0;
    double angle = -1.0;
    double value = -1.0;

    // Derives area, axisRatio and angle from axisEnds and center under the current mode.
    // REQUIRES: center is the midpoint of axisEnds[0] and axisEnds[1] (or, for an anchor
    // element, all five points are one point).
    void computeShape();
    // The same under an explicit mode.
    void computeShape(std::int32_t mode);

    // Moves the four ends, recomputes the centre and the shape. A null transform is ignored.
    void applyTransform(const AffineTransform* transform);

    // Sets the centre from the first axis, then the shape.
    void setCentreAndShape();

    // Degenerate: the centre equals the first end exactly, i.e. the first axis has zero length.
    // Anchor elements are degenerate by construction.
    bool isDegenerate() const { return center.x == axisEnds[0].x && center.y == axisEnds[0].y; }

    // Returns true iff `ref` may be paired with this (probe) element under the current mode
    // and thresholds. Symmetric in the two elements.
    bool isCompatible(const Element& ref) const;

    // The factor (>= 1, exactly 1 for equal attributes) by which a pair's centre distance is
    // multiplied in the score. Symmetric in the two elements.
    double pairWeight(const Element& ref) const;
};

// The midpoint of two points, per coordinate as (first + second) * 0.5.
inline Point midpoint(const Point& p, const Point& q) {
    return {(p.x + q.x) * 0.5, (p.y + q.y) * 0.5};
}

// A point under a transform; both coordinates from the old ones.
inline Point transformPoint(const AffineTransform& t, const Point& p) {
    return {t.a * p.x + t.b * p.y + t.c, t.d * p.x + t.e * p.y + t.f};
}

}  // namespace trel
