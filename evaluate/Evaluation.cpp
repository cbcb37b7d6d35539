#include "evaluate/Evaluation.h"

#include <map>
#include <utility>

namespace trel::evaluate {
namespace {

// Runs one probe of the evaluation and reports progress on the whole of it.
class Runner {
public:
    Runner(identify::Identifier& identifier, const MatchSettings& settings,
           const EvaluateOptions& options, std::size_t total)
        : identifier_(identifier), settings_(settings), options_(options), total_(total) {}

    // The probe's ranking against `catalogue`; none if a stop request cut it short.
    std::optional<identify::Identification> identify(PrintView probe,
                                                     std::span<const PrintView> catalogue) {
        if (options_.stop.stop_requested()) return std::nullopt;
        identify::IdentifyOptions identifyOptions;
        identifyOptions.threads = options_.threads;
        identifyOptions.stop = options_.stop;
        identifyOptions.timeout = options_.timeout;
        if (options_.progress) {
            identifyOptions.progress = [this](std::size_t done, std::size_t) {
                options_.progress(before_ + done, total_);
            };
        }
        identify::Identification result =
            identifier_.identify(settings_, probe, catalogue, identifyOptions);
        before_ += catalogue.size();
        if (result.stopped) return std::nullopt;
        return result;
    }

private:
    identify::Identifier& identifier_;
    const MatchSettings& settings_;
    const EvaluateOptions& options_;
    const std::size_t total_;
    std::size_t before_ = 0;  // comparisons of the probes already run
};

}  // namespace

std::vector<ProbeOutcome> evaluateProbes(identify::Identifier& identifier,
                                         const MatchSettings& settings,
                                         const identify::Gallery& gallery,
                                         std::span<const LabelledProbe> probes,
                                         const EvaluateOptions& options) {
    const bool grouped = !gallery.groupOf.empty();
    std::map<std::size_t, std::size_t> groupSize;
    for (const std::size_t group : gallery.groupOf) ++groupSize[group];
    std::size_t total = 0;
    for (const LabelledProbe& probe : probes) {
        const auto size = groupSize.find(probe.group);
        total += !grouped ? gallery.prints.size() : size != groupSize.end() ? size->second : 0;
    }
    Runner runner(identifier, settings, options, total);
    std::vector<ProbeOutcome> outcomes;
    outcomes.reserve(probes.size());
    // The gallery's prints of the probe's group, in gallery order.
    std::vector<PrintView> inGroup;
    std::vector<std::size_t> inGroupIndividual;
    for (const LabelledProbe& probe : probes) {
        if (!grouped) {
            const std::optional<identify::Identification> result =
                runner.identify(probe.print, gallery.prints);
            if (!result) break;
            outcomes.push_back(outcomeOf(result->ranking, gallery.individualOf, probe.individual));
            continue;
        }
        inGroup.clear();
        inGroupIndividual.clear();
        for (std::size_t r = 0; r < gallery.prints.size(); ++r) {
            if (gallery.groupOf[r] != probe.group) continue;
            inGroup.push_back(gallery.prints[r]);
            inGroupIndividual.push_back(gallery.individualOf[r]);
        }
        const std::optional<identify::Identification> result =
            runner.identify(probe.print, inGroup);
        if (!result) break;
        outcomes.push_back(outcomeOf(result->ranking, inGroupIndividual, probe.individual));
    }
    return outcomes;
}

LeaveOneOut evaluateLeaveOneOut(identify::Identifier& identifier, const MatchSettings& settings,
                                const identify::Gallery& gallery, const EvaluateOptions& options) {
    const std::size_t n = gallery.prints.size();
    const bool grouped = !gallery.groupOf.empty();
    // Without groups every print is of one group.
    const auto groupOf = [&](std::size_t e) { return grouped ? gallery.groupOf[e] : 0; };
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> encounters;  // by individual, group
    std::map<std::size_t, std::size_t> groupSize;
    for (std::size_t e = 0; e < n; ++e) {
        if (groupOf(e) == identify::kNoGroup) continue;
        ++encounters[{gallery.individualOf[e], groupOf(e)}];
        ++groupSize[groupOf(e)];
    }

    LeaveOneOut result;
    std::size_t total = 0;
    for (std::size_t e = 0; e < n; ++e) {
        if (groupOf(e) == identify::kNoGroup) continue;
        if (encounters[{gallery.individualOf[e], groupOf(e)}] < 2) continue;
        result.probes.push_back(e);
        total += groupSize[groupOf(e)] - 1;
    }
    if (result.probes.empty()) return result;
    Runner runner(identifier, settings, options, total);
    // The gallery without the probe: every other encounter of its group, in gallery order.
    std::vector<PrintView> others;
    std::vector<std::size_t> othersIndividual;
    others.reserve(n - 1);
    othersIndividual.reserve(n - 1);
    for (std::size_t e : result.probes) {
        others.clear();
        othersIndividual.clear();
        for (std::size_t r = 0; r < n; ++r) {
            if (r == e || groupOf(r) != groupOf(e)) continue;
            others.push_back(gallery.prints[r]);
            othersIndividual.push_back(gallery.individualOf[r]);
        }
        const std::optional<identify::Identification> ranked =
            runner.identify(gallery.prints[e], others);
        if (!ranked) break;
        result.outcomes.push_back(
            outcomeOf(ranked->ranking, othersIndividual, gallery.individualOf[e]));
    }
    result.probes.resize(result.outcomes.size());
    return result;
}

}  // namespace trel::evaluate
