#include "tool/CatalogueCommand.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/AddPrint.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Export.h"
#include "catalogue/Import.h"
#include "catalogue/IndividualSummary.h"
#include "files/Counted.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "files/Rows.h"
#include "tool/CatalogueChangeCommands.h"
#include "tool/FieldOptions.h"
#include "tool/OutputFile.h"
#include "tool/ScopeOption.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::quotedPath;

namespace {

using catalogue::Catalogue;
using catalogue::OpenMode;
using files::Result;

// The listing of a catalogue's individuals, in any format of the row writer.
const std::vector<files::Column<catalogue::Individual>> kListingColumns = {
    {"individual", files::Align::Left,
     [](const catalogue::Individual& i) { return files::Cell::name(i.name); }},
    {"encounters", files::Align::Right,
     [](const catalogue::Individual& i) {
         return files::Cell::count(static_cast<std::int64_t>(i.encounterCount));
     }},
};

// A text field's cell: the name, or nothing when empty.
files::Cell textCell(const std::string& text) {
    return text.empty() ? files::Cell::missing() : files::Cell::name(text);
}

files::Cell fieldCell(const catalogue::EncounterFields& fields, catalogue::Field field) {
    switch (field) {
        case catalogue::Field::Latitude:
        case catalogue::Field::Longitude: {
            const auto& value =
                field == catalogue::Field::Latitude ? fields.latitude : fields.longitude;
            return value ? files::Cell::number(*value, 6) : files::Cell::missing();
        }
        case catalogue::Field::Quality:
            return fields.quality ? files::Cell::count(*fields.quality) : files::Cell::missing();
        default:
            return textCell(catalogue::fieldText(fields, field));
    }
}

files::Cell dateCell(const std::optional<catalogue::CalendarDate>& day) {
    return day ? files::Cell::word(catalogue::isoDate(*day)) : files::Cell::missing();
}

template <catalogue::Field field>
files::Cell fieldOf(const catalogue::Encounter& e) {
    return fieldCell(e.fields, field);
}

// `catalogue list --encounters`: each encounter with its fields.
const std::vector<files::Column<catalogue::Encounter>> kEncounterColumns = {
    {"individual", files::Align::Left,
     [](const catalogue::Encounter& e) { return files::Cell::name(e.individual); }},
    {"encounter", files::Align::Left,
     [](const catalogue::Encounter& e) { return files::Cell::name(e.path); }},
    {"date", files::Align::Left, fieldOf<catalogue::Field::Date>},
    {"site", files::Align::Left, fieldOf<catalogue::Field::Site>},
    {"latitude", files::Align::Right, fieldOf<catalogue::Field::Latitude>},
    {"longitude", files::Align::Right, fieldOf<catalogue::Field::Longitude>},
    {"side", files::Align::Left, fieldOf<catalogue::Field::Side>},
    {"observer", files::Align::Left, fieldOf<catalogue::Field::Observer>},
    {"quality", files::Align::Right, fieldOf<catalogue::Field::Quality>},
};

// `catalogue list --individuals`: what the encounters' fields say of each individual.
const std::vector<files::Column<catalogue::IndividualSummary>> kSummaryColumns = {
    {"individual", files::Align::Left,
     [](const catalogue::IndividualSummary& s) { return files::Cell::name(s.name); }},
    {"encounters", files::Align::Right,
     [](const catalogue::IndividualSummary& s) {
         return files::Cell::count(static_cast<std::int64_t>(s.encounters));
     }},
    {"first_date", files::Align::Left,
     [](const catalogue::IndividualSummary& s) { return dateCell(s.firstDate); }},
    {"last_date", files::Align::Left,
     [](const catalogue::IndividualSummary& s) { return dateCell(s.lastDate); }},
    {"sites", files::Align::Right,
     [](const catalogue::IndividualSummary& s) {
         return files::Cell::count(static_cast<std::int64_t>(s.sites.size()));
     }},
    {"sides", files::Align::Left,
     [](const catalogue::IndividualSummary& s) { return textCell(catalogue::sidesText(s.sides)); }},
};

struct CatalogueCommandOptions {
    std::string catalogue;
    // import
    std::string source;
    std::string manifest;
    bool skipBad = false;
    // list
    bool json = false;
    bool encounters = false;
    bool summaries = false;
    std::string format = "table";
    std::string output;
    // add
    std::string print;
    std::string individual;
    std::vector<std::string> meta;
    // The typed fields given as options, by catalogue::Field.
    FieldOptions fields;
    std::string image;
    std::string as;
    // remove
    std::string encounter;
    // export
    std::string folder;
    std::vector<std::string> where;
    // check
    bool repair = false;
    // every write
    std::string by;
};

int runImport(const CatalogueCommandOptions& o, std::ostream& out, std::ostream& err) {
    catalogue::ImportOptions options;
    if (!o.manifest.empty()) options.manifest = o.manifest;
    options.skipBad = o.skipBad;
    options.by = o.by;
    // Ctrl-C stops the import before its one write, or is too late once the write is done.
    WatchedRun run(err);
    run.startStage("reading print files");
    options.progress = run.progress();
    options.stop = run.token();
    const Result<catalogue::ImportReport> report =
        catalogue::importCatalogue(o.source, o.catalogue, options);
    run.finishStage();
    if (!report.value) {
        err << report.error << '\n';
        return kExitBadInput;
    }
    if (report.value->stopped) {
        err << "interrupted; nothing was imported into " << quotedPath(o.catalogue) << '\n';
        return kExitInterrupted;
    }
    for (const std::string& line : report.value->notes) err << line << '\n';
    for (const std::string& line : report.value->skipped) err << line << '\n';
    for (const std::string& line : report.value->samePrints) err << line << '\n';
    out << "imported " << files::counted(report.value->added, "encounter") << " into "
        << quotedPath(o.catalogue);
    // One photograph filed twice counts its animal twice: said here, so that it is not missed.
    if (!report.value->samePrints.empty()) {
        out << "; " << report.value->samePrints.size() << " of them a print held twice";
    }
    if (!report.value->skipped.empty()) {
        out << "; skipped " << files::counted(report.value->skipped.size(), "unusable print file");
    }
    if (report.value->fieldsFromPhotos != 0) {
        out << "; " << files::counted(report.value->fieldsFromPhotos, "field")
            << " from the photographs' EXIF";
    }
    out << '\n';
    return report.value->skipped.empty() ? kExitSuccess : kExitIncomplete;
}

int runList(const CatalogueCommandOptions& o, std::ostream& out, std::ostream& err) {
    const std::optional<files::RowFormat> format =
        o.json ? files::RowFormat::Json : files::rowFormatNamed(o.format);
    if (!format) {
        err << "catalogue list: --format must be table, csv, tsv, jsonl, json or xlsx\n";
        return kExitBadInput;
    }
    const std::unique_ptr<OutputFile> destination =
        OutputFile::open("catalogue list", o.output, *format, out, err);
    if (!destination) return kExitBadInput;
    Result<Catalogue> opened = Catalogue::open(o.catalogue, OpenMode::ReadOnly);
    if (!opened.value) {
        err << opened.error << '\n';
        return kExitBadInput;
    }
    if (o.encounters || o.summaries) {
        const Result<std::vector<catalogue::Encounter>> encounters = opened.value->encounters();
        if (!encounters.value) {
            err << encounters.error << '\n';
            return kExitBadInput;
        }
        if (o.encounters) {
            files::RowWriter<catalogue::Encounter> listing(destination->stream(), *format,
                                                           kEncounterColumns);
            listing.header();
            for (const catalogue::Encounter& e : *encounters.value) listing.row(e);
            listing.finish();
            if (!destination->commit(err, listing.failure())) return kExitBadInput;
        } else {
            files::RowWriter<catalogue::IndividualSummary> listing(destination->stream(), *format,
                                                                   kSummaryColumns);
            listing.header();
            for (const auto& s : catalogue::summarizeIndividuals(*encounters.value)) {
                listing.row(s);
            }
            listing.finish();
            if (!destination->commit(err, listing.failure())) return kExitBadInput;
        }
        return kExitSuccess;
    }
    const Result<std::vector<catalogue::Individual>> individuals = opened.value->individuals();
    if (!individuals.value) {
        err << individuals.error << '\n';
        return kExitBadInput;
    }
    files::RowWriter<catalogue::Individual> listing(destination->stream(), *format,
                                                    kListingColumns);
    listing.header();
    std::size_t encounters = 0;
    for (const catalogue::Individual& i : *individuals.value) {
        listing.row(i);
        encounters += i.encounterCount;
    }
    listing.finish();
    if (!destination->commit(err, listing.failure())) return kExitBadInput;
    if (*format == files::RowFormat::Json) return kExitSuccess;
    err << individuals.value->size() << " individuals, " << encounters << " encounters\n";
    return kExitSuccess;
}

int runAdd(const CatalogueCommandOptions& o, std::ostream& out, std::ostream& err) {
    catalogue::PrintToAdd add;
    add.print = o.print;
    add.individual = o.individual;
    add.as = o.as;
    if (!o.image.empty()) add.image = o.image;
    for (const std::string& pair : o.meta) {
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            err << "catalogue add: --meta " << quotedPath(pair) << ": must be key=value\n";
            return kExitBadInput;
        }
        const std::string key = pair.substr(0, equals);
        if (const auto field = catalogue::fieldForColumn(key)) {
            // A field named as metadata is the field, as a manifest column of its name is.
            if (std::string error = catalogue::setField(add.fields, *field, "--meta " + key,
                                                        pair.substr(equals + 1));
                !error.empty()) {
                err << "catalogue add: " << error << '\n';
                return kExitBadInput;
            }
            continue;
        }
        add.metadata[key] = pair.substr(equals + 1);
    }
    if (!readFieldOptions("catalogue add", o.fields, add.fields, err)) return kExitBadInput;
    catalogue::ChangeNote note;
    note.by = o.by;
    const Result<catalogue::Encounter> added = catalogue::addPrintFile(o.catalogue, add, note);
    if (!added.value) {
        err << added.error << '\n';
        return kExitBadInput;
    }
    out << "added " << quotedPath(added.value->path) << " to "
        << quotedPath(added.value->individual) << '\n';
    return kExitSuccess;
}

