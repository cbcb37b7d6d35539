// What a group of reference elements spans in the attributes the compatibility test reads, so
// that a search can rule out the whole group against one probe element without testing each.
#pragma once

#include <limits>

#include "model/Element.h"
#include "model/MatchSettings.h"

namespace trel {

struct ElementRange {
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    bool degenerate = false;  // some element is degenerate
    bool ordinary = false;    // some element is not
    // Over the ordinary elements: areas and values that are not NaN (a NaN fails its test),
    // axis ratios above -1 (the others skip the axis-ratio test: axisRatioFree).
    double minArea = kInfinity, maxArea = -kInfinity;
    double minValue = kInfinity, maxValue = -kInfinity;
    double minAxisRatio = kInfinity, maxAxisRatio = -kInfinity;
    bool axisRatioFree = false;

    void add(const Element& e);
};

// False only if isCompatible(probe, r, settings) is false for every element r that `range`
// summarises.
// It evaluates each test the way isCompatible does, at the end of the range nearest the probe's
// attribute: the tests divide or subtract, and correctly rounded division and subtraction are
// monotonic, so no element inside the range can do better than that end.
bool mayBeCompatible(const Element& probe, const ElementRange& range,
                     const MatchSettings& settings);

}  // namespace trel
