// A scope: which encounters a search, an export or a capture history looks at, as conditions on
// their typed fields (catalogue/EncounterFields.h). Written as `--where` expressions:
//
//   side=left            the field equals one of the values
//   site=A,B             several values, joined by ','; "\," is a comma in a value, "\\" a
//                        backslash
//   side=left,           ... the empty value among them: encounters without a side match too
//   date>=2024-04-01     ordered comparisons (<, <=, >, >=) on date (calendar days) and
//   date<2025-01-01      quality, one value each
//   quality>=2
//   observer=J. Smith
//
// Keys: date, site, side, observer, quality (Darwin Core's eventDate and locationID too).
// Every condition must hold (repeated `--where`, on one key or on several, are ANDed). An
// encounter whose field is empty matches no condition on that field unless the condition's
// values name the empty value. `--same side` or `--same site` keeps candidates whose field
// equals the probe's.
//
// Every output that used a scope states it with text(): "where date>=2024-04-01; side=left;
// same side", the conditions in one canonical order whatever the order they were given in, or
// "all encounters". Values; safe to share between threads once built.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/EncounterFields.h"

namespace trel::catalogue {

// The text of the scope of every encounter.
inline constexpr const char* kAllEncounters = "all encounters";

class Scope {
public:
    // A condition's operator: =, >, >=, <, <= (in the order conditions are stated).
    enum class Comparison { Equal, Greater, GreaterOrEqual, Less, LessOrEqual };

    // The scope of every encounter.
    Scope() = default;

    // The scope of the `--where` expressions and `--same` fields given, or one line such as
    //   --where "colour=red": unknown key "colour" (keys: date, site, side, observer, quality)
    static Result<Scope> parse(const std::vector<std::string>& where,
                               const std::vector<std::string>& same = {});

    // Adds one `--where` expression; returns "" or the error line.
    std::string addWhere(std::string_view expression);

    // Adds one `--same` field (side or site); returns "" or the error line.
    std::string addSame(std::string_view field);

    // Returns true iff `encounter` meets every `--where` condition.
    bool matches(const EncounterFields& encounter) const;

    // Returns true iff `candidate` equals `probe` in every `--same` field (an empty field
    // equals only an empty one; see sameProblem).
    bool sameAs(const EncounterFields& candidate, const EncounterFields& probe) const;

    // Returns true iff `candidate` meets every `--where` condition and is sameAs `probe`: the
    // candidates a probe is compared with.
    bool matches(const EncounterFields& candidate, const EncounterFields& probe) const;

    // Returns "" or, when `probe` lacks a field that `--same` compares, the line saying so
    // ("the probe has no side, which --same side compares"), for callers that refuse such a
    // probe rather than keep only candidates without one.
    std::string sameProblem(const EncounterFields& probe) const;

    // Returns true iff the scope holds no condition at all.
    bool empty() const { return conditions_.empty() && same_.empty(); }

    const std::vector<Field>& same() const { return same_; }

    // The `--same` fields of `fields` as one text: two encounters are sameAs iff their keys
    // are equal. "" for a scope without `--same`.
    std::string sameKey(const EncounterFields& fields) const;

    // The canonical statement of the scope, such as "where side=left; same site", or "all
    // encounters".
    std::string text() const;

    // Returns true iff `text` begins as text() does ("all encounters", "where ...", "same
    // ..."), so that a reader can tell a stated scope from a person's words in such a column.
    static bool isStatement(std::string_view text);

private:
    struct Condition {
        Field field = Field::Date;
        Comparison comparison = Comparison::Equal;
        // Comparison::Equal: the values' canonical texts, sorted, the empty one last.
        // Otherwise the one value's: an ISO date or a quality's digit.
        std::vector<std::string> values;
        bool operator==(const Condition&) const = default;
    };

    static bool holds(const Condition& condition, const EncounterFields& encounter);
    static std::string conditionText(const Condition& condition);

    std::vector<Condition> conditions_;  // in canonical order, no two alike
    std::vector<Field> same_;            // in Field order, no two alike
};

// Numbers encounters by their `--same` fields, so that searches compare numbers: two encounters
// have one number iff they are sameAs each other. One numbering for the references and the
// probes of a run; for one thread at a time.
class SameGroups {
public:
    // The number of an encounter lacking a field that `--same` compares (Scope::sameProblem):
    // it is compared with none (identify::kNoGroup, the same number).
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // REQUIRES: `scope` outlives this object.
    explicit SameGroups(const Scope& scope) : scope_(scope) {}

    // The number of `fields`' group, a new one for fields unlike all before; kNone as above.
    std::size_t of(const EncounterFields& fields);

private:
    const Scope& scope_;
    std::map<std::string, std::size_t> numbers_;
};

}  // namespace trel::catalogue
