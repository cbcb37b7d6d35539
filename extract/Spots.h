// Spot finding: the dark (or light) markings of a grey photograph as ellipses, each measured
// from its own pixels. The detector is an adaptive threshold (each pixel against the mean of a
// window around it, so that uneven light and shade do not matter) followed by connected
// components; each component is then measured again at half its depth (halfway between its
// darkest level and its surroundings), so that a soft or blurred rim gives the same size as a
// sharp one, and its ellipse comes from the second moments of those pixels. Pure functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "extract/Region.h"

namespace trel::extract {

// A grey image, one byte per pixel, rows `stride` bytes apart, owned by the caller.
struct GreyView {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    std::size_t stride = 0;
};

// Why a spot was left out; counted per photograph so that a run can say what it passed over.
// AtAnchor is the extraction's (Extraction.h): the spot finder knows no anchors.
enum class LeftOut {
    TooSmall,
    TooLarge,
    TooElongated,
    TooFaint,
    OnBorder,
    OutsideRegion,
    AtAnchor
};
inline constexpr std::size_t kLeftOutReasons = 7;

struct SpotOptions {
    bool light = false;  // bright spots on a darker ground instead of dark on light
    // Side of the adaptive threshold's window in pixels (odd; 0: a tenth of the image's
    // shorter side, at least 15). It must be well above the largest spot's diameter, or big
    // spots darken their own surroundings and come out small.
    int window = 0;
    // Grey levels (of 255) a pixel must lie below its window's mean to start a spot: above the
    // sensor noise left after a light blur.
    double thresholdOffset = 10.0;
    double minArea = 12.0;       // pixels: smaller specks are noise or texture
    double maxAreaShare = 0.01;  // of the image: larger blobs are shade, not markings
    double maxElongation = 8.0;  // longer over shorter axis: longer ones are creases or edges
    // The value below which a spot is too faint to trust: mottled skin and shade reach 0.07.
    double minContrast = 0.1;
};

struct Spot {
    double cx = 0, cy = 0;  // centre, pixels
    double major = 0;       // full length of the long axis, pixels
    double minor = 0;       // full length of the short axis, pixels
    double angle = 0;       // direction of the long axis, radians from +x towards +y
    // |ground - spot| / (ground + spot), of the median grey levels of the spot's pixels and of
    // the pixels around it that belong to no spot: 0 for no contrast, 1 for black on white.
    double contrast = 0;
    double area = 0;  // pixels measured
};

struct SpotReport {
    std::vector<Spot> spots;                 // kept, in the order found (top to bottom)
    std::size_t leftOut[kLeftOutReasons]{};  // by LeftOut
};

// The spots of `image` whose centres lie in `region`.
// REQUIRES: image.pixels holds height rows of stride >= width bytes; width, height > 0.
// The work is the photo module's: without it, throws std::runtime_error (photos/PhotoModule.h).
SpotReport findSpots(GreyView image, const Region& region, const SpotOptions& options);

}  // namespace trel::extract
