#include "evaluate/Evaluation.h"

#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace trel::evaluate {
namespace {

// The catalogue positions of each group, ascending.
std::map<std::size_t, std::vector<std::size_t>> positionsByGroup(const identify::Gallery& gallery) {
    std::map<std::size_t, std::vector<std::size_t>> positions;
    for (std::size_t r = 0; r < gallery.groupOf.size(); ++r) {
        positions[gallery.groupOf[r]].push_back(r);
    }
    return positions;
}

// Identifies the probes on the identifier's workers, all of them at once, handing each whole
// ranking to `onRanked` in probe order; the first one a stop request cut short ends them.
void identifyAll(
    identify::Identifier& identifier, const MatchSettings& settings,
    const identify::Gallery& gallery, std::span<const identify::BatchProbe> probes,
    const EvaluateOptions& options,
    const std::function<void(std::size_t, const identify::Identification&)>& onRanked) {
    identify::IdentifyOptions run;
    run.threads = options.threads;
    run.stop = options.stop;
    run.timeout = options.timeout;
    run.progress = options.progress;
    identifier.identifyEach(settings, probes, gallery.prints, run,
                            [&](std::size_t p, identify::Identification&& ranked) {
                                if (!ranked.stopped) onRanked(p, ranked);
                            });
}

}  // namespace

std::vector<ProbeOutcome> evaluateProbes(identify::Identifier& identifier,
                                         const MatchSettings& settings,
                                         const identify::Gallery& gallery,
                                         std::span<const LabelledProbe> probes,
                                         const EvaluateOptions& options) {
    const bool grouped = !gallery.groupOf.empty();
    const std::map<std::size_t, std::vector<std::size_t>> groups = positionsByGroup(gallery);
    static const std::vector<std::size_t> kEmptyGroup;
    std::vector<identify::BatchProbe> batch(probes.size());
    for (std::size_t p = 0; p < probes.size(); ++p) {
        batch[p].print = probes[p].print;
        if (!grouped) continue;
        // A probe of a group the gallery lacks is compared with nothing.
        const auto group = groups.find(probes[p].group);
        batch[p].candidates = group != groups.end() ? group->second : kEmptyGroup;
    }
    std::vector<ProbeOutcome> outcomes;
    outcomes.reserve(probes.size());
    identifyAll(identifier, settings, gallery, batch, options,
                [&](std::size_t p, const identify::Identification& ranked) {
                    outcomes.push_back(
                        outcomeOf(ranked.ranking, gallery.individualOf, probes[p].individual));
                });
    return outcomes;
}

LeaveOneOut evaluateLeaveOneOut(identify::Identifier& identifier, const MatchSettings& settings,
                                const identify::Gallery& gallery, const EvaluateOptions& options) {
    const std::size_t n = gallery.prints.size();
    const bool grouped = !gallery.groupOf.empty();
    // Without groups every print is of one group.
    const auto groupOf = [&](std::size_t e) { return grouped ? gallery.groupOf[e] : 0; };
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> encounters;  // by individual, group
    for (std::size_t e = 0; e < n; ++e) {
        if (groupOf(e) == identify::kNoGroup) continue;
        ++encounters[{gallery.individualOf[e], groupOf(e)}];
    }

    LeaveOneOut result;
    for (std::size_t e = 0; e < n; ++e) {
        if (groupOf(e) == identify::kNoGroup) continue;
        if (encounters[{gallery.individualOf[e], groupOf(e)}] < 2) continue;
        result.probes.push_back(e);
    }
    // Each probe against the others of its group: the group less the probe's own place.
    const std::map<std::size_t, std::vector<std::size_t>> groups = positionsByGroup(gallery);
    std::vector<identify::BatchProbe> batch(result.probes.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::size_t e = result.probes[i];
        batch[i].print = gallery.prints[e];
        batch[i].leftOut = e;
        if (grouped) batch[i].candidates = groups.at(groupOf(e));
    }
    identifyAll(identifier, settings, gallery, batch, options,
                [&](std::size_t i, const identify::Identification& ranked) {
                    result.outcomes.push_back(outcomeOf(ranked.ranking, gallery.individualOf,
                                                        gallery.individualOf[result.probes[i]]));
                });
    result.probes.resize(result.outcomes.size());
    return result;
}

}  // namespace trel::evaluate
