// From a photograph to a print: its spots found (Spots.h) and each made an element whose first
// axis is the spot's long axis and whose second is its short axis, both through the spot's
// centre, with the spot's contrast against its surroundings (0 to 1) as the value. With the
// three anchors given, the print is complete; without them it holds the proposals alone, for
// a person to finish on the annotation page. A spot that holds an anchor (the anchor within its
// ellipse widened by kAnchorClearance) is left out: it is the landmark itself, an eye or a mark,
// not an element. Coordinates are the photograph's pixels, x to the
// right and y down, a pixel's centre at (column + 0.5, row + 0.5). Pure but for the photograph
// read; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "extract/Photograph.h"
#include "extract/Region.h"
#include "extract/Spots.h"
#include "model/Print.h"

namespace trel::extract {

// With anchors and no polygon, spots are kept within this share of the anchor triangle's mean
// side around it: markings run past the landmarks, but not far.
inline constexpr double kDefaultAnchorMargin = 0.5;
// Pixels added to a spot's ellipse around an anchor: more than a careful click is off by.
inline constexpr double kAnchorClearance = 3.0;

struct ExtractOptions {
    std::optional<std::array<Point2, 3>> anchors;
    std::optional<std::vector<Point2>> polygon;  // the region; replaces the anchors' margin
    double anchorMargin = kDefaultAnchorMargin;
    SpotOptions spots;
};

struct Extraction {
    Print print;            // the elements; the anchors too iff `anchored`
    bool anchored = false;  // false: a print of proposals, its anchors not yet known
    int width = 0, height = 0;
    std::size_t leftOut[kLeftOutReasons]{};
};

// The region that `options` describe: the polygon, else the anchors' margin, else everything.
Region regionOf(const ExtractOptions& options);

// The print of the spots of `image`.
Extraction extractPrint(GreyView image, const ExtractOptions& options);

struct ExtractRead {
    std::optional<Extraction> extraction;  // set iff the photograph could be read
    std::string error;                     // otherwise why not, without the path
};

// Reads the photograph at `path` (Photograph.h) and extracts its print.
ExtractRead extractPhotograph(const std::string& path, const ExtractOptions& options);

// The element of a spot: the long axis from end to end, then the short axis.
std::array<double, kRecordSize> elementOf(const Spot& spot);

}  // namespace trel::extract
