// `trel-compare synth -o DIR [options]`: writes a synthetic catalogue for trying the tool:
// DIR/references/ind-NNN.json (random individuals), DIR/probes/probe-NN.json (known
// individuals seen again under a random affine transform, with jitter, missing and extra
// elements) and DIR/truth.json, the list of which individual each probe shows. The seed fixes
// every file.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addSynthCommand(CLI::App& parent);

}  // namespace trel::tool
