// A duplicates review applied to a catalogue: each `same` pair merged in the file's order (a
// chain becomes one individual), the rest listed; a bad file refused whole, the catalogue
// byte-identical; one change of the log, by --by or the file's reviewers, that undo reverts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "decisions/Apply.h"
#include "decisions/DuplicatePairs.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace trel::decisions {
namespace {

using catalogue::Catalogue;
using catalogue::Encounter;
using catalogue::OpenMode;
using test::bytesOf;

constexpr const char* kHeader =
    "encounter_a,individual_a,encounter_b,individual_b,decision,reviewer\n";

// Individuals A (two encounters), B, C and D, one encounter each.
class DuplicatePairsFixture : public testing::Test {
protected:
    void SetUp() override {
        synth::SynthOptions options;
        options.individuals = 5;
        options.probes = 1;
        options.seed = 7;
        const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
        const std::vector<std::pair<std::string, std::string>> layout = {{"A", "A/1.json"},
                                                                         {"A", "A/2.json"},
                                                                         {"B", "B/1.json"},
                                                                         {"C", "C/1.json"},
                                                                         {"D", "D/1.json"}};
        std::vector<Encounter> encounters;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            Encounter e;
            e.individual = layout[i].first;
            e.path = layout[i].second;
            e.print = synthetic.individuals[i];
            encounters.push_back(std::move(e));
        }
        files::Result<Catalogue> created = Catalogue::open(catalogue(), OpenMode::Create);
        ASSERT_TRUE(created.value) << created.error;
        ASSERT_TRUE(created.value->add(encounters).value);
    }

    std::string catalogue() const { return scratch_ / "cat.sqlite"; }
    std::string review() const { return scratch_ / "pairs.csv"; }
    void writeReview(const std::string& rows, const char* header = kHeader) const {
        std::ofstream(review()) << header << rows;
    }

    // Each encounter's individual.
    std::map<std::string, std::string> owners() const {
        files::Result<Catalogue> opened = Catalogue::open(catalogue(), OpenMode::ReadOnly);
        EXPECT_TRUE(opened.value) << opened.error;
        std::map<std::string, std::string> byPath;
        files::Result<std::vector<Encounter>> all = opened.value->encounters();
        EXPECT_TRUE(all.value) << all.error;
        for (const Encounter& e : all.value.value_or(std::vector<Encounter>{})) {
            byPath[e.path] = e.individual;
        }
        return byPath;
    }

    test::ScratchFolder scratch_;
};

TEST(DuplicatesReviewTest, ToldApartByItsFirstHeaderField) {
    EXPECT_TRUE(isDuplicatesReview(kHeader));
    EXPECT_TRUE(isDuplicatesReview("\xEF\xBB\xBF\"Encounter_A\",individual_a\r\n"));
    EXPECT_FALSE(isDuplicatesReview("probe,decision,individual,name,reviewer\n"));
    EXPECT_FALSE(isDuplicatesReview("individual_a,encounter_a\n"));
}

TEST_F(DuplicatePairsFixture, SamePairsMergeInOrderAsOneChangeThatUndoReverts) {
    const std::map<std::string, std::string> before = owners();
    writeReview(
        "A/1.json,A,B/1.json,B,same,kim\n"
        "B/1.json,B,C/1.json,C,same,kim\n"  // B is A's now: C goes into A
        "A/2.json,A,C/1.json,C,same,kim\n"  // joined by the two rows above
        "D/1.json,D,A/1.json,A,different,kim\n"
        "D/1.json,D,B/1.json,B,unsure,kim\n"
        "D/1.json,D,C/1.json,C,,\n");
    ApplyOptions dry;
    dry.dryRun = true;
    const std::string bytes = bytesOf(catalogue());
    const ApplyReport planned = applyDecisions(catalogue(), review(), dry);
    ASSERT_TRUE(planned.faults.empty()) << planned.faults.front();
    EXPECT_EQ(summaryLine(planned), "would apply: 2 merges, 1 kept apart, 2 pending");
    EXPECT_EQ(bytesOf(catalogue()), bytes);

    const ApplyReport report = applyDecisions(catalogue(), review(), {});
    ASSERT_TRUE(report.faults.empty()) << report.faults.front();
    std::vector<std::string> notes;
    for (const AppliedPair& pair : report.pairs) notes.push_back(pair.decision + ": " + pair.note);
    const std::vector<std::string> expected = {"same: merged B into A",   "same: merged C into A",
                                               "same: already one: A",    "different: kept apart",
                                               "unsure: pending: unsure", ": pending"};
    EXPECT_EQ(notes, expected);
    const std::map<std::string, std::string> merged = {{"A/1.json", "A"},
                                                       {"A/2.json", "A"},
                                                       {"B/1.json", "A"},
                                                       {"C/1.json", "A"},
                                                       {"D/1.json", "D"}};
    EXPECT_EQ(owners(), merged);

    {
        files::Result<Catalogue> opened = Catalogue::open(catalogue(), OpenMode::ReadWrite);
        ASSERT_TRUE(opened.value) << opened.error;
        EXPECT_EQ(opened.value->individualNamed("C").value, std::optional<std::string>("A"));
        const files::Result<std::vector<catalogue::HistoryRow>> history = opened.value->history();
        ASSERT_TRUE(history.value && !history.value->empty());
        const catalogue::HistoryRow& last = history.value->back();
        EXPECT_EQ(last.what, "apply");
        EXPECT_EQ(last.by, "kim");  // no --by: the file's reviewer
        EXPECT_EQ(last.summary, "applied " + review() + ": 2 merges, 1 kept apart, 2 pending");
        ASSERT_TRUE(opened.value->undo().value);
    }
    EXPECT_EQ(owners(), before);
}

