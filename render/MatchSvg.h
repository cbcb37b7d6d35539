// Pictures of a match as SVG: the reference's elements and the probe's elements as ellipses in
// two colours, the anchors of both marked with crosses, each pair joined by a line from probe
// centre to reference centre, and a caption with the score. Pure; any thread.
//
// Two layouts. Aligned: everything in the reference's frame, the probe where its best alignment
// puts it, the reference's photograph (if any) underneath. Side by side: the probe as measured
// on its photograph on the left, the reference on its photograph on the right, both panels
// scaled to one height, the pair lines crossing from one to the other.
//
// Drawn: one <ellipse> per element of either print (anchors are crosses, not ellipses), one
// <line> per pair, nothing else as <ellipse> or <line>. Every element, anchors included, is
// labelled with its index as the pair codes count it (anchors 0 to 2, element k of the file is
// k + 3): the <ellipse>, the anchor's <path> and the <text class="label"> carry it as
// data-index, each <line> its pair code as data-code. Each print's group is
// <g id="reference"> or <g id="probe">, its transform (side by side: "translate(x y)
// scale(s)") taking its own coordinates to the picture's. Paired elements are lightly filled so
// that what found no partner stands out. Coordinates keep the prints' frame (y down, as in an
// image); an element, an anchor or a pair with a coordinate that is not finite or lies beyond
// +-1e15 is left out, so that no number in the picture is infinite or not a number.
#pragma once

#include <string>
#include <string_view>

#include "match/ComparePrints.h"
#include "model/Print.h"

namespace trel::render {

// A photograph under a print. The print's coordinates are its pixels.
struct Photo {
    std::string href;  // as the SVG links it (a path relative to the SVG, or a data: URI); empty:
                       // no photograph
    double width = 0, height = 0;  // pixels

    bool present() const { return !href.empty(); }
};

struct PictureOptions {
    std::string title;     // heads the caption (for instance the two file names); escaped
    Photo referencePhoto;  // under the reference's elements
    Photo probePhoto;      // under the probe's, side by side only
    // Pixels of the picture as shown (the SVG's width). 0: the photographs' own pixels, or 800
    // without a photograph.
    double width = 0;
    // The caption under the drawing (title, score, legend); a page that says as much itself
    // leaves it out.
    bool caption = true;
};

// The aligned layout of `match`, a comparePrints result.
std::string matchSvg(const Comparison& match, const PictureOptions& options);

// The aligned layout without photographs.
inline std::string matchSvg(const Comparison& match, std::string_view title) {
    PictureOptions options;
    options.title = title;
    return matchSvg(match, options);
}

// The side-by-side layout. `probe` is the probe as measured, the print `match` was made from.
// REQUIRES: match.probe holds writeBackSize(probe.count) doubles.
std::string sideBySideSvg(const Comparison& match, PrintView probe, const PictureOptions& options);

}  // namespace trel::render
