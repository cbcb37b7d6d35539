// What the photo module does for pictures: photographs read with gdk-pixbuf, SVG drawn with
// librsvg, PNG written with cairo. Only the module (photos/) is built from these; the rest of
// the program reaches them through render/Photograph.h and render/PngPicture.h.
#pragma once

#include <optional>
#include <string>

#include "render/Photograph.h"

// cairo's own declaration, so that this header needs none of cairo's.
typedef struct _cairo_surface cairo_surface_t;

namespace trel::render::pixels {

PhotographRead linkedPhotograph(const std::string& path, const std::string& fromFolder);
PhotographRead embeddedPhotograph(const std::string& path);
std::optional<std::string> writeSvgAsPng(const std::string& svg, const std::string& path);

// Writes the picture on `surface` to `path` as PNG, whole or not at all: encoded in memory,
// then written under a temporary name and renamed. Returns nothing on success, else what went
// wrong, in one line without the path.
std::optional<std::string> writeSurfaceAsPng(cairo_surface_t* surface, const std::string& path);

}  // namespace trel::render::pixels
