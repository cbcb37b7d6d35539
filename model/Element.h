// One feature of a print: an ellipse given by the end points of two axes, plus a scalar value.
//
// The first axis runs from axisEnds[0] to axisEnds[1] and fixes the position (its midpoint is
// the centre); the second, crossing axis runs from axisEnds[2] to axisEnds[3]. The derived
// fields depend on the mode of the settings that computeShape last ran under.
// Angles are in degrees, 0..180 (0 and 180 are the same orientation); -1 in axisRatio or angle
// means "not defined". A plain record of fourteen doubles that owns nothing.
#pragma once

#include "model/AffineTransform.h"
#include "model/MatchSettings.h"
#include "model/Point.h"

namespace trel {

inline constexpr double kPi = 3.141592653589793;

// Absolute tolerance, in coordinate units, under which two axis lengths count as equal.
inline constexpr double kEqualLengthTolerance = 0.01;
// An orienting axis shorter than this in both coordinates has no usable direction.
inline constexpr double kMinOrientingExtent = 0.0001;

struct Element {
    Point axisEnds[4];
    Point center;
    double area = 0.0;
    double axisRatio = -1.0;
    double angle = -1.0;
    double value = -1.0;

    // Derives area, axisRatio and angle from axisEnds and center under settings.mode.
    // REQUIRES: center is the midpoint of axisEnds[0] and axisEnds[1] (or, for an anchor
    // element, all five points are one point).
    void computeShape(const MatchSettings& settings);

    // Moves the four ends, recomputes the centre and the shape. A null transform is ignored.
    void applyTransform(const AffineTransform* transform, const MatchSettings& settings);

    // Sets the centre from the first axis, then the shape.
    void setCentreAndShape(const MatchSettings& settings);

    // Degenerate: the centre equals the first end exactly, i.e. the first axis has zero length.
    // Anchor elements are degenerate by construction.
    bool isDegenerate() const { return center.x == axisEnds[0].x && center.y == axisEnds[0].y; }

    // Whether two elements may pair, and the weight of a pair: isCompatible and pairWeight in
    // match/Compatibility.h.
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
