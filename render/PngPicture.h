// SVG pictures rasterised to PNG with librsvg, at the size the SVG's width and height give.
// Images the SVG shows must be embedded (data: URIs): nothing is loaded from elsewhere. Any
// thread (librsvg keeps no shared state for a handle of its own).
#pragma once

#include <optional>
#include <string>

namespace trel::render {

// The largest picture drawn, in pixels along either side: room for two large photographs side
// by side, far below cairo's own limit of 32767.
inline constexpr int kMaxPicturePixels = 16384;

// Draws `svg` on a white background and writes it to `path` as PNG. Returns nothing on success,
// else what went wrong, in one line without the path.
std::optional<std::string> writeSvgAsPng(const std::string& svg, const std::string& path);

}  // namespace trel::render
