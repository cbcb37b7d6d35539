#include "tool/EvaluateCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/References.h"
#include "evaluate/CatalogueEvaluation.h"
#include "evaluate/Evaluation.h"
#include "evaluate/LabelledProbes.h"
#include "evaluate/Plots.h"
#include "evaluate/Report.h"
#include "evaluate/Summary.h"
#include "files/FileText.h"
#include "files/QuotedPath.h"
#include "identify/Identify.h"
#include "plot/Chart.h"
#include "tool/NumberOptions.h"
#include "tool/ScopeOption.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::quotedPath;
using files::writeWholeFile;

namespace {

namespace fs = std::filesystem;

struct EvaluateCommandOptions {
    std::string catalogue;
    std::string probes;
    std::string truth;
    bool leaveOneOut = false;
    std::string output;
    unsigned threads = 0;
    double timeout = 0;
    MatchSettings settings;
    std::vector<std::string> where;
    std::vector<std::string> same;
};

int runEvaluate(const EvaluateCommandOptions& options, std::ostream& out, std::ostream& err) {
    const bool withProbes = !options.probes.empty() || !options.truth.empty();
    if (withProbes == options.leaveOneOut ||
        (withProbes && (options.probes.empty() || options.truth.empty()))) {
        err << "evaluate: give either --probes DIR with --truth FILE, or --leave-one-out\n";
        return kExitBadInput;
    }

    const std::optional<catalogue::Scope> scope =
        parseWhere("evaluate", options.where, err, options.same);
    if (!scope) return kExitBadInput;

    // Ctrl-C turns into a stop request, which the comparisons running see.
    WatchedRun watch(err);
    const auto start = std::chrono::steady_clock::now();
    int status = kExitSuccess;
    std::optional<catalogue::LoadedReferences> loaded = loadWatched(
        options.catalogue, watch, "loading ", err, "nothing evaluated or written", status);
    if (!loaded) return status;
    catalogue::References references = std::move(loaded->references);
    if (!keepInScope(*scope, options.catalogue, references, err)) return kExitBadInput;

    evaluate::ReportContext context{options.catalogue, withProbes ? "probes" : "leave-one-out",
                                    references.encounters.size(), references.individuals,
                                    scope->text()};
    std::optional<evaluate::LabelledFiles> labelled;
    if (withProbes) {
        evaluate::LabelledRead read = evaluate::readLabelledProbes(
            options.probes, options.truth, references, scope->empty() ? "" : scope->text());
        for (const std::string& line : read.warnings) err << line << '\n';
        if (!read.files) {
            err << read.error << '\n';
            return kExitBadInput;
        }
        if (std::string problem = evaluate::sameProblem(*read.files, *scope); !problem.empty()) {
            err << problem << '\n';
            return kExitBadInput;
        }
        labelled = std::move(read.files);
    }

    identify::Identifier identifier(options.threads);
    evaluate::EvaluateOptions run;
    run.threads = options.threads;
    run.progress = watch.progress();
    run.stop = watch.token();
    run.timeout = std::chrono::duration<double>(options.timeout);
    evaluate::CatalogueEvaluation evaluation;
    watch.startStage("matching");
    try {
        evaluation = evaluate::evaluateCatalogue(identifier, options.settings, references,
                                                 labelled ? &*labelled : nullptr, run, *scope);
    } catch (const std::exception& e) {
        watch.finishStage();
        err << "evaluate: " << e.what() << '\n';
        return kExitBadInput;
    }
    watch.finishStage();
    const std::vector<evaluate::ProbeResult>& results = evaluation.results;
    const std::size_t expected = evaluation.expected;
    // Ctrl-C during the last comparisons leaves every probe answered, but still means stop.
    if (watch.stopRequested()) {
        err << "interrupted after " << results.size() << " of " << expected
            << " probes; nothing written\n";
        return kExitInterrupted;
    }
    std::string leftOut;
    if (evaluation.leftOut != 0) {
        std::string fields;
        for (const catalogue::Field field : scope->same()) {
            fields += (fields.empty() ? "" : " or ") + std::string(catalogue::fieldName(field));
        }
        leftOut = std::to_string(evaluation.leftOut) + " encounters without a " + fields +
                  " left out (--same)";
    }
    if (results.empty()) {
        err << quotedPath(options.catalogue)
            << (scope->same().empty() ? ": no individual has two encounters"
                                      : ": no individual has two encounters alike in --same")
            << ", so leave-one-out has no probe" << (leftOut.empty() ? "" : "; " + leftOut) << '\n';
        return kExitBadInput;
    }

    std::vector<evaluate::ProbeOutcome> outcomes;
    for (const evaluate::ProbeResult& r : results) outcomes.push_back(r.outcome);
    const evaluate::Summary summary = evaluate::summarize(outcomes, references.individuals.size());

    std::error_code ec;
    fs::create_directories(options.output, ec);
    if (ec) {
        err << quotedPath(options.output) << ": cannot create the folder: " << ec.message() << '\n';
        return kExitBadInput;
    }
    const std::vector<std::pair<std::string, std::string>> files{
        {"summary.json", evaluate::summaryJson(summary, context)},
        {"ranks.csv", evaluate::ranksCsv(results, context)},
        {"cmc.csv", evaluate::cmcCsv(summary, context)},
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
    if (!scope->empty()) out << "scope             " << scope->text() << '\n';
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[160];
    std::snprintf(line, sizeof line, "evaluated %zu probes against %zu encounters in %.2f s",
                  results.size(), references.encounters.size(), seconds);
    err << line << "; wrote summary.json, ranks.csv, cmc.csv, cmc.svg and scores.svg to "
        << quotedPath(options.output) << '\n';
    if (!leftOut.empty()) err << leftOut << '\n';
    std::size_t timedOut = 0;
    for (const evaluate::ProbeResult& r : results) timedOut += r.outcome.timedOut;
    if (timedOut != 0) {
        err << timedOut << " comparisons given up at --timeout " << options.timeout
            << " s and ranked last; the rates may be low\n";
    }
    return references.skipped.empty() && timedOut == 0 && evaluation.leftOut == 0 ? kExitSuccess
                                                                                  : kExitIncomplete;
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
    addWhereOption(*app, options->where);
    addSameOption(*app, options->same,
                  "side or site: compare each probe only with encounters whose field equals its "
                  "own (a labelled probe without it is refused; encounters without it are left "
                  "out)");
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
