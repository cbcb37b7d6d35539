// One reference's place in an identification and the order of the ranking. Entries are plain
// values; the functions are pure and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trel::identify {

struct RankEntry {
    std::size_t referenceIndex;           // position in the catalogue
    double score;                         // lower is better, 0 a perfect fit, +inf without pairs
    std::int32_t pairCount;               // == pairCodes.size()
    std::vector<std::int32_t> pairCodes;  // probeIndex * 1000 + refIndex, anchors counted first
    // The comparison ran out of its time (IdentifyOptions::timeout) and was given up: score is
    // NaN and there are no pair codes.
    bool timedOut = false;
};

// Returns true iff `a` ranks before `b`: finite scores first, lowest first; then +inf; then
// not-a-number; then the timed out; equal scores (and two of +inf, of not-a-number or timed
// out) in catalogue order. A strict
// total order on entries of distinct catalogue positions, so the ranking never depends on the
// order in which the entries were computed.
bool ranksBefore(const RankEntry& a, const RankEntry& b);

// Sorts `entries` by ranksBefore.
void sortRanking(std::vector<RankEntry>& entries);

}  // namespace trel::identify
