#include "histories/Occasions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trel::histories {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

CalendarDate day(const std::string& iso) {
    const auto parsed = catalogue::parseIsoDate(iso);
    EXPECT_TRUE(parsed) << iso;
    return parsed.value_or(CalendarDate{});
}

Occasion occasion(const std::string& name, const std::string& first, const std::string& last) {
    return {name, day(first), day(last)};
}

TEST(OccasionsTest, ReadsTheOccasionsOfACsvFile) {
    const auto read = occasionsFromRows({{"end", "note", "occasion", "start"},
                                         {"2024-05-15", "first visit", "1", "2024-04-01"},
                                         {"2024-05-16", "", "2", "2024-05-16"},
                                         {"2024-12-31", "", "late", " 2024-09-01 "}},
                                        "occ.csv");
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(*read.value, (std::vector<Occasion>{occasion("1", "2024-04-01", "2024-05-15"),
                                                  occasion("2", "2024-05-16", "2024-05-16"),
                                                  occasion("late", "2024-09-01", "2024-12-31")}));
}

struct RefusedCase {
    std::vector<std::vector<std::string>> rows;
    std::string error;
};

TEST(OccasionsTest, RefusesOccasionsThatAreNotWellFormed) {
    const std::vector<std::string> header = {"occasion", "start", "end"};
    const std::vector<RefusedCase> cases = {
        {{}, "occ.csv: no occasions (expected occasion,start,end)"},
        {{header}, "occ.csv: no occasions after the header"},
        {{{"occasion", "from", "to"}, {"1", "2024-01-01", "2024-01-02"}},
         "occ.csv: row 1: expected the columns occasion, start and end"},
        {{header, {"1", "2024-02-30", "2024-03-01"}},
         "occ.csv: row 2: start \"2024-02-30\" is not a date (YYYY-MM-DD)"},
        {{header, {"1", "2024-01-01", "2024-01-05"}, {"2", "2024-01-06", "01/02/2024"}},
         "occ.csv: row 3: end \"01/02/2024\" is not a date (YYYY-MM-DD)"},
        {{header, {"1", "2024-01-01", ""}}, "occ.csv: row 2: end \"\" is not a date (YYYY-MM-DD)"},
        {{header, {"1", "2024-01-01T10:00", "2024-01-02"}},
         "occ.csv: row 2: start \"2024-01-01T10:00\" is not a date (YYYY-MM-DD)"},
        {{header, {"1", "2024-03-01", "2024-02-01"}},
         "occ.csv: row 2: end 2024-02-01 is before start 2024-03-01"},
        // Sharing an edge day would put that day in two occasions.
        {{header, {"1", "2024-01-01", "2024-01-31"}, {"2", "2024-01-31", "2024-02-28"}},
         "occ.csv: row 3: start 2024-01-31 is not after the end of occasion \"1\" (2024-01-31): "
         "occasions must be in time order and must not overlap"},
        {{header, {"b", "2024-03-01", "2024-03-31"}, {"a", "2024-01-01", "2024-01-31"}},
         "occ.csv: row 3: start 2024-01-01 is not after the end of occasion \"b\" (2024-03-31): "
         "occasions must be in time order and must not overlap"},
        {{header, {"1", "2024-01-01", "2024-01-02"}, {"1", "2024-02-01", "2024-02-02"}},
         "occ.csv: row 3: occasion \"1\" is named twice"},
        {{header, {"", "2024-01-01", "2024-01-02"}}, "occ.csv: row 2: the occasion has no name"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.error);
        const auto read = occasionsFromRows(c.rows, "occ.csv");
        EXPECT_FALSE(read.value);
        EXPECT_EQ(read.error, c.error);
    }
}

TEST(OccasionsTest, ReadsBinLengths) {
    EXPECT_EQ(parseEvery("1d").value, (Every{Every::Unit::Days, 1}));
    EXPECT_EQ(parseEvery("7d").value, (Every{Every::Unit::Days, 7}));
    EXPECT_EQ(parseEvery("3660d").value, (Every{Every::Unit::Days, 3660}));
    EXPECT_EQ(parseEvery("month").value, (Every{Every::Unit::Month, 0}));
    EXPECT_EQ(parseEvery("year").value, (Every{Every::Unit::Year, 0}));
    for (const std::string bad : {"0d", "-1d", "7", "d", "7days", "3661d", "week", "Month", ""}) {
        EXPECT_EQ(parseEvery(bad).error, "--every \"" + bad +
                                             "\": expected a number of days (1d to 3660d), "
                                             "month or year")
            << bad;
    }
}

struct BinCase {
    std::string every;
    std::string from;
    std::string to;
    std::vector<Occasion> occasions;
};

