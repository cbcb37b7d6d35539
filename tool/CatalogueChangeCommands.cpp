#include "tool/CatalogueChangeCommands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/Catalogue.h"
#include "decisions/Apply.h"
#include "files/QuotedPath.h"
#include "files/Rows.h"
#include "tool/FieldOptions.h"
#include "tool/OutputFile.h"

namespace trel::tool {
namespace {

using catalogue::Catalogue;
using catalogue::OpenMode;
using files::Cell;
using files::quotedPath;
using files::Result;

// A name, or no value where the item has none (the encounter of a rename).
files::Cell optionalName(const std::string& name) {
    return name.empty() ? Cell::missing() : Cell::name(name);
}

files::Cell optionalCount(const std::optional<std::int64_t>& value) {
    return value ? Cell::count(*value) : Cell::missing();
}

files::Cell optionalScore(const std::optional<double>& value) {
    return value ? Cell::number(*value, 2) : Cell::missing();
}

// The change log, one row per item.
const std::vector<files::Column<catalogue::HistoryRow>> kHistoryColumns = {
    {"change", files::Align::Right,
     [](const catalogue::HistoryRow& r) { return Cell::count(r.change); }},
    {"at", files::Align::Left, [](const catalogue::HistoryRow& r) { return Cell::word(r.at); }},
    {"by", files::Align::Left, [](const catalogue::HistoryRow& r) { return Cell::name(r.by); }},
    {"what", files::Align::Left, [](const catalogue::HistoryRow& r) { return Cell::word(r.what); }},
    {"individual", files::Align::Left,
     [](const catalogue::HistoryRow& r) { return optionalName(r.item.individual); }},
    {"encounter", files::Align::Left,
     [](const catalogue::HistoryRow& r) { return optionalName(r.item.encounter); }},
    {"detail", files::Align::Left,
     [](const catalogue::HistoryRow& r) { return Cell::name(r.item.detail); }},
    {"rank", files::Align::Right,
     [](const catalogue::HistoryRow& r) { return optionalCount(r.item.rank); }},
    {"score", files::Align::Right,
     [](const catalogue::HistoryRow& r) { return optionalScore(r.item.score); }},
    {"pairs", files::Align::Right,
     [](const catalogue::HistoryRow& r) { return optionalCount(r.item.pairs); }},
    {"margin", files::Align::Right,
     [](const catalogue::HistoryRow& r) { return optionalScore(r.item.margin); }},
    {"summary", files::Align::Left,
     [](const catalogue::HistoryRow& r) { return Cell::name(r.summary); }, files::Shown::JsonOnly},
};

struct ChangeOptions {
    std::string catalogue;
    std::string by;
    std::string first, second;  // OLD NEW, A B, ENCOUNTER INDIVIDUAL
    std::string individual;     // history's filter
    std::string format = "table";
    std::string output;  // history's file, in place of standard output
    decisions::ApplyOptions apply;
    std::string decisions;
    double joinBelow = 0;
    CLI::Option* joinBelowOption = nullptr;
    std::string probeManifest;
    // set's fields, as given; an empty one clears its field.
    FieldOptions fields;
};

// Opens the catalogue for writing, or says why not.
std::optional<Catalogue> openForWriting(const std::string& path, std::ostream& err) {
    Result<Catalogue> opened = Catalogue::open(path, OpenMode::ReadWrite);
    if (!opened.value) {
        err << opened.error << '\n';
        return std::nullopt;
    }
    return std::move(*opened.value);
}

catalogue::ChangeNote noteBy(const std::string& by) {
    catalogue::ChangeNote note;
    note.by = by;
    return note;
}

int runRename(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    std::optional<Catalogue> catalogue = openForWriting(o.catalogue, err);
    if (!catalogue) return kExitBadInput;
    const Result<std::string> renamed = catalogue->rename(o.first, o.second, noteBy(o.by));
    if (!renamed.value) {
        err << renamed.error << '\n';
        return kExitBadInput;
    }
    out << "renamed " << quotedPath(o.first) << " to " << quotedPath(*renamed.value) << '\n';
    return kExitSuccess;
}

int runMerge(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    std::optional<Catalogue> catalogue = openForWriting(o.catalogue, err);
    if (!catalogue) return kExitBadInput;
    const Result<std::size_t> moved = catalogue->merge(o.first, o.second, noteBy(o.by));
    if (!moved.value) {
        err << moved.error << '\n';
        return kExitBadInput;
    }
    out << "merged " << quotedPath(o.second) << " into " << quotedPath(o.first) << ": "
        << *moved.value << " encounter" << (*moved.value == 1 ? "" : "s") << " moved, "
        << quotedPath(o.second) << " kept as an alternate name\n";
    return kExitSuccess;
}

int runMove(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    std::optional<Catalogue> catalogue = openForWriting(o.catalogue, err);
    if (!catalogue) return kExitBadInput;
    const Result<std::string> moved = catalogue->move(o.first, o.second, noteBy(o.by));
    if (!moved.value) {
        err << moved.error << '\n';
        return kExitBadInput;
    }
    out << "moved " << quotedPath(o.first) << " to " << quotedPath(*moved.value) << '\n';
    return kExitSuccess;
}

int runSet(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    catalogue::EncounterFields values;
    const std::optional<std::vector<catalogue::Field>> given =
        readFieldOptions("catalogue set", o.fields, values, err);
    if (!given) return kExitBadInput;
    const std::vector<catalogue::Field>& named = *given;
    if (named.empty()) {
        err << "catalogue set: give at least one field to set (--date, --site, --latitude, "
               "--longitude, --side, --observer, --quality)\n";
        return kExitBadInput;
    }
    std::optional<Catalogue> catalogue = openForWriting(o.catalogue, err);
    if (!catalogue) return kExitBadInput;
    const Result<std::vector<catalogue::FieldChange>> changed =
        catalogue->setFields(o.first, values, named, noteBy(o.by));
    if (!changed.value) {
        err << changed.error << '\n';
        return kExitBadInput;
    }
    if (changed.value->empty()) {
        std::vector<catalogue::FieldChange> same;
        for (const catalogue::Field field : named) {
            const std::string text = catalogue::fieldText(values, field);
            same.push_back({field, text, text});
        }
        out << quotedPath(o.first) << " already has " << catalogue::describeFields(same)
            << "; nothing changed\n";
        return kExitSuccess;
    }
    out << "set " << quotedPath(o.first) << ": " << catalogue::describeChanges(*changed.value)
        << '\n';
    return kExitSuccess;
}

int runUndo(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    std::optional<Catalogue> catalogue = openForWriting(o.catalogue, err);
    if (!catalogue) return kExitBadInput;
    const Result<catalogue::UndoReport> undone = catalogue->undo(noteBy(o.by));
    if (!undone.value) {
        err << undone.error << '\n';
        return kExitBadInput;
    }
    out << (undone.value->redo ? "redid" : "undid") << " change " << undone.value->base << " ("
        << undone.value->what << ": " << undone.value->summary << ")\n";
    return kExitSuccess;
}

int runHistory(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    const std::optional<files::RowFormat> format = files::rowFormatNamed(o.format);
    if (!format) {
        err << "catalogue history: --format must be table, csv, tsv, jsonl, json or xlsx\n";
        return kExitBadInput;
    }
    const std::unique_ptr<OutputFile> destination =
        OutputFile::open("catalogue history", o.output, *format, out, err);
    if (!destination) return kExitBadInput;
    Result<Catalogue> opened = Catalogue::open(o.catalogue, OpenMode::ReadOnly);
    if (!opened.value) {
        err << opened.error << '\n';
        return kExitBadInput;
    }
    const Result<std::vector<catalogue::HistoryRow>> rows = opened.value->history(
        o.individual.empty() ? std::nullopt : std::optional<std::string>(o.individual));
    if (!rows.value) {
        err << rows.error << '\n';
        return kExitBadInput;
    }
    files::RowWriter<catalogue::HistoryRow> writer(destination->stream(), *format, kHistoryColumns);
    writer.header();
    for (const catalogue::HistoryRow& row : *rows.value) writer.row(row);
    writer.finish();
    return destination->commit(err, writer.failure()) ? kExitSuccess : kExitBadInput;
}

int runApply(const ChangeOptions& o, std::ostream& out, std::ostream& err) {
    decisions::ApplyOptions options = o.apply;
    options.by = o.by;
    if (o.joinBelowOption->count() != 0) options.joinBelow = o.joinBelow;
    if (!o.probeManifest.empty()) options.probeManifest = o.probeManifest;
    const decisions::ApplyReport report =
        decisions::applyDecisions(o.catalogue, o.decisions, options);
    for (const std::string& line : report.faults) err << line << '\n';
    if (!report.faults.empty()) {
        err << "nothing was changed in " << quotedPath(o.catalogue) << '\n';
        return kExitBadInput;
    }
    if (report.duplicates) {
        files::RowWriter<decisions::AppliedPair> pairs(out, files::RowFormat::Table,
                                                       decisions::appliedPairColumns());
        pairs.header();
        for (const decisions::AppliedPair& pair : report.pairs) pairs.row(pair);
        pairs.finish();
    } else {
        files::RowWriter<decisions::AppliedProbe> summary(out, files::RowFormat::Table,
                                                          decisions::appliedColumns());
        summary.header();
        for (const decisions::AppliedProbe& probe : report.probes) summary.row(probe);
        summary.finish();
    }
    err << decisions::summaryLine(report) << '\n';
    return kExitSuccess;
}

}  // namespace

void addByOption(CLI::App& command, std::string& by) {
    command.add_option("--by", by,
                       "who makes the change, for the change log (default: the login name)");
}

std::vector<Command> addCatalogueChangeCommands(CLI::App& app) {
    auto o = std::make_shared<ChangeOptions>();
    std::vector<Command> commands;

    CLI::App* rename = app.add_subcommand("rename", "Give an individual another name");
    rename->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    rename->add_option("OLD", o->first, "the individual, by its name or an alternate name")
        ->required();
    rename->add_option("NEW", o->second, "its new name")->required();
    addByOption(*rename, o->by);
    commands.push_back(
        {rename, [o](std::ostream& out, std::ostream& err) { return runRename(*o, out, err); }});

    CLI::App* merge = app.add_subcommand(
        "merge",
        "Make two individuals one: B's encounters move to A, B's name stays as an "
        "alternate name of A");
    merge->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    merge->add_option("A", o->first, "the individual that stays")->required();
    merge->add_option("B", o->second, "the individual merged into it")->required();
    addByOption(*merge, o->by);
    commands.push_back(
        {merge, [o](std::ostream& out, std::ostream& err) { return runMerge(*o, out, err); }});

    CLI::App* move = app.add_subcommand(
        "move", "Make an encounter one of another individual, an existing one or a new one");
    move->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    move->add_option("ENCOUNTER", o->first, "the encounter's path in the catalogue")->required();
    move->add_option("INDIVIDUAL", o->second, "the individual it shows; created if new")
        ->required();
    addByOption(*move, o->by);
    commands.push_back(
        {move, [o](std::ostream& out, std::ostream& err) { return runMove(*o, out, err); }});

    CLI::App* set = app.add_subcommand(
        "set",
        "Correct an encounter's fields in place: each option given sets its field, an empty "
        "value clears it, the others stay");
    set->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    set->add_option("ENCOUNTER", o->first, "the encounter's path in the catalogue")->required();
    addFieldOptions(*set, o->fields);
    addByOption(*set, o->by);
    commands.push_back(
        {set, [o](std::ostream& out, std::ostream& err) { return runSet(*o, out, err); }});

    CLI::App* undo = app.add_subcommand(
        "undo", "Revert the latest change exactly; after an undo, make the change again");
    undo->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    addByOption(*undo, o->by);
    commands.push_back(
        {undo, [o](std::ostream& out, std::ostream& err) { return runUndo(*o, out, err); }});

    CLI::App* history = app.add_subcommand(
        "history", "The change log: when, who, what, one row per encounter or individual");
    history->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    history->add_option("--individual", o->individual,
                        "only what concerns it, by its name or any of its names");
    history
        ->add_option("--format", o->format,
                     "table, csv, tsv, jsonl, json or xlsx (a workbook, with -o)")
        ->capture_default_str();
    history->add_option("-o,--output", o->output,
                        "write the log to this file (replaced once complete), not standard "
                        "output");
    commands.push_back(
        {history, [o](std::ostream& out, std::ostream& err) { return runHistory(*o, out, err); }});

    CLI::App* apply = app.add_subcommand(
        "apply",
        "Apply a review's decisions.csv: matches become encounters, new animals new "
        "individuals, all in one change or none");
    apply->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    apply
        ->add_option("DECISIONS", o->decisions,
                     "decisions.csv or a duplicates review, as the review page exports them")
        ->required();
    addByOption(*apply, o->by);
    apply
        ->add_option("--new-name", o->apply.newNamePattern,
                     "names of new individuals without a name: {year} and {n} or {n:03}, the "
                     "next free number")
        ->capture_default_str();
    o->joinBelowOption = apply->add_option(
        "--join-below", o->joinBelow,
        "new probes that score below this against one another, both ways, become one new "
        "individual");
    apply->add_option("--probe-manifest", o->probeManifest,
                      "CSV of the probes' fields, as identify takes it: path (from its folder) "
                      "and date, site, side, ...; the print files' own fields must agree");
    apply->add_flag("--dry-run", o->apply.dryRun, "say what would change, change nothing");
    commands.push_back(
        {apply, [o](std::ostream& out, std::ostream& err) { return runApply(*o, out, err); }});
    return commands;
}

}  // namespace trel::tool
