#include "tool/EvaluateCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/References.h"
#include "evaluate/Evaluation.h"
#include "evaluate/Plots.h"
#include "evaluate/Report.h"
#include "evaluate/Summary.h"
#include "evaluate/Truth.h"
#include "identify/Identify.h"
#include "model/PairCode.h"
#include "plot/Chart.h"
#include "tool/FileText.h"
#include "tool/NumberOptions.h"
#include "tool/PrintFile.h"
#include "tool/QuotedPath.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

// Some catalogue files were unusable and left out; the rest was evaluated.
constexpr int kExitSkipped = 1;

struct EvaluateCommandOptions {
    std::string catalogue;
    std::string probes;
    std::string truth;
    bool leaveOneOut = false;
    std::string output;
    unsigned threads = 0;
    double timeout = 0;
    MatchSettings settings;
};

// A print as the print-file reader gives it.
using ReadPrint = decltype(PrintReadResult::print)::value_type;

struct LabelledFiles {
    std::vector<std::string> names;  // the probe files, in name order
    std::vector<ReadPrint> prints;
    std::vector<std::optional<std::size_t>> individuals;
};

// The path as the file system has it, for telling whether two spellings name one file.
fs::path identity(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// The probes of the folder with their true individuals, or one line on `err` and nothing.
std::optional<LabelledFiles> readLabelledProbes(const EvaluateCommandOptions& options,
                                                const catalogue::References& references,
                                                std::ostream& err) {
    const std::vector<std::string>& individuals = references.individuals;
    const std::vector<catalogue::Encounter>& encounters = references.encounters;
    const FileText truthText = readRegularFile(options.truth);
    if (!truthText.text) {
        err << quotedPath(options.truth) << ": " << truthText.error << '\n';
        return std::nullopt;
    }
    const evaluate::Truth truth = evaluate::parseTruth(*truthText.text);
    if (!truth.entries) {
        err << quotedPath(options.truth) << ": " << truth.error << '\n';
        return std::nullopt;
    }
    // Probe paths are relative to the truth file's folder.
    const fs::path base = fs::path(options.truth).parent_path();
    std::map<fs::path, const evaluate::TruthEntry*> entryOf;
    for (const evaluate::TruthEntry& entry : *truth.entries) {
        // Two spellings of one file ("a.json", "./a.json") would let the later entry win.
        const auto [at, added] = entryOf.emplace(identity(base / entry.probe), &entry);
        if (!added) {
            err << quotedPath(options.truth) << ": probes " << quotedPath(at->second->probe)
                << " and " << quotedPath(entry.probe) << " name one file\n";
            return std::nullopt;
        }
    }

    std::error_code ec;
    std::vector<std::string> files;
    for (fs::directory_iterator it(options.probes, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->path().extension() == ".json" && it->is_regular_file(typeError))
            files.push_back((fs::path(options.probes) / it->path().filename()).string());
    }
    if (ec) {
        err << quotedPath(options.probes) << ": cannot list the probes: " << ec.message() << '\n';
        return std::nullopt;
    }
    if (files.empty()) {
        err << quotedPath(options.probes) << ": no probe files (*.json) in the folder\n";
        return std::nullopt;
    }
    std::sort(files.begin(), files.end());

    LabelledFiles labelled;
    for (const std::string& file : files) {
        const auto entry = entryOf.find(identity(file));
        if (entry == entryOf.end()) {
            err << quotedPath(file) << ": not in " << quotedPath(options.truth)
                << "; every probe needs its true individual (null for a new animal)\n";
            return std::nullopt;
        }
        std::optional<std::size_t> individual;
        if (const std::optional<std::string>& written = entry->second->individual) {
            individual = evaluate::individualNamed(*written, individuals);
            if (!individual) {
                err << quotedPath(options.truth) << ": probe " << quotedPath(entry->second->probe)
                    << ": individual " << quotedPath(*written)
                    << " is not in the catalogue (null marks a new animal)\n";
                return std::nullopt;
            }
        }
        PrintReadResult read = readPrintFile(file);
        if (!read.print) {
            err << read.error << '\n';
            return std::nullopt;
        }
        if (read.print->count() > kMaxProbeElements) {
            err << quotedPath(file) << ": a probe holds at most " << kMaxProbeElements
                << " elements, so that pair codes can name them\n";
            return std::nullopt;
        }
        // A probe that is itself in the catalogue finds itself: the evaluation says nothing.
        for (const catalogue::Encounter& encounter : encounters) {
            if (encounter.print.anchors == read.print->anchors &&
                encounter.print.records == read.print->records) {
                err << quotedPath(file) << ": warning: the same print as encounter "
                    << quotedPath(encounter.path) << " of the catalogue, which it will match\n";
                break;
            }
        }
        labelled.names.push_back(file);
        labelled.prints.push_back(std::move(*read.print));
        labelled.individuals.push_back(individual);
    }
    return labelled;
}

int runEvaluate(const EvaluateCommandOptions& options, std::ostream& out, std::ostream& err) {
    const bool withProbes = !options.probes.empty() || !options.truth.empty();
    if (withProbes == options.leaveOneOut ||
        (withProbes && (options.probes.empty() || options.truth.empty()))) {
        err << "evaluate: give either --probes DIR with --truth FILE, or --leave-one-out\n";
        return kExitBadInput;
    }

    // Ctrl-C turns into a stop request in the progress callback, on this thread.
    WatchedRun watch(err);
    const auto start = std::chrono::steady_clock::now();
    int status = kExitSuccess;
    const std::optional<catalogue::LoadedReferences> loaded = loadWatched(
        options.catalogue, watch, "loading ", err, "nothing evaluated or written", status);
    if (!loaded) return status;
    const catalogue::References& references = loaded->references;
    if (references.encounters.empty()) {
        err << quotedPath(options.catalogue) << ": no encounters to evaluate against\n";
        return kExitBadInput;
    }

    evaluate::Gallery gallery{references.views(), references.individualOf,
                              references.individuals.size()};
    evaluate::ReportContext context{options.catalogue, withProbes ? "probes" : "leave-one-out",
                                    references.encounters.size(), references.individuals};
    std::optional<LabelledFiles> labelled;
    if (withProbes) {
        labelled = readLabelledProbes(options, references, err);
        if (!labelled) return kExitBadInput;
    }

    Identifier identifier(options.threads);
    evaluate::EvaluateOptions run;
    run.threads = options.threads;
    run.progress = watch.progress();
    run.stop = watch.token();
    run.timeout = std::chrono::duration<double>(options.timeout);
    std::vector<evaluate::ProbeResult> results;
    std::size_t expected = 0;
    watch.startStage("matching");
    try {
        if (labelled) {
            std::vector<evaluate::LabelledProbe> probes;
            for (std::size_t p = 0; p < labelled->prints.size(); ++p)
                probes.push_back({{labelled->prints[p].anchors.data(), labelled->prints[p].count(),
                                   labelled->prints[p].records.data()},
                                  labelled->individuals[p]});
            expected = probes.size();
            const std::vector<evaluate::ProbeOutcome> outcomes =
                evaluate::evaluateProbes(identifier, options.settings, gallery, probes, run);
            for (std::size_t p = 0; p < outcomes.size(); ++p)
                results.push_back({labelled->names[p], outcomes[p], labelled->individuals[p]});
        } else {
            const evaluate::LeaveOneOut loo =
                evaluate::evaluateLeaveOneOut(identifier, options.settings, gallery, run);
            expected = loo.outcomes.size();
            for (std::size_t i = 0; i < loo.outcomes.size(); ++i) {
                const std::size_t e = loo.probes[i];
                results.push_back(
                    {references.encounters[e].path, loo.outcomes[i], gallery.individualOf[e]});
            }
        }
    } catch (const std::exception& e) {
        watch.finishStage();
        err << "evaluate: " << e.what() << '\n';
        return kExitBadInput;
    }
    watch.finishStage();
    // Ctrl-C during the last comparisons leaves every probe answered, but still means stop.
    if (watch.stopRequested()) {
        err << "interrupted after " << results.size() << " of " << expected
            << " probes; nothing written\n";
        return kExitInterrupted;
    }
    if (results.empty()) {
        err << quotedPath(options.catalogue)
            << ": no individual has two encounters, so leave-one-out has no probe\n";
        return kExitBadInput;
    }

    std::vector<evaluate::ProbeOutcome> outcomes;
    for (const evaluate::ProbeResult& r : results) outcomes.push_back(r.outcome);
    const evaluate::Summary summary = evaluate::summarize(outcomes, gallery.individualCount);

    std::error_code ec;
    fs::create_directories(options.output, ec);
    if (ec) {
        err << quotedPath(options.output) << ": cannot create the folder: " << ec.message() << '\n';
        return kExitBadInput;
    }
    const std::vector<std::pair<std::string, std::string>> files{
        {"summary.json", evaluate::summaryJson(summary, context)},
        {"ranks.csv", evaluate::ranksCsv(results, context)},
        {"cmc.csv", evaluate::cmcCsv(summary)},
        {"cmc.svg", plot::toSvg(evaluate::cmcChart(summary))},
        {"scores.svg", plot::toSvg(evaluate::scoresChart(summary))},
    };
    for (const auto& [name, text] : files) {
        const std::string path = (fs::path(options.output) / name).string();
        if (const std::optional<std::string> error = writeWholeFile(path, text)) {
            err << quotedPath(path) << ": " << *error << '\n';
            return kExitBadInput;
        }
    }

    out << evaluate::summaryTable(summary);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[160];
    std::snprintf(line, sizeof line, "evaluated %zu probes against %zu encounters in %.2f s",
                  results.size(), gallery.prints.size(), seconds);
    err << line << "; wrote summary.json, ranks.csv, cmc.csv, cmc.svg and scores.svg to "
        << quotedPath(options.output) << '\n';
    return references.skipped.empty() ? kExitSuccess : kExitSkipped;
}

}  // namespace

