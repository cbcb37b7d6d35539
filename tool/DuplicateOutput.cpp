#include "tool/DuplicateOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "catalogue/Csv.h"
#include "duplicates/Parts.h"
#include "tool/NumberText.h"
#include "tool/QuotedPath.h"

namespace trel::tool {
namespace {

std::vector<std::string> fieldsOf(const duplicates::DuplicateRow& row) {
    return {row.encounterA,  row.individualA,           row.encounterB,
            row.individualB, shortestText(row.scoreAB), shortestText(row.scoreBA)};
}

nlohmann::ordered_json jsonNumber(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

void writeTable(std::ostream& out, const std::vector<duplicates::DuplicateRow>& rows) {
    std::vector<std::vector<std::string>> cells{duplicates::duplicateColumns()};
    for (const duplicates::DuplicateRow& r : rows) {
        cells.push_back({quotedPath(r.encounterA), quotedPath(r.individualA),
                         quotedPath(r.encounterB), quotedPath(r.individualB),
                         fixedText(r.scoreAB, 4), fixedText(r.scoreBA, 4)});
    }
    std::vector<std::size_t> width(duplicates::duplicateColumns().size(), 0);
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
                     const std::vector<duplicates::DuplicateRow>& rows) {
    switch (format) {
        case DuplicateFormat::Table:
            writeTable(out, rows);
            return;
        case DuplicateFormat::Csv:
        case DuplicateFormat::Tsv: {
            const char separator = format == DuplicateFormat::Csv ? ',' : '\t';
            out << catalogue::csvRecord(duplicates::duplicateColumns(), separator);
            for (const duplicates::DuplicateRow& r : rows)
                out << catalogue::csvRecord(fieldsOf(r), separator);
            return;
        }
        case DuplicateFormat::Jsonl:
            for (const duplicates::DuplicateRow& r : rows) {
                const nlohmann::ordered_json j = {
                    {"encounter_a", r.encounterA},       {"individual_a", r.individualA},
                    {"encounter_b", r.encounterB},       {"individual_b", r.individualB},
                    {"score_ab", jsonNumber(r.scoreAB)}, {"score_ba", jsonNumber(r.scoreBA)}};
                out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
            }
            return;
    }
}

}  // namespace trel::tool
