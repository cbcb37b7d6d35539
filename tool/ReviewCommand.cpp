#include "tool/ReviewCommand.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "catalogue/References.h"
#include "review/BatchResults.h"
#include "review/ReviewSite.h"
#include "tool/FileText.h"
#include "tool/NumberOptions.h"
#include "tool/PrintFile.h"
#include "tool/QuotedPath.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

// Some probe, candidate or photograph could not be found, or a score was not reproduced; the
// rest is in the site.
constexpr int kExitSomeUnusable = 1;

struct ReviewOptions {
    std::string resultsPath;
    std::string outputDir;
    std::string cataloguePath;
    std::string imagesDir;
    std::size_t top = 10;
    double timeout = 0;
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

// Where the candidates' prints come from: the catalogue the batch ran against, or else the
// encounters read as print files (a folder or list catalogue names them by their paths).
class ReferenceFinder {
public:
    ReferenceFinder(const fs::path& resultsFolder, const catalogue::References* references,
                    std::string imagesRoot)
        : resultsFolder_(resultsFolder), imagesRoot_(std::move(imagesRoot)) {
        if (references) {
            for (const catalogue::Encounter& e : references->encounters) encounters_[e.path] = &e;
        }
        catalogue_ = references != nullptr;
    }

    void find(review::Candidate& candidate) {
        if (!catalogue_) {
            std::tie(candidate.reference, candidate.problem) = printFile(candidate.encounter);
            if (!candidate.reference) {
                candidate.problem += " (a catalogue file's encounter? give --catalogue)";
            }
            return;
        }
        const auto it = encounters_.find(candidate.encounter);
        if (it == encounters_.end()) {
            candidate.problem =
                quotedPath(candidate.encounter) + ": no such encounter in the catalogue";
            return;
        }
        const catalogue::Encounter& e = *it->second;
        candidate.reference = review::ShownPrint{e.print, e.image ? imagePath(*e.image) : ""};
    }

    // A probe's print file, read once however many rows name it.
    const std::pair<std::optional<review::ShownPrint>, std::string>& printFile(
        const std::string& named) {
        auto it = files_.find(named);
        if (it == files_.end()) {
            std::string problem;
            review::ShownPrint print = readNamedPrint(named, resultsFolder_, problem);
            it = files_
                     .emplace(named,
                              std::pair{problem.empty() ? std::optional<review::ShownPrint>(print)
                                                        : std::nullopt,
                                        problem})
                     .first;
        }
        return it->second;
    }

private:
    // A catalogue file keeps a photograph's path relative to the folder it was imported from.
    std::string imagePath(const std::string& image) const {
        if (fs::path(image).is_absolute() || imagesRoot_.empty()) return image;
        return (fs::path(imagesRoot_) / image).lexically_normal().string();
    }

    fs::path resultsFolder_;
    std::string imagesRoot_;
    bool catalogue_ = false;
    std::map<std::string, const catalogue::Encounter*> encounters_;
    std::map<std::string, std::pair<std::optional<review::ShownPrint>, std::string>> files_;
};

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

    std::optional<catalogue::LoadedReferences> loaded;
    std::string imagesRoot = options.imagesDir;
    if (!options.cataloguePath.empty()) {
        catalogue::Result<catalogue::LoadedReferences> read =
            catalogue::loadReferences(options.cataloguePath);
        if (!read.value) {
            err << read.error << '\n';
            return kExitBadInput;
        }
        loaded = std::move(read.value);
        for (const std::string& line : loaded->references.skipped) err << line << '\n';
        // A catalogue file's photographs start, unless told otherwise, where the file is.
        if (imagesRoot.empty() && catalogue::hasSqliteHeader(options.cataloguePath)) {
            imagesRoot = fs::path(options.cataloguePath).parent_path().string();
        }
    }
    ReferenceFinder finder(fs::path(options.resultsPath).parent_path(),
                           loaded ? &loaded->references : nullptr, imagesRoot);
    for (review::ProbeReview& probe : batch) {
        std::tie(probe.print, probe.problem) = finder.printFile(probe.probe);
        for (review::Candidate& candidate : probe.candidates) finder.find(candidate);
    }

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
    // A catalogue file's photographs not where they were looked for: most likely the folder it
    // was imported from is elsewhere.
    if (loaded && options.imagesDir.empty() && catalogue::hasSqliteHeader(options.cataloguePath)) {
        std::set<std::string> missing;
        for (const review::ProbeReview& probe : batch) {
            for (const review::Candidate& c : probe.candidates) {
                std::error_code ec;
                if (c.reference && !c.reference->image.empty() &&
                    !fs::exists(c.reference->image, ec)) {
                    missing.insert(c.reference->image);
                }
            }
        }
        if (!missing.empty()) {
            err << missing.size() << " of the catalogue's photographs are not under "
                << quotedPath(imagesRoot.empty() ? "." : imagesRoot)
                << "; give --images, the folder the catalogue was imported from\n";
        }
    }
    WatchedRun watch(err);
    const review::SiteReport report =
        review::writeReviewSite(options.outputDir, batch, options.settings,
                                {watch.token(), std::chrono::duration<double>(options.timeout)});
    if (report.stopped) {
        err << "interrupted; nothing written\n";
        return kExitInterrupted;
    }
    for (const std::string& line : report.warnings) err << line << '\n';
    if (report.error) {
        err << *report.error << '\n';
        return kExitBadInput;
    }
    out << "wrote the review of " << batch.size() << " probes and " << candidates
        << " candidates to " << quotedPath(options.outputDir) << "; open "
        << quotedPath((fs::path(options.outputDir) / "index.html").string()) << '\n';
    return unfound == 0 && report.warnings.empty() ? kExitSuccess : kExitSomeUnusable;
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
    app->add_option("--catalogue", options->cataloguePath,
                    "the catalogue the batch ran against (a catalogue file, a folder or a list); "
                    "without it each encounter is read as the print file it names");
    app->add_option("--images", options->imagesDir,
                    "the folder a catalogue file was imported from, where the relative paths of "
                    "its photographs start (default: the catalogue file's folder)");
    app->add_option("--top,-n", options->top, "candidates shown per probe; 0 shows all")
        ->capture_default_str()
        ->check(aCount());
    addTimeoutOption(*app, options->timeout,
                     "one still running then is given up and its candidate shown undrawn");
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runReview(*options, out, err);
            }};
}

}  // namespace trel::tool