int runRemove(const CatalogueCommandOptions& o, std::ostream& out, std::ostream& err) {
    if (o.encounter.empty() == o.individual.empty()) {
        err << "catalogue remove: give --encounter PATH or --individual NAME\n";
        return kExitBadInput;
    }
    Result<Catalogue> opened = Catalogue::open(o.catalogue, OpenMode::ReadWrite);
    if (!opened.value) {
        err << opened.error << '\n';
        return kExitBadInput;
    }
    catalogue::ChangeNote note;
    note.by = o.by;
    const Result<std::size_t> removed = !o.encounter.empty()
                                            ? opened.value->removeEncounter(o.encounter, note)
                                            : opened.value->removeIndividual(o.individual, note);
    if (!removed.value) {
        err << removed.error << '\n';
        return kExitBadInput;
    }
    out << "removed " << *removed.value << " encounter" << (*removed.value == 1 ? "" : "s") << '\n';
    return kExitSuccess;
}

int runExport(const CatalogueCommandOptions& o, std::ostream& out, std::ostream& err) {
    const std::optional<catalogue::Scope> scope = parseWhere("catalogue export", o.where, err);
    if (!scope) return kExitBadInput;
    const Result<catalogue::ExportCount> written =
        catalogue::exportCatalogue(o.catalogue, o.folder, *scope);
    if (!written.value) {
        err << written.error << '\n';
        return kExitBadInput;
    }
    out << "exported " << files::counted(written.value->encounters, "encounter");
    if (written.value->photographs > 0) {
        out << " with " << written.value->photographs << " photographs";
    }
    out << " to " << quotedPath(o.folder);
    if (!scope->empty()) out << " (" << scope->text() << ")";
    out << '\n';
    // Named in the manifest as they were, so that nothing is lost, but not in the folder.
    if (written.value->missing > 0) {
        const bool one = written.value->missing == 1;
        err << quotedPath(o.folder) << ": " << written.value->missing
            << (one ? " photograph" : " photographs") << " not found; the export names "
            << (one ? "it" : "them") << " as the catalogue does\n";
    }
    return kExitSuccess;
}

