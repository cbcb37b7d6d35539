#include "evaluate/Duplicates.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace trel::evaluate {
namespace {

// One direction found below the limit: encounter `probe` against encounter `reference`.
struct Hit {
    std::size_t probe, reference;
    double score;
};

}  // namespace

DuplicateSearch findDuplicates(Identifier& identifier, const MatchSettings& settings,
                               const Gallery& gallery, const DuplicateOptions& options) {
    const std::size_t n = gallery.prints.size();
    std::vector<std::int32_t> elements(n);
    for (std::size_t i = 0; i < n; ++i) elements[i] = gallery.prints[i].count;
    const std::vector<std::size_t> shardOf =
        assignShards(rowCosts(elements, gallery.individualOf), options.shard.count);

    std::vector<std::size_t> encountersOf(gallery.individualCount, 0);
    for (std::size_t individual : gallery.individualOf) ++encountersOf[individual];
    DuplicateSearch search;
    std::vector<std::size_t> rows;
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (shardOf[i] != options.shard.index) continue;
        rows.push_back(i);
        total += n - encountersOf[gallery.individualOf[i]];
    }
    search.rows = rows.size();

    IdentifyOptions identifyOptions;
    identifyOptions.threads = options.threads;
    std::size_t before = 0;  // comparisons of the calls already made
    if (options.progress) {
        identifyOptions.progress = [&](std::size_t done, std::size_t) {
            options.progress(before + done, total);
        };
    }

    // Each row against the encounters of the other individuals.
    std::vector<Hit> hits;
    std::vector<PrintView> references;
    std::vector<std::size_t> referenceOf;
    for (std::size_t i : rows) {
        if (options.stop.stop_requested()) break;
        references.clear();
        referenceOf.clear();
        for (std::size_t j = 0; j < n; ++j) {
            if (gallery.individualOf[j] == gallery.individualOf[i]) continue;
            references.push_back(gallery.prints[j]);
            referenceOf.push_back(j);
        }
        identifyOptions.stop = options.stop;
        const Identification row =
            identifier.identify(settings, gallery.prints[i], references, identifyOptions);
        search.comparisons += row.ranking.size();
        before += references.size();
        if (row.stopped) break;
        ++search.rowsDone;
        for (const RankEntry& entry : row.ranking) {
            if (!(entry.score < options.below)) break;  // best first: the rest are not below
            hits.push_back({i, referenceOf[entry.referenceIndex], entry.score});
        }
    }

    // The other direction of each hit, grouped by its probe so that each group is one
    // identification across the workers. Not stopped: these complete rows already done.
    std::map<std::size_t, std::vector<std::size_t>> reverseOf;  // probe -> hits
    for (std::size_t h = 0; h < hits.size(); ++h) reverseOf[hits[h].reference].push_back(h);
    total = before + hits.size();
    identifyOptions.stop = {};
    for (const auto& [probe, group] : reverseOf) {
        references.clear();
        for (std::size_t h : group) references.push_back(gallery.prints[hits[h].probe]);
        const Identification reverse =
            identifier.identify(settings, gallery.prints[probe], references, identifyOptions);
        search.comparisons += reverse.ranking.size();
        before += references.size();
        for (const RankEntry& entry : reverse.ranking) {
            const Hit& hit = hits[group[entry.referenceIndex]];
            // hit.probe against hit.reference is below the limit; entry is the other way.
            if (hit.probe < hit.reference) {
                search.pairs.push_back({hit.probe, hit.reference, hit.score, entry.score});
            } else if (!(entry.score < options.below)) {
                // Else row hit.reference holds the pair.
                search.pairs.push_back({hit.reference, hit.probe, entry.score, hit.score});
            }
        }
    }
    std::sort(search.pairs.begin(), search.pairs.end(),
              [](const DuplicatePair& x, const DuplicatePair& y) {
                  return x.a != y.a ? x.a < y.a : x.b < y.b;
              });
    return search;
}

}  // namespace trel::evaluate
