#include "catalogue/EncounterFields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

constexpr std::string_view kDateForm =
    "(YYYY-MM-DD, or YYYY-MM-DDThh:mm[:ss] with an optional Z or +hh:mm)";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at `at`, advancing it; nullopt if they are not all there.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (text.size() - at < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// hh:mm[:ss[.fff]] at `at`; false unless every part is in range.
bool parseTime(std::string_view text, std::size_t& at) {
    const auto hour = digits(text, at, 2);
    if (!hour || *hour > 23 || !expect(text, at, ':')) return false;
    const auto minute = digits(text, at, 2);
    if (!minute || *minute > 59) return false;
    if (at < text.size() && text[at] == ':') {
        ++at;
        const auto second = digits(text, at, 2);
        if (!second || *second > 59) return false;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            const std::size_t start = at;
            while (at < text.size() && isDigit(text[at])) ++at;
            if (at == start) return false;
        }
    }
    return true;
}

// Z, +hh:mm, +hhmm or +hh (or -) at `at`, within the offsets clocks use (14 hours).
bool parseOffset(std::string_view text, std::size_t& at) {
    if (text[at] == 'Z') {
        ++at;
        return true;
    }
    if (text[at] != '+' && text[at] != '-') return false;
    ++at;
    const auto hours = digits(text, at, 2);
    if (!hours) return false;
    int minutes = 0;
    if (at < text.size()) {
        if (text[at] == ':') ++at;
        const auto read = digits(text, at, 2);
        if (!read || *read > 59) return false;
        minutes = *read;
    }
    return *hours * 60 + minutes <= 14 * 60;
}

std::optional<EncounterDate> parseDateTime(std::string_view text) {
    const auto day = parseIsoDate(text.substr(0, 10));
    if (!day) return std::nullopt;
    std::size_t at = 10;
    if (at < text.size()) {
        if (!expect(text, at, 'T') || !parseTime(text, at)) return std::nullopt;
        if (at < text.size() && !parseOffset(text, at)) return std::nullopt;
        if (at != text.size()) return std::nullopt;
    }
    return EncounterDate{std::string(text), *day};
}

std::optional<double> parseDegrees(std::string_view text, double limit) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
    return value;
}

std::optional<Side> parseSide(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const Side side : {Side::Left, Side::Right, Side::Dorsal, Side::Ventral}) {
        if (lower == sideName(side)) return side;
    }
    return std::nullopt;
}

}  // namespace

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

