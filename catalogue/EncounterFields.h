// The typed fields of an encounter: when, where, which flank, by whom and how good. Every field
// may be empty (not recorded). Read from text, such as a manifest's cells, strictly: a value
// that does not parse is refused with one line naming the column and the value, and the caller
// adds the file ("manifest.csv: column eventDate: ...").
//
//   date       ISO 8601 date or date-time, extended format: 2024-05-01, 2024-05-01T14:30,
//              2024-05-01T14:30:05.25+02:00 (or Z). Kept as written, with its calendar date:
//              the local date the observer wrote, never shifted by the offset, so that an
//              evening sighting stays on its own day. Occasions use the calendar date.
//   site       a location ID, compared as text
//   latitude   decimal degrees, WGS84, -90..90
//   longitude  decimal degrees, WGS84, -180..180
//   side       left, right, dorsal or ventral (any case on input; lower case kept)
//   observer   free text
//   quality    1, 2 or 3
//
// Spaces and tabs around a value are dropped; an empty value leaves the field empty. Text
// fields refuse control characters. Pure values and functions; safe on any thread.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/Result.h"

namespace trel::catalogue {

using files::Result;

using CalendarDate = std::chrono::year_month_day;

struct EncounterDate {
    std::string text;  // as written, such as "2024-05-01T23:10-03:00"
    CalendarDate day;  // its calendar date as written: 2024-05-01
    bool operator==(const EncounterDate&) const = default;
};

enum class Side { Left, Right, Dorsal, Ventral };

struct EncounterFields {
    std::optional<EncounterDate> date;
    std::string site;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<Side> side;
    std::string observer;
    std::optional<int> quality;  // 1..3
    bool operator==(const EncounterFields&) const = default;
};

enum class Field { Date, Site, Latitude, Longitude, Side, Observer, Quality };

inline constexpr std::array<Field, 7> kAllFields = {Field::Date,      Field::Site, Field::Latitude,
                                                    Field::Longitude, Field::Side, Field::Observer,
                                                    Field::Quality};

// The field's own column name: "date", "site", "latitude", "longitude", "side", "observer",
// "quality".
std::string_view fieldName(Field field);

// The field a column of that name fills: the field's own name or a Darwin Core alias
// ("eventDate", "locationID", "decimalLatitude", "decimalLongitude"). Exact case; nullopt for
// any other column, which stays free metadata.
std::optional<Field> fieldForColumn(std::string_view column);

std::string_view sideName(Side side);

// "2024-05-01".
std::string isoDate(CalendarDate day);

// REQUIRES: text holds no surrounding spaces. Returns the calendar date of an ISO 8601 date
// (YYYY-MM-DD) or nullopt. For values that must be a day, such as occasion edges.
std::optional<CalendarDate> parseIsoDate(std::string_view text);

// Sets `field` of `fields` from `value` (REQUIRES: trimmed; empty: the field becomes empty).
// Returns "" or why the value is refused, such as "is not a side (left, right, dorsal or
// ventral)", for callers that name the value their own way.
std::string setFieldValue(EncounterFields& fields, Field field, std::string_view value);

// Sets `field` of `fields` from `text` (empty after trimming: the field becomes empty).
// Returns "" or one line naming `column` and the value, such as
//   column eventDate: "2024-02-30" is not a date (YYYY-MM-DD, or YYYY-MM-DDThh:mm[:ss] with
//   an optional Z or +hh:mm)
std::string setField(EncounterFields& fields, Field field, std::string_view column,
                     std::string_view text);

// The fields of one row of named cells (such as a manifest row), from the columns that name a
// field; other columns are ignored. Refused with one line when a value does not parse, or when
// two columns name one field with different values ("columns date and eventDate disagree").
Result<EncounterFields> fieldsFromColumns(
    const std::vector<std::pair<std::string, std::string>>& cells);

// The fields of a print file's top-level keys (files::PrintReadResult::properties, by the same
// names), read as fieldsFromColumns reads a row, its lines naming a key where those name a
// column: 'key side: "up" is not a side (left, right, dorsal or ventral)'. A key that names a
// field but holds no text or number is refused too ("key site: must be a string or a number").
Result<EncounterFields> fieldsFromProperties(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& properties);

// Fills each field that `fields` leaves empty from `more`. Returns "" or, when the two hold
// different values of one field, the line saying so with the names of where each came from:
//   side is "left" in the manifest and "right" in the print file
std::string fillFields(EncounterFields& fields, const EncounterFields& more,
                       std::string_view fieldsFrom, std::string_view moreFrom);

// Moves into `fields` the entries of free `metadata` whose keys name a field (as
// fieldForColumn reads them) and whose values parse, for encounters kept before they had
// typed fields. An entry whose value does not parse, or disagrees with a field already set,
// stays metadata, so that nothing is lost.
void takeFieldsFromMetadata(std::map<std::string, std::string>& metadata, EncounterFields& fields);

// Returns true iff `text` holds a byte below 0x20 or DEL, which no name or text field may hold
// (it would break a line of every text file written from it).
bool hasControlCharacter(std::string_view text);

// `text` without the spaces and tabs around it.
std::string_view trimSpaces(std::string_view text);

// `text` in double quotes for an error line, escaped as files::quotedPath escapes names, so
// that the line stays one line whatever the value holds: "2024-02-30", "A\x01".
std::string quotedValue(std::string_view text);

// The field as text, as setField reads it back: the date as written, coordinates in the
// shortest form that reads back to the same double, the side's name, the quality's digit;
// "" when empty.
std::string fieldText(const EncounterFields& fields, Field field);

}  // namespace trel::catalogue
