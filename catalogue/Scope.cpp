#include "catalogue/Scope.h"

#include <algorithm>
#include <array>
#include <utility>

namespace trel::catalogue {
namespace {

using Comparison = Scope::Comparison;

constexpr std::string_view kKeys = "date, site, side, observer, quality";

// The field as a condition compares it: the calendar date of a date (ISO dates, and quality
// digits, order as text), the canonical text of every other field; "" when empty.
std::string matchKey(Field field, const EncounterFields& encounter) {
    if (field == Field::Date) return encounter.date ? isoDate(encounter.date->day) : "";
    return fieldText(encounter, field);
}

bool isOrdered(Field field) {
    return field == Field::Date || field == Field::Quality;
}

struct Operator {
    std::string_view text;
    Comparison comparison;
};

// Longest first, so that ">=" is not read as ">" and a value beginning with "=".
constexpr std::array<Operator, 5> kOperators = {{{">=", Comparison::GreaterOrEqual},
                                                 {"<=", Comparison::LessOrEqual},
                                                 {"=", Comparison::Equal},
                                                 {">", Comparison::Greater},
                                                 {"<", Comparison::Less}}};

std::string_view operatorText(Comparison comparison) {
    for (const Operator& op : kOperators) {
        if (op.comparison == comparison) return op.text;
    }
    return "";
}

// The values of `text` split at unescaped commas, "\," and "\\" unescaped; nullopt when a
// backslash escapes anything else (or nothing).
std::optional<std::vector<std::string>> splitValues(std::string_view text) {
    std::vector<std::string> values(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',') {
            values.emplace_back();
        } else if (c == '\\') {
            if (i + 1 == text.size() || (text[i + 1] != ',' && text[i + 1] != '\\')) {
                return std::nullopt;
            }
            values.back() += text[++i];
        } else {
            values.back() += c;
        }
    }
    return values;
}

std::string escapedValue(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == ',' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The empty value sorts last, so that "side=left," reads as written.
bool valueBefore(const std::string& a, const std::string& b) {
    if (a.empty() != b.empty()) return b.empty();
    return a < b;
}

}  // namespace

Result<Scope> Scope::parse(const std::vector<std::string>& where,
                           const std::vector<std::string>& same) {
    Scope scope;
    for (const std::string& expression : where) {
        if (std::string error = scope.addWhere(expression); !error.empty()) {
            return {std::nullopt, std::move(error)};
        }
    }
    for (const std::string& field : same) {
        if (std::string error = scope.addSame(field); !error.empty()) {
            return {std::nullopt, std::move(error)};
        }
    }
    return {std::move(scope), ""};
}

std::string Scope::addWhere(std::string_view expression) {
    const auto refuse = [&](const std::string& why) {
        return "--where " + quotedValue(expression) + ": " + why;
    };
    const std::size_t keyEnd = expression.find_first_of("=<>");
    if (keyEnd == std::string_view::npos) {
        return refuse("expected KEY=VALUES or KEY>=VALUE, such as side=left or date>=2024-04-01");
    }
    const std::string_view key = trimSpaces(expression.substr(0, keyEnd));
    const auto field = fieldForColumn(key);
    if (key.empty() || !field || *field == Field::Latitude || *field == Field::Longitude) {
        return refuse("unknown key " + quotedValue(key) + " (keys: " + std::string(kKeys) + ")");
    }
    std::string_view rest = expression.substr(keyEnd);
    Condition condition;
    condition.field = *field;
    for (const Operator& op : kOperators) {
        if (rest.substr(0, op.text.size()) == op.text) {
            condition.comparison = op.comparison;
            rest.remove_prefix(op.text.size());
            break;
        }
    }
    const std::string name(fieldName(*field));
    const std::string opText(operatorText(condition.comparison));
    if (condition.comparison != Comparison::Equal && !isOrdered(*field)) {
        return refuse(name + " takes only = (such as " + name + "=A,B)");
    }
    const auto values = splitValues(rest);
    if (!values) return refuse("a backslash escapes only a comma or a backslash");
    if (condition.comparison != Comparison::Equal && values->size() != 1) {
        return refuse(name + opText + " takes one value");
    }
    for (const std::string& raw : *values) {
        const std::string_view value = trimSpaces(raw);
        if (value.empty()) {
            if (condition.comparison != Comparison::Equal)
                return refuse(name + opText + " needs a value");
            condition.values.emplace_back();
            continue;
        }
        EncounterFields parsed;
        if (*field == Field::Date) {
            // A scope compares calendar days; a time of day would promise more than it does.
            const auto day = parseIsoDate(value);
            if (!day) return refuse(quotedValue(value) + " is not a date (YYYY-MM-DD)");
            parsed.date = EncounterDate{std::string(value), *day};
        } else if (std::string why = setFieldValue(parsed, *field, value); !why.empty()) {
            return refuse(quotedValue(value) + " " + why);
        }
        condition.values.push_back(matchKey(*field, parsed));
    }
    std::sort(condition.values.begin(), condition.values.end(), valueBefore);
    condition.values.erase(std::unique(condition.values.begin(), condition.values.end()),
                           condition.values.end());

    const auto before = [](const Condition& a, const Condition& b) {
        if (a.field != b.field) return a.field < b.field;
        if (a.comparison != b.comparison) return a.comparison < b.comparison;
        return std::lexicographical_compare(a.values.begin(), a.values.end(), b.values.begin(),
                                            b.values.end(), valueBefore);
    };
    const auto at = std::lower_bound(conditions_.begin(), conditions_.end(), condition, before);
    if (at == conditions_.end() || !(*at == condition))
        conditions_.insert(at, std::move(condition));
    return "";
}

std::string Scope::addSame(std::string_view name) {
    const auto field = fieldForColumn(trimSpaces(name));
    if (!field || (*field != Field::Side && *field != Field::Site)) {
        return "--same " + quotedValue(name) + ": takes side or site";
    }
    const auto at = std::lower_bound(same_.begin(), same_.end(), *field);
    if (at == same_.end() || *at != *field) same_.insert(at, *field);
    return "";
}

bool Scope::holds(const Condition& condition, const EncounterFields& encounter) {
    const std::string key = matchKey(condition.field, encounter);
    if (condition.comparison == Comparison::Equal) {
        return std::find(condition.values.begin(), condition.values.end(), key) !=
               condition.values.end();
    }
    if (key.empty()) return false;
    const std::string& value = condition.values.front();
    switch (condition.comparison) {
        case Comparison::Greater:
            return key > value;
        case Comparison::GreaterOrEqual:
            return key >= value;
        case Comparison::Less:
            return key < value;
        case Comparison::LessOrEqual:
            return key <= value;
        case Comparison::Equal:
            break;
    }
    return false;
}

bool Scope::matches(const EncounterFields& encounter) const {
    return std::all_of(conditions_.begin(), conditions_.end(),
                       [&](const Condition& condition) { return holds(condition, encounter); });
}

bool Scope::sameAs(const EncounterFields& candidate, const EncounterFields& probe) const {
    return std::all_of(same_.begin(), same_.end(), [&](Field field) {
        return fieldText(candidate, field) == fieldText(probe, field);
    });
}

bool Scope::matches(const EncounterFields& candidate, const EncounterFields& probe) const {
    return matches(candidate) && sameAs(candidate, probe);
}

std::string Scope::sameProblem(const EncounterFields& probe) const {
    for (const Field field : same_) {
        if (fieldText(probe, field).empty()) {
            const std::string name(fieldName(field));
            return "the probe has no " + name + ", which --same " + name + " compares";
        }
    }
    return "";
}

std::string Scope::sameKey(const EncounterFields& fields) const {
    // No field's text holds a control character, so the unit separator cannot run two together.
    std::string key;
    for (const Field field : same_) key.append(fieldText(fields, field)).push_back('\x1f');
    return key;
}

std::size_t SameGroups::of(const EncounterFields& fields) {
    if (!scope_.sameProblem(fields).empty()) return kNone;
    return numbers_.emplace(scope_.sameKey(fields), numbers_.size()).first->second;
}

std::string Scope::conditionText(const Condition& condition) {
    std::string text =
        std::string(fieldName(condition.field)) + std::string(operatorText(condition.comparison));
    for (std::size_t i = 0; i < condition.values.size(); ++i) {
        if (i != 0) text += ',';
        text += escapedValue(condition.values[i]);
    }
    return text;
}

std::string Scope::text() const {
    if (empty()) return kAllEncounters;
    std::vector<std::string> parts;
    for (const Condition& condition : conditions_) parts.push_back(conditionText(condition));
    for (const Field field : same_) parts.push_back("same " + std::string(fieldName(field)));
    std::string text = conditions_.empty() ? "" : "where ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) text += "; ";
        text += parts[i];
    }
    return text;
}

bool Scope::isStatement(std::string_view text) {
    return text == kAllEncounters || text.starts_with("where ") || text.starts_with("same ");
}

}  // namespace trel::catalogue
