#include "tool/DuplicatesCommand.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "catalogue/References.h"
#include "duplicates/CatalogueSearch.h"
#include "duplicates/Parts.h"
#include "duplicates/Shards.h"
#include "identify/Identify.h"
#include "tool/DuplicateOutput.h"
#include "tool/NumberOptions.h"
#include "tool/OutputFile.h"
#include "tool/ScopeOption.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {
namespace {

struct DuplicatesCommandOptions {
    std::string catalogue;
    double below = 0;
    CLI::Option* belowOption = nullptr;
    std::int32_t minPairs = duplicates::kDefaultMinPairs;
    std::string shard;
    std::string format = "table";
    unsigned threads = 0;
    double timeout = 0;
    MatchSettings settings;
    std::vector<std::string> where;
    std::vector<std::string> same;
    std::string output;              // a file for the pairs, in place of standard output
    std::vector<std::string> parts;  // of merge
    std::string mergeFormat = "table";
};

int runSearch(const DuplicatesCommandOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<DuplicateFormat> format = duplicateFormatNamed(options.format);
    if (!format) {
        err << "duplicates: --format must be table, csv, tsv, jsonl or xlsx\n";
        return kExitBadInput;
    }
    if (options.catalogue.empty() || options.belowOption->count() == 0) {
        err << "duplicates: give the catalogue and --below X (or: duplicates merge PART.csv...)\n";
        return kExitBadInput;
    }
    duplicates::Shard shard;
    if (!options.shard.empty()) {
        const std::optional<duplicates::Shard> parsed = duplicates::parseShard(options.shard);
        if (!parsed) {
            err << "duplicates: --shard must be I/N with 1 <= I <= N, such as 3/16\n";
            return kExitBadInput;
        }
        shard = *parsed;
    }
    const std::unique_ptr<OutputFile> destination =
        OutputFile::open("duplicates", options.output, *format, out, err);
    if (!destination) return kExitBadInput;

    const std::optional<catalogue::Scope> scope =
        parseWhere("duplicates", options.where, err, options.same);
    if (!scope) return kExitBadInput;

    // Ctrl-C turns into a stop request, which the comparisons running see.
    WatchedRun watch(err);
    const auto start = std::chrono::steady_clock::now();
    int status = kExitSuccess;
    std::optional<catalogue::LoadedReferences> loaded = loadWatched(
        options.catalogue, watch, "loading  ", err, "nothing searched or written", status);
    if (!loaded) return status;
    catalogue::References references = std::move(loaded->references);
    if (!keepInScope(*scope, options.catalogue, references, err)) return kExitBadInput;

    identify::Identifier identifier(options.threads);
    duplicates::DuplicateOptions search;
    search.below = options.below;
    search.minPairs = options.minPairs;
    search.shard = shard;
    search.threads = options.threads;
    search.progress = watch.progress();
    search.stop = watch.token();
    search.timeout = std::chrono::duration<double>(options.timeout);
    duplicates::CatalogueSearch result;
    watch.startStage("comparing");
    try {
        result =
            duplicates::searchCatalogue(identifier, options.settings, references, search, *scope);
    } catch (const std::exception& e) {
        watch.finishStage();
        err << "duplicates: " << e.what() << '\n';
        return kExitBadInput;
    }
    watch.finishStage();
    const duplicates::DuplicateSearch& found = result.found;
    if (found.stopped() || watch.stopRequested()) {
        err << "interrupted after " << found.rowsDone << " of " << found.rows
            << " encounters; nothing written\n";
        return kExitInterrupted;
    }
    const std::vector<duplicates::DuplicateRow>& rows = result.rows;
    // A part says which search it is a part of, so that the merge can check the parts.
    if (!options.shard.empty() && *format == DuplicateFormat::Csv) {
        destination->stream() << duplicates::partLine(result.stamp) << '\n';
    }
    const std::string failure =
        writeDuplicates(destination->stream(), *format, rows, scope->text());
    if (!destination->commit(err, failure)) return kExitBadInput;

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[240];
    std::snprintf(line, sizeof line,
                  "%zu pairs below %g; %zu of %zu encounters searched (shard %zu/%zu), %zu "
                  "comparisons in %.2f s (%.0f per second)",
                  rows.size(), options.below, found.rows, references.encounters.size(),
                  shard.index + 1, shard.count, found.comparisons, seconds,
                  seconds > 0 ? static_cast<double>(found.comparisons) / seconds : 0.0);
    err << line;
    if (!references.skipped.empty())
        err << "; skipped " << references.skipped.size() << " unusable catalogue files";
    if (!scope->empty()) err << "; " << scope->text();
    if (result.leftOut != 0) {
        err << "; " << result.leftOut << " encounters without the field --same compares left out";
    }
    if (found.timedOut != 0) {
        err << "; " << found.timedOut << " comparisons given up at --timeout " << options.timeout
            << " s, whose pairs may be missing";
    }
    err << '\n';
    return references.skipped.empty() && found.timedOut == 0 && result.leftOut == 0
               ? kExitSuccess
               : kExitIncomplete;
}

int runMerge(const DuplicatesCommandOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<DuplicateFormat> format = duplicateFormatNamed(options.mergeFormat);
    if (!format) {
        err << "duplicates merge: --format must be table, csv, tsv, jsonl or xlsx\n";
        return kExitBadInput;
    }
    const std::unique_ptr<OutputFile> destination =
        OutputFile::open("duplicates merge", options.output, *format, out, err);
    if (!destination) return kExitBadInput;
    const duplicates::MergedRows merged = duplicates::mergePartFiles(options.parts);
    if (!merged.rows) {
        err << merged.error << '\n';
        return kExitBadInput;
    }
    // The parts' rows state their scope; parts without a row leave it unknown, and nothing to
    // be mistaken.
    const std::string scope = merged.rows->empty() ? "" : merged.rows->front().scope;
    const std::string failure =
        writeDuplicates(destination->stream(), *format, *merged.rows, scope);
    if (!destination->commit(err, failure)) return kExitBadInput;
    err << "merged " << options.parts.size() << " parts: " << merged.rows->size() << " pairs";
    if (!scope.empty() && scope != catalogue::kAllEncounters) err << "; " << scope;
    err << '\n';
    return kExitSuccess;
}

}  // namespace

