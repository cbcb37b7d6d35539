#include "catalogue/EncounterFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trel::catalogue {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

CalendarDate ymd(int y, unsigned m, unsigned d) {
    return CalendarDate{year{y}, month{m}, day{d}};
}

struct DateCase {
    std::string text;
    CalendarDate day;  // the calendar date as written: never shifted by the offset
};

TEST(EncounterFieldsTest, ReadsDatesAndDateTimesWithTheirCalendarDate) {
    const std::vector<DateCase> cases = {
        {"2024-02-29", ymd(2024, 2, 29)},
        {"2000-02-29", ymd(2000, 2, 29)},
        {"2024-05-01T14:30", ymd(2024, 5, 1)},
        {"2024-05-01T14:30:59", ymd(2024, 5, 1)},
        {"2024-05-01T23:10-03:00", ymd(2024, 5, 1)},  // 02:10 on the 2nd in UTC
        {"2024-05-01T00:30:05.25+14:00", ymd(2024, 5, 1)},
        {"2024-05-01T00:30:05,5+0530", ymd(2024, 5, 1)},
        {"2024-05-01T10:00:00Z", ymd(2024, 5, 1)},
        {"2024-12-31T23:59-11", ymd(2024, 12, 31)},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EncounterFields fields;
        EXPECT_EQ(setField(fields, Field::Date, "date", c.text), "");
        ASSERT_TRUE(fields.date.has_value());
        EXPECT_EQ(fields.date->text, c.text);
        EXPECT_EQ(fields.date->day, c.day);
    }
}

struct RefusedCase {
    Field field;
    std::string text;
};

