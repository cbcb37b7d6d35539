// A synthetic catalogue as the folder that identify, evaluate and review read: references/
// (ind-000.json, ...), probes/ (probe-00.json, ...) and truth.json naming each probe's
// individual, with a photograph beside each print if asked. For one thread at a time per
// folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "synth/SyntheticCatalogue.h"
#include "synth/SyntheticPhoto.h"

namespace trel::synth {

// Writes `catalogue` into `folder` (created if missing): the three parts above replace those of
// an earlier run whole, and everything else in the folder is left alone; a failure leaves the
// folder as it was. `seed` varies the photographs' texture, `realism` makes them look taken
// (JPEG files with a JPEG quality). Returns the error line, if any, naming the file or folder.
std::optional<std::string> writeSyntheticFolder(const SyntheticCatalogue& catalogue,
                                                const std::string& folder, bool photos,
                                                std::uint64_t seed,
                                                const PhotoRealism& realism = {});

}  // namespace trel::synth
