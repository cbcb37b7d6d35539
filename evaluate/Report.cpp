#include "evaluate/Report.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "files/Csv.h"
#include "files/JsonNumber.h"
#include "files/NumberText.h"

namespace trel::evaluate {
namespace {

using files::jsonNumber;
using nlohmann::ordered_json;

std::string scoreText(const std::optional<double>& value) {
    return value ? files::shortestText(*value) : std::string();
}

std::string percent(double rate) {
    if (std::isnan(rate)) return "n/a";
    // Sized for rates between 0 and 1, whose longest text is "100.0%".
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", 100 * rate);
    return text;
}

}  // namespace

std::string summaryJson(const Summary& summary, const ReportContext& context) {
    ordered_json j;
    j["catalogue"] = context.catalogue;
    j["mode"] = context.mode;
    j["scope"] = context.scope;
    j["individuals"] = context.individuals.size();
    j["encounters"] = context.encounters;
    j["probes"] = summary.probes;
    j["new_probes"] = summary.newProbes;
    j["top1"] = jsonNumber(summary.top1);
    j["top5"] = jsonNumber(summary.top5);
    j["top10"] = jsonNumber(summary.top10);
    const std::optional<ThresholdChoice>& t = summary.threshold;
    j["threshold"] = t ? jsonNumber(t->threshold) : ordered_json();
    j["false_acceptance"] = t ? jsonNumber(t->falseAcceptance) : ordered_json();
    j["false_rejection"] = t ? jsonNumber(t->falseRejection) : ordered_json();
    // Names from the outside may not be UTF-8: replaced, never a throw.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string ranksCsv(std::span<const ProbeResult> results, const ReportContext& context) {
    std::string out = files::csvRecord({"probe", "individual", "rank", "score",
                                        "best_wrong_individual", "best_wrong_score", "scope"});
    auto name = [&](const std::optional<std::size_t>& individual) {
        return individual ? context.individuals[*individual] : std::string();
    };
    for (const ProbeResult& r : results) {
        const ProbeOutcome& o = r.outcome;
        out += files::csvRecord({r.probe, name(r.individual),
                                 o.rank ? std::to_string(*o.rank) : std::string(),
                                 scoreText(o.trueScore), name(o.bestWrongIndividual),
                                 scoreText(o.bestWrongScore), context.scope});
    }
    return out;
}

std::string cmcCsv(const Summary& summary, const ReportContext& context) {
    std::string out = files::csvRecord({"k", "rate", "scope"});
    for (const CmcPoint& p : summary.cmc) {
        out += files::csvRecord({std::to_string(p.k), files::shortestText(p.rate), context.scope});
    }
    return out;
}

std::string summaryTable(const Summary& summary) {
    std::vector<std::pair<std::string, std::string>> lines{
        {"probes", std::to_string(summary.probes) + " (" + std::to_string(summary.newProbes) +
                       " of new animals)"},
        {"top-1", percent(summary.top1)},
        {"top-5", percent(summary.top5)},
        {"top-10", percent(summary.top10)},
    };
    if (const std::optional<ThresholdChoice>& t = summary.threshold) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", t->threshold);
        lines.push_back({"threshold", std::string(text) + " (new when the best score is above)"});
        lines.push_back({"false acceptance", percent(t->falseAcceptance)});
        lines.push_back({"false rejection", percent(t->falseRejection)});
    } else {
        lines.push_back({"threshold", "none (no finite score)"});
    }
    // The width must be known before the first line is written, hence two passes. With a threshold
    // the longest label is "false acceptance", 16 characters, so "top-1" is followed by 16 - 5 + 2
    // = 13 spaces.
    std::size_t width = 0;
    for (const auto& [label, value] : lines) width = std::max(width, label.size());
    std::string out;
    for (const auto& [label, value] : lines)
        out += label + std::string(width - label.size() + 2, ' ') + value + '\n';
    return out;
}

}  // namespace trel::evaluate
