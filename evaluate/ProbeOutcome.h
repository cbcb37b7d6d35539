// What one identification tells about a labelled probe: where its true individual ranks among
// the catalogue's individuals (each by its best encounter), that individual's score, and the
// best score of any other individual. Pure function; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "identify/Ranking.h"

namespace trel::evaluate {

struct ProbeOutcome {
    // 1 when the true individual's best encounter ranks before every other individual's;
    // none for an animal not in the catalogue (or one without an encounter in the ranking).
    std::optional<std::size_t> rank;
    std::optional<double> trueScore;       // the true individual's best score, iff rank is set
    std::optional<double> bestWrongScore;  // the best score of another individual, if any
    std::optional<std::size_t> bestWrongIndividual;  // that individual, iff bestWrongScore is set
    std::size_t timedOut = 0;  // comparisons given up at the timeout, ranked last
};

// The outcome of a probe of individual `trueIndividual` (none: a new animal) from `ranking`,
// best first as identify gives it, where reference r shows individual individualOf[r].
// REQUIRES: ranking is sorted by ranksBefore; every referenceIndex < individualOf.size().
ProbeOutcome outcomeOf(std::span<const identify::RankEntry> ranking,
                       std::span<const std::size_t> individualOf,
                       std::optional<std::size_t> trueIndividual);

}  // namespace trel::evaluate
