#include "extract/Extraction.h"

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
