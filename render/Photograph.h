// The photograph a print names, as a picture of the print links or embeds it: its size read from
// the file (PNG, JPEG or any format gdk-pixbuf knows), the link a URL relative to the picture's
// folder, the embedding a data: URI. Plain functions over the file system; any thread.
#pragma once

#include <optional>
#include <string>

#include "render/MatchSvg.h"

namespace trel::render {

struct PhotographRead {
    std::optional<Photo> photo;  // set iff the image could be read
    std::string error;           // otherwise what is wrong, without the path
};

// The photograph at `path`, linked from an SVG in the folder `fromFolder`.
PhotographRead linkedPhotograph(const std::string& path, const std::string& fromFolder);

// The photograph at `path`, its bytes inside the link, so that the SVG needs no other file.
PhotographRead embeddedPhotograph(const std::string& path);

// `path` (a file) as a URL relative to the folder `fromFolder`: folders separated by '/', every
// byte but letters, digits and -._~ percent-encoded. Both may be relative to the current
// folder.
std::string relativeUrl(const std::string& path, const std::string& fromFolder);

}  // namespace trel::render
