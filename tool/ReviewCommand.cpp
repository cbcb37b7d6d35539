#include "tool/ReviewCommand.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "review/BatchResults.h"
#include "review/ReviewSite.h"
#include "tool/FileText.h"
#include "tool/NumberOptions.h"
#include "tool/PrintFile.h"
#include "tool/QuotedPath.h"
#include "tool/SettingsOptions.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

// Some probes or candidates could not be found; the rest is in the site.
constexpr int kExitSomeUnusable = 1;

struct ReviewOptions {
    std::string resultsPath;
    std::string outputDir;
    std::size_t top = 10;
    MatchSettings settings;
};

// Reads the print file a results row names: as written, from the current folder (where the
// batch ran), else from the results file's folder. Keeps the line of the first attempt.
review::ShownPrint readNamedPrint(const std::string& named, const fs::path& resultsFolder,
                                  std::string& problem) {
    PrintReadResult read = readPrintFile(named);
    if (!read.print && fs::path(named).is_relative() && !resultsFolder.empty()) {
        PrintReadResult beside = readPrintFile((resultsFolder / named).string());
        if (beside.print) read = std::move(beside);
    }
    if (!read.print) {
        problem = read.error;
        return {};
    }
    return {Print{read.print->anchors, std::move(read.print->records)}, std::move(read.image)};
}

// Fills in every probe's print and every candidate's reference, each file read once.
void findPrints(std::vector<review::ProbeReview>& batch, const fs::path& resultsFolder) {
    std::map<std::string, std::pair<std::optional<review::ShownPrint>, std::string>> read;
    auto find = [&](const std::string& named) -> const auto& {
        auto it = read.find(named);
        if (it == read.end()) {
            std::string problem;
            review::ShownPrint print = readNamedPrint(named, resultsFolder, problem);
            it = read.emplace(named,
                              std::pair{problem.empty() ? std::optional<review::ShownPrint>(print)
                                                        : std::nullopt,
                                        problem})
                     .first;
        }
        return it->second;
    };
    for (review::ProbeReview& probe : batch) {
        std::tie(probe.print, probe.problem) = find(probe.probe);
        for (review::Candidate& candidate : probe.candidates) {
            std::tie(candidate.reference, candidate.problem) = find(candidate.encounter);
        }
    }
}

int runReview(const ReviewOptions& options, std::ostream& out, std::ostream& err) {
    const FileText text = readRegularFile(options.resultsPath);
    if (!text.text) {
        err << quotedPath(options.resultsPath) << ": " << text.error << '\n';
        return kExitBadInput;
    }
    const review::ResultsRead results = review::parseResults(*text.text, options.resultsPath);
    if (!results.rows) {
        err << results.error << '\n';
        return kExitBadInput;
    }
    std::vector<review::ProbeReview> batch = review::groupByProbe(*results.rows, options.top);
    findPrints(batch, fs::path(options.resultsPath).parent_path());

    std::size_t unfound = 0, candidates = 0;
    for (const review::ProbeReview& probe : batch) {
        if (!probe.print) {
            err << probe.problem << " (probe " << quotedPath(probe.probe) << ")\n";
            ++unfound;
        }
        for (const review::Candidate& c : probe.candidates) {
            ++candidates;
            if (probe.print && !c.reference) {
                err << c.problem << " (candidate of " << quotedPath(probe.probe) << ")\n";
                ++unfound;
            }
        }
    }
    const review::SiteReport report =
        review::writeReviewSite(options.outputDir, batch, options.settings);
    for (const std::string& line : report.warnings) err << line << '\n';
    if (report.error) {
        err << *report.error << '\n';
        return kExitBadInput;
    }
    out << "wrote the review of " << batch.size() << " probes and " << candidates
        << " candidates to " << quotedPath(options.outputDir) << "; open "
        << quotedPath((fs::path(options.outputDir) / "index.html").string()) << '\n';
    return unfound == 0 ? kExitSuccess : kExitSomeUnusable;
}

}  // namespace

Command addReviewCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "review",
        "Write a review site for a batch identification: each probe beside its candidates on "
        "their photographs, to decide match, new individual or unsure in a browser");
    auto options = std::make_shared<ReviewOptions>();
    app->add_option("RESULTS", options->resultsPath,
                    "identify's results: --format csv, jsonl or json")
        ->required();
    app->add_option("-o,--output", options->outputDir,
                    "the site's folder: new, empty, or an earlier review site, which is replaced")
        ->required();
    app->add_option("--top,-n", options->top, "candidates shown per probe; 0 shows all")
        ->capture_default_str()
        ->check(aCount());
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runReview(*options, out, err);
            }};
}

}  // namespace trel::tool
