#include "identify/ProbeWarnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trel::identify {

double anchorFlatness(PrintView print) {
    const double* a = print.anchors;
    const double ux = a[2] - a[0], uy = a[3] - a[1];
    const double vx = a[4] - a[0], vy = a[5] - a[1];
    const double wx = a[4] - a[2], wy = a[5] - a[3];
    // Lengths stay squared: height over side equals the cross product over the squared side, so
    // legs 3 and 4 give 12 / 25 = 0.48.
    const double longest = std::max({ux * ux + uy * uy, vx * vx + vy * vy, wx * wx + wy * wy});
    // Coincident anchors leave here, before 0 / 0.
    if (!(longest > 0)) return 0.0;
    // Twice the area over the longest side is the height on it.
    return std::abs(ux * vy - uy * vx) / longest;
}

std::vector<std::string> probeWarnings(PrintView probe) {
    std::vector<std::string> warnings;
    if (probe.count == 0)
        warnings.push_back("the probe has no elements: only its anchors can pair");
    const double flatness = anchorFlatness(probe);
    // Negated so that a NaN flatness, as infinite coordinates can give, warns too.
    if (!(flatness >= kMinAnchorFlatness)) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "the anchors are nearly collinear (the triangle's height is %.2g%% of its "
                      "longest side): the alignment is unreliable",
                      100.0 * flatness);
        warnings.push_back(line);
    }
    return warnings;
}

}  // namespace trel::identify
