#include "duplicates/DuplicateRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace trel::duplicates {
namespace {

// A total order on scores: numbers ascending (+inf last of them), then not-a-number.
bool scoreBefore(double x, double y) {
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return x < y;
}

// The worse and the better of the pair's two scores.
std::pair<double, double> ordered(const DuplicateRow& row) {
    return scoreBefore(row.scoreAB, row.scoreBA) ? std::pair{row.scoreBA, row.scoreAB}
                                                 : std::pair{row.scoreAB, row.scoreBA};
}

}  // namespace

bool rowBefore(const DuplicateRow& x, const DuplicateRow& y) {
    const auto [xWorse, xBetter] = ordered(x);
    const auto [yWorse, yBetter] = ordered(y);
    if (scoreBefore(xWorse, yWorse)) return true;
    if (scoreBefore(yWorse, xWorse)) return false;
    if (scoreBefore(xBetter, yBetter)) return true;
    if (scoreBefore(yBetter, xBetter)) return false;
    return std::tie(x.encounterA, x.encounterB) < std::tie(y.encounterA, y.encounterB);
}

void sortRows(std::vector<DuplicateRow>& rows) {
    std::sort(rows.begin(), rows.end(), rowBefore);
}

std::string searchText(double below, std::int32_t minPairs, const MatchSettings& settings) {
    auto number = [](double x) {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, x).ptr);
    };
    return "below=" + number(below) + " min-pairs=" + std::to_string(minPairs) +
           " mode=" + std::to_string(settings.mode) + " spread=" + number(settings.spreadFactor) +
           " ratio=" + number(settings.ratioTestFactor) + " area=" + number(settings.minAreaRatio) +
           " angle=" + number(settings.maxAngleDiff) + " axis=" + number(settings.minAxisRatio) +
           " value=" + number(settings.maxValueDiff);
}

namespace {
constexpr std::string_view kPartStart = "# trel-compare duplicates part ";
constexpr std::string_view kCatalogueField = "; catalogue ";
}  // namespace

std::string partLine(const PartStamp& stamp) {
    return std::string(kPartStart) + std::to_string(stamp.shard.index + 1) + "/" +
           std::to_string(stamp.shard.count) + std::string(kCatalogueField) + stamp.catalogue +
           "; " + stamp.search;
}

std::optional<PartStamp> parsePartLine(std::string_view line) {
    if (line.substr(0, kPartStart.size()) != kPartStart) return std::nullopt;
    line.remove_prefix(kPartStart.size());
    const std::size_t catalogue = line.find(kCatalogueField);
    if (catalogue == std::string_view::npos) return std::nullopt;
    const std::optional<Shard> shard = parseShard(line.substr(0, catalogue));
    line.remove_prefix(catalogue + kCatalogueField.size());
    const std::size_t search = line.find("; ");
    if (!shard || search == std::string_view::npos) return std::nullopt;
    return PartStamp{*shard, std::string(line.substr(0, search)),
                     std::string(line.substr(search + 2))};
}

MergedRows mergeParts(const std::vector<NamedPart>& parts) {
    if (parts.empty()) return {std::vector<DuplicateRow>{}, {}};
    const NamedPart& first = parts.front();
    const std::size_t count = first.stamp.shard.count;
    std::map<std::size_t, const std::string*> partOfShard;
    for (const NamedPart& part : parts) {
        const PartStamp& stamp = part.stamp;
        std::string differs;
        if (stamp.catalogue != first.stamp.catalogue) differs = "another catalogue";
        if (stamp.search != first.stamp.search) differs = "other settings (" + stamp.search + ")";
        if (stamp.shard.count != count)
            differs = "a split into " + std::to_string(stamp.shard.count);
        if (!differs.empty()) {
            return {std::nullopt,
                    part.name + ": a part of another search than " + first.name + ": " + differs};
        }
        const auto [at, added] = partOfShard.try_emplace(stamp.shard.index, &part.name);
        if (!added) {
            return {std::nullopt, part.name + ": shard " + std::to_string(stamp.shard.index + 1) +
                                      "/" + std::to_string(count) + " is also " + *at->second};
        }
    }
    for (std::size_t shard = 0; shard < count; ++shard) {
        if (!partOfShard.contains(shard)) {
            return {std::nullopt, first.name + ": shard " + std::to_string(shard + 1) + "/" +
                                      std::to_string(count) + " of its search is missing (" +
                                      std::to_string(parts.size()) + " of " +
                                      std::to_string(count) + " parts given)"};
        }
    }

    std::map<std::pair<std::string, std::string>, const std::string*> partOf;
    std::vector<DuplicateRow> rows;
    const NamedPart* scoped = nullptr;  // the first part with a row, which states the scope
    for (const NamedPart& part : parts) {
        for (const DuplicateRow& row : part.rows) {
            // One scope for the whole search: the catalogue's fingerprint does not tell apart two
            // scopes that keep the same encounters.
            if (scoped == nullptr) scoped = &part;
            if (row.scope != scoped->rows.front().scope) {
                return {std::nullopt, part.name + ": a part of another search than " +
                                          scoped->name + ": the scope \"" + row.scope + "\""};
            }
            // One pair whichever way round it is written.
            auto key = std::minmax(row.encounterA, row.encounterB);
            const auto [at, added] = partOf.try_emplace({key.first, key.second}, &part.name);
            if (!added) {
                return {std::nullopt, part.name + ": the pair " + row.encounterA + ", " +
                                          row.encounterB + " is also in " + *at->second};
            }
            rows.push_back(row);
        }
    }
    sortRows(rows);
    return {std::move(rows), {}};
}

}  // namespace trel::duplicates
