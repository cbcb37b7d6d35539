// trel-compare extract: a print per photograph, its elements the spots found on it.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addExtractCommand(CLI::App& parent);

}  // namespace trel::tool
