#include "tool/DuplicateOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "files/Csv.h"
#include "files/NumberText.h"
#include "files/QuotedPath.h"

namespace trel::tool {

using files::displayWidth;
using files::fixedText;
using files::quotedPath;
using files::shortestText;

namespace {

const std::vector<std::string> kHeader{"encounter_a",  "individual_a", "encounter_b",
                                       "individual_b", "score_ab",     "score_ba"};

std::optional<double> parseScore(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::vector<std::string> fieldsOf(const evaluate::DuplicateRow& row) {
    return {row.encounterA,  row.individualA,           row.encounterB,
            row.individualB, shortestText(row.scoreAB), shortestText(row.scoreBA)};
}

nlohmann::ordered_json jsonNumber(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

void writeTable(std::ostream& out, const std::vector<evaluate::DuplicateRow>& rows) {
    std::vector<std::vector<std::string>> cells{kHeader};
    for (const evaluate::DuplicateRow& r : rows) {
        cells.push_back({quotedPath(r.encounterA), quotedPath(r.individualA),
                         quotedPath(r.encounterB), quotedPath(r.individualB),
                         fixedText(r.scoreAB, 4), fixedText(r.scoreBA, 4)});
    }
    std::vector<std::size_t> width(kHeader.size(), 0);
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], displayWidth(row[c]));
    }
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string fill(width[c] - displayWidth(row[c]), ' ');
            const bool number = c >= 4;  // scores right-aligned, names left-aligned
            line += number ? fill + row[c] : row[c] + (c + 1 < row.size() ? fill : "");
            if (c + 1 < row.size()) line += "  ";
        }
        out << line << '\n';
    }
}

}  // namespace

std::optional<DuplicateFormat> duplicateFormatNamed(const std::string& name) {
    if (name == "table") return DuplicateFormat::Table;
    if (name == "csv") return DuplicateFormat::Csv;
    if (name == "tsv") return DuplicateFormat::Tsv;
    if (name == "jsonl") return DuplicateFormat::Jsonl;
    return std::nullopt;
}

void writeDuplicates(std::ostream& out, DuplicateFormat format,
                     const std::vector<evaluate::DuplicateRow>& rows) {
    switch (format) {
        case DuplicateFormat::Table:
            writeTable(out, rows);
            return;
        case DuplicateFormat::Csv:
        case DuplicateFormat::Tsv: {
            const char separator = format == DuplicateFormat::Csv ? ',' : '\t';
            out << files::csvRecord(kHeader, separator);
            for (const evaluate::DuplicateRow& r : rows)
                out << files::csvRecord(fieldsOf(r), separator);
            return;
        }
        case DuplicateFormat::Jsonl:
            for (const evaluate::DuplicateRow& r : rows) {
                const nlohmann::ordered_json j = {
                    {"encounter_a", r.encounterA},       {"individual_a", r.individualA},
                    {"encounter_b", r.encounterB},       {"individual_b", r.individualB},
                    {"score_ab", jsonNumber(r.scoreAB)}, {"score_ba", jsonNumber(r.scoreBA)}};
                out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
            }
            return;
    }
}

DuplicateCsv parseDuplicateCsv(std::string_view text, std::string_view fileName) {
    const std::string name = quotedPath(fileName);
    const files::Result<std::vector<files::CsvRow>> records = files::parseCsv(text, fileName);
    if (!records.value) return {std::nullopt, records.error};
    if (records.value->empty() || records.value->front() != kHeader) {
        return {std::nullopt, name +
                                  ": not a part of a duplicate search: the header must be "
                                  "encounter_a,individual_a,encounter_b,individual_b,score_ab,"
                                  "score_ba"};
    }
    std::vector<evaluate::DuplicateRow> rows;
    for (std::size_t i = 1; i < records.value->size(); ++i) {
        const files::CsvRow& f = (*records.value)[i];
        const std::string where = name + ": row " + std::to_string(i) + ": ";
        if (f.size() != kHeader.size())
            return {std::nullopt, where + "must have 6 fields, not " + std::to_string(f.size())};
        const std::optional<double> ab = parseScore(f[4]), ba = parseScore(f[5]);
        if (!ab || !ba) return {std::nullopt, where + "the scores must be numbers, inf or nan"};
        rows.push_back({f[0], f[1], f[2], f[3], *ab, *ba});
    }
    return {std::move(rows), {}};
}

}  // namespace trel::tool
