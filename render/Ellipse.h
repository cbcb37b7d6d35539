// The ellipse that an element's two axes describe, for drawing. The axes are taken as
// conjugate diameters: perpendicular axes give the ellipse with exactly those diameters, and
// axes that an affine transform has sheared still give the transformed ellipse. Pure.
#pragma once

namespace trel::render {

struct Ellipse {
    double cx, cy;   // centre: the midpoint of the first axis
    double rx, ry;   // semi-axes, rx >= ry >= 0
    double degrees;  // direction of the rx semi-axis, from +x towards +y, in (-90, 90]
};

// REQUIRES: axisEnds holds the four ends x, y each: the first axis, then the second.
Ellipse ellipseFromAxes(const double* axisEnds);

}  // namespace trel::render
