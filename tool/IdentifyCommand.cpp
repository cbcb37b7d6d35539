#include "tool/IdentifyCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/Probes.h"
#include "catalogue/References.h"
#include "files/QuotedPath.h"
#include "identify/Batch.h"
#include "model/PairCode.h"
#include "tool/NumberOptions.h"
#include "tool/OutputFile.h"
#include "tool/RankingOutput.h"
#include "tool/ScopeOption.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::quotedPath;

namespace {

struct IdentifyCommandOptions {
    std::vector<std::string> paths;  // the probes, then the catalogue
    std::string probeManifest;       // more probes, with their fields
    std::size_t top = 10;
    std::string format = "table";
    bool json = false;
    std::string output;  // a file for the rows, in place of standard output
    std::string by = "individual";
    double newAbove = 0;
    CLI::Option* newAboveOption = nullptr;
    bool withinBatch = false;
    double joinBelow = 0;
    CLI::Option* joinBelowOption = nullptr;
    unsigned threads = 0;
    double timeout = 0;  // seconds one comparison may take; 0: no limit
    MatchSettings settings;
    std::vector<std::string> where;
    std::vector<std::string> same;
};

int runIdentify(const IdentifyCommandOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<OutputFormat> format =
        options.json ? OutputFormat::Json : outputFormatNamed(options.format);
    if (!format) {
        err << "identify: --format must be table, csv, tsv, jsonl, json or xlsx\n";
        return kExitBadInput;
    }
    const std::optional<catalogue::Scope> scope =
        parseWhere("identify", options.where, err, options.same);
    if (!scope) return kExitBadInput;
    if (options.paths.size() < 2 && options.probeManifest.empty()) {
        err << "identify: give the probes, then the catalogue (or --probe-manifest FILE and the "
               "catalogue)\n";
        return kExitBadInput;
    }
    std::vector<catalogue::ProbeSource> listed;
    if (!options.probeManifest.empty()) {
        files::Result<std::vector<catalogue::ProbeSource>> manifest =
            catalogue::listProbeManifest(options.probeManifest);
        if (!manifest.value) {
            err << manifest.error << '\n';
            return kExitBadInput;
        }
        listed = std::move(*manifest.value);
    }
    const bool newAboveGiven = options.newAboveOption->count() != 0;
    const bool joinBelowGiven = options.joinBelowOption->count() != 0;
    if (options.withinBatch && !newAboveGiven && !joinBelowGiven) {
        err << "identify: --within-batch needs a threshold: --new-above X or --join-below X\n";
        return kExitBadInput;
    }
    const std::unique_ptr<OutputFile> destination =
        OutputFile::open("identify", options.output, *format, out, err);
    if (!destination) return kExitBadInput;
    const std::string& cataloguePath = options.paths.back();
    const std::vector<std::string> probeArguments(options.paths.begin(), options.paths.end() - 1);

    catalogue::BatchProbes named = catalogue::readProbes(probeArguments, listed);
    for (const std::string& line : named.lines) err << line << '\n';
    if (named.probes.empty()) return kExitBadInput;

    // Ctrl-C turns into a stop request, which the comparisons running see.
    WatchedRun watch(err);
    const auto start = std::chrono::steady_clock::now();
    int status = kExitSuccess;
    std::optional<catalogue::LoadedReferences> loaded =
        loadWatched(cataloguePath, watch, "loading ", err, "nothing ranked", status);
    if (!loaded) return status;
    catalogue::References references = std::move(loaded->references);
    if (!keepInScope(*scope, cataloguePath, references, err)) return kExitBadInput;
    const catalogue::ProbeCandidates same = catalogue::sameCandidates(named, references, *scope);
    for (const std::string& line : same.lines) err << line << '\n';
    const std::vector<catalogue::Probe>& probes = named.probes;
    const std::size_t unusableProbes = named.unusable;
    if (probes.empty()) return kExitBadInput;

    const std::vector<PrintView> views = references.views();
    // A thread that cannot be started (a limit on processes or on memory) ends the run here,
    // before any output.
    std::optional<identify::BatchIdentifier> started;
    try {
        started.emplace(views, references.individualOf, options.threads);
    } catch (const std::system_error& e) {
        err << "identify: " << e.what() << '\n';
        return kExitBadInput;
    }
    identify::BatchIdentifier& identifier = *started;
    identify::RowOptions rowOptions;
    rowOptions.top = options.top;
    rowOptions.byIndividual = options.by == "individual";
    std::vector<PrintView> probeViews;
    std::vector<std::string> probeNames;
    for (const catalogue::Probe& probe : probes) {
        probeViews.push_back(probe.print.view());
        probeNames.push_back(probe.name);
    }

    // The probes among themselves first, so that each probe's rows go out whole as it is ranked.
    std::vector<std::vector<identify::LookAlike>> lookAlikes(probes.size());
    std::size_t alike = 0;           // pairs of probes alike
    std::size_t timedOutWithin = 0;  // comparisons among them given up
    if (options.withinBatch) {
        identify::RepeatOptions repeats;
        repeats.threshold = joinBelowGiven ? options.joinBelow : options.newAbove;
        repeats.threads = options.threads;
        repeats.timeout = std::chrono::duration<double>(options.timeout);
        repeats.stop = watch.token();
        repeats.progress = watch.progress();
        repeats.groupOf = same.groupOf;
        watch.startStage("within batch");
        identify::RepeatSearch found;
        try {
            found = identifier.findRepeats(options.settings, probeViews, repeats);
        } catch (const std::exception& e) {
            watch.finishStage();
            err << "identify: " << e.what() << '\n';
            return kExitBadInput;
        }
        watch.finishStage();
        if (found.stopped) {
            err << "interrupted: 0 of " << probes.size() << " probes ranked and written\n";
            return kExitInterrupted;
        }
        lookAlikes = identify::lookAlikes(probes.size(), found.repeats);
        alike = found.repeats.size();
        timedOutWithin = found.timedOut;
    }

    RankingOutput output(destination->stream(), *format,
                         newAboveGiven ? std::optional<double>(options.newAbove) : std::nullopt,
                         options.withinBatch);
    output.begin(cataloguePath, references, scope->text());

    identify::IdentifyOptions run;
    run.threads = options.threads;
    run.timeout = std::chrono::duration<double>(options.timeout);
    run.stop = watch.token();
    run.progress = watch.progress();
    watch.startStage("matching");
    identify::BatchIdentifier::BatchRun batch;
    try {
        batch = identifier.rankAll(
            options.settings, probeViews, rowOptions, run,
            [&](std::size_t p, const identify::ProbeRows& rows) {
                output.probe(probes[p].name, rows, references, lookAlikes[p], probeNames);
                for (const std::size_t r : rows.timedOut) {
                    err << quotedPath(probes[p].name) << " against "
                        << quotedPath(references.encounters[r].path) << ": timed out after "
                        << options.timeout << " s; ranked last\n";
                }
            },
            same.candidates);
    } catch (const std::exception& e) {
        watch.finishStage();
        output.finish();
        err << "identify: " << e.what() << '\n';
        return kExitBadInput;
    }
    const std::size_t ranked = batch.ranked;
    const std::size_t timedOut = batch.timedOut + timedOutWithin;
    watch.finishStage();
    output.finish();
    // No summary for rows that did not get out: runTool reports a failed standard output.
    if (!destination->commit(err, output.failure())) return kExitBadInput;

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double comparisons = static_cast<double>(batch.comparisons);
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "ranked %zu probe%s against %zu references in %.2f s (%.0f comparisons per "
                  "second)",
                  ranked, ranked == 1 ? "" : "s", views.size(), seconds,
                  seconds > 0 ? comparisons / seconds : 0.0);
    err << summary;
    if (!references.skipped.empty()) {
        err << "; skipped " << references.skipped.size() << " unusable catalogue files";
    }
    if (!scope->empty()) err << "; " << scope->text();
    if (unusableProbes != 0) err << "; skipped " << unusableProbes << " unusable probes";
    if (timedOut != 0) err << "; " << timedOut << " comparisons timed out";
    if (timedOutWithin != 0) err << " (" << timedOutWithin << " of them within the batch)";
    if (options.withinBatch) {
        err << "; " << alike << (alike == 1 ? " pair" : " pairs") << " of probes alike within "
            << "the batch";
    }
    err << '\n';
    if (ranked < probes.size()) {
        err << "interrupted: " << ranked << " of " << probes.size()
            << " probes ranked and written\n";
        return kExitInterrupted;
    }
    return references.skipped.empty() && unusableProbes == 0 && timedOut == 0 ? kExitSuccess
                                                                              : kExitIncomplete;
}

}  // namespace

