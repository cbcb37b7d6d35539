#include "model/Element.h"

#include <cmath>

#include "model/MatchSettings.h"

namespace trel {

void Element::computeShape() {
    computeShape(MatchSettings::current().mode);
}

void Element::computeShape(std::int32_t mode) {
    const Outline outline = outlineOf(axisEnds, isDegenerate(), mode);
    area = outline.area;
    axisRatio = outline.axisRatio;
    angle = outline.oriented ? orientationOf(outline.dx, outline.dy) : -1.0;
}

void Element::setCentreAndShape() {
    center = midpoint(axisEnds[0], axisEnds[1]);
    computeShape();
}

void Element::applyTransform(const AffineTransform* transform) {
    if (transform == nullptr) return;
    for (Point& end : axisEnds) end = transformPoint(*transform, end);
    setCentreAndShape();
}

}  // namespace trel
