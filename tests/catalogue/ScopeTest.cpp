#include "catalogue/Scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trel::catalogue {
namespace {

// An encounter from cells, as a manifest gives them.
EncounterFields encounter(std::vector<std::pair<std::string, std::string>> cells) {
    auto read = fieldsFromColumns(cells);
    EXPECT_TRUE(read.value) << read.error;
    return read.value.value_or(EncounterFields{});
}

struct MatchCase {
    std::string name;
    std::vector<std::string> where;
    std::vector<std::pair<std::string, std::string>> cells;
    bool matches;
};

TEST(ScopeTest, MatchesEncountersByTheirFields) {
    const std::vector<MatchCase> cases = {
        {"no condition", {}, {}, true},
        {"side equal", {"side=left"}, {{"side", "left"}}, true},
        {"side other", {"side=left"}, {{"side", "right"}}, false},
        {"side in any case", {"side=LEFT"}, {{"side", "Left"}}, true},
        {"side empty is no match", {"side=left"}, {}, false},
        {"side empty named", {"side=left,"}, {}, true},
        {"side only empty", {"side="}, {}, true},
        {"side only empty, one given", {"side="}, {{"side", "left"}}, false},
        {"site one of two", {"site=A,B"}, {{"site", "B"}}, true},
        {"site neither", {"site=A,B"}, {{"site", "C"}}, false},
        {"site with a comma", {"site=North\\, reef"}, {{"site", "North, reef"}}, true},
        {"site alias key", {"locationID=A"}, {{"site", "A"}}, true},
        {"date on the bound", {"date>=2024-04-01"}, {{"date", "2024-04-01"}}, true},
        {"date before the bound", {"date>=2024-04-01"}, {{"date", "2024-03-31T23:59"}}, false},
        {"date-time on the bound's day",
         {"date<=2024-04-01"},
         {{"date", "2024-04-01T23:59"}},
         true},
        // The calendar date as written, not as UTC: 23:30 at -05:00 is the 2nd in UTC.
        {"offset does not shift the day",
         {"date<2024-04-02"},
         {{"date", "2024-04-01T23:30-05:00"}},
         true},
        {"date strictly less", {"date<2025-01-01"}, {{"date", "2025-01-01"}}, false},
        {"date greater", {"date>2024-12-31"}, {{"date", "2025-01-01"}}, true},
        {"date equal to a day",
         {"date=2024-05-01,2024-05-03"},
         {{"date", "2024-05-03T08:00"}},
         true},
        {"date missing is no match", {"date>=2024-04-01"}, {}, false},
        {"date window", {"date>=2024-04-01", "date<2025-01-01"}, {{"date", "2024-07-01"}}, true},
        {"date window after",
         {"date>=2024-04-01", "date<2025-01-01"},
         {{"date", "2025-07-01"}},
         false},
        {"quality at least", {"quality>=2"}, {{"quality", "2"}}, true},
        {"quality below", {"quality>=2"}, {{"quality", "1"}}, false},
        {"quality ungraded", {"quality>=2"}, {}, false},
        {"quality at most", {"quality<=2"}, {{"quality", "3"}}, false},
        {"observer", {"observer=J. Smith"}, {{"observer", "J. Smith"}}, true},
        {"keys ANDed, both hold", {"side=left", "site=A"}, {{"side", "left"}, {"site", "A"}}, true},
        {"keys ANDed, one fails",
         {"side=left", "site=A"},
         {{"side", "left"}, {"site", "B"}},
         false},
        {"one key repeated is ANDed", {"site=A,B", "site=B,C"}, {{"site", "A"}}, false},
        {"one key repeated, in both", {"site=A,B", "site=B,C"}, {{"site", "B"}}, true},
        {"spaces around", {" side = left "}, {{"side", "left"}}, true},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scope = Scope::parse(c.where);
        ASSERT_TRUE(scope.value) << scope.error;
        EXPECT_EQ(scope.value->matches(encounter(c.cells)), c.matches);
    }
}

struct ErrorCase {
    std::string where;
    std::string error;
};

TEST(ScopeTest, RefusesWhatItCannotRead) {
    const std::vector<ErrorCase> cases = {
        {"colour=red",
         "--where \"colour=red\": unknown key \"colour\" (keys: date, site, side, observer, "
         "quality)"},
        {"latitude>=40",
         "--where \"latitude>=40\": unknown key \"latitude\" (keys: date, site, side, observer, "
         "quality)"},
        {"=left",
         "--where \"=left\": unknown key \"\" (keys: date, site, side, observer, quality)"},
        {"side",
         "--where \"side\": expected KEY=VALUES or KEY>=VALUE, such as side=left or "
         "date>=2024-04-01"},
        {"side>left", "--where \"side>left\": side takes only = (such as side=A,B)"},
        {"site<=B", "--where \"site<=B\": site takes only = (such as site=A,B)"},
        {"side=up", "--where \"side=up\": \"up\" is not a side (left, right, dorsal or ventral)"},
        {"side==left",
         "--where \"side==left\": \"=left\" is not a side (left, right, dorsal or ventral)"},
        {"date>=2024-13-01",
         "--where \"date>=2024-13-01\": \"2024-13-01\" is not a date "
         "(YYYY-MM-DD)"},
        {"date>=2024-04-01T12:00",
         "--where \"date>=2024-04-01T12:00\": \"2024-04-01T12:00\" is not a date (YYYY-MM-DD)"},
        {"date>=2024-04-01,2024-05-01",
         "--where \"date>=2024-04-01,2024-05-01\": date>= takes one value"},
        {"date>=", "--where \"date>=\": date>= needs a value"},
        {"quality>=4", "--where \"quality>=4\": \"4\" is not a quality (1, 2 or 3)"},
        {"quality=0,1", "--where \"quality=0,1\": \"0\" is not a quality (1, 2 or 3)"},
        // Found by the fuzzer: a key with control characters stays on one line.
        {std::string("da\x02\0>4", 6),
         "--where \"da\\x02\\x00>4\": unknown key \"da\\x02\\x00\" (keys: "
         "date, site, side, observer, quality)"},
        {"site=A\\B", "--where \"site=A\\\\B\": a backslash escapes only a comma or a backslash"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.where);
        const auto scope = Scope::parse({c.where});
        EXPECT_FALSE(scope.value);
        EXPECT_EQ(scope.error, c.error);
    }
    EXPECT_EQ(Scope::parse({}, {"date"}).error, "--same \"date\": takes side or site");
}

// The conditions of "where a; b; c".
std::vector<std::string> whereParts(std::string text) {
    std::vector<std::string> parts;
    std::string rest = text.substr(std::string("where ").size());
    for (std::size_t end; (end = rest.find("; ")) != std::string::npos;
         rest = rest.substr(end + 2)) {
        parts.push_back(rest.substr(0, end));
    }
    parts.push_back(rest);
    return parts;
}

struct TextCase {
    std::vector<std::string> where;
    std::vector<std::string> same;
    std::string text;
};

TEST(ScopeTest, StatesItselfCanonically) {
    const std::vector<TextCase> cases = {
        {{}, {}, "all encounters"},
        {{"side=left"}, {}, "where side=left"},
        // Field order, whatever the order given; values sorted, the empty one last.
        {{"side=left", "date>=2024-04-01"}, {}, "where date>=2024-04-01; side=left"},
        {{"date>=2024-04-01", "side=left"}, {}, "where date>=2024-04-01; side=left"},
        {{"site=B,A,B"}, {}, "where site=A,B"},
        {{"side=,Left"}, {}, "where side=left,"},
        {{"eventDate<2025-01-01", "date>=2024-04-01"},
         {},
         "where date>=2024-04-01; date<2025-01-01"},
        {{"site=North\\, reef"}, {}, "where site=North\\, reef"},
        {{"quality>=2", "quality>=2"}, {}, "where quality>=2"},
        {{}, {"site", "side", "side"}, "same site; same side"},
        {{"side=left"}, {"site"}, "where side=left; same site"},
    };
    for (const TextCase& c : cases) {
        const auto scope = Scope::parse(c.where, c.same);
        ASSERT_TRUE(scope.value) << scope.error;
        EXPECT_EQ(scope.value->text(), c.text);
        EXPECT_TRUE(Scope::isStatement(c.text));
        // The conditions of the text read back as the same scope.
        if (c.same.empty() && !c.where.empty()) {
            const auto reread = Scope::parse(whereParts(c.text));
            ASSERT_TRUE(reread.value) << reread.error;
            EXPECT_EQ(reread.value->text(), c.text);
        }
    }
}

TEST(ScopeTest, TellsAStatementFromOtherWords) {
    for (const char* words : {"", "all", "survey B", "somewhere", "where", "sameness"}) {
        EXPECT_FALSE(Scope::isStatement(words)) << words;
    }
}

TEST(ScopeTest, SameKeepsCandidatesEqualToTheProbe) {
    const auto scope = Scope::parse({"quality>=2"}, {"side"});
    ASSERT_TRUE(scope.value) << scope.error;
    const EncounterFields probe = encounter({{"side", "left"}, {"site", "A"}});
    EXPECT_TRUE(scope.value->matches(encounter({{"side", "left"}, {"quality", "3"}}), probe));
    EXPECT_FALSE(scope.value->matches(encounter({{"side", "right"}, {"quality", "3"}}), probe));
    EXPECT_FALSE(scope.value->matches(encounter({{"quality", "3"}}), probe));
    // The --where conditions still hold.
    EXPECT_FALSE(scope.value->matches(encounter({{"side", "left"}, {"quality", "1"}}), probe));
    EXPECT_TRUE(scope.value->sameAs(encounter({{"side", "left"}, {"quality", "1"}}), probe));
    // Site is not compared unless asked for.
    EXPECT_TRUE(scope.value->sameAs(encounter({{"side", "left"}, {"site", "B"}}), probe));
    const auto both = Scope::parse({}, {"side", "site"});
    ASSERT_TRUE(both.value);
    EXPECT_FALSE(both.value->sameAs(encounter({{"side", "left"}, {"site", "B"}}), probe));
    EXPECT_TRUE(both.value->sameAs(encounter({{"side", "LEFT"}, {"site", "A"}}), probe));

    EXPECT_EQ(scope.value->sameProblem(probe), "");
    const EncounterFields noSide = encounter({{"site", "A"}});
    EXPECT_EQ(scope.value->sameProblem(noSide),
              "the probe has no side, which --same side compares");
    EXPECT_TRUE(scope.value->matches(encounter({{"quality", "3"}}), noSide));
    EXPECT_FALSE(scope.value->matches(encounter({{"side", "left"}, {"quality", "3"}}), noSide));
}

}  // namespace
}  // namespace trel::catalogue
