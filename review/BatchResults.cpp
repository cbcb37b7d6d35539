#include "review/BatchResults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "files/Csv.h"
#include "files/QuotedPath.h"

namespace trel::review {
namespace {

using nlohmann::json;

using Fields = files::CsvRow;

// A whole number from 1 (rank) or from 0 (pairs), as written.
template <class T>
std::optional<T> wholeNumber(std::string_view text, T least) {
    // from_chars accepts no leading space or plus sign and reports overflow, and the end check
    // refuses trailing text: "12" passes, while " 12", "12x" and "1.0" do not. For an unsigned T a
    // minus sign is an error as well.
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least) {
        return std::nullopt;
    }
    return value;
}

// A score or a margin as CSV writes it: any double, "inf" and "nan" included.
std::optional<double> decimal(std::string_view text) {
    // from_chars ignores the locale, so the decimal mark is a point everywhere. A value too large
    // for a double, such as 1e999, is refused rather than read as infinity.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace key = files::result_column;

// Each column of a CSV header by its name.
using Columns = std::map<std::string, std::size_t>;

Columns columnsOf(const Fields& header) {
    Columns column;
    for (std::size_t i = 0; i < header.size(); ++i) column.emplace(header[i], i);
    return column;
}

// The line naming the first of `names` that the header lacks, and the command that writes it.
std::optional<std::string> missingColumn(const Columns& column,
                                         std::initializer_list<const char*> names,
                                         const std::string& file, const char* writer) {
    for (const char* name : names) {
        if (!column.contains(name)) {
            return file + ": the header has no \"" + std::string(name) + "\" column (" + writer +
                   " writes it)";
        }
    }
    return std::nullopt;
}

// The line saying that a row's fields do not fit the header.
std::optional<std::string> wrongFieldCount(const Fields& row, const Fields& header,
                                           const std::string& where) {
    if (row.size() == header.size()) return std::nullopt;
    return where + " has " + std::to_string(row.size()) + " fields; the header has " +
           std::to_string(header.size());
}

ResultsRead csvResults(std::string_view text, const std::string& file) {
    files::Result<std::vector<Fields>> csv = files::parseCsv(text, file);
    if (!csv.value) return {std::nullopt, csv.error};
    const std::vector<Fields>& records = *csv.value;
    if (records.empty()) return {std::nullopt, file + ": no header row"};
    const Fields& header = records.front();
    Columns column = columnsOf(header);
    // The columns a row cannot be read without; the others may be missing or are passed over.
    if (auto missing = missingColumn(
            column,
            {key::kProbe, key::kRank, key::kIndividual, key::kEncounter, key::kScore, key::kPairs},
            file, "identify --format csv")) {
        return {std::nullopt, *missing};
    }
    const auto margin = column.find(key::kMargin);
    const auto decision = column.find(key::kDecision);
    const auto looksLike = column.find(key::kLooksLike);

    std::vector<ResultRow> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Fields& f = records[r];
        const std::string where = file + ": row " + std::to_string(r + 1);
        if (auto wrong = wrongFieldCount(f, header, where)) return {std::nullopt, *wrong};
        ResultRow row;
        row.probe = f[column[key::kProbe]];
        row.individual = f[column[key::kIndividual]];
        row.encounter = f[column[key::kEncounter]];
        const auto rank = wholeNumber<std::size_t>(f[column[key::kRank]], 1);
        const auto pairs = wholeNumber<std::int32_t>(f[column[key::kPairs]], 0);
        const auto score = decimal(f[column[key::kScore]]);
        if (!rank) return {std::nullopt, where + ": rank must be a whole number from 1"};
        if (!pairs) return {std::nullopt, where + ": pairs must be a whole number from 0"};
        if (!score) return {std::nullopt, where + ": score must be a number (or inf, nan)"};
        row.rank = *rank;
        row.pairs = *pairs;
        row.score = *score;
        if (margin != column.end() && !f[margin->second].empty()) {
            row.margin = decimal(f[margin->second]);
            if (!row.margin) return {std::nullopt, where + ": margin must be a number or empty"};
        }
        if (decision != column.end() && !f[decision->second].empty()) {
            row.decision = f[decision->second];
        }
        if (looksLike != column.end() && !f[looksLike->second].empty()) {
            row.looksLike = f[looksLike->second];
        }
        rows.push_back(std::move(row));
    }
    return {std::move(rows), {}};
}

// A row's fields from a JSON object, or what is wrong with it; `probe` stands in for a missing
// "probe" (the document form names it once per probe).
std::optional<std::string> jsonRow(const json& object, const std::string* probe, ResultRow& row) {
    if (!object.is_object()) return "must be an object";
    auto text = [&object](const char* key, std::string& out) -> bool {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    if (probe) {
        row.probe = *probe;
    } else if (!text(key::kProbe, row.probe)) {
        return "\"probe\" must be a string";
    }
    // A look-alike names another probe of the batch in place of an individual and encounter.
    if (std::string other; text(key::kLooksLike, other)) {
        row.looksLike = std::move(other);
    } else if (!text(key::kIndividual, row.individual)) {
        return "\"individual\" must be a string";
    } else if (!text(key::kEncounter, row.encounter)) {
        return "\"encounter\" must be a string";
    }
    if (std::string decision; text(key::kDecision, decision)) row.decision = std::move(decision);
    const auto rank = object.find(key::kRank);
    if (rank == object.end() || !rank->is_number_unsigned() || rank->get<std::size_t>() < 1) {
        return "\"rank\" must be a whole number from 1";
    }
    row.rank = rank->get<std::size_t>();
    const auto pairs = object.find(key::kPairs);
    if (pairs == object.end() || !pairs->is_number_unsigned() ||
        pairs->get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) {
        return "\"pairs\" must be a whole number from 0";
    }
    row.pairs = pairs->get<std::int32_t>();
    // JSON has no infinity or not-a-number: null stands for a score that is neither finite.
    const auto score = object.find(key::kScore);
    if (score == object.end() || !(score->is_number() || score->is_null())) {
        return "\"score\" must be a number or null";
    }
    row.score = score->is_null() ? std::numeric_limits<double>::quiet_NaN() : score->get<double>();
    const auto margin = object.find(key::kMargin);
    if (margin != object.end() && margin->is_number()) row.margin = margin->get<double>();
    return std::nullopt;
}

ResultsRead jsonResults(std::string_view text, const std::string& file) {
    // The document form: {"probes": [{"probe": ..., "ranking": [rows]}, ...]}.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_discarded() && document.is_object() && document.contains("probes")) {
        const json& probes = document["probes"];
        if (!probes.is_array()) return {std::nullopt, file + ": \"probes\" must be a list"};
        std::vector<ResultRow> rows;
        for (std::size_t p = 0; p < probes.size(); ++p) {
            const std::string where = file + ": probe " + std::to_string(p + 1);
            const json& entry = probes[p];
            if (!entry.is_object() || !entry.contains("probe") || !entry["probe"].is_string() ||
                !entry.contains("ranking") || !entry["ranking"].is_array()) {
                return {std::nullopt, where + ": must hold \"probe\" and a \"ranking\" list"};
            }
            const std::string probe = entry["probe"].get<std::string>();
            for (std::size_t r = 0; r < entry["ranking"].size(); ++r) {
                ResultRow row;
                if (auto problem = jsonRow(entry["ranking"][r], &probe, row)) {
                    return {std::nullopt,
                            where + ", row " + std::to_string(r + 1) + ": " + *problem};
                }
                rows.push_back(std::move(row));
            }
            const auto alike = entry.find("looksLike");
            if (alike == entry.end()) continue;
            if (!alike->is_array()) {
                return {std::nullopt, where + ": \"looksLike\" must be a list"};
            }
            for (std::size_t r = 0; r < alike->size(); ++r) {
                const std::string at = where + ", look-alike " + std::to_string(r + 1) + ": ";
                const json& object = (*alike)[r];
                const auto other = object.find(key::kLooksLike);  // end() but in an object
                if (other == object.end() || !other->is_string()) {
                    return {std::nullopt, at + "\"looks_like\" must be a string"};
                }
                ResultRow row;
                if (auto problem = jsonRow(object, &probe, row)) {
                    return {std::nullopt, at + *problem};
                }
                rows.push_back(std::move(row));
            }
        }
        return {std::move(rows), {}};
    }

    // JSON lines: one row per line; blank lines are none.
    std::vector<ResultRow> rows;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        const std::string where = file + ": line " + std::to_string(lineNumber);
        const json object = json::parse(line.begin(), line.end(), nullptr, false);
        if (object.is_discarded()) return {std::nullopt, where + ": not valid JSON"};
        ResultRow row;
        if (auto problem = jsonRow(object, nullptr, row)) {
            return {std::nullopt, where + ": " + *problem};
        }
        rows.push_back(std::move(row));
    }
    return {std::move(rows), {}};
}

