#include "tool/IdentifyCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "identify/Identify.h"
#include "tool/CatalogueFiles.h"
#include "tool/NumberOptions.h"
#include "tool/PrintFile.h"
#include "tool/PrintPair.h"
#include "tool/ProgressBar.h"
#include "tool/QuotedPath.h"
#include "tool/SettingsOptions.h"

namespace trel::tool {
namespace {

// Some catalogue files were skipped; the rest is ranked.
constexpr int kExitSkipped = 1;

struct IdentifyCommandOptions {
    std::string probePath;
    std::string cataloguePath;
    std::size_t top = 10;
    bool json = false;
    unsigned threads = 0;
    MatchSettings settings;
};

PrintView viewOf(const PrintFile& print) {
    return {print.anchors.data(), print.count(), print.records.data()};
}

std::string scoreText(double score) {
    if (std::isnan(score)) return "nan";
    if (std::isinf(score)) return score > 0 ? "inf" : "-inf";
    char text[48];
    std::snprintf(text, sizeof text, "%.4f", score);
    return text;
}

void printTable(std::ostream& out, const std::vector<RankEntry>& shown,
                const std::vector<CatalogueEntry>& entries) {
    struct Row {
        std::string rank, file, score, pairs;
    };
    std::vector<Row> rows{{"rank", "reference", "score", "pairs"}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        rows.push_back({std::to_string(i + 1), quotedPath(entries[shown[i].referenceIndex].name),
                        scoreText(shown[i].score), std::to_string(shown[i].pairCount)});
    }
    std::size_t rankWidth = 0, fileWidth = 0, scoreWidth = 0, pairsWidth = 0;
    for (const Row& row : rows) {
        rankWidth = std::max(rankWidth, displayWidth(row.rank));
        fileWidth = std::max(fileWidth, displayWidth(row.file));
        scoreWidth = std::max(scoreWidth, displayWidth(row.score));
        pairsWidth = std::max(pairsWidth, displayWidth(row.pairs));
    }
    // Numbers right-aligned, the file name left-aligned.
    auto pad = [](const std::string& text, std::size_t width, bool right) {
        const std::string fill(width - displayWidth(text), ' ');
        return right ? fill + text : text + fill;
    };
    for (const Row& row : rows) {
        out << pad(row.rank, rankWidth, true) << "  " << pad(row.file, fileWidth, false) << "  "
            << pad(row.score, scoreWidth, true) << "  " << pad(row.pairs, pairsWidth, true) << '\n';
    }
}

// A path as a JSON string: as it is when it is UTF-8, which JSON strings must be; otherwise as
// the messages show it (quotedPath), so that the document stays valid JSON.
nlohmann::ordered_json jsonPath(const std::string& path) {
    return isValidUtf8(path) ? path : quotedPath(path);
}

void printJson(std::ostream& out, const IdentifyCommandOptions& options,
               const std::vector<RankEntry>& shown, const LoadedCatalogue& catalogue) {
    out << "{\n  \"probe\": " << jsonPath(options.probePath).dump()
        << ",\n  \"catalogue\": " << jsonPath(options.cataloguePath).dump()
        << ",\n  \"ranked\": " << catalogue.prints.size()
        << ",\n  \"skipped\": " << catalogue.errors.size() << ",\n  \"ranking\": [";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const RankEntry& e = shown[i];
        const CatalogueEntry& entry = catalogue.entries[e.referenceIndex];
        nlohmann::ordered_json row = {
            {"rank", i + 1}, {"reference", jsonPath(entry.name)}, {"path", jsonPath(entry.path)}};
        // JSON has no infinity or not-a-number: a score without a number is null.
        row["score"] =
            std::isfinite(e.score) ? nlohmann::ordered_json(e.score) : nlohmann::ordered_json();
        row["pairs"] = e.pairCount;
        row["pairCodes"] = e.pairCodes;
        out << (i == 0 ? "\n    " : ",\n    ") << row.dump();
    }
    out << (shown.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

int runIdentify(const IdentifyCommandOptions& options, std::ostream& out, std::ostream& err) {
    const PrintReadResult probe = readPrintFile(options.probePath);
    if (!probe.print) {
        err << probe.error << '\n';
        return kExitBadInput;
    }
    if (auto tooLarge = probeTooLarge(options.probePath, probe.print->count())) {
        err << *tooLarge << '\n';
        return kExitBadInput;
    }
    const CatalogueListing listing = listCatalogue(options.cataloguePath);
    if (!listing.entries) {
        err << listing.error << '\n';
        return kExitBadInput;
    }
    const LoadedCatalogue catalogue = loadCatalogue(*listing.entries);
    for (const std::string& line : catalogue.errors) err << line << '\n';

    std::vector<PrintView> views;
    views.reserve(catalogue.prints.size());
    for (const PrintFile& print : catalogue.prints) views.push_back(viewOf(print));

    IdentifyOptions identifyOptions;
    identifyOptions.threads = options.threads;
    std::unique_ptr<ProgressBar> bar;
    if (isTerminalStderr(err)) {
        bar = std::make_unique<ProgressBar>(err);
        identifyOptions.progress = [&bar](std::size_t done, std::size_t total) {
            bar->update(done, total);
        };
    }
    const auto start = std::chrono::steady_clock::now();
    Identification result;
    try {
        result = identify(options.settings, viewOf(*probe.print), views, identifyOptions);
    } catch (const std::exception& e) {
        if (bar) bar->finish();
        err << "identify: " << e.what() << '\n';
        return kExitBadInput;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (bar) bar->finish();

    const std::size_t shownCount =
        options.top == 0 ? result.ranking.size() : std::min(options.top, result.ranking.size());
    const std::vector<RankEntry> shown(
        result.ranking.begin(), result.ranking.begin() + static_cast<std::ptrdiff_t>(shownCount));
    if (options.json) {
        printJson(out, options, shown, catalogue);
    } else {
        printTable(out, shown, catalogue.entries);
    }
    // No summary for a ranking that did not get out: runTool reports the failed output.
    if (!out.flush()) return kExitBadInput;

    char summary[160];
    std::snprintf(summary, sizeof summary, "ranked %zu references in %.2f s (%.0f per second)",
                  catalogue.prints.size(), seconds,
                  seconds > 0 ? static_cast<double>(catalogue.prints.size()) / seconds : 0.0);
    err << summary;
    if (!catalogue.errors.empty())
        err << "; skipped " << catalogue.errors.size() << " unusable files";
    err << '\n';
    return catalogue.errors.empty() ? kExitSuccess : kExitSkipped;
}

}  // namespace

Command addIdentifyCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "identify",
        "Rank every reference of a catalogue against a probe, best (lowest score) first");
    auto options = std::make_shared<IdentifyCommandOptions>();
    app->add_option("PROBE", options->probePath, "probe print (JSON)")->required();
    app->add_option("CATALOGUE", options->cataloguePath,
                    "folder of reference print files (*.json), or a JSON list of their paths")
        ->required();
    app->add_option("--top,-n", options->top, "how many of the best to show; 0 shows all")
        ->capture_default_str()
        ->check(aCount());
    app->add_flag("--json", options->json, "print the ranking as JSON, with the pair codes");
    app->add_option("--threads", options->threads, "worker threads; 0 uses one per hardware thread")
        ->capture_default_str()
        ->check(aCount());
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runIdentify(*options, out, err);
            }};
}

}  // namespace trel::tool
