// What the photo module does for extraction: the photograph decoded and its spots found, with
// OpenCV. Only the module (photos/) is built from these; the rest of the program reaches them
// through readPhotograph (extract/Photograph.h) and findSpots (extract/Spots.h).
#pragma once

#include <optional>
#include <string_view>

#include "extract/Photograph.h"
#include "extract/Region.h"
#include "extract/Spots.h"

namespace trel::extract::pixels {

// `bytes`, a whole PNG or JPEG within the limits, decoded to grey levels, EXIF orientation
// applied; nothing when the decoder cannot read it.
std::optional<GreyImage> decodeGrey(std::string_view bytes);

SpotReport findSpots(GreyView image, const Region& region, const SpotOptions& options);

}  // namespace trel::extract::pixels