// The text after any "#" lines and a byte order mark.
std::string_view afterComments(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (text.starts_with('#')) {
        const std::size_t end = text.find('\n');
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return text;
}

namespace pair_column {
constexpr const char* kEncounterA = "encounter_a";
constexpr const char* kIndividualA = "individual_a";
constexpr const char* kEncounterB = "encounter_b";
constexpr const char* kIndividualB = "individual_b";
constexpr const char* kScoreAB = "score_ab";
constexpr const char* kScoreBA = "score_ba";
constexpr const char* kPairsAB = "pairs_ab";
constexpr const char* kPairsBA = "pairs_ba";
}  // namespace pair_column

}  // namespace

bool isDuplicatesCsv(std::string_view text) {
    return afterComments(text).starts_with(pair_column::kEncounterA);
}

PairsRead parseDuplicates(std::string_view text, std::string_view fileName) {
    namespace n = pair_column;
    const std::string file = files::quotedPath(fileName);
    files::Result<std::vector<Fields>> csv = files::parseCsv(afterComments(text), file);
    if (!csv.value) return {std::nullopt, csv.error};
    const std::vector<Fields>& records = *csv.value;
    if (records.size() < 2) return {std::nullopt, file + ": holds no pairs"};
    const Fields& header = records.front();
    Columns column = columnsOf(header);
    if (auto missing = missingColumn(column,
                                     {n::kEncounterA, n::kIndividualA, n::kEncounterB,
                                      n::kIndividualB, n::kScoreAB, n::kScoreBA},
                                     file, "duplicates --format csv")) {
        return {std::nullopt, *missing};
    }
    const bool withPairs = column.contains(n::kPairsAB) && column.contains(n::kPairsBA);
    std::vector<ProbeReview> pairs;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Fields& f = records[r];
        const std::string where = file + ": row " + std::to_string(r + 1);
        if (auto wrong = wrongFieldCount(f, header, where)) return {std::nullopt, *wrong};
        const auto scoreAB = decimal(f[column[n::kScoreAB]]);
        const auto scoreBA = decimal(f[column[n::kScoreBA]]);
        if (!scoreAB || !scoreBA) {
            return {std::nullopt, where + ": score_ab and score_ba must be numbers (or inf, nan)"};
        }
        std::optional<std::int32_t> pairsAB = 0, pairsBA = 0;
        if (withPairs) {
            pairsAB = wholeNumber<std::int32_t>(f[column[n::kPairsAB]], 0);
            pairsBA = wholeNumber<std::int32_t>(f[column[n::kPairsBA]], 0);
            if (!pairsAB || !pairsBA) {
                return {std::nullopt, where + ": pairs_ab and pairs_ba must be whole numbers"};
            }
        }
        const std::string& encounterA = f[column[n::kEncounterA]];
        const std::string& encounterB = f[column[n::kEncounterB]];
        if (encounterA.find('\0') != std::string::npos ||
            encounterB.find('\0') != std::string::npos) {
            return {std::nullopt, where + ": an encounter holds a NUL character"};
        }
        ResultRow row;
        row.probe = encounterA;
        row.rank = 1;
        row.individual = f[column[n::kIndividualB]];
        row.encounter = encounterB;
        row.score = *scoreAB;
        row.pairs = *pairsAB;
        Candidate candidate(std::move(row));
        candidate.reverseScore = *scoreBA;
        candidate.reversePairs = *pairsBA;
        ProbeReview pair;
        pair.probe = encounterA;
        pair.individual = f[column[n::kIndividualA]];
        pair.candidates.push_back(std::move(candidate));
        pairs.push_back(std::move(pair));
    }
    return {std::move(pairs), {}};
}