Command addEvaluateCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "evaluate",
        "Measure identification on labelled data: top-1, top-5 and top-10 rates, the cumulative "
        "match characteristic, and a suggested threshold for a new individual");
    auto options = std::make_shared<EvaluateCommandOptions>();
    app->add_option("CATALOGUE", options->catalogue,
                    "the catalogue: a catalogue file, a folder of print files (flat, or one "
                    "subfolder per individual), or a JSON list of their paths")
        ->required();
    app->add_option("--probes", options->probes, "folder of labelled probe files (*.json)");
    app->add_option("--truth", options->truth,
                    "the probes' true individuals: JSON as synth writes it, null for an animal "
                    "not in the catalogue");
    app->add_flag("--leave-one-out", options->leaveOneOut,
                  "use each encounter of an individual seen at least twice as a probe against "
                  "all the other encounters");
    app->add_option("-o,--output", options->output,
                    "folder for summary.json, ranks.csv, cmc.csv, cmc.svg and scores.svg")
        ->required();
    app->add_option("--threads", options->threads, "worker threads; 0 uses one per hardware thread")
        ->capture_default_str()
        ->check(aCount());
    addTimeoutOption(*app, options->timeout,
                     "a reference still being compared then is given up and ranked last");
    addSettingsOptions(*app, options->settings);
    return {app, [options](std::ostream& out, std::ostream& err) {
                return runEvaluate(*options, out, err);
            }};
}

}  // namespace trel::tool
