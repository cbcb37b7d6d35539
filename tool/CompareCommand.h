// `trel-compare compare REF PROBE [settings]`: compares a probe print with a reference print
// and prints the score, the number of pairs and the pairs.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addCompareCommand(CLI::App& parent);

}  // namespace trel::tool