std::string_view trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string quotedValue(std::string_view text) {
    // Escaped as every message shows a name (control characters, bytes that are not UTF-8,
    // direction marks), and always in quotes, so that an empty value or one with spaces reads
    // as a value.
    std::string shown = files::quotedPath(text);
    if (shown != text) return shown;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string_view fieldName(Field field) {
    switch (field) {
        case Field::Date:
            return "date";
        case Field::Site:
            return "site";
        case Field::Latitude:
            return "latitude";
        case Field::Longitude:
            return "longitude";
        case Field::Side:
            return "side";
        case Field::Observer:
            return "observer";
        case Field::Quality:
            return "quality";
    }
    return "";
}

std::optional<Field> fieldForColumn(std::string_view column) {
    for (const Field field : kAllFields) {
        if (column == fieldName(field)) return field;
    }
    if (column == "eventDate") return Field::Date;
    if (column == "locationID") return Field::Site;
    if (column == "decimalLatitude") return Field::Latitude;
    if (column == "decimalLongitude") return Field::Longitude;
    return std::nullopt;
}

std::string_view sideName(Side side) {
    switch (side) {
        case Side::Left:
            return "left";
        case Side::Right:
            return "right";
        case Side::Dorsal:
            return "dorsal";
        case Side::Ventral:
            return "ventral";
    }
    return "";
}

std::string isoDate(CalendarDate day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-')) return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !expect(text, at, '-')) return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day) return std::nullopt;
    const CalendarDate date{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                            std::chrono::day{unsigned(*day)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string setFieldValue(EncounterFields& fields, Field field, std::string_view value) {
    if (value.empty()) {
        switch (field) {
            case Field::Date:
                fields.date.reset();
                break;
            case Field::Site:
                fields.site.clear();
                break;
            case Field::Latitude:
                fields.latitude.reset();
                break;
            case Field::Longitude:
                fields.longitude.reset();
                break;
            case Field::Side:
                fields.side.reset();
                break;
            case Field::Observer:
                fields.observer.clear();
                break;
            case Field::Quality:
                fields.quality.reset();
                break;
        }
        return "";
    }
    switch (field) {
        case Field::Date: {
            auto date = parseDateTime(value);
            if (!date) return "is not a date " + std::string(kDateForm);
            fields.date = std::move(*date);
            return "";
        }
        case Field::Latitude:
        case Field::Longitude: {
            const bool latitude = field == Field::Latitude;
            const auto degrees = parseDegrees(value, latitude ? 90.0 : 180.0);
            if (!degrees) {
                return latitude ? "is not a latitude (decimal degrees, -90 to 90)"
                                : "is not a longitude (decimal degrees, -180 to 180)";
            }
            (latitude ? fields.latitude : fields.longitude) = *degrees;
            return "";
        }
        case Field::Side: {
            const auto side = parseSide(value);
            if (!side) return "is not a side (left, right, dorsal or ventral)";
            fields.side = *side;
            return "";
        }
        case Field::Quality: {
            if (value.size() != 1 || value[0] < '1' || value[0] > '3') {
                return "is not a quality (1, 2 or 3)";
            }
            fields.quality = value[0] - '0';
            return "";
        }
        case Field::Site:
        case Field::Observer: {
            if (hasControlCharacter(value)) return "holds a control character";
            (field == Field::Site ? fields.site : fields.observer) = std::string(value);
            return "";
        }
    }
    return "";
}

std::string setField(EncounterFields& fields, Field field, std::string_view column,
                     std::string_view text) {
    const std::string_view value = trimSpaces(text);
    std::string why = setFieldValue(fields, field, value);
    if (why.empty()) return "";
    return "column " + std::string(column) + ": " + quotedValue(value) + " " + why;
}

namespace {

// fieldsFromColumns, its lines naming each cell a `kind` ("column" or "key").
Result<EncounterFields> fieldsFromCells(
    const std::vector<std::pair<std::string, std::string>>& cells, std::string_view kind) {
    EncounterFields fields;
    // The column that set each field, so that a second one naming the same field is checked
    // against it rather than silently winning.
    std::array<const std::string*, kAllFields.size()> setBy{};
    for (const auto& [column, text] : cells) {
        const auto field = fieldForColumn(column);
        // An empty cell records nothing, so it never disagrees with another column's value.
        if (!field || trimSpaces(text).empty()) continue;
        EncounterFields parsed;
        const std::string_view value = trimSpaces(text);
        if (std::string why = setFieldValue(parsed, *field, value); !why.empty()) {
            return {std::nullopt,
                    std::string(kind) + " " + column + ": " + quotedValue(value) + " " + why};
        }
        const std::string* earlier = setBy[static_cast<std::size_t>(*field)];
        if (earlier != nullptr) {
            if (fieldText(parsed, *field) != fieldText(fields, *field)) {
                return {std::nullopt, std::string(kind) + "s " + *earlier + " and " + column +
                                          " disagree (" + quotedValue(fieldText(fields, *field)) +
                                          " and " + quotedValue(fieldText(parsed, *field)) + ")"};
            }
            continue;
        }
        setField(fields, *field, column, fieldText(parsed, *field));
        setBy[static_cast<std::size_t>(*field)] = &column;
    }
    return {std::move(fields), ""};
}

}  // namespace

Result<EncounterFields> fieldsFromColumns(
    const std::vector<std::pair<std::string, std::string>>& cells) {
    return fieldsFromCells(cells, "column");
}

Result<EncounterFields> fieldsFromProperties(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& properties) {
    std::vector<std::pair<std::string, std::string>> cells;
    for (const auto& [key, value] : properties) {
        if (!fieldForColumn(key)) continue;
        if (!value) return {std::nullopt, "key " + key + ": must be a string or a number"};
        cells.emplace_back(key, *value);
    }
    return fieldsFromCells(cells, "key");
}

std::string fillFields(EncounterFields& fields, const EncounterFields& more,
                       std::string_view fieldsFrom, std::string_view moreFrom) {
    for (const Field field : kAllFields) {
        const std::string mine = fieldText(fields, field);
        const std::string theirs = fieldText(more, field);
        if (theirs.empty() || mine == theirs) continue;
        if (!mine.empty()) {
            return std::string(fieldName(field)) + " is " + quotedValue(mine) + " in " +
                   std::string(fieldsFrom) + " and " + quotedValue(theirs) + " in " +
                   std::string(moreFrom);
        }
        setFieldValue(fields, field, theirs);
    }
    return "";
}

void takeFieldsFromMetadata(std::map<std::string, std::string>& metadata, EncounterFields& fields) {
    for (auto entry = metadata.begin(); entry != metadata.end();) {
        const auto field = fieldForColumn(entry->first);
        EncounterFields parsed;
        if (!field || !setField(parsed, *field, entry->first, entry->second).empty()) {
            ++entry;
            continue;
        }
        const std::string had = fieldText(fields, *field);
        if (!had.empty() && had != fieldText(parsed, *field)) {
            ++entry;
            continue;
        }
        if (had.empty()) setFieldValue(fields, *field, fieldText(parsed, *field));
        entry = metadata.erase(entry);
    }
}

std::string fieldText(const EncounterFields& fields, Field field) {
    const auto number = [](const std::optional<double>& value) -> std::string {
        if (!value) return "";
        // Fixed notation, as decimal degrees are written. The longest shortest form, that of
        // the smallest subnormal ("0." and 324 decimals), fits.
        char text[400];
        const auto result =
            std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed);
        return std::string(text, result.ptr);
    };
    switch (field) {
        case Field::Date:
            return fields.date ? fields.date->text : "";
        case Field::Site:
            return fields.site;
        case Field::Latitude:
            return number(fields.latitude);
        case Field::Longitude:
            return number(fields.longitude);
        case Field::Side:
            return fields.side ? std::string(sideName(*fields.side)) : "";
        case Field::Observer:
            return fields.observer;
        case Field::Quality:
            return fields.quality ? std::to_string(*fields.quality) : "";
    }
    return "";
}

}  // namespace trel::catalogue
