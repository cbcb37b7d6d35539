#include "duplicates/Duplicates.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

#include "match/ComparePrints.h"
#include "match/Comparer.h"

namespace trel::duplicates {
namespace {

// One direction found below the limit: encounter `probe` against encounter `reference`.
struct Hit {
    std::size_t probe, reference;
    double score;
    std::int32_t pairs;
    bool finished = true;  // false iff given up at the timeout
};

// A task is one row against a block of this many gallery positions: long enough that taking
// it costs nothing beside its comparisons, short enough that the workers finish together and
// that a small shard still gives every worker a share.
constexpr std::size_t kBlock = 64;

}  // namespace

DuplicateSearch findDuplicates(identify::Identifier& identifier, const MatchSettings& settings,
                               const identify::Gallery& gallery, const DuplicateOptions& options) {
    const std::size_t n = gallery.prints.size();
    std::vector<std::int32_t> elements(n);
    for (std::size_t i = 0; i < n; ++i) elements[i] = gallery.prints[i].count;
    const std::vector<std::size_t> shardOf = assignShards(
        rowCosts(elements, gallery.individualOf, gallery.groupOf), options.shard.count);

    // Without groups every encounter is of one group; a pair is compared iff its two are of
    // one group (not kNoGroup) and of two individuals.
    const bool grouped = !gallery.groupOf.empty();
    const auto groupOf = [&](std::size_t i) { return grouped ? gallery.groupOf[i] : 0; };
    std::map<std::size_t, std::size_t> inGroup;
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> ofIndividualInGroup;
    for (std::size_t i = 0; i < n; ++i) {
        ++inGroup[groupOf(i)];
        ++ofIndividualInGroup[{gallery.individualOf[i], groupOf(i)}];
    }
    DuplicateSearch search;
    std::vector<std::size_t> rows;
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (shardOf[i] != options.shard.index) continue;
        rows.push_back(i);
        if (groupOf(i) == identify::kNoGroup) continue;
        total += inGroup[groupOf(i)] - ofIndividualInGroup[{gallery.individualOf[i], groupOf(i)}];
    }
    search.rows = rows.size();

    // Every block of every row is one task, all rows on the workers at once: no worker waits
    // at the end of a row. Each worker keeps its own hits.
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    std::vector<std::vector<Hit>> hitsOf(identifier.threads());
    std::vector<std::atomic<std::size_t>> blocksDone(rows.size());
    // Each comparison's limits: the stop request, and a deadline of its own from its start.
    const bool timed = options.timeout.count() > 0;
    const auto limits = [&options, timed] {
        CompareOptions limited;
        limited.stop = options.stop;
        if (timed) {
            limited.deadline =
                std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(options.timeout);
        }
        return limited;
    };
    std::atomic<std::size_t> timedOut{0};
    identify::TaskOptions each;
    each.threads = options.threads;
    each.stop = options.stop;
    if (options.progress) {
        each.progress = [&](std::size_t done) { options.progress(done, total); };
    }
    search.comparisons = identifier.forEach(
        rows.size() * blocks,
        [&](std::size_t task, unsigned worker) -> std::size_t {
            const std::size_t row = task / blocks, i = rows[row];
            const std::size_t from = task % blocks * kBlock, to = std::min(from + kBlock, n);
            std::size_t made = 0;
            Comparer& comparer = identifier.comparer(worker);
            const std::size_t group = groupOf(i);
            for (std::size_t j = from; j < to; ++j) {
                if (gallery.individualOf[j] == gallery.individualOf[i]) continue;
                if (group == identify::kNoGroup || groupOf(j) != group) continue;
                if (made == 0) comparer.setProbe(settings, gallery.prints[i]);
                const Comparer::Result c = comparer.compare(gallery.prints[j], limits());
                if (!c.finished && options.stop.stop_requested()) return made;  // row undone
                if (!c.finished) timedOut.fetch_add(1);
                ++made;
                if (c.score < options.below) {
                    hitsOf[worker].push_back(
                        {i, j, c.score, static_cast<std::int32_t>(c.pairs.size())});
                }
            }
            blocksDone[row].fetch_add(1);
            return made;
        },
        each);

    // The hits of the rows done, in one order whatever the workers did.
    std::vector<bool> rowDone(n, false);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (blocksDone[r].load() != blocks) continue;
        rowDone[rows[r]] = true;
        ++search.rowsDone;
    }
    std::vector<Hit> hits;
    for (const std::vector<Hit>& mine : hitsOf) {
        for (const Hit& hit : mine) {
            if (rowDone[hit.probe]) hits.push_back(hit);
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) {
        return x.probe != y.probe ? x.probe < y.probe : x.reference < y.reference;
    });

    // The other direction of each hit, under the same limits: a stop request stops these too.
    std::vector<Hit> reverse(hits.size());
    const std::size_t before = search.comparisons;
    total = before + hits.size();
    if (options.progress) {
        each.progress = [&](std::size_t done) { options.progress(before + done, total); };
    }
    search.comparisons += identifier.forEach(
        hits.size(),
        [&](std::size_t h, unsigned) -> std::size_t {
            const Comparison c = comparePrints(settings, gallery.prints[hits[h].probe],
                                               gallery.prints[hits[h].reference], limits());
            if (!c.finished && !options.stop.stop_requested()) timedOut.fetch_add(1);
            // A direction given up has no pairing of its own: no pairs, and none to count.
            reverse[h] = {hits[h].reference, hits[h].probe, c.score,
                          c.finished ? static_cast<std::int32_t>(c.pairs.size()) : 0, c.finished};
            return 1;
        },
        each);
    search.completionStopped = options.stop.stop_requested();
    search.timedOut = timedOut.load();
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const Hit& hit = hits[h];
        const Hit& back = reverse[h];
        // A pair resting on too few pairs either way is kept out, whichever row holds it; a
        // direction given up at the timeout is not held against it (hit is below the limit, so
        // it finished).
        if (hit.pairs < options.minPairs || (back.finished && back.pairs < options.minPairs)) {
            continue;
        }
        // hit.probe against hit.reference is below the limit; back is the other way.
        if (hit.probe < hit.reference) {
            search.pairs.push_back(
                {hit.probe, hit.reference, hit.score, back.score, hit.pairs, back.pairs});
        } else if (!(back.score < options.below)) {
            // Else row hit.reference holds the pair.
            search.pairs.push_back(
                {hit.reference, hit.probe, back.score, hit.score, back.pairs, hit.pairs});
        }
    }
    std::sort(search.pairs.begin(), search.pairs.end(),
              [](const DuplicatePair& x, const DuplicatePair& y) {
                  return x.a != y.a ? x.a < y.a : x.b < y.b;
              });
    return search;
}

}  // namespace trel::duplicates
