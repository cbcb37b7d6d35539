// A synthetic catalogue as the folder that identify, evaluate and review read: references/
// (ind-000.json, ...), probes/ (probe-00.json, ...) and truth.json naming each probe's
// individual, with a photograph beside each print if asked. A season is laid out for import:
//   references/ind-000/enc-0.json   one folder per individual, its encounters in date order
//   references.csv                  the import manifest: path (from references/), individual,
//                                   date, site, latitude, longitude, side
//   probes/probe-00.json, probes.csv    the batch, and its path, date, site, ... (no individual)
//   truth.json                      {"probe", "individual"}; an animal not in the catalogue has
//                                   individual null and "animal": "new-00", the same for the
//                                   probes that show the same one
// For one thread at a time per folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "synth/SyntheticCatalogue.h"
#include "synth/SyntheticPhoto.h"

namespace trel::synth {

// Writes `catalogue` into `folder` (created if missing): the parts above replace those of an
// earlier run whole, and everything else in the folder is left alone; a failure leaves the
// folder as it was. `seed` varies the photographs' texture, `realism` makes them look taken
// (JPEG files with a JPEG quality). Returns the error line, if any, naming the file or folder.
std::optional<std::string> writeSyntheticFolder(const SyntheticCatalogue& catalogue,
                                                const std::string& folder, bool photos,
                                                std::uint64_t seed,
                                                const PhotoRealism& realism = {});

struct FolderProgress {
    // Called after each print file (and its photograph) with the files written and the
    // total, on the calling thread.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // A stop request ends the writing after the file in hand; the folder is left as it was
    // and the error says "stopped".
    std::stop_token stop;
};

std::optional<std::string> writeSyntheticFolder(const SyntheticCatalogue& catalogue,
                                                const std::string& folder, bool photos,
                                                std::uint64_t seed, const PhotoRealism& realism,
                                                const FolderProgress& watch);

}  // namespace trel::synth
