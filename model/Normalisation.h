// The factor that makes a score independent of a print's scale: 10000 over the perimeter of the
// reference's anchor triangle. Only a finite positive factor can do that; coincident anchors
// give +inf, a perimeter that overflows gives 0 (and with it a score of 0, a perfect fit, for
// any pairing), a NaN anchor gives NaN.
#pragma once

#include <cmath>

#include "model/Point.h"

namespace trel {

// 10000 / ((d01 + d02) + d12), d01 the distance between anchors 0 and 1, and so on.
inline double normalisationOf(const Point& a0, const Point& a1, const Point& a2) {
    const double d01 = distanceBetween(a0, a1);
    const double d02 = distanceBetween(a0, a2);
    const double d12 = distanceBetween(a1, a2);
    return 10000.0 / ((d01 + d02) + d12);
}

// Returns true iff `factor` can normalise a score: finite and above 0. It is not for a
// perimeter of 0, an infinite or a NaN one, nor one so small (below some 1e-304) that the
// quotient overflows.
inline bool normalises(double factor) {
    return std::isfinite(factor) && factor > 0;
}

}  // namespace trel
