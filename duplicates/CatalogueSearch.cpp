#include "duplicates/CatalogueSearch.h"

#include <string>

#include "catalogue/Scope.h"
#include "identify/Gallery.h"

namespace trel::duplicates {

CatalogueSearch searchCatalogue(identify::Identifier& identifier, const MatchSettings& settings,
                                const catalogue::References& references,
                                const DuplicateOptions& options, const catalogue::Scope& same) {
    static_assert(catalogue::SameGroups::kNone == identify::kNoGroup);
    identify::Gallery gallery{references.views(), references.individualOf,
                              references.individuals.size()};
    CatalogueSearch search;
    std::string searched = searchText(options.below, options.minPairs, settings);
    if (!same.same().empty()) {
        // Parts of searches that compared different pairs must not be merged as one.
        for (const catalogue::Field field : same.same()) {
            searched += " same=" + std::string(catalogue::fieldName(field));
        }
        catalogue::SameGroups groups(same);
        for (const catalogue::Encounter& e : references.encounters) {
            gallery.groupOf.push_back(groups.of(e.fields));
            if (gallery.groupOf.back() == identify::kNoGroup) ++search.leftOut;
        }
    }
    search.stamp = {options.shard, catalogue::contentFingerprint(references), searched};
    search.found = findDuplicates(identifier, settings, gallery, options);
    if (search.found.stopped()) return search;
    search.rows.reserve(search.found.pairs.size());
    const std::string scope = same.text();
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
