// Synthetic photographs of prints, so that examples and tests have pictures without shipping
// real ones: each element a dark, soft-edged blotch on a mottled skin-like background, each
// anchor a small pale ring with a dot. Coordinates are the image's pixels (x right, y down).
// The same print and seed give the same pixels (the texture is a hash of the seed and the
// pixel, not a random sequence). Pure functions but for the file written; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/Print.h"

namespace trel::synth {

// Where a print sits in its photograph: the whole-pixel shift that keeps every point of the
// print at least `margin` pixels inside the image's top and left edges, and the image size
// that keeps them as far inside the other two.
struct PhotoFrame {
    double shiftX, shiftY;  // added to every x and y; >= 0, whole numbers
    int width, height;      // pixels; INT_MAX when larger
};

// The largest photograph drawn, in pixels along either side (cairo's limit is 32767).
inline constexpr int kMaxPhotoPixels = 16384;

// REQUIRES: every anchor and record coordinate is finite; margin >= 0.
PhotoFrame photoFrame(const Print& print, double margin);

// The print moved by (dx, dy): anchors and axis ends, never the values. Coordinates are
// rounded to hundredths, as the synthetic prints are, so that a file shows them as such.
Print shifted(const Print& print, double dx, double dy);

// What makes a synthetic photograph look taken rather than drawn, applied in this order: uneven
// light, blur, sensor noise, then JPEG's losses. All off by default, which leaves the drawn
// pixels exactly as they are.
struct PhotoRealism {
    // Uneven light: a slope across the picture in a direction the seed picks, with a darker rim
    // (vignetting); the darkest place keeps 1 - lighting of the light. 0 to 0.9.
    double lighting = 0;
    double blur = 0;      // standard deviation of a Gaussian blur in pixels (focus, shake)
    double noise = 0;     // standard deviation of the sensor noise, grey levels of 255
    int jpegQuality = 0;  // 1 to 100: written as JPEG of this quality; 0: as PNG

    bool any() const { return lighting > 0 || blur > 0 || noise > 0 || jpegQuality > 0; }
};

// Draws the photograph of `print` and writes it to `path`, as PNG or, with a JPEG quality, as
// JPEG. Returns nothing on success, else what went wrong, without the path. The same print,
// seed and realism give the same pixels.
// REQUIRES: 0 < width, height <= kMaxPhotoPixels; the realism within the ranges above.
std::optional<std::string> writeSyntheticPhoto(const std::string& path, const Print& print,
                                               int width, int height, std::uint64_t seed,
                                               const PhotoRealism& realism = {});

}  // namespace trel::synth
