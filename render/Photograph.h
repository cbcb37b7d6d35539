// The photograph a print names, as a picture of the print links or embeds it: its size read from
// the file (PNG, JPEG or any format gdk-pixbuf knows), the link a URL relative to the picture's
// folder, the embedding a data: URI. Plain functions over the file system; any thread.
#pragma once

#include <optional>
#include <string>

#include "render/MatchSvg.h"

namespace trel::render {

// The most pixels (width x height, as the file declares them) a photograph may have: a
// 100-megapixel camera's. A larger one is refused before it is decoded, which would take
// some 4 bytes a pixel (a 74-byte PNG header may declare 30000 x 30000).
inline constexpr long long kMaxPhotographPixels = 100'000'000;

// The largest photograph file read or copied: 256 MiB.
inline constexpr long long kMaxPhotographBytes = 256LL << 20;

// A photograph embedded in a picture is drawn from a copy at most this many pixels along its
// longer side (JPEG, or PNG where it has transparency): enough for a picture on a screen or a
// page, and small enough for librsvg to read (it refuses an attribute above 10,000,000
// characters, some 7.5 MB of image as base64).
inline constexpr int kMaxEmbeddedSide = 2048;

struct PhotographRead {
    std::optional<Photo> photo;  // set iff the image could be read
    std::string error;           // otherwise what is wrong, without the path
};

// Each refuses a file above kMaxPhotographBytes and an image that declares more than
// kMaxPhotographPixels, from its header, before any pixel is decoded.

// The photograph at `path`, linked from an SVG in the folder `fromFolder`.
PhotographRead linkedPhotograph(const std::string& path, const std::string& fromFolder);

// The photograph at `path`, its bytes inside the link, so that the SVG needs no other file; one
// larger than kMaxEmbeddedSide along a side (or a file above 4 MiB) is scaled down to fit it.
// The Photo keeps the file's own size: the copy is drawn over the same pixels.
PhotographRead embeddedPhotograph(const std::string& path);

// `path` (a file) as a URL relative to the folder `fromFolder`: folders separated by '/', every
// byte but letters, digits and -._~ percent-encoded. Both may be relative to the current
// folder.
std::string relativeUrl(const std::string& path, const std::string& fromFolder);

}  // namespace trel::render
