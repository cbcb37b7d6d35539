// `trel-compare render REF PROBE -o match.svg [settings]`: compares the two prints and draws
// the match as SVG: both prints in the final alignment, the anchors, the pairs and the score.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addRenderCommand(CLI::App& parent);

}  // namespace trel::tool