int runCheck(const CatalogueCommandOptions& o, std::ostream& out, std::ostream& err) {
    // Opened for writing, the file's interrupted write is rolled back and its schema upgraded.
    Result<Catalogue> opened =
        Catalogue::open(o.catalogue, o.repair ? OpenMode::ReadWrite : OpenMode::ReadOnly);
    if (!opened.value) {
        err << opened.error << '\n';
        return kExitBadInput;
    }
    const Result<catalogue::CheckReport> report = opened.value->check();
    if (!report.value) {
        err << report.error << '\n';
        return kExitBadInput;
    }
    for (const std::string& line : report.value->problems) out << line << '\n';
    out << quotedPath(o.catalogue) << ": " << report.value->encounters << " encounters checked, "
        << report.value->damaged << " damaged";
    if (report.value->problems.empty()) {
        out << "; the file is sound\n";
        return kExitSuccess;
    }
    const std::size_t problems = report.value->problems.size();
    out << "; " << problems << (problems == 1 ? " problem\n" : " problems\n");
    if (report.value->damaged != 0) {
        err << "a damaged encounter is left out of every command; import it again from its "
               "print file, or remove it with catalogue remove --encounter PATH\n";
    }
    return kExitIncomplete;
}

}  // namespace

Command addCatalogueCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "catalogue", "Build and keep a catalogue file: individuals, their encounters and prints");
    app->require_subcommand(1);
    auto o = std::make_shared<CatalogueCommandOptions>();

    CLI::App* import = app->add_subcommand(
        "import", "Add the print files of a folder (flat, or one subfolder per individual)");
    import->add_option("SOURCE", o->source, "folder of print files")->required();
    import->add_option("-o,--output", o->catalogue, "catalogue file; created if missing")
        ->required();
    import->add_option("--manifest", o->manifest,
                       "CSV naming the encounters: path (relative to SOURCE), individual, "
                       "optional image, the fields (date, site, latitude, longitude, side, "
                       "observer, quality; eventDate, locationID, decimalLatitude, "
                       "decimalLongitude), further columns kept as metadata");
    import->add_flag("--skip-bad", o->skipBad,
                     "leave unusable print files out, each reported, instead of refusing");
    addByOption(*import, o->by);

    CLI::App* list = app->add_subcommand("list", "The individuals and their encounter counts");
    list->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    list->add_option("--format", o->format,
                     "table, csv, tsv, jsonl, json or xlsx (a workbook, with -o)")
        ->capture_default_str();
    list->add_flag("--json", o->json, "the same as --format json");
    list->add_option("-o,--output", o->output,
                     "write the listing to this file (replaced once complete), not standard "
                     "output");
    CLI::Option* listEncounters = list->add_flag(
        "--encounters", o->encounters,
        "every encounter with its fields: date, site, position, side, observer, quality");
    CLI::Option* listSummaries =
        list->add_flag("--individuals", o->summaries,
                       "each individual with its encounters, first and last date, sites and sides");
    listEncounters->excludes(listSummaries);

    CLI::App* add = app->add_subcommand("add", "Add one print as an encounter of an individual");
    add->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    add->add_option("PRINT", o->print, "print file (JSON)")->required();
    add->add_option("--individual", o->individual, "the individual it shows")->required();
    add->add_option("--meta", o->meta, "metadata key=value; may be repeated");
    addFieldOptions(*add, o->fields);
    add->add_option("--image", o->image,
                    "the photograph, in place of the one the print names (kept relative to "
                    "the folder the catalogue was imported from)");
    add->add_option("--as", o->as,
                    "encounter path in the catalogue (default INDIVIDUAL/<print file name>)");
    addByOption(*add, o->by);

    CLI::App* remove = app->add_subcommand("remove", "Remove an encounter or an individual");
    remove->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    CLI::Option* encounter =
        remove->add_option("--encounter", o->encounter, "the encounter's path in the catalogue");
    CLI::Option* individual = remove->add_option("--individual", o->individual,
                                                 "the individual, with all its encounters");
    encounter->excludes(individual);
    addByOption(*remove, o->by);

    CLI::App* exportTo =
        app->add_subcommand("export", "Write the catalogue back as a folder of print files");
    exportTo->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    exportTo->add_option("-o,--output", o->folder, "new or empty folder")->required();
    addWhereOption(*exportTo, o->where);

    CLI::App* check = app->add_subcommand(
        "check", "Check the whole file: SQLite's integrity and every encounter's print");
    check->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    check->add_flag("--repair", o->repair,
                    "first roll back an interrupted write and bring an older file's schema up "
                    "to date (writes the file)");

    const std::vector<Command> changes = addCatalogueChangeCommands(*app);

    return {app, [=](std::ostream& out, std::ostream& err) {
                for (const Command& change : changes) {
                    if (change.app->parsed()) return change.run(out, err);
                }
                if (check->parsed()) return runCheck(*o, out, err);
                if (import->parsed()) return runImport(*o, out, err);
                if (list->parsed()) return runList(*o, out, err);
                if (add->parsed()) return runAdd(*o, out, err);
                if (remove->parsed()) return runRemove(*o, out, err);
                return runExport(*o, out, err);
            }};
}

}  // namespace trel::tool
