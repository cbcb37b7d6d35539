#include "evaluate/Evaluation.h"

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
    Runner runner(identifier, settings, options, probes.size() * gallery.prints.size());
    std::vector<ProbeOutcome> outcomes;
    outcomes.reserve(probes.size());
    for (const LabelledProbe& probe : probes) {
        const std::optional<identify::Identification> result =
            runner.identify(probe.print, gallery.prints);
        if (!result) break;
        outcomes.push_back(outcomeOf(result->ranking, gallery.individualOf, probe.individual));
    }
    return outcomes;
}

LeaveOneOut evaluateLeaveOneOut(identify::Identifier& identifier, const MatchSettings& settings,
                                const identify::Gallery& gallery, const EvaluateOptions& options) {
    const std::size_t n = gallery.prints.size();
    std::vector<std::size_t> encounters(gallery.individualCount, 0);
    for (std::size_t individual : gallery.individualOf) ++encounters[individual];

    LeaveOneOut result;
    for (std::size_t e = 0; e < n; ++e) {
        if (encounters[gallery.individualOf[e]] >= 2) result.probes.push_back(e);
    }
    if (result.probes.empty()) return result;
    Runner runner(identifier, settings, options, result.probes.size() * (n - 1));
    // The gallery without the probe: every other encounter, in gallery order.
    std::vector<PrintView> others;
    std::vector<std::size_t> othersIndividual;
    others.reserve(n - 1);
    othersIndividual.reserve(n - 1);
    for (std::size_t e : result.probes) {
        others.clear();
        othersIndividual.clear();
        for (std::size_t r = 0; r < n; ++r) {
            if (r == e) continue;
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
