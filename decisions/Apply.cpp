#include "decisions/Apply.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <system_error>
#include <utility>

#include "catalogue/AddPrint.h"
#include "catalogue/Catalogue.h"
#include "catalogue/EncounterFields.h"
#include "catalogue/Names.h"
#include "catalogue/Probes.h"
#include "decisions/DuplicatePairs.h"
#include "files/Counted.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "identify/WithinBatch.h"

namespace trel::decisions {
namespace {

namespace fs = std::filesystem;
using catalogue::Catalogue;
using catalogue::OpenMode;
using files::quotedPath;

// A decided probe, read and placed.
struct Placed {
    Decision decision;
    Print print;
    std::optional<std::string> image;   // as the catalogue will keep it
    catalogue::EncounterFields fields;  // when and where the probe was seen, by whom, how well
    std::string individual;             // the catalogue's name, or the new one
    std::string encounter;
    std::string note;
};

int thisYear() {
    using namespace std::chrono;
    return int(year_month_day(floor<days>(system_clock::now())).year());
}

// The probe's print file: as named if absolute or found from the current folder, else beside
// the decisions file; nothing if it is in neither place.
std::optional<std::string> probeFile(const std::string& probe, const fs::path& decisionsFolder) {
    const fs::path named(probe);
    std::error_code ec;
    if (named.is_absolute() || fs::exists(fs::symlink_status(named, ec))) return probe;
    const fs::path beside = decisionsFolder / named;
    if (fs::exists(fs::symlink_status(beside, ec))) return beside.string();
    return std::nullopt;
}

// The path as the file system has it, so that a probe named relatively in the decisions finds
// its row of the probe manifest, which names it from the manifest's folder.
fs::path identity(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : resolved;
}

// The print's bits, as a key: two probes of one print are one file given twice.
std::string printKey(const Print& print) {
    std::string key(sizeof(double) * (print.anchors.size() + print.records.size()), '\0');
    std::memcpy(key.data(), print.anchors.data(), sizeof(double) * print.anchors.size());
    if (!print.records.empty()) {
        std::memcpy(key.data() + sizeof(double) * print.anchors.size(), print.records.data(),
                    sizeof(double) * print.records.size());
    }
    return key;
}

// The encounter path for a probe file of `fileName` under `individual`: INDIVIDUAL/FILE, or,
// since cameras number their files afresh from survey to survey, the first of FILE-2, FILE-3,
// ... (before the extension) that `taken` leaves free.
std::string freeEncounterPath(const std::string& individual, const fs::path& fileName,
                              const std::function<bool(const std::string&)>& taken) {
    const std::string first = individual + "/" + fileName.string();
    if (!taken(first)) return first;
    const std::string stem = individual + "/" + fileName.stem().string() + "-";
    const std::string extension = fileName.extension().string();
    for (std::size_t n = 2;; ++n) {
        std::string path = stem + std::to_string(n) + extension;
        if (!taken(path)) return path;
    }
}

}  // namespace

// "3 matches, 2 new individuals (1 of them seen more than once, 3 encounters in all), 1 pending"
std::string countsText(const ApplyReport& report) {
    if (report.duplicates) {
        return files::counted(report.merged, "merge") + ", " + std::to_string(report.keptApart) +
               " kept apart, " + std::to_string(report.pending) + " pending";
    }
    std::string text =
        std::to_string(report.matched) + (report.matched == 1 ? " match" : " matches");
    text += ", " + files::counted(report.created, "new individual");
    if (report.joined != 0) {
        text += " (" + std::to_string(report.joined) + " of them seen more than once, " +
                files::counted(report.newEncounters, "encounter") + " in all)";
    }
    return text + ", " + std::to_string(report.pending) + " pending";
}

ApplyReport applyDecisions(const std::string& cataloguePath, const std::string& decisionsPath,
                           const ApplyOptions& options) {
    ApplyReport report;
    report.dryRun = options.dryRun;
    if (std::string problem = patternProblem(options.newNamePattern); !problem.empty()) {
        report.faults.push_back("catalogue apply: --new-name " +
                                quotedPath(options.newNamePattern) + ": " + problem);
        return report;
    }
    const files::FileText text = files::readRegularFile(decisionsPath);
    if (!text.text) {
        report.faults.push_back(quotedPath(decisionsPath) + ": " + text.error);
        return report;
    }
    if (isDuplicatesReview(*text.text)) {
        return applyDuplicatePairs(cataloguePath, decisionsPath, *text.text, options);
    }
    DecisionsRead read = parseDecisions(*text.text, decisionsPath);
    if (!read.faults.empty()) {
        report.faults = std::move(read.faults);
        return report;
    }

    // Checked on a connection that cannot write: a refused batch leaves the file as it was,
    // an older schema included.
    files::Result<Catalogue> opened = Catalogue::open(cataloguePath, OpenMode::ReadOnly);
    if (!opened.value) {
        report.faults.push_back(opened.error);
        return report;
    }
    Catalogue& catalogue = *opened.value;
    const files::Result<std::string> root = catalogue::importRootOf(catalogue);
    if (!root.value) {
        report.faults.push_back(root.error);
        return report;
    }
    const std::string file = quotedPath(decisionsPath);
    const fs::path decisionsFolder = fs::path(decisionsPath).parent_path();
    // A lookup that fails is a fault like any other.
    const auto lookup = [&](auto result) {
        using Value = typename decltype(result.value)::value_type;
        if (!result.value) report.faults.push_back(result.error);
        return result.value ? std::move(*result.value) : Value{};
    };

    std::map<fs::path, catalogue::EncounterFields> manifestFields;  // by identity()
    if (options.probeManifest) {
        files::Result<std::vector<catalogue::ProbeSource>> rows =
            catalogue::listProbeManifest(*options.probeManifest);
        if (!rows.value) {
            report.faults.push_back(rows.error);
            return report;
        }
        for (catalogue::ProbeSource& row : *rows.value)
            manifestFields.emplace(identity(row.file), std::move(row.fields));
    }

    std::vector<Placed> placed;
    std::map<std::string, std::size_t> prints;  // printKey -> index into placed
    for (const Decision& d : read.decisions) {
        const std::string where = file + ": row " + std::to_string(d.row) + ": ";
        if (d.verdict == Verdict::Unsure || d.verdict == Verdict::Undecided) {
            report.probes.push_back({d.probe, "pending", "", "",
                                     d.verdict == Verdict::Unsure ? "unsure" : "undecided"});
            ++report.pending;
            continue;
        }
        Placed p;
        p.decision = d;
        const std::optional<std::string> found = probeFile(d.probe, decisionsFolder);
        if (!found) {
            report.faults.push_back(where + "probe " + quotedPath(d.probe) +
                                    ": no such print file, from the current folder or beside " +
                                    file);
            continue;
        }
        const std::string& printPath = *found;
        files::PrintReadResult print = files::readPrintFile(printPath);
        if (!print.print) {
            report.faults.push_back(where + print.error);
            continue;
        }
        // The survey's date, site and side go into the catalogue with the print, for the
        // capture histories.
        files::Result<catalogue::EncounterFields> fields =
            catalogue::fieldsFromProperties(print.properties);
        if (!fields.value) {
            report.faults.push_back(where + quotedPath(printPath) + ": " + fields.error);
            continue;
        }
        if (const auto row = manifestFields.find(identity(printPath));
            row != manifestFields.end()) {
            p.fields = row->second;
        }
        if (std::string conflict =
                catalogue::fillFields(p.fields, *fields.value, "the manifest", "the print file");
            !conflict.empty()) {
            report.faults.push_back(where + quotedPath(printPath) + ": " + conflict);
            continue;
        }
        p.print = std::move(*print.print);
        if (!print.image.empty()) {
            // readPrintFile has resolved it against the print file's folder already.
            p.image = catalogue::storedPhotographPath(print.image, *root.value);
        }
        if (const std::optional<std::string> same = lookup(catalogue.encounterWithPrint(p.print))) {
            report.faults.push_back(where + "probe " + quotedPath(d.probe) +
                                    " is the same print as encounter " + quotedPath(*same) +
                                    ", already in the catalogue");
            continue;
        }
        const auto [twin, first] = prints.emplace(printKey(p.print), placed.size());
        if (!first) {
            report.faults.push_back(where + "probe " + quotedPath(d.probe) +
                                    " is the same print as probe " +
                                    quotedPath(placed[twin->second].decision.probe) + " (row " +
                                    std::to_string(placed[twin->second].decision.row) + ")");
            continue;
        }
        if (d.verdict == Verdict::Match) {
            const std::optional<std::string> known =
                lookup(catalogue.individualNamed(d.individual));
            if (!known) {
                std::string line =
                    where + "no individual " + quotedPath(d.individual) + " in the catalogue";
                if (const std::optional<std::string> near =
                        lookup(catalogue.nameClash(d.individual))) {
                    line += " (did you mean " + quotedPath(*near) + "?)";
                }
                report.faults.push_back(line);
                continue;
            }
            p.individual = *known;
            p.note = d.reviewer.empty() ? "match" : "match by " + d.reviewer;
        } else if (!d.name.empty()) {
            if (std::string problem = catalogue::nameProblem(d.name); !problem.empty()) {
                report.faults.push_back(where + problem);
                continue;
            }
            if (const std::optional<std::string> clash = lookup(catalogue.nameClash(d.name))) {
                report.faults.push_back(
                    where + "the new name " + quotedPath(d.name) +
                    (*clash == d.name ? " is already in the catalogue; decide match to add to it"
                                      : " differs only by case or surrounding spaces from " +
                                            quotedPath(*clash) + ", which is in the catalogue"));
                continue;
            }
            p.individual = d.name;
        }
        placed.push_back(std::move(p));
    }

    // New probes without a name: one new animal per group of probes that match one another.
    std::vector<std::size_t> unnamed;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].decision.verdict == Verdict::New && placed[i].individual.empty()) {
            unnamed.push_back(i);
        }
    }
    // firstOf[i]: the first probe of the animal that probe i shows, itself unless joined.
    std::vector<std::size_t> firstOf(placed.size());
    std::iota(firstOf.begin(), firstOf.end(), std::size_t{0});
    if (options.joinBelow) {
        // Both ways at or below the threshold, as identify --within-batch joins them.
        std::vector<PrintView> newPrints;
        for (const std::size_t i : unnamed) newPrints.push_back(placed[i].print.view());
        identify::RepeatOptions repeats;
        repeats.threshold = *options.joinBelow;
        const identify::RepeatSearch found =
            identify::findRepeats(options.settings, newPrints, repeats);
        for (const std::vector<std::size_t>& group :
             identify::repeatGroups(newPrints.size(), found.repeats)) {
            for (const std::size_t k : group) firstOf[unnamed[k]] = unnamed[group.front()];
        }
    }
    std::set<std::string> usedNames;  // folded, of the names this batch makes
    for (const Placed& p : placed) {
        if (p.decision.verdict == Verdict::New && !p.individual.empty()) {
            usedNames.insert(catalogue::foldedName(p.individual));
        }
    }
    const int year = options.year != 0 ? options.year : thisYear();
    for (const std::size_t i : unnamed) {
        const std::size_t group = firstOf[i];
        if (!placed[group].individual.empty()) {
            placed[i].individual = placed[group].individual;
            placed[i].note =
                "new individual also seen as " + quotedPath(placed[group].decision.probe);
            continue;
        }
        placed[group].individual =
            nextFreeName(options.newNamePattern, year, [&](const std::string& name) {
                if (usedNames.count(catalogue::foldedName(name)) != 0) return true;
                return lookup(catalogue.nameClash(name)).has_value();
            });
        usedNames.insert(catalogue::foldedName(placed[group].individual));
        if (group != i) {
            placed[i].individual = placed[group].individual;
            placed[i].note =
                "new individual also seen as " + quotedPath(placed[group].decision.probe);
        }
    }

    // Encounter paths, each new to the catalogue and to the batch; the notes of new ones.
    std::map<std::string, std::size_t> encountersOf;  // individual -> encounters in the batch
    std::set<std::string> paths;
    for (Placed& p : placed) {
        p.encounter = freeEncounterPath(
            p.individual, fs::path(p.decision.probe).filename(), [&](const std::string& path) {
                return paths.contains(path) || lookup(catalogue.hasEncounter(path));
            });
        paths.insert(p.encounter);
        ++encountersOf[p.individual];
    }
    if (!report.faults.empty()) {
        report.probes.clear();
        return report;
    }
    for (Placed& p : placed) {
        if (p.decision.verdict != Verdict::New || !p.note.empty()) continue;
        const std::size_t count = encountersOf[p.individual];
        p.note = count == 1 ? "new individual"
                            : "new individual of " + std::to_string(count) + " encounters";
        ++report.created;
        if (count > 1) ++report.joined;
    }

    std::vector<catalogue::Encounter> encounters;
    catalogue::ChangeNote note;
    note.by = options.by;
    note.at = options.at;
    note.what = "apply";
    for (const Placed& p : placed) {
        catalogue::Encounter e;
        e.individual = p.individual;
        e.path = p.encounter;
        e.image = p.image;
        e.print = p.print;
        e.fields = p.fields;
        encounters.push_back(std::move(e));
        catalogue::ChangeItem item;
        item.individual = p.individual;
        item.encounter = p.encounter;
        item.detail = p.note + " (probe " + quotedPath(p.decision.probe) + ")";
        item.rank = p.decision.rank;
        item.score = p.decision.score;
        item.pairs = p.decision.pairs;
        item.margin = p.decision.margin;
        note.items.push_back(std::move(item));
        if (p.decision.verdict == Verdict::Match) {
            ++report.matched;
        } else {
            ++report.newEncounters;
        }
    }
    // The summary lists the decisions in their order, the pending ones among them.
    std::vector<AppliedProbe> listed;
    std::size_t next = 0;
    for (const Decision& d : read.decisions) {
        if (next < placed.size() && placed[next].decision.row == d.row) {
            const Placed& p = placed[next++];
            listed.push_back({d.probe, verdictWord(d.verdict), p.individual, p.encounter, p.note});
        } else {
            for (const AppliedProbe& pending : report.probes) {
                if (pending.probe == d.probe) listed.push_back(pending);
            }
        }
    }
    report.probes = std::move(listed);
    note.summary = "applied " + quotedPath(decisionsPath) + ": " + countsText(report);
    if (options.dryRun || encounters.empty()) return report;

    opened.value.reset();  // the checks' connection, before the one that writes
    files::Result<Catalogue> writable = Catalogue::open(cataloguePath, OpenMode::ReadWrite);
    if (!writable.value) {
        report.faults.push_back(writable.error);
        return report;
    }
    const files::Result<std::vector<std::int64_t>> added = writable.value->add(encounters, note);
    if (!added.value) report.faults.push_back(added.error);
    return report;
}

