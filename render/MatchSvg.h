// A picture of a match as SVG: the reference's elements and the aligned probe's elements as
// ellipses in two colours, the anchors of both marked with crosses, each pair joined by a
// line from probe centre to reference centre, and a caption with the score. Pure; any thread.
//
// Drawn: one <ellipse> per element of either print (anchors are crosses, not ellipses), one
// <line> per pair, nothing else as <ellipse> or <line>. Paired elements are lightly filled so
// that what found no partner stands out. Coordinates keep the prints' frame (y down, as in an
// image); an element with a coordinate that is not finite is left out.
#pragma once

#include <string>
#include <string_view>

#include "match/ComparePrints.h"

namespace trel {

// Draws `match`, a comparePrints result. `title` heads the caption (for instance the two file
// names); it is escaped for XML.
std::string matchSvg(const Comparison& match, std::string_view title);

}  // namespace trel
