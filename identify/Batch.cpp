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
    if (options.byIndividual) {
        // The ranking is best first, so an individual's first entry is its best encounter.
        std::unordered_set<std::size_t> seen;
        for (RankEntry& entry : ranking) {
            if (seen.insert(individualOf[entry.referenceIndex]).second) {
                out.rows.push_back(std::move(entry));
            }
        }
    } else {
        out.rows = std::move(ranking);
    }
    if (options.top != 0 && out.rows.size() > options.top) out.rows.resize(options.top);
    return out;
}

bool isNewIndividual(double best, double newAbove) {
    return !(best <= newAbove);
}

BatchIdentifier::BatchIdentifier(std::span<const PrintView> catalogue,
                                 std::span<const std::size_t> individualOf, unsigned threads)
    : catalogue_(catalogue), individualOf_(individualOf), identifier_(threads) {}

std::optional<ProbeRows> BatchIdentifier::rank(
    const MatchSettings& settings, PrintView probe, const RowOptions& rows,
    const IdentifyOptions& run, std::optional<std::span<const std::size_t>> candidates) {
    if (!candidates) {
        Identification result = identifier_.identify(settings, probe, catalogue_, run);
        if (result.stopped) return std::nullopt;
        return rowsOf(std::move(result.ranking), individualOf_, rows);
    }
    // Only the candidates are compared; their entries name catalogue positions again.
    std::vector<PrintView> views;
    views.reserve(candidates->size());
    for (const std::size_t r : *candidates) views.push_back(catalogue_[r]);
    Identification result = identifier_.identify(settings, probe, views, run);
    if (result.stopped) return std::nullopt;
    for (RankEntry& entry : result.ranking) {
        entry.referenceIndex = (*candidates)[entry.referenceIndex];
    }
    return rowsOf(std::move(result.ranking), individualOf_, rows);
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
    const auto comparisonsOf = [&](std::size_t p) {
        return candidates.empty() ? catalogue_.size() : candidates[p].size();
    };
    std::size_t total = 0;
    for (std::size_t p = 0; p < probes.size(); ++p) total += comparisonsOf(p);
    BatchRun batch;
    for (std::size_t p = 0; p < probes.size(); ++p) {
        if (run.stop.stop_requested()) break;
        IdentifyOptions one = run;
        const std::size_t before = batch.comparisons;
        if (run.progress) {
            one.progress = [&](std::size_t done, std::size_t) {
                run.progress(before + done, total);
            };
        }
        const std::optional<ProbeRows> ranked =
            candidates.empty()
                ? rank(settings, probes[p], rows, one)
                : rank(settings, probes[p], rows, one, std::span<const std::size_t>(candidates[p]));
        if (!ranked) break;
        onProbe(batch.ranked, *ranked);
        batch.timedOut += ranked->timedOut.size();
        batch.comparisons += comparisonsOf(p);
        ++batch.ranked;
    }
    return batch;
}

}  // namespace trel::identify