Command addDuplicatesCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "duplicates",
        "Find likely duplicates: pairs of encounters of different individuals that score below "
        "a limit in either direction, best (the lower worse direction) first");
    auto options = std::make_shared<DuplicatesCommandOptions>();
    app->add_option("CATALOGUE", options->catalogue,
                    "the catalogue: a catalogue file, a folder of print files (flat, or one "
                    "subfolder per individual), or a JSON list of their paths");
    addWhereOption(*app, options->where);
    addSameOption(*app, options->same,
                  "side or site: only pairs whose field is equal (encounters without it are "
                  "left out, and counted)");
    options->belowOption =
        app->add_option("--below", options->below,
                        "keep a pair when its score in either direction is below this")
            ->check(aNumber());
    app->add_option("--min-pairs", options->minPairs,
                    "keep a pair only when both directions pair at least this many elements, "
                    "the three anchors counted; the default keeps out pairs resting on the "
                    "anchors and one element, which fit any two sparse prints")
        ->capture_default_str()
        ->check(CLI::Range(0, 100));
    app->add_option("--shard", options->shard,
                    "I/N: only the I-th of N fixed, disjoint parts of the work, balanced by "
                    "cost, for running on N machines; `duplicates merge` joins their outputs");
    app->add_option("--format", options->format, "table, csv, tsv, jsonl or xlsx (with -o)")
        ->capture_default_str();
    app->add_option("-o,--output", options->output,
                    "write the pairs to this file (replaced once complete), not standard output");
    app->add_option("--threads", options->threads, "worker threads; 0 uses one per hardware thread")
        ->capture_default_str()
        ->check(aCount());
    addTimeoutOption(*app, options->timeout,
                     "one still running then is given up, counts as not below, and is counted");
    addSettingsOptions(*app, options->settings);

    CLI::App* merge = app->add_subcommand(
        "merge",
        "Join the CSV parts that `duplicates --shard I/N --format csv` wrote for "
        "I = 1 to N into the result of the whole search");
    merge->add_option("PART", options->parts, "the parts, each once")->required();
    merge->add_option("--format", options->mergeFormat, "table, csv, tsv, jsonl or xlsx (with -o)")
        ->capture_default_str();
    merge->add_option("-o,--output", options->output,
                      "write the pairs to this file (replaced once complete), not standard output");

    return {app, [options, merge](std::ostream& out, std::ostream& err) {
                return merge->parsed() ? runMerge(*options, out, err)
                                       : runSearch(*options, out, err);
            }};
}

}  // namespace trel::tool
