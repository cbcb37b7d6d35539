// The duplicate search: every encounter compared with every encounter of another individual,
// in both directions, keeping the pairs that score below a limit in either and that rest on
// enough pairs of elements in both. Such a pair is likely one animal entered under two names.
//
// Work goes by rows (duplicates/Shards.h): row i compares encounter i, as the probe, with every
// encounter of another individual (of its own group only, where the gallery has groups). The rows
// of a shard run together on the kept workers of an Identifier, in blocks of comparisons taken from
// one counter. A pair {a, b} (a < b) found below the limit in row i is completed with the other
// direction, compared once more, and belongs to row a if a's own direction is below the limit, else
// to row b. So each pair comes from exactly one row, whichever rows run where, and a shard's pairs
// are complete without any other shard's. Call from one thread at a time per Identifier.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "duplicates/Shards.h"
#include "identify/Gallery.h"
#include "identify/Identify.h"
#include "model/MatchSettings.h"

namespace trel::duplicates {

struct DuplicatePair {
    std::size_t a, b;  // gallery positions, a < b, of two different individuals
    double scoreAB;    // encounter a as the probe against b as the reference
    double scoreBA;    // b as the probe against a
    // The pairs found in each direction, anchors counted; 0 for a direction given up at the
    // timeout, which minPairs does not hold against the pair.
    std::int32_t pairsAB, pairsBA;
};

// The fewest pairs, anchors counted, that each direction of a duplicate must rest on by
// default: the three anchors and two elements. The anchors pair with each other in almost
// every comparison, and with one element more the refinement can fit any three of the four
// pairs exactly, so that such a comparison scores near 0 between any two sparse prints; a
// second element is the least that a fit has to explain.
inline constexpr std::int32_t kDefaultMinPairs = 5;

struct DuplicateOptions {
    double below = 0;  // a pair is kept iff scoreAB < below or scoreBA < below, and
    std::int32_t minPairs = kDefaultMinPairs;  // both pairsAB and pairsBA are at least this
    Shard shard;                               // the rows of this shard only; by default all rows
    unsigned threads = 0;                      // workers of the Identifier taking part; 0: all
    // Called on the calling thread with the comparisons finished and their total so far (it
    // grows once, at the end, by the comparisons that complete the pairs found).
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Once requested, no further comparison starts and those running give up: the search is
    // stopped (its pairs are not the answer).
    std::stop_token stop;
    // The longest one comparison may take; 0 (or below) for no limit. A comparison given up
    // then counts as not below the limit (a pair's other direction as NaN) and is counted in
    // DuplicateSearch::timedOut.
    std::chrono::duration<double> timeout{0};
};

struct DuplicateSearch {
    std::vector<DuplicatePair> pairs;  // by a, then b
    std::size_t rows = 0;              // rows of the shard
    std::size_t rowsDone = 0;          // == rows unless stopped
    std::size_t comparisons = 0;       // made, the completing ones included
    std::size_t timedOut = 0;          // comparisons given up at the timeout
    bool completionStopped = false;    // a stop request cut the completing comparisons short
    bool stopped() const { return rowsDone < rows || completionStopped; }
};

// REQUIRES: the views are as large as they state; shard.index < shard.count.
DuplicateSearch findDuplicates(identify::Identifier& identifier, const MatchSettings& settings,
                               const identify::Gallery& gallery, const DuplicateOptions& options);

}  // namespace trel::duplicates
