#include "evaluate/Accuracy.h"

#include <algorithm>
#include <limits>

namespace trel::evaluate {

double topKRate(std::span<const std::size_t> ranks, std::size_t k) {
    if (ranks.empty()) return std::numeric_limits<double>::quiet_NaN();
    const auto within =
        std::count_if(ranks.begin(), ranks.end(), [k](std::size_t r) { return r <= k; });
    return static_cast<double>(within) / static_cast<double>(ranks.size());
}

std::vector<CmcPoint> cumulativeMatch(std::span<const std::size_t> ranks, std::size_t maxK) {
    std::vector<CmcPoint> curve;
    if (ranks.empty()) return curve;
    // One pass over the ranks counts each; the running sum gives every k in order, each
    // rate the same division topKRate makes.
    std::vector<std::size_t> atRank(maxK + 1, 0);
    for (std::size_t r : ranks) {
        if (r <= maxK) ++atRank[r];
    }
    curve.reserve(maxK);
    std::size_t within = 0;
    for (std::size_t k = 1; k <= maxK; ++k) {
        within += atRank[k];
        curve.push_back({k, static_cast<double>(within) / static_cast<double>(ranks.size())});
    }
    return curve;
}

}  // namespace trel::evaluate
