// The annotation site: photographs as pages on which a person turns each into a print. The
// person clicks the three anchors in order, each prompted by its landmark's name; accepts or
// deletes the elements the extraction proposed (extract/), draws the ones it missed and
// adjusts any axis end; and exports every finished print in one file (prints.json, read by
// trel-compare split). The site is a folder of static files that opens from disk (file://)
// with no server and no network:
//
//   index.html, annotate.js, annotate.css   the page, its script and style (fixed)
//   photos.js                               these photographs: names, sizes, proposals, prints
//   photos/                                 a copy of each photograph
//   .trel-annotate                          marks the folder as an annotation site
//
// The script keeps the work in the browser's local storage, under a key that is the same
// whenever the same photographs are written again. Plain functions over the file system; any
// thread, one call per folder at a time.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "extract/Extraction.h"

namespace trel::annotate {

struct SiteOptions {
    std::array<std::string, 3> anchorNames = {"anchor 1", "anchor 2", "anchor 3"};
    // How proposals are found (its anchors and polygon are not used: the page learns the
    // anchors), and the margin around the anchor triangle within which the page shows them.
    extract::ExtractOptions extract;
    // Where earlier prints are, "" for none: FOLDER/NAME.json for the photograph NAME.jpg, a
    // complete print opened with its anchors and elements, a print of proposals as proposals.
    std::string printsFolder;
};

struct SiteReport {
    std::optional<std::string> error;  // set iff the site could not be written: one line
    std::vector<std::string> refused;  // one line per photograph or print left out
    std::size_t photos = 0;            // photographs in the site
    std::size_t proposals = 0;         // elements proposed, in all
};

// Writes the site of the photographs that `arguments` name (files or folders of them,
// extract/PhotoList.h) into `folder`, created if missing; one that holds anything but an
// earlier annotation site is refused, so that nothing else is overwritten. A photograph that
// cannot be read (extract/Photograph.h), or whose earlier print cannot, is left out with its
// line; the others are written.
SiteReport writeAnnotationSite(const std::string& folder, const std::vector<std::string>& arguments,
                               const SiteOptions& options);

// The key the script keeps the work under: a hash of every photograph's full path.
std::string siteId(const std::vector<std::string>& absolutePaths);

}  // namespace trel::annotate