ResultsRead parseResults(std::string_view text, std::string_view fileName) {
    const std::string file = files::quotedPath(fileName);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {std::nullopt, file + ": holds no results"};
    const std::string_view firstLine = text.substr(first, text.find('\n', first) - first);
    if (text[first] != '{' && firstLine.find('\t') != std::string_view::npos &&
        firstLine.find(',') == std::string_view::npos) {
        return {std::nullopt,
                file + ": tab-separated; give identify's --format csv, jsonl or json"};
    }
    ResultsRead read = text[first] == '{' ? jsonResults(text, file) : csvResults(text, file);
    if (read.rows && read.rows->empty()) return {std::nullopt, file + ": holds no results"};
    // A path is opened by its bytes up to a NUL: such a row would name some other file.
    for (std::size_t r = 0; read.rows && r < read.rows->size(); ++r) {
        const ResultRow& row = (*read.rows)[r];
        if (row.probe.find('\0') != std::string::npos ||
            row.encounter.find('\0') != std::string::npos) {
            return {std::nullopt, file + ": result " + std::to_string(r + 1) +
                                      ": a probe or encounter path holds a NUL character"};
        }
    }
    return read;
}

std::vector<ProbeReview> groupByProbe(const std::vector<ResultRow>& rows, std::size_t top) {
    std::vector<ProbeReview> probes;
    std::map<std::string, std::size_t> at;
    for (const ResultRow& row : rows) {
        const auto [it, added] = at.emplace(row.probe, probes.size());
        if (added) {
            probes.emplace_back();
            probes.back().probe = row.probe;
        }
        ProbeReview& probe = probes[it->second];
        if (row.looksLike) {
            probe.lookAlikes.push_back(row);
            continue;
        }
        if (row.decision && !probe.decision) probe.decision = row.decision;
        probe.candidates.emplace_back(row);
    }
    const auto byRank = [](const ResultRow& a, const ResultRow& b) { return a.rank < b.rank; };
    for (ProbeReview& probe : probes) {
        std::stable_sort(probe.candidates.begin(), probe.candidates.end(), byRank);
        std::stable_sort(probe.lookAlikes.begin(), probe.lookAlikes.end(), byRank);
        if (top != 0 && probe.candidates.size() > top) probe.candidates.resize(top);
    }
    return probes;
}

}  // namespace trel::review
