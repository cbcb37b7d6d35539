#include "tool/CompareCommand.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "files/PrintFile.h"
#include "files/PrintPair.h"
#include "match/ComparePrints.h"
#include "model/MatchSettings.h"
#include "model/PairCode.h"
#include "tool/NumberOptions.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::PrintPair;
using files::readPrintPair;
namespace {

struct CompareCommandOptions {
    std::string referencePath;
    std::string probePath;
    MatchSettings settings;
    unsigned threads = 0;
    double timeout = 0;
};

// Anchors as A0..A2, the others by their 0-based place in the file's "elements".
std::string elementName(std::int32_t index) {
    // Indices count the anchors first, so the others are shifted back by kAnchorCount. With three
    // anchors, index 2 is "A2", index 3 is "0" and index 10 is "7".
    return index < kAnchorCount ? "A" + std::to_string(index)
                                : std::to_string(index - kAnchorCount);
}

std::string formatScore(double score) {
    // %.2f of the largest double has 309 digits before the point.
    char text[400];
    if (std::isfinite(score)) {
        // 17 significant digits are enough to read the same double back; the second figure is for
        // people.
        std::snprintf(text, sizeof text, "%.17g (about %.2f)", score, score);
    } else {
        // An infinite or undefined score prints as "inf" or "nan" once, since a rounded form would
        // add nothing.
        std::snprintf(text, sizeof text, "%g", score);
    }
    return text;
}

int runCompare(const CompareCommandOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<PrintPair> prints =
        readPrintPair(options.referencePath, options.probePath, err);
    if (!prints) return kExitBadInput;

    // Large prints refine on several threads; small ones stay on this one whatever the option.
    WatchedRun watch(err);
    const Comparison comparison =
        comparePrints(options.settings, prints->reference.view(), prints->probe.view(),
                      watch.compareOptions(options.timeout, options.threads));
    if (std::optional<int> status = givenUp(comparison, watch, options.timeout, err)) {
        return *status;
    }

    out << "score: " << formatScore(comparison.score) << '\n';
    out << "pairs: " << comparison.pairs.size() << '\n';
    if (!comparison.pairs.empty()) {
        char line[64];
        std::snprintf(line, sizeof line, "%7s %10s %8s\n", "probe", "reference", "code");
        out << line;
        for (const MatchPair& pair : comparison.pairs) {
            std::snprintf(line, sizeof line, "%7s %10s %8d\n", elementName(pair.probeIndex).c_str(),
                          elementName(pair.refIndex).c_str(),
                          encodePairCode(pair.probeIndex, pair.refIndex));
            out << line;
        }
        out << "Elements: A0-A2 are the anchors, the others numbered from 0 in file order.\n"
               "Code: probe index * 1000 + reference index, each index counting the three "
               "anchors first.\n";
    }
    return kExitSuccess;
}

}  // namespace

Command addCompareCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "compare",
        "Compare a probe print with a reference print: score (lower is better, 0 a "
        "perfect fit) and pairs");
    auto options = std::make_shared<CompareCommandOptions>();
    app->add_option("REF", options->referencePath, "reference print (JSON)")->required();
    app->add_option("PROBE", options->probePath, "probe print (JSON)")->required();

    app->add_option("--threads", options->threads,
                    "threads for the refinement of large prints (the result is the same); 0 uses "
                    "one per hardware thread")
        ->capture_default_str()
        ->check(aCount());
    addTimeoutOption(*app, options->timeout, "then it is given up and nothing is written");
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runCompare(*options, out, err);
            }};
}

}  // namespace trel::tool
