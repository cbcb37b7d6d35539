// trel-compare annotate: photographs as an annotation site, the extraction's proposals on them
// (annotate/AnnotationSite.h); trel-compare split: the prints it exports, one file each.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addAnnotateCommand(CLI::App& parent);
Command addSplitCommand(CLI::App& parent);

}  // namespace trel::tool