TEST(EncounterFieldsTest, RefusesWhatDoesNotParse) {
    const std::vector<RefusedCase> cases = {
        {Field::Date, "2024-02-30"},
        {Field::Date, "2023-02-29"},  // not a leap year
        {Field::Date, "2024-13-01"},
        {Field::Date, "2024-00-10"},
        {Field::Date, "24-01-01"},
        {Field::Date, "2024-1-01"},
        {Field::Date, "20240101"},
        {Field::Date, "01/02/2024"},
        {Field::Date, "2024-01-01T25:00"},
        {Field::Date, "2024-01-01T24:00"},
        {Field::Date, "2024-01-01T12:60"},
        {Field::Date, "2024-01-01T12:00:60"},
        {Field::Date, "2024-01-01T12"},
        {Field::Date, "2024-01-01 12:00"},
        {Field::Date, "2024-01-01Z"},
        {Field::Date, "2024-01-01T12:00:00."},
        {Field::Date, "2024-01-01T12:00+15:00"},
        {Field::Date, "2024-01-01T12:00+02:60"},
        {Field::Date, "2024-01-01T12:00+2"},
        {Field::Latitude, "91"},
        {Field::Latitude, "-90.0001"},
        {Field::Latitude, "NaN"},
        {Field::Latitude, "nan"},
        {Field::Latitude, "inf"},
        {Field::Latitude, "1e1"},
        {Field::Latitude, "45,5"},
        {Field::Latitude, "45.5N"},
        {Field::Longitude, "180.5"},
        {Field::Longitude, "-181"},
        {Field::Side, "up"},
        {Field::Side, "l"},
        {Field::Quality, "0"},
        {Field::Quality, "4"},
        {Field::Quality, "02"},
        {Field::Quality, "2.0"},
        {Field::Site, "A\tB"},
        {Field::Observer, "J.\nSmith"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(fieldName(c.field)) + " " + c.text);
        EncounterFields fields;
        const std::string error = setField(fields, c.field, "col", c.text);
        EXPECT_EQ(error.rfind("column col: ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(fields, EncounterFields{}) << "a refused value must leave the field empty";
    }
}

TEST(EncounterFieldsTest, ErrorNamesTheColumnAndTheValue) {
    EncounterFields fields;
    EXPECT_EQ(setField(fields, Field::Date, "eventDate", "2024-02-30"),
              "column eventDate: \"2024-02-30\" is not a date (YYYY-MM-DD, or "
              "YYYY-MM-DDThh:mm[:ss] with an optional Z or +hh:mm)");
    EXPECT_EQ(setField(fields, Field::Side, "side", "up"),
              "column side: \"up\" is not a side (left, right, dorsal or ventral)");
    EXPECT_EQ(setField(fields, Field::Quality, "quality", "4"),
              "column quality: \"4\" is not a quality (1, 2 or 3)");
    EXPECT_EQ(setField(fields, Field::Latitude, "decimalLatitude", "91"),
              "column decimalLatitude: \"91\" is not a latitude (decimal degrees, -90 to 90)");
    EXPECT_EQ(setField(fields, Field::Site, "site", "A\x01"),
              "column site: \"A\\x01\" holds a control character");
}

struct AcceptedCase {
    Field field;
    std::string text;
    std::string stored;  // fieldText afterwards
};

TEST(EncounterFieldsTest, AcceptsAndNormalisesValues) {
    const std::vector<AcceptedCase> cases = {
        {Field::Latitude, "90", "90"},
        {Field::Latitude, "-90", "-90"},
        {Field::Latitude, "-33.865143", "-33.865143"},
        {Field::Latitude, "0.1", "0.1"},
        {Field::Longitude, "180", "180"},
        {Field::Longitude, "151.20990", "151.2099"},
        {Field::Side, "left", "left"},
        {Field::Side, "Right", "right"},
        {Field::Side, "VENTRAL", "ventral"},
        {Field::Side, "dorsal", "dorsal"},
        {Field::Quality, "1", "1"},
        {Field::Quality, "3", "3"},
        {Field::Site, "  Bay 4 ", "Bay 4"},
        {Field::Observer, "Smith, J.", "Smith, J."},
        {Field::Date, " 2024-05-01 ", "2024-05-01"},
        {Field::Side, "  ", ""},  // blank: not recorded
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(std::string(fieldName(c.field)) + " " + c.text);
        EncounterFields fields;
        EXPECT_EQ(setField(fields, c.field, "col", c.text), "");
        EXPECT_EQ(fieldText(fields, c.field), c.stored);
    }
}

TEST(EncounterFieldsTest, TextReadsBackToTheSameFields) {
    EncounterFields fields;
    fields.date = EncounterDate{"2024-05-01T23:10-03:00", ymd(2024, 5, 1)};
    fields.site = "North, reef";
    fields.latitude = -33.865143;
    fields.longitude = 0.1 + 0.2;  // a double with no short decimal
    fields.side = Side::Ventral;
    fields.observer = "A \"B\" C";
    fields.quality = 2;
    EncounterFields read;
    for (const Field field : kAllFields) {
        EXPECT_EQ(setField(read, field, fieldName(field), fieldText(fields, field)), "");
    }
    EXPECT_EQ(read, fields);
}

TEST(EncounterFieldsTest, ColumnsNameFieldsByOwnNameOrDarwinCoreAlias) {
    const std::vector<std::pair<std::string, std::optional<Field>>> cases = {
        {"date", Field::Date},
        {"eventDate", Field::Date},
        {"site", Field::Site},
        {"locationID", Field::Site},
        {"latitude", Field::Latitude},
        {"decimalLatitude", Field::Latitude},
        {"longitude", Field::Longitude},
        {"decimalLongitude", Field::Longitude},
        {"side", Field::Side},
        {"observer", Field::Observer},
        {"quality", Field::Quality},
        {"Date", std::nullopt},  // exact case: other spellings stay free metadata
        {"organismID", std::nullopt},
        {"path", std::nullopt},
    };
    for (const auto& [column, field] : cases) {
        EXPECT_EQ(fieldForColumn(column), field) << column;
    }
}

TEST(EncounterFieldsTest, FieldsFromARowOfCells) {
    const auto read = fieldsFromColumns({{"path", "a.json"},
                                         {"eventDate", "2024-05-01"},
                                         {"locationID", "B"},
                                         {"decimalLatitude", "-41.5"},
                                         {"decimalLongitude", "174.25"},
                                         {"side", "left"},
                                         {"observer", ""},
                                         {"quality", "2"},
                                         {"date", "2024-05-01"}});
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(read.value->date->day, ymd(2024, 5, 1));
    EXPECT_EQ(read.value->site, "B");
    EXPECT_EQ(read.value->latitude, -41.5);
    EXPECT_EQ(read.value->longitude, 174.25);
    EXPECT_EQ(read.value->side, Side::Left);
    EXPECT_EQ(read.value->observer, "");
    EXPECT_EQ(read.value->quality, 2);

    const auto disagree = fieldsFromColumns({{"date", "2024-05-01"}, {"eventDate", "2024-05-02"}});
    EXPECT_EQ(disagree.error,
              "columns date and eventDate disagree (\"2024-05-01\" and \"2024-05-02\")");
    const auto bad = fieldsFromColumns({{"site", "A"}, {"decimalLongitude", "200"}});
    EXPECT_EQ(bad.error,
              "column decimalLongitude: \"200\" is not a longitude (decimal degrees, -180 to 180)");
}

}  // namespace
}  // namespace trel::catalogue
