#include "identify/WithinBatch.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>
#include <thread>

#include "identify/Batch.h"
#include "match/ComparePrints.h"

namespace trel::identify {
namespace {

// A comparison that ran to its end, or nothing when a stop request or the timeout cut it short
// (counted in `timedOut` when not stopped).
std::optional<Comparison> compareWithin(const MatchSettings& settings, PrintView probe,
                                        PrintView reference, const RepeatOptions& options,
                                        std::atomic<std::size_t>& timedOut) {
    CompareOptions limits;
    limits.stop = options.stop;
    if (options.timeout.count() > 0) {
        limits.deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::min(options.timeout, std::chrono::duration<double>(1e9)));
    }
    Comparison c = comparePrints(settings, reference, probe, limits);
    if (!c.finished) {
        if (!options.stop.stop_requested()) timedOut.fetch_add(1);
        return std::nullopt;
    }
    return c;
}

std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

RepeatSearch findRepeats(Identifier& identifier, const MatchSettings& settings,
                         std::span<const PrintView> probes, const RepeatOptions& options) {
    const std::size_t n = probes.size();
    const std::size_t total = n < 2 ? 0 : n * (n - 1);
    std::vector<std::vector<Repeat>> foundBy(identifier.threads());
    std::atomic<std::size_t> rowsDone{0}, comparisons{0}, timedOut{0};

    TaskOptions each;
    each.threads = options.threads;
    each.stop = options.stop;
    if (options.progress) {
        each.progress = [&](std::size_t done) { options.progress(done, total); };
    }
    // Row a compares probe a with every later probe; rows are taken longest first.
    identifier.forEach(
        n,
        [&](std::size_t a, unsigned worker) -> std::size_t {
            for (std::size_t b = a + 1; b < n; ++b) {
                if (!options.groupOf.empty() && options.groupOf[a] != options.groupOf[b]) continue;
                const std::optional<Comparison> ab =
                    compareWithin(settings, probes[a], probes[b], options, timedOut);
                comparisons.fetch_add(1);
                if (!ab && options.stop.stop_requested()) return 0;  // the row stays undone
                if (!ab || isNewIndividual(ab->score, options.threshold)) continue;
                const std::optional<Comparison> ba =
                    compareWithin(settings, probes[b], probes[a], options, timedOut);
                comparisons.fetch_add(1);
                if (!ba && options.stop.stop_requested()) return 0;
                if (!ba || isNewIndividual(ba->score, options.threshold)) continue;
                Repeat r{a,
                         b,
                         ab->score,
                         ba->score,
                         static_cast<std::int32_t>(ab->pairs.size()),
                         static_cast<std::int32_t>(ba->pairs.size()),
                         ab->score,
                         static_cast<std::int32_t>(ab->pairs.size())};
                // Both are numbers here: not-a-number is never at or below the threshold.
                if (r.scoreBA > r.scoreAB) {
                    r.score = r.scoreBA;
                    r.pairs = r.pairsBA;
                }
                foundBy[worker].push_back(r);
            }
            rowsDone.fetch_add(1);
            return 2 * (n - 1 - a);
        },
        each);

    RepeatSearch search;
    search.comparisons = comparisons.load();
    search.timedOut = timedOut.load();
    search.stopped = rowsDone.load() < n;
    if (search.stopped) return search;
    for (const std::vector<Repeat>& mine : foundBy) {
        search.repeats.insert(search.repeats.end(), mine.begin(), mine.end());
    }
    std::sort(search.repeats.begin(), search.repeats.end(),
              [](const Repeat& x, const Repeat& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    return search;
}

RepeatSearch findRepeats(const MatchSettings& settings, std::span<const PrintView> probes,
                         const RepeatOptions& options) {
    // No more threads than there are rows to share out.
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::clamp<std::size_t>(probes.size(), 1, threads));
    Identifier identifier(threads);
    return findRepeats(identifier, settings, probes, options);
}

std::vector<std::vector<std::size_t>> repeatGroups(std::size_t probeCount,
                                                   std::span<const Repeat> repeats) {
    std::vector<std::size_t> parent(probeCount);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    for (const Repeat& r : repeats) {
        const std::size_t x = findRoot(parent, r.a), y = findRoot(parent, r.b);
        // The lower position as the root, so that each group is named by its first probe.
        if (x != y) parent[std::max(x, y)] = std::min(x, y);
    }
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> groupOf(probeCount);
    for (std::size_t i = 0; i < probeCount; ++i) {
        const std::size_t root = findRoot(parent, i);
        if (root == i) {
            groupOf[i] = groups.size();
            groups.push_back({i});
        } else {
            groups[groupOf[root]].push_back(i);
        }
    }
    return groups;
}

std::vector<std::vector<LookAlike>> lookAlikes(std::size_t probeCount,
                                               std::span<const Repeat> repeats) {
    std::vector<std::vector<LookAlike>> out(probeCount);
    for (const Repeat& r : repeats) {
        out[r.a].push_back({r.b, r.score, r.pairs});
        out[r.b].push_back({r.a, r.score, r.pairs});
    }
    for (std::vector<LookAlike>& list : out) {
        // Repeats' scores are numbers (+inf at most), so this is a strict order.
        std::sort(list.begin(), list.end(), [](const LookAlike& x, const LookAlike& y) {
            return x.score != y.score ? x.score < y.score : x.probe < y.probe;
        });
    }
    return out;
}

}  // namespace trel::identify
