#include "duplicates/Parts.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>

#include "files/Csv.h"
#include "files/FileText.h"
#include "files/QuotedPath.h"

namespace trel::duplicates {
namespace {

// A part of a large catalogue's search may well pass the print files' limit.
constexpr std::size_t kMaxPartBytes = std::size_t{1} << 30;

std::optional<double> parseScore(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// A count of pairs: decimal digits alone.
std::optional<std::int32_t> parsePairs(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value < 0) return std::nullopt;
    return value;
}

}  // namespace

const std::vector<files::Column<DuplicateRow>>& duplicateColumns() {
    using files::Align;
    using files::Cell;
    using Row = const DuplicateRow&;
    static const std::vector<files::Column<DuplicateRow>> columns = {
        {"encounter_a", Align::Left, [](Row r) { return Cell::name(r.encounterA); }},
        {"individual_a", Align::Left, [](Row r) { return Cell::name(r.individualA); }},
        {"encounter_b", Align::Left, [](Row r) { return Cell::name(r.encounterB); }},
        {"individual_b", Align::Left, [](Row r) { return Cell::name(r.individualB); }},
        {"score_ab", Align::Right, [](Row r) { return Cell::number(r.scoreAB, 4); }},
        {"score_ba", Align::Right, [](Row r) { return Cell::number(r.scoreBA, 4); }},
        {"pairs_ab", Align::Right, [](Row r) { return Cell::count(r.pairsAB); }},
        {"pairs_ba", Align::Right, [](Row r) { return Cell::count(r.pairsBA); }},
        // The table states it in a line above its rows.
        {"scope", Align::Left, [](Row r) { return Cell::name(r.scope); }, files::Shown::NotInTable},
    };
    return columns;
}

PartRead parsePart(std::string_view text, std::string_view fileName) {
    const std::string name = files::quotedPath(fileName);
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    const std::optional<PartStamp> stamp = parsePartLine(text.substr(0, lineEnd));
    if (!stamp) {
        return {std::nullopt,
                {},
                name +
                    ": not a part of a sharded search (duplicates --shard I/N --format csv "
                    "writes one, its first line \"# trel-compare duplicates part I/N; ...\")"};
    }
    text.remove_prefix(std::min(lineEnd + 1, text.size()));
    std::vector<std::string> header;
    std::string headerText;  // for the error line
    for (const auto& column : duplicateColumns()) {
        header.push_back(column.name);
        headerText += (headerText.empty() ? "" : ",") + column.name;
    }
    const files::Result<std::vector<files::CsvRow>> records = files::parseCsv(text, fileName);
    if (!records.value) return {std::nullopt, {}, records.error};
    if (records.value->empty() || records.value->front() != header) {
        return {std::nullopt,
                {},
                name + ": not a part of a duplicate search: the header must be " + headerText};
    }
    std::vector<DuplicateRow> rows;
    for (std::size_t i = 1; i < records.value->size(); ++i) {
        const files::CsvRow& f = (*records.value)[i];
        const std::string where = name + ": row " + std::to_string(i) + ": ";
        if (f.size() != header.size())
            return {std::nullopt,
                    {},
                    where + "must have " + std::to_string(header.size()) + " fields, not " +
                        std::to_string(f.size())};
        const std::optional<double> ab = parseScore(f[4]), ba = parseScore(f[5]);
        if (!ab || !ba) {
            return {std::nullopt, {}, where + "the scores must be numbers, inf or nan"};
        }
        const std::optional<std::int32_t> pairsAB = parsePairs(f[6]), pairsBA = parsePairs(f[7]);
        if (!pairsAB || !pairsBA) {
            return {std::nullopt, {}, where + "the pairs must be whole numbers from 0"};
        }
        rows.push_back({f[0], f[1], f[2], f[3], *ab, *ba, *pairsAB, *pairsBA, f[8]});
    }
    return {std::move(rows), *stamp, {}};
}

MergedRows mergePartFiles(const std::vector<std::string>& paths) {
    std::vector<NamedPart> parts;
    for (const std::string& path : paths) {
        const files::FileText text = files::readRegularFile(path, kMaxPartBytes);
        if (!text.text) return {std::nullopt, files::quotedPath(path) + ": " + text.error};
        PartRead part = parsePart(*text.text, path);
        if (!part.rows) return {std::nullopt, part.error};
        parts.push_back({files::quotedPath(path), part.stamp, std::move(*part.rows)});
    }
    return mergeParts(parts);
}

}  // namespace trel::duplicates
