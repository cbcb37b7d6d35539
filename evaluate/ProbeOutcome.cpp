#include "evaluate/ProbeOutcome.h"

#include <unordered_set>

namespace trel::evaluate {

ProbeOutcome outcomeOf(std::span<const identify::RankEntry> ranking,
                       std::span<const std::size_t> individualOf,
                       std::optional<std::size_t> trueIndividual) {
    ProbeOutcome outcome;
    // An individual's place is that of its first, best, encounter in the ranking; the true
    // one's rank is one more than the distinct other individuals before it.
    std::unordered_set<std::size_t> others;
    for (const identify::RankEntry& entry : ranking) {
        if (entry.timedOut) ++outcome.timedOut;
        const std::size_t individual = individualOf[entry.referenceIndex];
        if (individual == trueIndividual) {
            if (!outcome.rank) {
                outcome.rank = others.size() + 1;
                outcome.trueScore = entry.score;
            }
        } else {
            if (!outcome.bestWrongScore) {
                outcome.bestWrongScore = entry.score;
                outcome.bestWrongIndividual = individual;
            }
            others.insert(individual);
        }
        if (outcome.bestWrongScore && (outcome.rank || !trueIndividual)) break;
    }
    return outcome;
}

}  // namespace trel::evaluate
