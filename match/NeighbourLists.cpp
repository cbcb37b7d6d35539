/*
 * Precomputes, for each entry of a ReferenceIndex, its nearest neighbours and the distance bounds
 * around it. The constructor makes one nearestOthers query per entry and derives the bounds from
 * the distances it gives back.
 */
#include "match/NeighbourLists.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "match/ReferenceIndex.h"

namespace trel {

namespace {

double settledWithin(double isolation, double ratioTestFactor) {
    if (!std::isfinite(ratioTestFactor) || !(isolation > 0x1p-400)) return 0.0;
    const double f = std::max(ratioTestFactor, 1.0);
    // With isolation 10 and factor 4 the radius is 10 / 3: a centre that close is at least 6.67
    // from every other one, twice as far, so four times in squared distance.
    const double radius = isolation / (1.0 + std::sqrt(f));
    const double bound = radius * radius * (1.0 - 0x1p-20);
    return bound > 0x1p-900 ? bound : 0.0;
}

}  // namespace

NeighbourLists::NeighbourLists(const ReferenceIndex& index, std::int32_t count,
                               double ratioTestFactor)
    : count_(count),
      ratioTestFactor_(ratioTestFactor),
      positions_(static_cast<std::size_t>(index.size()) * static_cast<std::size_t>(count)),
      counts_(static_cast<std::size_t>(index.size())),
      settled_(static_cast<std::size_t>(index.size())),
      complete_(static_cast<std::size_t>(index.size())),
      useful_(static_cast<std::size_t>(index.size())) {
    std::vector<double> distances(static_cast<std::size_t>(count));
    for (std::int32_t e = 0; e < index.size(); ++e) {
        const std::size_t at = static_cast<std::size_t>(e);
        double beyond = std::numeric_limits<double>::infinity();
        const std::int32_t n =
            index.nearestOthers(e, count, positions_.data() + at * static_cast<std::size_t>(count),
                                distances.data(), &beyond);
        counts_[at] = n;
        // Neighbours come nearest first, so distances[0] bounds the isolation; an entry with none
        // listed falls back to beyond.
        const double isolation = detail::distanceAtLeast(n > 0 ? distances[0] : beyond);
        settled_[at] = settledWithin(isolation, ratioTestFactor);
        complete_[at] = detail::distanceAtLeast(beyond);
        useful_[at] = complete_[at] * complete_[at];
    }
}

}  // namespace trel
