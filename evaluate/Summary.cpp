/*
 * Sorts the probe outcomes in one pass into ranks, true scores and best-wrong scores, then derives
 * the rates, curve and threshold from those lists.
 */
#include "evaluate/Summary.h"

namespace trel::evaluate {

Summary summarize(std::span<const ProbeOutcome> outcomes, std::size_t individualCount) {
    Summary summary;
    summary.probes = outcomes.size();
    std::vector<std::size_t> ranks;
    for (const ProbeOutcome& outcome : outcomes) {
        // outcomeOf sets rank and true score together, so this test covers both reads. A probe
        // without a rank counts as new.
        if (outcome.rank) {
            ranks.push_back(*outcome.rank);
            summary.trueScores.push_back(*outcome.trueScore);
        } else {
            ++summary.newProbes;
        }
        if (outcome.bestWrongScore) summary.wrongScores.push_back(*outcome.bestWrongScore);
    }
    summary.top1 = topKRate(ranks, 1);
    summary.top5 = topKRate(ranks, 5);
    summary.top10 = topKRate(ranks, 10);
    summary.cmc = cumulativeMatch(ranks, individualCount);
    summary.threshold = suggestThreshold(summary.trueScores, summary.wrongScores);
    return summary;
}

}  // namespace trel::evaluate
