#include "tool/DuplicatesCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/References.h"
#include "evaluate/DuplicateRows.h"
#include "evaluate/Duplicates.h"
#include "evaluate/Shards.h"
#include "identify/Identify.h"
#include "tool/DuplicateOutput.h"
#include "tool/FileText.h"
#include "tool/NumberOptions.h"
#include "tool/QuotedPath.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {
namespace {

// Some catalogue files were unusable and left out; the rest was searched.
constexpr int kExitSkipped = 1;

// A part of a large catalogue's search may well pass the print files' limit.
constexpr std::size_t kMaxPartBytes = std::size_t{1} << 30;

struct DuplicatesCommandOptions {
    std::string catalogue;
    double below = 0;
    CLI::Option* belowOption = nullptr;
    std::string shard;
    std::string format = "table";
    unsigned threads = 0;
    double timeout = 0;
    MatchSettings settings;
    std::vector<std::string> parts;  // of merge
    std::string mergeFormat = "table";
};

int runSearch(const DuplicatesCommandOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<DuplicateFormat> format = duplicateFormatNamed(options.format);
    if (!format) {
        err << "duplicates: --format must be table, csv, tsv or jsonl\n";
        return kExitBadInput;
    }
    if (options.catalogue.empty() || options.belowOption->count() == 0) {
        err << "duplicates: give the catalogue and --below X (or: duplicates merge PART.csv...)\n";
        return kExitBadInput;
    }
    evaluate::Shard shard;
    if (!options.shard.empty()) {
        const std::optional<evaluate::Shard> parsed = evaluate::parseShard(options.shard);
        if (!parsed) {
            err << "duplicates: --shard must be I/N with 1 <= I <= N, such as 3/16\n";
            return kExitBadInput;
        }
        shard = *parsed;
    }

    // Ctrl-C turns into a stop request in the progress callback, on this thread.
    WatchedRun watch(err);
    const auto start = std::chrono::steady_clock::now();
    int status = kExitSuccess;
    const std::optional<catalogue::LoadedReferences> loaded = loadWatched(
        options.catalogue, watch, "loading  ", err, "nothing searched or written", status);
    if (!loaded) return status;
    const catalogue::References& references = loaded->references;

    const evaluate::Gallery gallery{references.views(), references.individualOf,
                                    references.individuals.size()};
    Identifier identifier(options.threads);
    evaluate::DuplicateOptions search;
    search.below = options.below;
    search.shard = shard;
    search.threads = options.threads;
    search.progress = watch.progress();
    search.stop = watch.token();
    search.timeout = std::chrono::duration<double>(options.timeout);
    evaluate::DuplicateSearch found;
    watch.startStage("comparing");
    try {
        found = evaluate::findDuplicates(identifier, options.settings, gallery, search);
    } catch (const std::exception& e) {
        watch.finishStage();
        err << "duplicates: " << e.what() << '\n';
        return kExitBadInput;
    }
    watch.finishStage();
    if (found.stopped() || watch.stopRequested()) {
        // The rows not searched own pairs of their own: what was found is not the answer.
        err << "interrupted after " << found.rowsDone << " of " << found.rows
            << " encounters; nothing written\n";
        return kExitInterrupted;
    }

    std::vector<evaluate::DuplicateRow> rows;
    rows.reserve(found.pairs.size());
    for (const evaluate::DuplicatePair& p : found.pairs) {
        rows.push_back({references.encounters[p.a].path, references.encounters[p.a].individual,
                        references.encounters[p.b].path, references.encounters[p.b].individual,
                        p.scoreAB, p.scoreBA});
    }
    evaluate::sortRows(rows);
    // A part says which search it is a part of, so that the merge can check the parts.
    if (!options.shard.empty() && *format == DuplicateFormat::Csv) {
        out << evaluate::partLine({shard, catalogue::contentFingerprint(references),
                                   evaluate::searchText(options.below, options.settings)})
            << '\n';
    }
    writeDuplicates(out, *format, rows);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[240];
    std::snprintf(line, sizeof line,
                  "%zu pairs below %g; %zu of %zu encounters searched (shard %zu/%zu), %zu "
                  "comparisons in %.2f s (%.0f per second)",
                  rows.size(), options.below, found.rows, gallery.prints.size(), shard.index + 1,
                  shard.count, found.comparisons, seconds,
                  seconds > 0 ? static_cast<double>(found.comparisons) / seconds : 0.0);
    err << line;
    if (!references.skipped.empty())
        err << "; skipped " << references.skipped.size() << " unusable catalogue files";
    if (found.timedOut != 0) {
        err << "; " << found.timedOut << " comparisons given up at --timeout " << options.timeout
            << " s, whose pairs may be missing";
    }
    err << '\n';
    return references.skipped.empty() && found.timedOut == 0 ? kExitSuccess : kExitSkipped;
}

int runMerge(const DuplicatesCommandOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<DuplicateFormat> format = duplicateFormatNamed(options.mergeFormat);
    if (!format) {
        err << "duplicates merge: --format must be table, csv, tsv or jsonl\n";
        return kExitBadInput;
    }
    std::vector<evaluate::NamedPart> parts;
    for (const std::string& path : options.parts) {
        const FileText text = readRegularFile(path, kMaxPartBytes);
        if (!text.text) {
            err << quotedPath(path) << ": " << text.error << '\n';
            return kExitBadInput;
        }
        const std::string_view whole = *text.text;
        const std::size_t lineEnd = std::min(whole.find('\n'), whole.size());
        const std::optional<evaluate::PartStamp> stamp =
            evaluate::parsePartLine(whole.substr(0, lineEnd));
        if (!stamp) {
            err << quotedPath(path)
                << ": not a part of a sharded search (duplicates --shard I/N --format csv "
                   "writes one, its first line \"# trel-compare duplicates part I/N; ...\")\n";
            return kExitBadInput;
        }
        DuplicateCsv part =
            parseDuplicateCsv(whole.substr(std::min(lineEnd + 1, whole.size())), path);
        if (!part.rows) {
            err << part.error << '\n';
            return kExitBadInput;
        }
        parts.push_back({quotedPath(path), *stamp, std::move(*part.rows)});
    }
    const evaluate::MergedRows merged = evaluate::mergeParts(parts);
    if (!merged.rows) {
        err << merged.error << '\n';
        return kExitBadInput;
    }
    writeDuplicates(out, *format, *merged.rows);
    err << "merged " << parts.size() << " parts: " << merged.rows->size() << " pairs\n";
    return kExitSuccess;
}

}  // namespace

Command addDuplicatesCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "duplicates",
        "Find likely duplicates: pairs of encounters of different individuals that score below "
        "a limit in either direction, best first");
    auto options = std::make_shared<DuplicatesCommandOptions>();
    app->add_option("CATALOGUE", options->catalogue,
                    "the catalogue: a catalogue file, a folder of print files (flat, or one "
                    "subfolder per individual), or a JSON list of their paths");
    options->belowOption =
        app->add_option("--below", options->below,
                        "keep a pair when its score in either direction is below this")
            ->check(aNumber());
    app->add_option("--shard", options->shard,
                    "I/N: only the I-th of N fixed, disjoint parts of the work, balanced by "
                    "cost, for running on N machines; `duplicates merge` joins their outputs");
    app->add_option("--format", options->format, "table, csv, tsv or jsonl")->capture_default_str();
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
    merge->add_option("--format", options->mergeFormat, "table, csv, tsv or jsonl")
        ->capture_default_str();

    return {app, [options, merge](std::ostream& out, std::ostream& err) {
                return merge->parsed() ? runMerge(*options, out, err)
                                       : runSearch(*options, out, err);
            }};
}

}  // namespace trel::tool
