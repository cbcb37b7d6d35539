// What a person should know about a probe before trusting its ranking: a probe without
// elements can pair only its anchors, and nearly collinear anchors make the alignment that
// everything rests on unreliable. Such probes are still ranked. Pure; safe on any thread.
#pragma once

#include <string>
#include <vector>

#include "model/Print.h"

namespace trel::identify {

// Below this height of the anchor triangle, as a share of its longest side, the alignment
// is called unreliable: at 2 % of a 400-unit triangle, half a unit of error in its apex
// stretches the alignment across the triangle by 6 % and so moves elements at its far side
// by some 25 units, near the default distance limit (a tenth of the longest side).
inline constexpr double kMinAnchorFlatness = 0.02;

// The height of the anchor triangle over its longest side divided by that side: 0.866 for an
// equilateral triangle, 0 for collinear or coincident anchors (or not a number).
double anchorFlatness(PrintView print);

// One line per concern, without the file name, e.g. "the probe has no elements: only its
// anchors can pair".
std::vector<std::string> probeWarnings(PrintView probe);

}  // namespace trel::identify