TEST(OccasionsTest, CutsBinsFromTheFirstDate) {
    const std::vector<BinCase> cases = {
        {"1d",
         "2024-02-27",
         "2024-03-01",
         {occasion("2024-02-27", "2024-02-27", "2024-02-27"),
          occasion("2024-02-28", "2024-02-28", "2024-02-28"),
          occasion("2024-02-29", "2024-02-29", "2024-02-29"),
          occasion("2024-03-01", "2024-03-01", "2024-03-01")}},
        {"1d", "2024-05-01", "2024-05-01", {occasion("2024-05-01", "2024-05-01", "2024-05-01")}},
        {"7d",
         "2024-12-28",
         "2025-01-10",
         {occasion("2024-12-28", "2024-12-28", "2025-01-03"),
          occasion("2025-01-04", "2025-01-04", "2025-01-10")}},
        // The last bin ends at the last date.
        {"7d",
         "2024-12-28",
         "2025-01-08",
         {occasion("2024-12-28", "2024-12-28", "2025-01-03"),
          occasion("2025-01-04", "2025-01-04", "2025-01-08")}},
        {"month",
         "2024-01-31",
         "2024-04-02",
         {occasion("2024-01", "2024-01-31", "2024-01-31"),
          occasion("2024-02", "2024-02-01", "2024-02-29"),
          occasion("2024-03", "2024-03-01", "2024-03-31"),
          occasion("2024-04", "2024-04-01", "2024-04-02")}},
        {"month",
         "2024-11-15",
         "2025-01-15",
         {occasion("2024-11", "2024-11-15", "2024-11-30"),
          occasion("2024-12", "2024-12-01", "2024-12-31"),
          occasion("2025-01", "2025-01-01", "2025-01-15")}},
        {"year",
         "2023-06-01",
         "2025-02-01",
         {occasion("2023", "2023-06-01", "2023-12-31"),
          occasion("2024", "2024-01-01", "2024-12-31"),
          occasion("2025", "2025-01-01", "2025-02-01")}},
        {"year",
         "2024-12-31",
         "2025-01-01",
         {occasion("2024", "2024-12-31", "2024-12-31"),
          occasion("2025", "2025-01-01", "2025-01-01")}},
    };
    for (const BinCase& c : cases) {
        SCOPED_TRACE(c.every + " from " + c.from + " to " + c.to);
        const auto bins = binOccasions(*parseEvery(c.every).value, day(c.from), day(c.to));
        ASSERT_TRUE(bins.value) << bins.error;
        EXPECT_EQ(*bins.value, c.occasions);
        // Every day from the first to the last is in exactly the one bin that spans it, and
        // the days just outside are in none.
        for (sys_days d = sys_days{day(c.from)} - days{1}; d <= sys_days{day(c.to)} + days{1};
             d += days{1}) {
            const CalendarDate date{d};
            std::optional<std::size_t> holder;
            for (std::size_t k = 0; k < bins.value->size(); ++k) {
                const Occasion& o = (*bins.value)[k];
                if (o.first <= date && date <= o.last) {
                    EXPECT_FALSE(holder) << catalogue::isoDate(date) << " is in two bins";
                    holder = k;
                }
            }
            EXPECT_EQ(occasionOf(*bins.value, date), holder) << catalogue::isoDate(date);
            const bool inside = day(c.from) <= date && date <= day(c.to);
            EXPECT_EQ(holder.has_value(), inside) << catalogue::isoDate(date);
        }
    }
}

TEST(OccasionsTest, RefusesBinsThatCannotBe) {
    EXPECT_EQ(binOccasions({}, day("2024-02-01"), day("2024-01-01")).error,
              "--to 2024-01-01 is before --from 2024-02-01");
    EXPECT_EQ(binOccasions({}, day("1990-01-01"), day("2024-01-01")).error,
              "from 1990-01-01 to 2024-01-01 makes more than 10000 occasions");
}

TEST(OccasionsTest, FindsTheOccasionOfADayAcrossGaps) {
    const std::vector<Occasion> occasions = {occasion("a", "2024-01-01", "2024-01-10"),
                                             occasion("b", "2024-02-01", "2024-02-01"),
                                             occasion("c", "2024-03-01", "2024-03-31")};
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
        {"2023-12-31", std::nullopt},
        {"2024-01-01", 0},
        {"2024-01-10", 0},
        {"2024-01-11", std::nullopt},
        {"2024-02-01", 1},
        {"2024-02-02", std::nullopt},
        {"2024-03-31", 2},
        {"2024-04-01", std::nullopt},
    };
    for (const auto& [date, index] : cases)
        EXPECT_EQ(occasionOf(occasions, day(date)), index) << date;
    EXPECT_EQ(occasionsText(occasions),
              "a=2024-01-01..2024-01-10 b=2024-02-01..2024-02-01 c=2024-03-01..2024-03-31");
}

}  // namespace
}  // namespace trel::histories
