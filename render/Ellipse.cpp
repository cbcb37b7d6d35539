#include "render/Ellipse.h"

#include <algorithm>
#include <cmath>

namespace trel::render {

Ellipse ellipseFromAxes(const double* e) {
    // Half axes u and v as the columns of M: the ellipse is M applied to the unit circle, so
    // its semi-axes are the square roots of the eigenvalues of M M^T.
    const double ux = (e[2] - e[0]) / 2, uy = (e[3] - e[1]) / 2;
    const double vx = (e[6] - e[4]) / 2, vy = (e[7] - e[5]) / 2;
    const double a = ux * ux + vx * vx, b = ux * uy + vx * vy, c = uy * uy + vy * vy;
    const double mean = (a + c) / 2, spread = std::hypot((a - c) / 2, b);
    double degrees = 0.5 * std::atan2(2 * b, a - c) * 180.0 / 3.141592653589793;
    if (degrees <= -90.0) degrees += 180.0;
    return {(e[0] + e[2]) / 2, (e[1] + e[3]) / 2, std::sqrt(mean + spread),
            std::sqrt(std::max(mean - spread, 0.0)), degrees};
}

}  // namespace trel::render
