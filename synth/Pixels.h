// What the photo module does for synthetic photographs: drawn with cairo, made to look taken
// with OpenCV. Only the module (photos/) is built from this; the rest of the program reaches it
// through synth/SyntheticPhoto.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "synth/SyntheticPhoto.h"

namespace trel::synth::pixels {

std::optional<std::string> writeSyntheticPhoto(const std::string& path, const Print& print,
                                               int width, int height, std::uint64_t seed,
                                               const PhotoRealism& realism);

}  // namespace trel::synth::pixels
