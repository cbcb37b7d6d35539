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
#include "model/Print.h"

namespace trel::annotate {

// A print made earlier for a photograph, opened for correction: with its anchors, or
// proposals alone.
struct GivenPrint {
    Print print;
    bool anchored = true;
};

struct PhotoInput {
    std::string path;  // the photograph, as given
    std::optional<GivenPrint> print;
};

struct SiteOptions {
    std::array<std::string, 3> anchorNames = {"anchor 1", "anchor 2", "anchor 3"};
    // How proposals are found (its anchors and polygon are not used: the page learns the
    // anchors), and the margin around the anchor triangle within which the page shows them.
    extract::ExtractOptions extract;
};

struct Problem {
    std::string path;  // the file or folder, as given
    std::string what;  // what is wrong, for people
};

struct SiteReport {
    std::optional<Problem> error;  // set iff the site could not be written
    std::vector<Problem> refused;  // photographs left out, each with its reason
    std::size_t photos = 0;        // photographs in the site
    std::size_t proposals = 0;     // elements proposed, in all
};

// Writes the site of `photos` into `folder`, created if missing; one that holds anything but an
// earlier annotation site is refused, so that nothing else is overwritten. A photograph that
// cannot be read (extract/Photograph.h) is left out with its reason; the others are written.
SiteReport writeAnnotationSite(const std::string& folder, const std::vector<PhotoInput>& photos,
                               const SiteOptions& options);

// The key the script keeps the work under: a hash of every photograph's full path.
std::string siteId(const std::vector<std::string>& absolutePaths);

}  // namespace trel::annotate
