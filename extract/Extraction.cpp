#include "extract/Extraction.h"

#include <algorithm>
#include <cmath>

namespace trel::extract {

Region regionOf(const ExtractOptions& options) {
    if (options.polygon) return Region::polygon(*options.polygon);
    if (options.anchors) return Region::aroundAnchors(*options.anchors, options.anchorMargin);
    return Region();
}

std::array<double, kRecordSize> elementOf(const Spot& spot) {
    const double ux = std::cos(spot.angle), uy = std::sin(spot.angle);
    const double a = spot.major / 2, b = spot.minor / 2;
    return {spot.cx - a * ux, spot.cy - a * uy, spot.cx + a * ux,
            spot.cy + a * uy, spot.cx + b * uy, spot.cy - b * ux,
            spot.cx - b * uy, spot.cy + b * ux, spot.contrast};
}

namespace {

// True iff `p` lies within the spot's ellipse, its semi-axes widened by kAnchorClearance.
bool holds(const Spot& spot, Point2 p) {
    const double dx = p.x - spot.cx, dy = p.y - spot.cy;
    const double c = std::cos(spot.angle), s = std::sin(spot.angle);
    const double u = (dx * c + dy * s) / (spot.major / 2 + kAnchorClearance);
    const double v = (-dx * s + dy * c) / (spot.minor / 2 + kAnchorClearance);
    return u * u + v * v <= 1;
}

}  // namespace

Extraction extractPrint(GreyView image, const ExtractOptions& options) {
    const SpotReport found = findSpots(image, regionOf(options), options.spots);
    Extraction extraction;
    extraction.width = image.width, extraction.height = image.height;
    std::copy(std::begin(found.leftOut), std::end(found.leftOut), extraction.leftOut);
    if (options.anchors) {
        extraction.anchored = true;
        for (std::size_t i = 0; i < 3; ++i) {
            extraction.print.anchors[2 * i] = (*options.anchors)[i].x;
            extraction.print.anchors[2 * i + 1] = (*options.anchors)[i].y;
        }
    }
    for (const Spot& spot : found.spots) {
        if (options.anchors && std::any_of(options.anchors->begin(), options.anchors->end(),
                                           [&](Point2 a) { return holds(spot, a); })) {
            ++extraction.leftOut[static_cast<std::size_t>(LeftOut::AtAnchor)];
            continue;
        }
        const auto record = elementOf(spot);
        extraction.print.records.insert(extraction.print.records.end(), record.begin(),
                                        record.end());
    }
    return extraction;
}

ExtractRead extractPhotograph(const std::string& path, const ExtractOptions& options) {
    PhotographRead read = readPhotograph(path);
    if (!read.image) return {std::nullopt, read.error};
    return {extractPrint(read.image->view(), options), {}};
}

}  // namespace trel::extract
