// Identification accuracy from ranks: the rank of each probe's true individual (1 when it came
// first) gives the top-k rate, the share of probes whose individual is among the first k, and
// the cumulative match characteristic, the top-k rate for every k. Pure functions; safe on any
// thread.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace trel::evaluate {

// The share, between 0 and 1, of `ranks` that are at most `k`. Returns NaN iff `ranks` is
// empty: a rate over no probe is unknown, never 0.
// REQUIRES: every rank is at least 1.
double topKRate(std::span<const std::size_t> ranks, std::size_t k);

struct CmcPoint {
    std::size_t k;
    double rate;  // topKRate(ranks, k)
};

// The cumulative match characteristic for k = 1 to `maxK`: one point per k, the rates never
// falling, 1 from the largest rank on. Empty when `ranks` is (nothing to draw) or maxK is 0.
// REQUIRES: every rank is at least 1.
std::vector<CmcPoint> cumulativeMatch(std::span<const std::size_t> ranks, std::size_t maxK);

}  // namespace trel::evaluate