const std::vector<files::Column<AppliedProbe>>& appliedColumns() {
    using files::Align;
    using files::Cell;
    static const std::vector<files::Column<AppliedProbe>> columns = {
        {"probe", Align::Left, [](const AppliedProbe& p) { return Cell::name(p.probe); }},
        {"decision", Align::Left, [](const AppliedProbe& p) { return Cell::word(p.decision); }},
        {"individual", Align::Left,
         [](const AppliedProbe& p) {
             return p.individual.empty() ? Cell::missing() : Cell::name(p.individual);
         }},
        {"encounter", Align::Left,
         [](const AppliedProbe& p) {
             return p.encounter.empty() ? Cell::missing() : Cell::name(p.encounter);
         }},
        {"note", Align::Left, [](const AppliedProbe& p) { return Cell::name(p.note); }},
    };
    return columns;
}

const std::vector<files::Column<AppliedPair>>& appliedPairColumns() {
    using files::Align;
    using files::Cell;
    static const std::vector<files::Column<AppliedPair>> columns = {
        {"encounter_a", Align::Left, [](const AppliedPair& p) { return Cell::name(p.encounterA); }},
        {"individual_a", Align::Left,
         [](const AppliedPair& p) { return Cell::name(p.individualA); }},
        {"encounter_b", Align::Left, [](const AppliedPair& p) { return Cell::name(p.encounterB); }},
        {"individual_b", Align::Left,
         [](const AppliedPair& p) { return Cell::name(p.individualB); }},
        {"decision", Align::Left,
         [](const AppliedPair& p) {
             return p.decision.empty() ? Cell::missing() : Cell::word(p.decision);
         }},
        {"note", Align::Left, [](const AppliedPair& p) { return Cell::name(p.note); }},
    };
    return columns;
}

std::string summaryLine(const ApplyReport& report) {
    return (report.dryRun ? "would apply: " : "applied: ") + countsText(report);
}

}  // namespace trel::decisions
