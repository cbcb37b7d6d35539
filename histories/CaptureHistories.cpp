#include "histories/CaptureHistories.h"

#include <algorithm>

#include "files/Counted.h"

namespace trel::histories {
namespace {

using catalogue::Field;

}  // namespace

std::string IndividualHistory::history() const {
    std::string text;
    text.reserve(counts.size());
    for (const std::size_t count : counts) text += count == 0 ? '0' : '1';
    return text;
}

bool isGroupField(Field field) {
    return field == Field::Site || field == Field::Side || field == Field::Observer ||
           field == Field::Quality;
}

Result<Field> parseGroupField(std::string_view name) {
    const auto field = catalogue::fieldForColumn(catalogue::trimSpaces(name));
    if (!field || !isGroupField(*field)) {
        return {std::nullopt, "--groups " + catalogue::quotedValue(name) +
                                  ": takes site, side, observer or quality"};
    }
    return {*field, ""};
}

Histories buildHistories(std::span<const Sighting> sightings, std::vector<Occasion> occasions,
                         const HistoryOptions& options) {
    Histories result;
    result.occasions = std::move(occasions);
    result.groupBy = options.groupBy;
    result.scope = options.scope.text();

    std::map<std::string, IndividualHistory> seen;
    std::set<std::string> inScope;
    // Coordinates summed per site, divided once at the end.
    std::map<std::string, SitePosition> sums;
    for (const Sighting& sighting : sightings) {
        const catalogue::EncounterFields& fields = sighting.fields;
        if (!options.scope.matches(fields)) {
            ++result.outOfScope;
            continue;
        }
        inScope.insert(sighting.individual);
        if (!fields.date) {
            ++result.withoutDate;
            continue;
        }
        const CalendarDate day = fields.date->day;
        const auto occasion = occasionOf(result.occasions, day);
        if (!occasion) {
            ++result.outsideOccasions;
            continue;
        }
        ++result.counted;
        auto [at, added] = seen.try_emplace(sighting.individual);
        IndividualHistory& history = at->second;
        if (added) {
            history.name = sighting.individual;
            history.counts.assign(result.occasions.size(), 0);
            history.firstSeen = day;
            history.lastSeen = day;
        }
        ++history.counts[*occasion];
        // The group is the field at first capture; on a tie, the encounter given first.
        if (added || day < history.firstSeen) {
            history.group = options.groupBy ? catalogue::fieldText(fields, *options.groupBy) : "";
        }
        history.firstSeen = std::min(history.firstSeen, day);
        history.lastSeen = std::max(history.lastSeen, day);
        if (fields.site.empty()) {
            ++result.countedWithoutSite;
            continue;
        }
        history.sites.insert(fields.site);
        history.detections.emplace(*occasion, fields.site);
        SitePosition& sum = sums[fields.site];
        if (fields.latitude && fields.longitude) {
            sum.latitude += *fields.latitude;
            sum.longitude += *fields.longitude;
            ++sum.encounters;
        }
    }

    std::set<std::string> groups;
    for (auto& [name, history] : seen) {
        if (options.groupBy) groups.insert(history.group);
        result.individuals.push_back(std::move(history));
    }
    result.groups.assign(groups.begin(), groups.end());
    result.individualsLeftOut = inScope.size() - result.individuals.size();
    for (auto& [site, sum] : sums) {
        if (sum.encounters != 0) {
            const auto n = static_cast<double>(sum.encounters);
            sum.latitude /= n;
            sum.longitude /= n;
        }
        result.sites.emplace(site, sum);
    }
    return result;
}

std::optional<std::pair<CalendarDate, CalendarDate>> dateRange(std::span<const Sighting> sightings,
                                                               const catalogue::Scope& scope) {
    std::optional<std::pair<CalendarDate, CalendarDate>> range;
    for (const Sighting& sighting : sightings) {
        if (!sighting.fields.date || !scope.matches(sighting.fields)) continue;
        const CalendarDate day = sighting.fields.date->day;
        if (!range) {
            range.emplace(day, day);
        } else {
            range->first = std::min(range->first, day);
            range->second = std::max(range->second, day);
        }
    }
    return range;
}

Result<std::vector<Occasion>> binsOverSightings(Every every, std::optional<CalendarDate> from,
                                                std::optional<CalendarDate> to,
                                                std::span<const Sighting> sightings,
                                                const catalogue::Scope& scope) {
    if (!from || !to) {
        const auto range = dateRange(sightings, scope);
        if (!range) {
            return {std::nullopt, "no encounter in scope (" + scope.text() +
                                      ") has a date to start the bins from; give --from and --to"};
        }
        if (!from) from = range->first;
        if (!to) to = range->second;
    }
    return binOccasions(every, *from, *to);
}

std::string summaryText(const Histories& histories) {
    std::string text =
        files::counted(histories.individuals.size(), "individual") + " on " +
        files::counted(histories.occasions.size(), "occasion") + " from " +
        files::counted(histories.counted, "encounter") +
        "; left out: " + std::to_string(histories.withoutDate) + " without a date, " +
        std::to_string(histories.outsideOccasions) + " outside the occasions, " +
        files::counted(histories.individualsLeftOut, "individual") + " seen on no occasion";
    if (histories.outOfScope != 0) {
        text += ", " + std::to_string(histories.outOfScope) + " outside the scope";
    }
    return text;
}

}  // namespace trel::histories
