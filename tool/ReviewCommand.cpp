#include "tool/ReviewCommand.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/References.h"
#include "files/FileText.h"
#include "files/QuotedPath.h"
#include "review/BatchResults.h"
#include "review/PrintFinder.h"
#include "review/ReviewSite.h"
#include "tool/NumberOptions.h"
#include "tool/PhotoModule.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::FileText;
using files::quotedPath;
using files::readRegularFile;

namespace {

namespace fs = std::filesystem;

struct ReviewOptions {
    std::string resultsPath;
    std::string outputDir;
    std::string cataloguePath;
    std::string imagesDir;
    std::size_t top = 10;
    double timeout = 0;
    std::optional<double> newAbove;
    MatchSettings settings;
};

int runReview(const ReviewOptions& options, std::ostream& out, std::ostream& err) {
    if (!photoModuleReady("review", err)) return kExitBadInput;
    const FileText text = readRegularFile(options.resultsPath);
    if (!text.text) {
        err << quotedPath(options.resultsPath) << ": " << text.error << '\n';
        return kExitBadInput;
    }
    const bool duplicates = review::isDuplicatesCsv(*text.text);
    std::vector<review::ProbeReview> batch;
    if (duplicates) {
        review::PairsRead pairs = review::parseDuplicates(*text.text, options.resultsPath);
        if (!pairs.pairs) {
            err << pairs.error << '\n';
            return kExitBadInput;
        }
        batch = std::move(*pairs.pairs);
    } else {
        const review::ResultsRead results = review::parseResults(*text.text, options.resultsPath);
        if (!results.rows) {
            err << results.error << '\n';
            return kExitBadInput;
        }
        batch = review::groupByProbe(*results.rows, options.top);
    }

    std::optional<catalogue::LoadedReferences> loaded;
    std::string imagesRoot = options.imagesDir;
    if (!options.cataloguePath.empty()) {
        files::Result<catalogue::LoadedReferences> read =
            catalogue::loadReferences(options.cataloguePath);
        if (!read.value) {
            err << read.error << '\n';
            return kExitBadInput;
        }
        loaded = std::move(read.value);
        for (const std::string& line : loaded->references.skipped) err << line << '\n';
        // A catalogue file's photographs start, unless told otherwise, in the folder it was
        // imported from.
        if (imagesRoot.empty()) imagesRoot = loaded->references.imageRoot;
    }
    review::PrintFinder finder(fs::path(options.resultsPath).parent_path(),
                               loaded ? &loaded->references : nullptr, imagesRoot);
    finder.findAll(batch);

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
        const std::set<std::string> missing = review::missingPhotographs(batch);
        if (!missing.empty()) {
            err << missing.size() << " of the catalogue's photographs are not under "
                << quotedPath(imagesRoot.empty() ? "." : imagesRoot)
                << "; give --images, the folder the catalogue was imported from\n";
        }
    }
    WatchedRun watch(err);
    const review::SiteReport report =
        review::writeReviewSite(options.outputDir, batch, options.settings,
                                {watch.token(), std::chrono::duration<double>(options.timeout)},
                                {duplicates, options.newAbove});
    if (report.stopped) {
        err << "interrupted; nothing written\n";
        return kExitInterrupted;
    }
    for (const std::string& line : report.warnings) err << line << '\n';
    if (report.error) {
        err << *report.error << '\n';
        return kExitBadInput;
    }
    if (duplicates) {
        out << "wrote the review of " << batch.size() << " duplicate pairs to ";
    } else {
        out << "wrote the review of " << batch.size() << " probes and " << candidates
            << " candidates to ";
    }
    out << quotedPath(options.outputDir) << "; open "
        << quotedPath((fs::path(options.outputDir) / "index.html").string()) << '\n';
    return unfound == 0 && report.warnings.empty() ? kExitSuccess : kExitIncomplete;
}

}  // namespace

Command addReviewCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "review",
        "Write a review site for a batch identification: each probe beside its candidates on "
        "their photographs, to decide match, new individual or unsure in a browser");
    auto options = std::make_shared<ReviewOptions>();
    app->add_option("RESULTS", options->resultsPath,
                    "identify's results (--format csv, jsonl or json), or the pairs of "
                    "duplicates --format csv, each to be called the same individual or different")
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
    app->add_option("--new-above", options->newAbove,
                    "suggest a new individual for a probe whose best score is above this, else a "
                    "match with its best (default: the decision column of the results, if any)")
        ->check(aNumber());
    addTimeoutOption(*app, options->timeout,
                     "one still running then is given up and its candidate shown undrawn");
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runReview(*options, out, err);
            }};
}

}  // namespace trel::tool
