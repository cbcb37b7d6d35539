#include "identify/Batch.h"

#include <cmath>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace trel::identify {

ProbeRows rowsOf(std::vector<RankEntry> ranking, std::span<const std::size_t> individualOf,
                 const RowOptions& options) {
    ProbeRows out;
    for (const RankEntry& entry : ranking) {
        if (entry.timedOut) out.timedOut.push_back(entry.referenceIndex);
    }
    if (!ranking.empty()) {
        const std::size_t best = individualOf[ranking.front().referenceIndex];
        for (const RankEntry& entry : ranking) {
            if (individualOf[entry.referenceIndex] != best) {
                out.margin = entry.score / ranking.front().score;
                break;
            }
        }
    }
    const bool cut = options.top != 0;
    if (options.byIndividual) {
        // The ranking is best first, so an individual's first entry is its best encounter.
        std::unordered_set<std::size_t> seen;
        for (RankEntry& entry : ranking) {
            if (cut && out.rows.size() == options.top) break;
            if (seen.insert(individualOf[entry.referenceIndex]).second) {
                out.rows.push_back(std::move(entry));
            }
        }
    } else {
        if (cut && ranking.size() > options.top) ranking.resize(options.top);
        out.rows = std::move(ranking);
    }
    return out;
}

bool isNewIndividual(double best, double newAbove) {
    // Negated because comparisons with NaN are false: a NaN on either side counts as new, while a
    // score equal to the threshold does not.
    return !(best <= newAbove);
}

BatchIdentifier::BatchIdentifier(std::span<const PrintView> catalogue,
                                 std::span<const std::size_t> individualOf, unsigned threads)
    : catalogue_(catalogue), individualOf_(individualOf), identifier_(threads) {}

std::optional<ProbeRows> BatchIdentifier::rank(
    const MatchSettings& settings, PrintView probe, const RowOptions& rows,
    const IdentifyOptions& run, std::optional<std::span<const std::size_t>> candidates) {
    BatchProbe one;
    one.print = probe;
    one.candidates = candidates;
    const std::size_t expected = candidates ? candidates->size() : catalogue_.size();
    std::optional<ProbeRows> ranked;
    identifier_.identifyEach(settings, std::span<const BatchProbe>(&one, 1), catalogue_, run,
                             [&](std::size_t, Identification&& result) {
                                 if (result.ranking.size() < expected) return;
                                 ranked = rowsOf(std::move(result.ranking), individualOf_, rows);
                             });
    return ranked;
}

RepeatSearch BatchIdentifier::findRepeats(const MatchSettings& settings,
                                          std::span<const PrintView> probes,
                                          const RepeatOptions& options) {
    return identify::findRepeats(identifier_, settings, probes, options);
}

BatchIdentifier::BatchRun BatchIdentifier::rankAll(
    const MatchSettings& settings, std::span<const PrintView> probes, const RowOptions& rows,
    const IdentifyOptions& run,
    const std::function<void(std::size_t probe, const ProbeRows&)>& onProbe,
    std::span<const std::vector<std::size_t>> candidates) {
    std::vector<BatchProbe> batch(probes.size());
    for (std::size_t p = 0; p < probes.size(); ++p) {
        batch[p].print = probes[p];
        if (!candidates.empty()) batch[p].candidates = std::span<const std::size_t>(candidates[p]);
    }
    BatchRun done;
    identifier_.identifyEach(
        settings, batch, catalogue_, run, [&](std::size_t p, Identification&& result) {
            if (result.stopped) return;
            const ProbeRows ranked = rowsOf(std::move(result.ranking), individualOf_, rows);
            onProbe(p, ranked);
            done.timedOut += ranked.timedOut.size();
            done.comparisons +=
                batch[p].candidates ? batch[p].candidates->size() : catalogue_.size();
            ++done.ranked;
        });
    return done;
}

}  // namespace trel::identify
