// A point in the plane, in image coordinates. (-1e9, -1e9) marks a point that was never set;
// no operation tests for it.
#pragma once

#include <cmath>

namespace trel {

struct Point {
    double x = -1e9;
    double y = -1e9;
};

// (q.x - p.x)^2 + (q.y - p.y)^2, in that order.
inline double squaredDistance(const Point& p, const Point& q) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    return dx * dx + dy * dy;
}

inline double distanceBetween(const Point& p, const Point& q) {
    return std::sqrt(squaredDistance(p, q));
}

}  // namespace trel
