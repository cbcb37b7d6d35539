// Occasions: the sampling periods of a capture history, each a run of whole calendar days with
// both edges included, in time order and never overlapping, so that a day belongs to at most
// one occasion. Either listed in a CSV file or cut into fixed bins. Pure values and functions;
// safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/EncounterFields.h"

namespace trel::histories {

using catalogue::CalendarDate;
using catalogue::Result;

struct Occasion {
    std::string name;    // unique among the occasions
    CalendarDate first;  // the first day in it
    CalendarDate last;   // the last day in it; never before first
    bool operator==(const Occasion&) const = default;
};

// More occasions than a history has any use for (27 years of days), so that a slip such as
// `--every 1d --from 1024-01-01` is refused rather than filling memory.
inline constexpr std::size_t kMaxOccasions = 10000;

// The occasions of a CSV file's records, as catalogue::parseCsv gives them: a header naming the
// columns `occasion`, `start` and `end` (in any order; other columns are ignored), then one
// row per occasion with ISO dates (YYYY-MM-DD), inclusive. Refused with one line naming the
// file, the row (the header is row 1) and the value when a date does not parse, an occasion
// ends before it starts, starts on or before the end of the one above it, or repeats a name.
Result<std::vector<Occasion>> occasionsFromRows(const std::vector<std::vector<std::string>>& rows,
                                                std::string_view fileName);

// A fixed bin length: a number of days, or one calendar month or year.
struct Every {
    enum class Unit { Days, Month, Year };
    Unit unit = Unit::Days;
    int days = 1;  // Unit::Days only: at least 1
    bool operator==(const Every&) const = default;
};

// "1d", "7d", "14d", ... (up to 3660d), "month" or "year"; refused with one line otherwise.
Result<Every> parseEvery(std::string_view text);

// The bins from `from` to `to`, both included. Day bins are runs of `days` whole days from
// `from`; month and year bins are calendar months and years, the first beginning at `from`.
// The last bin ends at `to`, so that nothing after it is counted. Names: the first day of a
// day bin ("2024-04-01"), the month ("2024-04"), the year ("2024"). Refused when `to` is before
// `from` or the bins would number more than kMaxOccasions.
Result<std::vector<Occasion>> binOccasions(Every every, CalendarDate from, CalendarDate to);

// The index of the occasion holding `day`, or nullopt. REQUIRES: occasions in time order and
// not overlapping.
std::optional<std::size_t> occasionOf(const std::vector<Occasion>& occasions, CalendarDate day);

// "name=2024-04-01..2024-05-15 name=..." for the header of every capture file.
std::string occasionsText(const std::vector<Occasion>& occasions);

}  // namespace trel::histories
