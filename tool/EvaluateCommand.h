// trel-compare evaluate: accuracy on labelled probes or leave-one-out over a catalogue, the
// suggested new-individual threshold, the files and pictures of both.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addEvaluateCommand(CLI::App& parent);

}  // namespace trel::tool