Command addIdentifyCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "identify",
        "Rank every reference of a catalogue against each probe, best (lowest score) first");
    auto options = std::make_shared<IdentifyCommandOptions>();
    app->add_option("PROBE... CATALOGUE", options->paths,
                    "probe print files or folders of them, then the catalogue: a catalogue "
                    "file, a folder of print files (flat, or one subfolder per individual), or "
                    "a JSON list of their paths")
        ->required()
        ->expected(1, -1);
    app->add_option("--probe-manifest", options->probeManifest,
                    "more probes: a CSV with a \"path\" column (relative to its folder) and "
                    "the probes' fields (date, site, side, ...) as a catalogue manifest has them");
    app->add_option("--top,-n", options->top, "rows per probe; 0 shows all")
        ->capture_default_str()
        ->check(aCount());
    app->add_option("--format", options->format,
                    "table, csv, tsv, jsonl, json or xlsx (a workbook, with -o)")
        ->capture_default_str();
    app->add_flag("--json", options->json, "the same as --format json");
    addWhereOption(*app, options->where);
    addSameOption(*app, options->same,
                  "side or site: only candidates whose field equals the probe's (a probe "
                  "without it is refused)");
    app->add_option("-o,--output", options->output,
                    "write the rows to this file (replaced once complete), not standard output");
    app->add_option("--by", options->by,
                    "individual: one row per individual, its best encounter; encounter: one row "
                    "per encounter, an individual's other photographs among them (the same rows "
                    "where every individual has one encounter)")
        ->check(CLI::IsMember({"encounter", "individual"}))
        ->capture_default_str();
    options->newAboveOption =
        app->add_option(
               "--new-above", options->newAbove,
               "add a decision column: new when the probe's best score is above this, else match")
            ->check(aNumber());
    app->add_flag("--within-batch", options->withinBatch,
                  "also list, after each probe's candidates, the other probes of the batch that "
                  "match it both ways at or below the threshold (--join-below, else "
                  "--new-above), by the worse of the two scores: one animal seen twice");
    options->joinBelowOption =
        app->add_option("--join-below", options->joinBelow,
                        "the threshold of --within-batch, in place of --new-above")
            ->check(aNumber());
    app->add_option("--threads", options->threads, "worker threads; 0 uses one per hardware thread")
        ->capture_default_str()
        ->check(aCount());
    app->add_option("--timeout", options->timeout,
                    "seconds one comparison may take; one still running then is given up, "
                    "reported and ranked last as timed out (0: no limit)")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::NonNegativeNumber);
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runIdentify(*options, out, err);
            }};
}

}  // namespace trel::tool
