// `trel-compare photo PRINT.json [--seed N]`: draws the synthetic photograph that a print file
// names with its "image" (synth/SyntheticPhoto.h), for prints made elsewhere than by synth,
// such as the samples of scripts/make-examples.py.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addPhotoCommand(CLI::App& parent);

}  // namespace trel::tool
