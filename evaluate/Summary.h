// The figures of an evaluation, from the outcomes of its probes: how many there were, the
// top-1, top-5 and top-10 rates over the probes of known animals, the cumulative match
// characteristic, and the suggested new-individual threshold with the errors it makes on the
// same probes (evaluate/Threshold.h says how it is chosen). Pure function; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "evaluate/Accuracy.h"
#include "evaluate/ProbeOutcome.h"
#include "evaluate/Threshold.h"

namespace trel::evaluate {

struct Summary {
    std::size_t probes = 0;     // all probes
    std::size_t newProbes = 0;  // of animals not in the catalogue (no rank)
    // Over the probes - newProbes of known animals; NaN when there is none.
    double top1 = 0, top5 = 0, top10 = 0;
    std::vector<CmcPoint> cmc;                 // k = 1 to the catalogue's individual count
    std::optional<ThresholdChoice> threshold;  // none without a finite score
    std::vector<double> trueScores;            // of the known probes, in probe order
    std::vector<double> wrongScores;           // best-wrong, of every probe that has one
};

// REQUIRES: individualCount is at least every rank.
Summary summarize(std::span<const ProbeOutcome> outcomes, std::size_t individualCount);

}  // namespace trel::evaluate
