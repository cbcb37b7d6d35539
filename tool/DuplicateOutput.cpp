#include "tool/DuplicateOutput.h"

#include <charconv>

#include "files/Csv.h"
#include "files/QuotedPath.h"

namespace trel::tool {

using files::quotedPath;

namespace {

using files::Align;
using files::Cell;
using Row = const evaluate::DuplicateRow&;

// Their names as they are in JSON too, bytes that are not UTF-8 replaced.
const std::vector<files::Column<evaluate::DuplicateRow>> kColumns = {
    {"encounter_a", Align::Left, [](Row r) { return Cell::name(r.encounterA); }},
    {"individual_a", Align::Left, [](Row r) { return Cell::name(r.individualA); }},
    {"encounter_b", Align::Left, [](Row r) { return Cell::name(r.encounterB); }},
    {"individual_b", Align::Left, [](Row r) { return Cell::name(r.individualB); }},
    {"score_ab", Align::Right, [](Row r) { return Cell::number(r.scoreAB, 4); }},
    {"score_ba", Align::Right, [](Row r) { return Cell::number(r.scoreBA, 4); }},
};

std::vector<std::string> header() {
    std::vector<std::string> names;
    for (const auto& column : kColumns) names.push_back(column.name);
    return names;
}

std::optional<double> parseScore(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<DuplicateFormat> duplicateFormatNamed(const std::string& name) {
    const std::optional<files::RowFormat> format = files::rowFormatNamed(name);
    if (format == files::RowFormat::Json) return std::nullopt;  // pairs stream: JSON lines
    return format;
}

void writeDuplicates(std::ostream& out, DuplicateFormat format,
                     const std::vector<evaluate::DuplicateRow>& rows) {
    files::RowWriter<evaluate::DuplicateRow> writer(out, format, kColumns,
                                                    files::JsonNames::Replaced);
    writer.header();
    for (const evaluate::DuplicateRow& row : rows) writer.row(row);
    writer.finish();
}

DuplicateCsv parseDuplicateCsv(std::string_view text, std::string_view fileName) {
    const std::string name = quotedPath(fileName);
    const files::Result<std::vector<files::CsvRow>> records = files::parseCsv(text, fileName);
    if (!records.value) return {std::nullopt, records.error};
    if (records.value->empty() || records.value->front() != header()) {
        return {std::nullopt, name +
                                  ": not a part of a duplicate search: the header must be "
                                  "encounter_a,individual_a,encounter_b,individual_b,score_ab,"
                                  "score_ba"};
    }
    std::vector<evaluate::DuplicateRow> rows;
    for (std::size_t i = 1; i < records.value->size(); ++i) {
        const files::CsvRow& f = (*records.value)[i];
        const std::string where = name + ": row " + std::to_string(i) + ": ";
        if (f.size() != kColumns.size())
            return {std::nullopt, where + "must have 6 fields, not " + std::to_string(f.size())};
        const std::optional<double> ab = parseScore(f[4]), ba = parseScore(f[5]);
        if (!ab || !ba) return {std::nullopt, where + "the scores must be numbers, inf or nan"};
        rows.push_back({f[0], f[1], f[2], f[3], *ab, *ba});
    }
    return {std::move(rows), {}};
}

}  // namespace trel::tool
