// decisions.csv read as the review page and a spreadsheet write it, and the names of new
// individuals made from a pattern.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "decisions/Decisions.h"
#include "decisions/NewNames.h"

namespace trel::decisions {
namespace {

TEST(Decisions, ReadsThePagesColumnsAndTheOptionalOnes) {
    const DecisionsRead read = parseDecisions(
        "\xEF\xBB\xBFprobe,decision,individual,name,reviewer,extra\n"
        "a.json,match, Ana ,,kim,x\n"
        "b.json,NEW,,  Bella ,kim,\n"
        "c.json,new,,,,\n"
        "d.json,unsure,Ana,,,\n"
        "e.json,,,,,\n",
        "decisions.csv");
    ASSERT_TRUE(read.faults.empty()) << read.faults.front();
    ASSERT_EQ(read.decisions.size(), 5u);
    EXPECT_EQ(read.decisions[0].verdict, Verdict::Match);
    EXPECT_EQ(read.decisions[0].individual, "Ana");
    EXPECT_EQ(read.decisions[0].reviewer, "kim");
    EXPECT_EQ(read.decisions[1].verdict, Verdict::New);
    EXPECT_EQ(read.decisions[1].name, "Bella");
    EXPECT_EQ(read.decisions[2].name, "");
    EXPECT_EQ(read.decisions[3].verdict, Verdict::Unsure);
    EXPECT_EQ(read.decisions[4].verdict, Verdict::Undecided);
    EXPECT_EQ(read.decisions[4].row, 5u);
}

// Identify's results with a decision column: one row per candidate, the decision on one row;
// the match keeps the numbers of the candidate it names.
TEST(Decisions, ACandidateRowsProbeTakesTheNumbersOfTheCandidateItNames) {
    const DecisionsRead read = parseDecisions(
        "probe,rank,individual,encounter,score,pairs,margin,decision\n"
        "a.json,1,Ana,Ana/1.json,0.5,20,30.25,\n"
        "a.json,2,Bo,Bo/1.json,30.75,9,,match\n"
        "b.json,1,Cy,Cy/1.json,inf,0,,new\n",
        "results.csv");
    ASSERT_TRUE(read.faults.empty()) << read.faults.front();
    ASSERT_EQ(read.decisions.size(), 2u);
    const Decision& a = read.decisions[0];
    EXPECT_EQ(a.individual, "Bo");
    EXPECT_EQ(a.rank, 2);
    EXPECT_EQ(a.score, 30.75);
    EXPECT_EQ(a.pairs, 9);
    EXPECT_EQ(a.margin, std::nullopt);
    EXPECT_EQ(read.decisions[1].verdict, Verdict::New);
}

TEST(Decisions, EveryFaultIsOneLineNamingTheRow) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> faults;
    } cases[] = {
        {"no probe column",
         "file,decision\n",
         {"d.csv: no \"probe\" column; the header must name probe and decision"}},
        {"no header", "", {"d.csv: no header row (probe,decision,individual,...)"}},
        {"several faults",
         "probe,decision,individual,score\n"
         "a.json,maybe,,\n"
         ",new,,\n"
         "b.json,match,,\n"
         "c.json,new,,high\n"
         "d.json,new,,\n"
         "d.json,match,Ana,\n",
         {"d.csv: row 1: the decision must be match, new, unsure or empty, not maybe",
          "d.csv: row 2: names no probe", "d.csv: row 3: a match must name its individual",
          "d.csv: row 4: rank, score, pairs and margin must be numbers",
          "d.csv: row 6: probe d.json is decided otherwise in row 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseDecisions(c.text, "d.csv").faults, c.faults);
    }
}

TEST(NewNames, PatternsNumberTheNextFreeName) {
    EXPECT_EQ(patternProblem(kDefaultNewNamePattern), "");
    EXPECT_EQ(nameFromPattern(kDefaultNewNamePattern, 2027, 7), "new-2027-007");
    EXPECT_EQ(nameFromPattern("{n}-{year}", 2027, 1234), "1234-2027");
    EXPECT_EQ(nameFromPattern("N{n:05}", 1, 42), "N00042");
    const struct {
        const char* pattern;
        std::string problem;
    } refused[] = {
        {"new", "must hold the number {n} (or {n:03}) exactly once"},
        {"{n}-{n}", "must hold the number {n} (or {n:03}) exactly once"},
        {"{name}-{n}", "{name} is not {year}, {n} or {n:0W} (W digits)"},
        {"{n:3}", "{n:3} is not {year}, {n} or {n:0W} (W digits)"},
        {"x-{n", "a '{' is not closed"},
    };
    for (const auto& c : refused) EXPECT_EQ(patternProblem(c.pattern), c.problem) << c.pattern;

    const std::set<std::string> taken = {"new-2027-001", "new-2027-002", "new-2027-004"};
    EXPECT_EQ(nextFreeName(kDefaultNewNamePattern, 2027,
                           [&](const std::string& name) { return taken.count(name) != 0; }),
              "new-2027-003");
}

}  // namespace
}  // namespace trel::decisions
