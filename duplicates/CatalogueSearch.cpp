#include "duplicates/CatalogueSearch.h"

#include "identify/Gallery.h"

namespace trel::duplicates {

CatalogueSearch searchCatalogue(identify::Identifier& identifier, const MatchSettings& settings,
                                const catalogue::References& references,
                                const DuplicateOptions& options, const std::string& scope) {
    const identify::Gallery gallery{references.views(), references.individualOf,
                                    references.individuals.size()};
    CatalogueSearch search;
    search.stamp = {options.shard, catalogue::contentFingerprint(references),
                    searchText(options.below, options.minPairs, settings)};
    search.found = findDuplicates(identifier, settings, gallery, options);
    if (search.found.stopped()) return search;
    search.rows.reserve(search.found.pairs.size());
    for (const DuplicatePair& p : search.found.pairs) {
        const catalogue::Encounter& a = references.encounters[p.a];
        const catalogue::Encounter& b = references.encounters[p.b];
        search.rows.push_back({a.path, a.individual, b.path, b.individual, p.scoreAB, p.scoreBA,
                               p.pairsAB, p.pairsBA, scope});
    }
    sortRows(search.rows);
    return search;
}

}  // namespace trel::duplicates
