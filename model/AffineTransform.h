// A plane affine transform: (x, y) maps to (a*x + b*y + c, d*x + e*y + f).
#pragma once

namespace trel {

struct AffineTransform {
    double a, b, c, d, e, f;

    static constexpr AffineTransform identity() { return {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}; }
};

}  // namespace trel