TEST_F(DuplicatePairsFixture, ByNamesWhoAppliesIt) {
    writeReview("A/1.json,A,B/1.json,B,same,kim\nC/1.json,C,D/1.json,D,same,ann\n");
    ApplyOptions options;
    EXPECT_TRUE(applyDecisions(catalogue(), review(), options).faults.empty());
    files::Result<Catalogue> opened = Catalogue::open(catalogue(), OpenMode::ReadWrite);
    ASSERT_TRUE(opened.value);
    EXPECT_EQ(opened.value->history().value->back().by, "ann, kim");
    ASSERT_TRUE(opened.value->undo().value);
    opened.value.reset();
    options.by = "lee";
    EXPECT_TRUE(applyDecisions(catalogue(), review(), options).faults.empty());
    opened = Catalogue::open(catalogue(), OpenMode::ReadOnly);
    EXPECT_EQ(opened.value->history().value->back().by, "lee");
}

struct FaultCase {
    const char* what;
    const char* header;
    const char* rows;                 // a good pair first: the whole file is refused all the same
    std::vector<std::string> faults;  // after "FILE: "
};

TEST_F(DuplicatePairsFixture, AFaultRefusesTheWholeFileOneLineEach) {
    const std::vector<FaultCase> cases = {
        {"an individual not in the catalogue",
         kHeader,
         "C/1.json,C,D/1.json,D,same,\nA/1.json,A,B/1.json,Zed,same,\n",
         {"row 2: no individual Zed in the catalogue"}},
        {"an encounter under another individual",
         kHeader,
         "C/1.json,C,D/1.json,D,same,\nA/1.json,A,C/1.json,B,same,\n",
         {"row 2: encounter C/1.json is not under B but under C"}},
        {"an encounter not in the catalogue",
         kHeader,
         "C/1.json,C,D/1.json,D,same,\nA/9.json,A,B/1.json,B,same,\n",
         {"row 2: no encounter A/9.json in the catalogue"}},
        {"two sides already one individual",
         kHeader,
         "C/1.json,C,D/1.json,D,same,\nA/1.json,A,A/2.json,A,same,\n",
         {"row 2: A and A are already one individual, A"}},
        {"a decision not among the four",
         kHeader,
         "C/1.json,C,D/1.json,D,same,\nA/1.json,A,B/1.json,B,yes,\n",
         {"row 2: the decision must be same, different, unsure or empty, not yes"}},
        {"every fault, each once",
         kHeader,
         "A/1.json,Zed,B/1.json,B,same,\nA/1.json,A,B/1.json,C,same,\n",
         {"row 1: no individual Zed in the catalogue",
          "row 2: encounter B/1.json is not under C but under B"}},
        {"a column missing",
         "encounter_a,individual_a,encounter_b,decision\n",
         "A/1.json,A,B/1.json,same\n",
         {"no \"individual_b\" column; a duplicates review names encounter_a, individual_a, "
          "encounter_b, individual_b and decision"}},
    };
    const std::string before = bytesOf(catalogue());
    for (const FaultCase& c : cases) {
        writeReview(c.rows, c.header);
        std::vector<std::string> expected;
        for (const std::string& line : c.faults) expected.push_back(review() + ": " + line);
        const ApplyReport report = applyDecisions(catalogue(), review(), {});
        EXPECT_EQ(report.faults, expected) << c.what;
        EXPECT_TRUE(report.pairs.empty()) << c.what;
        EXPECT_EQ(bytesOf(catalogue()), before) << c.what;
    }
}

}  // namespace
}  // namespace trel::decisions
