// A point in the plane, in image coordinates. (-1e9, -1e9) marks a point that was never set;
// no operation tests for it.
#pragma once

namespace trel {

struct Point {
    double x = -1e9;
    double y = -1e9;
};

}  // namespace trel
