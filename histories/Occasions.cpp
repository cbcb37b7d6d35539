#include "histories/Occasions.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>
#include <tuple>

namespace trel::histories {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

CalendarDate plusDays(CalendarDate day, long count) {
    return CalendarDate{sys_days{day} + days{count}};
}

// The first day of the calendar month (or year) after the one holding `day`.
CalendarDate nextPeriod(CalendarDate day, Every::Unit unit) {
    const CalendarDate first{day.year(),
                             unit == Every::Unit::Year ? std::chrono::January : day.month(),
                             std::chrono::day{1}};
    if (unit == Every::Unit::Year) return first + std::chrono::years{1};
    return first + std::chrono::months{1};
}

std::string periodName(CalendarDate day, Every::Unit unit) {
    const std::string iso = catalogue::isoDate(day);
    switch (unit) {
        case Every::Unit::Days:
            return iso;
        case Every::Unit::Month:
            return iso.substr(0, 7);
        case Every::Unit::Year:
            return iso.substr(0, 4);
    }
    return iso;
}

}  // namespace

Result<std::vector<Occasion>> occasionsFromRows(const std::vector<std::vector<std::string>>& rows,
                                                std::string_view fileName) {
    const std::string file(fileName);
    if (rows.empty()) return {std::nullopt, file + ": no occasions (expected occasion,start,end)"};
    const auto& header = rows.front();
    const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
        const auto at = std::find_if(header.begin(), header.end(), [&](const std::string& cell) {
            return catalogue::trimSpaces(cell) == name;
        });
        if (at == header.end()) return std::nullopt;
        return static_cast<std::size_t>(at - header.begin());
    };
    const auto nameColumn = column("occasion");
    const auto startColumn = column("start");
    const auto endColumn = column("end");
    if (!nameColumn || !startColumn || !endColumn) {
        return {std::nullopt, file + ": row 1: expected the columns occasion, start and end"};
    }
    if (rows.size() == 1) return {std::nullopt, file + ": no occasions after the header"};
    if (rows.size() - 1 > kMaxOccasions) {
        return {std::nullopt, file + ": more than " + std::to_string(kMaxOccasions) + " occasions"};
    }

    std::vector<Occasion> occasions;
    std::set<std::string> names;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const std::string at = file + ": row " + std::to_string(r + 1) + ": ";
        const auto cell = [&](std::size_t c) {
            return c < row.size() ? catalogue::trimSpaces(row[c]) : std::string_view{};
        };
        const std::string_view name = cell(*nameColumn);
        if (name.empty()) return {std::nullopt, at + "the occasion has no name"};
        if (catalogue::hasControlCharacter(name)) {
            return {std::nullopt,
                    at + "occasion " + catalogue::quotedValue(name) + " holds a control character"};
        }
        if (!names.insert(std::string(name)).second) {
            return {std::nullopt,
                    at + "occasion " + catalogue::quotedValue(name) + " is named twice"};
        }
        Occasion occasion{std::string(name), {}, {}};
        for (const auto& [c, label, day] : {std::tuple{*startColumn, "start", &occasion.first},
                                            std::tuple{*endColumn, "end", &occasion.last}}) {
            const auto parsed = catalogue::parseIsoDate(cell(c));
            if (!parsed) {
                return {std::nullopt, at + label + " " + catalogue::quotedValue(cell(c)) +
                                          " is not a date (YYYY-MM-DD)"};
            }
            *day = *parsed;
        }
        if (occasion.last < occasion.first) {
            return {std::nullopt, at + "end " + catalogue::isoDate(occasion.last) +
                                      " is before start " + catalogue::isoDate(occasion.first)};
        }
        if (!occasions.empty() && occasion.first <= occasions.back().last) {
            return {std::nullopt, at + "start " + catalogue::isoDate(occasion.first) +
                                      " is not after the end of occasion " +
                                      catalogue::quotedValue(occasions.back().name) + " (" +
                                      catalogue::isoDate(occasions.back().last) +
                                      "): occasions must be in time order and must not overlap"};
        }
        occasions.push_back(std::move(occasion));
    }
    return {std::move(occasions), ""};
}

Result<Every> parseEvery(std::string_view text) {
    if (text == "month") return {Every{Every::Unit::Month, 0}, ""};
    if (text == "year") return {Every{Every::Unit::Year, 0}, ""};
    constexpr int kMaxDays = 3660;  // ten years: a longer bin is better said as years
    int count = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (error == std::errc{} && stop + 1 == end && *stop == 'd' && count >= 1 &&
        count <= kMaxDays) {
        return {Every{Every::Unit::Days, count}, ""};
    }
    return {std::nullopt, "--every " + catalogue::quotedValue(text) +
                              ": expected a number of days (1d to 3660d), month or year"};
}

Result<std::vector<Occasion>> binOccasions(Every every, CalendarDate from, CalendarDate to) {
    if (to < from) {
        return {std::nullopt,
                "--to " + catalogue::isoDate(to) + " is before --from " + catalogue::isoDate(from)};
    }
    std::vector<Occasion> occasions;
    for (CalendarDate first = from; first <= to;) {
        if (occasions.size() == kMaxOccasions) {
            return {std::nullopt, "from " + catalogue::isoDate(from) + " to " +
                                      catalogue::isoDate(to) + " makes more than " +
                                      std::to_string(kMaxOccasions) + " occasions"};
        }
        const CalendarDate next = every.unit == Every::Unit::Days ? plusDays(first, every.days)
                                                                  : nextPeriod(first, every.unit);
        const CalendarDate last = std::min(plusDays(next, -1), to);
        occasions.push_back({periodName(first, every.unit), first, last});
        first = next;
    }
    return {std::move(occasions), ""};
}

std::optional<std::size_t> occasionOf(const std::vector<Occasion>& occasions, CalendarDate day) {
    // The first occasion that ends on or after `day`; it holds the day unless it starts later.
    const auto at = std::lower_bound(
        occasions.begin(), occasions.end(), day,
        [](const Occasion& occasion, CalendarDate d) { return occasion.last < d; });
    if (at == occasions.end() || day < at->first) return std::nullopt;
    return static_cast<std::size_t>(at - occasions.begin());
}

std::string occasionsText(const std::vector<Occasion>& occasions) {
    std::string text;
    for (const Occasion& occasion : occasions) {
        if (!text.empty()) text += ' ';
        text += occasion.name + "=" + catalogue::isoDate(occasion.first) + ".." +
                catalogue::isoDate(occasion.last);
    }
    return text;
}

}  // namespace trel::histories
