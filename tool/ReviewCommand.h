// `trel-compare review RESULTS -o DIR [--catalogue CAT] [--top N] [settings]`: writes the
// review site of a batch identification (review/ReviewSite.h), finding each probe's print and
// each candidate's print from what the results name.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addReviewCommand(CLI::App& parent);

}  // namespace trel::tool
