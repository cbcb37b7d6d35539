// The options of synth --photos and photo that make a synthetic photograph look taken: uneven
// light, blur, sensor noise and JPEG's losses (synth/SyntheticPhoto.h).
#pragma once

#include <CLI/CLI.hpp>

#include "synth/SyntheticPhoto.h"

namespace trel::tool {

void addRealismOptions(CLI::App& app, synth::PhotoRealism& realism);

}  // namespace trel::tool
