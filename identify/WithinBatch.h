// Repeats within a batch: the probes of one batch compared among themselves, so that an animal
// that is not in the catalogue but shows up twice in the batch is seen as one, not made into
// two new individuals. Two probes repeat each other iff each, as the probe against the other as
// the reference, scores at or below the threshold (a match under the same rule as
// isNewIndividual); their score is the worse of the two directions, so one lucky direction
// resting on a few pairs does not join them. Call from one thread at a time per Identifier.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "identify/Identify.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::identify {

struct Repeat {
    std::size_t a, b;               // positions among the probes, a < b
    double scoreAB, scoreBA;        // a as the probe against b as the reference, and b against a
    std::int32_t pairsAB, pairsBA;  // the pairs found in each direction, anchors counted
    double score;                   // the worse (higher) of the two
    std::int32_t pairs;             // the pairs of the worse direction
};

struct RepeatOptions {
    double threshold = 0;  // joined iff both directions score at or below this
    unsigned threads = 0;  // workers of the Identifier taking part; 0: all
    // Called on the calling thread with the comparisons finished and the most there can be
    // (two per pair of probes); a pair whose first direction is above the threshold is not
    // compared the other way, and counts as two once done.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Once requested, no further comparison starts and the search is stopped.
    std::stop_token stop;
    // The longest one comparison may take; 0 (or below) for no limit. A comparison given up
    // counts as no match, and is counted in RepeatSearch::timedOut.
    std::chrono::duration<double> timeout{0};
    // Empty, or each probe's group: probes of two groups (a left and a right flank, say) are
    // not compared, and count as done.
    std::span<const std::size_t> groupOf;
};

struct RepeatSearch {
    std::vector<Repeat> repeats;  // by a, then b; empty iff stopped or none repeat
    bool stopped = false;         // a stop request cut the search short: it is not the answer
    std::size_t comparisons = 0;  // made
    std::size_t timedOut = 0;     // of those, given up at the timeout
};

// Compares every two of `probes` both ways, the second direction only where the first is at
// or below the threshold. REQUIRES: the views are as large as they state, their counts within
// the limits of identify().
RepeatSearch findRepeats(Identifier& identifier, const MatchSettings& settings,
                         std::span<const PrintView> probes, const RepeatOptions& options);

// The same on an Identifier of its own, of options.threads workers.
RepeatSearch findRepeats(const MatchSettings& settings, std::span<const PrintView> probes,
                         const RepeatOptions& options);

// The probes that repeat one another, joined through any chain of repeats: each group is the
// positions of one animal, ascending, groups by their first position; a probe that repeats
// none is a group of its own. REQUIRES: every position of `repeats` is below probeCount.
std::vector<std::vector<std::size_t>> repeatGroups(std::size_t probeCount,
                                                   std::span<const Repeat> repeats);

// One probe's look-alike within the batch: the other probe, the pair's score and pairs.
struct LookAlike {
    std::size_t probe;
    double score;  // Repeat::score
    std::int32_t pairs;
};

// For each of probeCount probes, the others it repeats, best (lowest score) first, equal
// scores by position. REQUIRES: as repeatGroups.
std::vector<std::vector<LookAlike>> lookAlikes(std::size_t probeCount,
                                               std::span<const Repeat> repeats);

}  // namespace trel::identify
