// Whether a probe element and a reference element may pair, and how a pair's distance is
// weighed, under the given settings. Both are pure and symmetric in the two elements.
#pragma once

#include "model/Element.h"
#include "model/MatchSettings.h"

namespace trel {

// Returns true iff `ref` may be paired with the probe element `probe` under the mode and
// thresholds of `settings`.
bool isCompatible(const Element& probe, const Element& ref, const MatchSettings& settings);

// The factor (>= 1, exactly 1 for equal attributes) by which a pair's centre distance is
// multiplied in the score, under the mode of `settings`.
double pairWeight(const Element& probe, const Element& ref, const MatchSettings& settings);

}  // namespace trel
