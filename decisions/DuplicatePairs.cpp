#include "decisions/DuplicatePairs.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Names.h"
#include "files/Csv.h"
#include "files/QuotedPath.h"

namespace trel::decisions {
namespace {

using catalogue::Catalogue;
using files::quotedPath;

enum class PairVerdict { Same, Different, Unsure, Undecided };

std::optional<PairVerdict> pairVerdictNamed(const std::string& word) {
    const std::string folded = catalogue::foldedName(word);
    if (folded == "same") return PairVerdict::Same;
    if (folded == "different") return PairVerdict::Different;
    if (folded == "unsure") return PairVerdict::Unsure;
    if (folded.empty()) return PairVerdict::Undecided;
    return std::nullopt;
}

const char* pairVerdictWord(PairVerdict verdict) {
    switch (verdict) {
        case PairVerdict::Same:
            return "same";
        case PairVerdict::Different:
            return "different";
        case PairVerdict::Unsure:
            return "unsure";
        case PairVerdict::Undecided:
            break;
    }
    return "";
}

}  // namespace

bool isDuplicatesReview(std::string_view text) {
    const std::size_t end = text.find_first_of(",\r\n");
    std::string first(text.substr(0, end));
    if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);  // a spreadsheet's BOM
    if (first.size() >= 2 && first.front() == '"' && first.back() == '"') {
        first = first.substr(1, first.size() - 2);
    }
    return catalogue::foldedName(first) == "encounter_a";
}

ApplyReport applyDuplicatePairs(const std::string& cataloguePath, const std::string& decisionsPath,
                                std::string_view text, const ApplyOptions& options) {
    ApplyReport report;
    report.dryRun = options.dryRun;
    report.duplicates = true;
    const std::string file = quotedPath(decisionsPath);
    files::Result<std::vector<files::CsvRow>> rows = files::parseCsv(text, decisionsPath);
    if (!rows.value) {
        report.faults.push_back(rows.error);
        return report;
    }
    std::map<std::string, std::size_t> column;
    const files::CsvRow& header = rows.value->front();
    for (std::size_t i = 0; i < header.size(); ++i) {
        column.emplace(catalogue::foldedName(header[i]), i);
    }
    for (const char* required :
         {"encounter_a", "individual_a", "encounter_b", "individual_b", "decision"}) {
        if (column.count(required) == 0) {
            report.faults.push_back(file + ": no \"" + std::string(required) +
                                    "\" column; a duplicates review names encounter_a, "
                                    "individual_a, encounter_b, individual_b and decision");
        }
    }
    if (!report.faults.empty()) return report;

    files::Result<Catalogue> opened = Catalogue::open(cataloguePath, catalogue::OpenMode::ReadOnly);
    if (!opened.value) {
        report.faults.push_back(opened.error);
        return report;
    }
    Catalogue& catalogue = *opened.value;
    const auto lookup = [&](auto result) {
        using Value = typename decltype(result.value)::value_type;
        if (!result.value) report.faults.push_back(result.error);
        return result.value ? std::move(*result.value) : Value{};
    };

    // joinedInto[name]: the individual an earlier row merged it into, followed to the end.
    std::map<std::string, std::string> joinedInto;
    const auto groupOf = [&](std::string name) {
        for (auto at = joinedInto.find(name); at != joinedInto.end(); at = joinedInto.find(name)) {
            name = at->second;
        }
        return name;
    };
    std::vector<catalogue::MergePair> merges;
    std::set<std::string> reviewers;
    for (std::size_t r = 1; r < rows.value->size(); ++r) {
        const files::CsvRow& fields = (*rows.value)[r];
        const auto field = [&](const char* name) -> std::string {
            const auto at = column.find(name);
            return at != column.end() && at->second < fields.size() ? fields[at->second] : "";
        };
        const std::string where = file + ": row " + std::to_string(r) + ": ";
        AppliedPair pair;
        pair.encounterA = field("encounter_a");
        pair.individualA = catalogue::trimmedName(field("individual_a"));
        pair.encounterB = field("encounter_b");
        pair.individualB = catalogue::trimmedName(field("individual_b"));
        const std::optional<PairVerdict> verdict = pairVerdictNamed(field("decision"));
        if (!verdict) {
            report.faults.push_back(where +
                                    "the decision must be same, different, unsure or empty, not " +
                                    quotedPath(field("decision")));
            continue;
        }
        pair.decision = pairVerdictWord(*verdict);
        if (*verdict != PairVerdict::Same) {
            if (*verdict == PairVerdict::Different) {
                pair.note = "kept apart";
                ++report.keptApart;
            } else {
                pair.note = *verdict == PairVerdict::Unsure ? "pending: unsure" : "pending";
                ++report.pending;
            }
            report.pairs.push_back(std::move(pair));
            continue;
        }
        // Each side: its individual in the catalogue, and its encounter under it.
        std::optional<std::string> names[2];
        bool sound = true;
        for (int side = 0; side < 2; ++side) {
            const std::string& named = side == 0 ? pair.individualA : pair.individualB;
            const std::string& encounter = side == 0 ? pair.encounterA : pair.encounterB;
            names[side] = lookup(catalogue.individualNamed(named));
            if (!names[side]) {
                report.faults.push_back(where + "no individual " + quotedPath(named) +
                                        " in the catalogue");
                sound = false;
                continue;
            }
            const std::optional<std::string> holder =
                lookup(catalogue.individualOfEncounter(encounter));
            if (!holder) {
                report.faults.push_back(where + "no encounter " + quotedPath(encounter) +
                                        " in the catalogue");
                sound = false;
            } else if (*holder != *names[side]) {
                report.faults.push_back(where + "encounter " + quotedPath(encounter) +
                                        " is not under " + quotedPath(named) + " but under " +
                                        quotedPath(*holder));
                sound = false;
            }
        }
        if (!sound) continue;
        if (*names[0] == *names[1]) {
            report.faults.push_back(where + quotedPath(pair.individualA) + " and " +
                                    quotedPath(pair.individualB) + " are already one individual, " +
                                    quotedPath(*names[0]));
            continue;
        }
        const std::string into = groupOf(*names[0]);
        const std::string from = groupOf(*names[1]);
        if (!field("reviewer").empty()) reviewers.insert(catalogue::trimmedName(field("reviewer")));
        if (into == from) {
            pair.note = "already one: " + quotedPath(into);
            report.pairs.push_back(std::move(pair));
            continue;
        }
        joinedInto[from] = into;
        merges.push_back({into, from});
        pair.note = "merged " + quotedPath(from) + " into " + quotedPath(into);
        ++report.merged;
        report.pairs.push_back(std::move(pair));
    }
    if (!report.faults.empty()) {
        report.pairs.clear();
        return report;
    }
    if (options.dryRun || merges.empty()) return report;

    catalogue::ChangeNote note;
    note.by = options.by;
    if (note.by.empty()) {
        for (const std::string& reviewer : reviewers) {
            note.by += (note.by.empty() ? "" : ", ") + reviewer;
        }
    }
    note.at = options.at;
    note.what = "apply";
    note.summary = "applied " + quotedPath(decisionsPath) + ": " + countsText(report);
    opened.value.reset();  // the checks' connection, before the one that writes
    files::Result<Catalogue> writable =
        Catalogue::open(cataloguePath, catalogue::OpenMode::ReadWrite);
    if (!writable.value) {
        report.faults.push_back(writable.error);
        return report;
    }
    const files::Result<std::size_t> moved = writable.value->merge(merges, note);
    if (!moved.value) report.faults.push_back(moved.error);
    return report;
}

}  // namespace trel::decisions
