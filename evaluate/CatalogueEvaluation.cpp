#include "evaluate/CatalogueEvaluation.h"

#include "catalogue/Scope.h"
#include "identify/Gallery.h"

namespace trel::evaluate {

CatalogueEvaluation evaluateCatalogue(identify::Identifier& identifier,
                                      const MatchSettings& settings,
                                      const catalogue::References& references,
                                      const LabelledFiles* labelled, const EvaluateOptions& options,
                                      const catalogue::Scope& same) {
    static_assert(catalogue::SameGroups::kNone == identify::kNoGroup);
    identify::Gallery gallery{references.views(), references.individualOf,
                              references.individuals.size()};
    catalogue::SameGroups groups(same);
    CatalogueEvaluation run;
    if (!same.same().empty()) {
        for (const catalogue::Encounter& e : references.encounters) {
            gallery.groupOf.push_back(groups.of(e.fields));
            if (!labelled && gallery.groupOf.back() == identify::kNoGroup) ++run.leftOut;
        }
    }
    if (labelled) {
        std::vector<LabelledProbe> probes = labelled->probes();
        if (!same.same().empty()) {
            for (std::size_t p = 0; p < probes.size(); ++p) {
                probes[p].group = groups.of(labelled->fields[p]);
            }
        }
        run.expected = probes.size();
        const std::vector<ProbeOutcome> outcomes =
            evaluateProbes(identifier, settings, gallery, probes, options);
        for (std::size_t p = 0; p < outcomes.size(); ++p)
            run.results.push_back({labelled->names[p], outcomes[p], labelled->individuals[p]});
        return run;
    }
    const LeaveOneOut loo = evaluateLeaveOneOut(identifier, settings, gallery, options);
    run.expected = loo.outcomes.size();
    for (std::size_t i = 0; i < loo.outcomes.size(); ++i) {
        const std::size_t e = loo.probes[i];
        run.results.push_back(
            {references.encounters[e].path, loo.outcomes[i], gallery.individualOf[e]});
    }
    return run;
}

}  // namespace trel::evaluate
