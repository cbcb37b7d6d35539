// The review: identify's results read back in each of their formats, grouped by probe; the site
// written from them (every candidate drawn, each photograph copied once, a foreign folder left
// alone, an earlier site replaced); and the review command on a real batch. The page itself is
// tested in a browser (tests/browser/review_page_test.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/PrintFile.h"
#include "files/Results.h"
#include "files/Rows.h"
#include "match/ComparePrints.h"
#include "review/BatchResults.h"
#include "review/PrintFinder.h"
#include "review/ReviewSite.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::review {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool sameRows(const std::vector<ResultRow>& a, const std::vector<ResultRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool scores =
            a[i].score == b[i].score || (!std::isfinite(a[i].score) && !std::isfinite(b[i].score));
        if (a[i].probe != b[i].probe || a[i].rank != b[i].rank ||
            a[i].individual != b[i].individual || a[i].encounter != b[i].encounter || !scores ||
            a[i].pairs != b[i].pairs || a[i].margin != b[i].margin ||
            a[i].looksLike != b[i].looksLike) {
            return false;
        }
    }
    return true;
}

// Names a spreadsheet must keep whole: a comma, a quote, spaces, a line break.
const char* const kCsv =
    "\xEF\xBB\xBFprobe,rank,individual,encounter,score,pairs,margin,decision\r\n"
    "\"probes/a, left.json\",1,\"Ana \"\"07\"\"\",Ana 07/enc-0.json,0.25,12,480.5,match\r\n"
    "\"probes/a, left.json\",2,Bo,Bo/enc-1.json,120.125,7,,match\r\n"
    "probes/b.json,1,\"two\nlines\",x.json,inf,0,nan,new\r\n";

TEST(BatchResults, ReadsCsvWithQuotedNamesAndPassesOverOtherColumns) {
    const ResultsRead read = parseResults(kCsv, "r.csv");
    ASSERT_TRUE(read.rows) << read.error;
    const std::vector<ResultRow>& rows = *read.rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].probe, "probes/a, left.json");
    EXPECT_EQ(rows[0].individual, "Ana \"07\"");
    EXPECT_EQ(rows[0].encounter, "Ana 07/enc-0.json");
    EXPECT_EQ(rows[0].score, 0.25);
    EXPECT_EQ(rows[0].pairs, 12);
    EXPECT_EQ(rows[0].margin, 480.5);
    EXPECT_EQ(rows[1].rank, 2u);
    EXPECT_FALSE(rows[1].margin) << "an empty margin is none";
    EXPECT_EQ(rows[2].individual, "two\nlines");
    EXPECT_TRUE(std::isinf(rows[2].score));
    ASSERT_TRUE(rows[2].margin);
    EXPECT_TRUE(std::isnan(*rows[2].margin));
}

// The same rows as JSON lines and as the JSON document, as identify writes them.
TEST(BatchResults, JsonLinesAndTheJsonDocumentGiveTheSameRows) {
    const std::string jsonl =
        R"({"probe":"probes/a, left.json","rank":1,"individual":"Ana \"07\"","encounter":"Ana 07/enc-0.json","score":0.25,"pairs":12,"margin":480.5,"pairCodes":[0,1001]})"
        "\n\n"
        R"({"probe":"probes/a, left.json","rank":2,"individual":"Bo","encounter":"Bo/enc-1.json","score":120.125,"pairs":7,"margin":null,"pairCodes":[]})"
        "\r\n"
        R"({"probe":"probes/b.json","rank":1,"individual":"two\nlines","encounter":"x.json","score":null,"pairs":0,"margin":null,"pairCodes":[]})"
        "\n";
    const std::string document = R"({
  "catalogue": "cat.sqlite",
  "probes": [
    {"probe": "probes/a, left.json", "ranking": [
      {"rank":1,"individual":"Ana \"07\"","encounter":"Ana 07/enc-0.json","score":0.25,"pairs":12,"margin":480.5},
      {"rank":2,"individual":"Bo","encounter":"Bo/enc-1.json","score":120.125,"pairs":7,"margin":null}]},
    {"probe": "probes/b.json", "ranking": [
      {"rank":1,"individual":"two\nlines","encounter":"x.json","score":null,"pairs":0,"margin":null}]}
  ]
})";
    std::vector<ResultRow> csv = *parseResults(kCsv, "r.csv").rows;
    csv[2].margin.reset();  // JSON has no not-a-number: identify writes null
    for (const std::string& text : {jsonl, document}) {
        const ResultsRead read = parseResults(text, "r.json");
        ASSERT_TRUE(read.rows) << read.error;
        EXPECT_TRUE(sameRows(*read.rows, csv)) << text;
    }
}

// What the writer of results writes, through the one list of columns, the reader reads back.
TEST(BatchResults, ReadsBackWhatTheWriterOfResultsWrites) {
    const std::vector<ResultRow> rows = {
        {"probes/a, left.json",
         1,
         "Ana \"07\"",
         "Ana 07/enc-0.json",
         0.25,
         false,
         12,
         480.5,
         "match",
         {0, 1001}},
        {"probes/a, left.json", 2, "Bo", "Bo/enc-1.json", 120.125, false, 7, {}, "match", {}},
        {"probes/b.json", 1, "two\nlines", "x.json", 1.0 / 3.0, false, 0, 2.5, {}, {}},
    };
    for (const files::RowFormat format : {files::RowFormat::Csv, files::RowFormat::Jsonl}) {
        for (const bool decision : {false, true}) {
            std::ostringstream out;
            files::RowWriter<ResultRow> writer(out, format, files::resultColumns(decision));
            writer.header();
            for (const ResultRow& row : rows) writer.row(row);
            const ResultsRead read = parseResults(out.str(), "r");
            ASSERT_TRUE(read.rows) << read.error;
            EXPECT_TRUE(sameRows(*read.rows, rows)) << out.str();
        }
    }
}

// identify --within-batch follows a probe's candidates with its look-alikes: rows that name
// another probe of the batch. They are read apart from the candidates, in every format.
TEST(BatchResults, LookAlikesWithinTheBatchAreReadApartFromTheCandidates) {
    ResultRow alike;
    alike.probe = "probes/a, left.json";
    alike.rank = 1;
    alike.score = 3.5;
    alike.pairs = 14;
    alike.looksLike = "probes/b.json";
    const std::vector<ResultRow> rows = {
        {"probes/a, left.json", 1, "Ana", "Ana/enc-0.json", 0.25, false, 12, 480.5, {}, {}},
        {"probes/a, left.json", 2, "Bo", "Bo/enc-1.json", 120.125, false, 7, {}, {}, {}},
        alike,
        {"probes/b.json", 1, "Bo", "Bo/enc-1.json", 80.0, false, 9, 1.5, {}, {}},
    };
    std::vector<std::string> texts;
    for (const files::RowFormat format : {files::RowFormat::Csv, files::RowFormat::Jsonl}) {
        std::ostringstream out;
        files::RowWriter<ResultRow> writer(out, format, files::resultColumns(false, true));
        writer.header();
        for (const ResultRow& row : rows) writer.row(row);
        texts.push_back(out.str());
    }
    texts.push_back(R"({"catalogue": "cat.sqlite", "probes": [
      {"probe": "probes/a, left.json", "ranking": [
        {"rank":1,"individual":"Ana","encounter":"Ana/enc-0.json","score":0.25,"pairs":12,"margin":480.5},
        {"rank":2,"individual":"Bo","encounter":"Bo/enc-1.json","score":120.125,"pairs":7,"margin":null}],
       "looksLike": [
        {"rank":1,"individual":null,"encounter":null,"score":3.5,"pairs":14,"margin":null,"looks_like":"probes/b.json"}]},
      {"probe": "probes/b.json", "ranking": [
        {"rank":1,"individual":"Bo","encounter":"Bo/enc-1.json","score":80.0,"pairs":9,"margin":1.5}],
       "looksLike": []}]})");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const ResultsRead read = parseResults(text, "r");
        ASSERT_TRUE(read.rows) << read.error;
        const std::vector<ProbeReview> probes = groupByProbe(*read.rows, 1);
        ASSERT_EQ(probes.size(), 2u);
        ASSERT_EQ(probes[0].candidates.size(), 1u) << "the look-alike is no candidate";
        EXPECT_EQ(probes[0].candidates[0].individual, "Ana");
        ASSERT_EQ(probes[0].lookAlikes.size(), 1u);
        EXPECT_EQ(probes[0].lookAlikes[0].looksLike, "probes/b.json");
        EXPECT_EQ(probes[0].lookAlikes[0].score, 3.5);
        EXPECT_EQ(probes[0].lookAlikes[0].pairs, 14);
        EXPECT_TRUE(probes[1].lookAlikes.empty());
    }
    const ResultsRead bad = parseResults(
        R"({"probes": [{"probe": "p", "ranking": [], "looksLike": [{"rank":1,"score":1,"pairs":4}]}]})",
        "r.json");
    EXPECT_FALSE(bad.rows);
    EXPECT_EQ(bad.error, "r.json: probe 1, look-alike 1: \"looks_like\" must be a string");
}

struct MalformedCase {
    std::string name;
    std::string text;
    std::string error;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedResults : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedResults, GiveOneLineNamingTheFileAndTheRow) {
    const ResultsRead read = parseResults(GetParam().text, "dir/r.csv");
    EXPECT_FALSE(read.rows);
    EXPECT_EQ(read.error, GetParam().error);
}

const std::string kHeader = "probe,rank,individual,encounter,score,pairs,margin\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedResults,
    testing::Values(
        MalformedCase{"Empty", " \n", "dir/r.csv: holds no results"},
        MalformedCase{"HeaderOnly", kHeader, "dir/r.csv: holds no results"},
        MalformedCase{"TabSeparated", "probe\trank\tindividual\nprobe.json\t1\tind\n",
                      "dir/r.csv: tab-separated; give identify's --format csv, jsonl or json"},
        MalformedCase{"NoEncounterColumn", "probe,rank,individual,score,pairs\np,1,i,0.5,3\n",
                      "dir/r.csv: the header has no \"encounter\" column (identify --format csv "
                      "writes it)"},
        MalformedCase{"ShortRow", kHeader + "p,1,i,e.json,0.5\n",
                      "dir/r.csv: row 2 has 5 fields; the header has 7"},
        MalformedCase{"RankZero", kHeader + "p,0,i,e.json,0.5,3,\n",
                      "dir/r.csv: row 2: rank must be a whole number from 1"},
        MalformedCase{"RankText", kHeader + "p,first,i,e.json,0.5,3,\n",
                      "dir/r.csv: row 2: rank must be a whole number from 1"},
        MalformedCase{"NegativePairs", kHeader + "p,1,i,e.json,0.5,-3,\n",
                      "dir/r.csv: row 2: pairs must be a whole number from 0"},
        MalformedCase{"ScoreText", kHeader + "p,1,i,e.json,low,3,\n",
                      "dir/r.csv: row 2: score must be a number (or inf, nan)"},
        MalformedCase{"MarginText", kHeader + "p,1,i,e.json,0.5,3,big\n",
                      "dir/r.csv: row 2: margin must be a number or empty"},
        MalformedCase{"JsonLineBroken",
                      "{\"probe\":\"p\",\"rank\":1,\"individual\":\"i\",\"encounter\":\"e\","
                      "\"score\":1,\"pairs\":2}\n{\"probe\": \n",
                      "dir/r.csv: line 2: not valid JSON"},
        MalformedCase{"JsonLineWithoutRank",
                      "{\"probe\":\"p\",\"individual\":\"i\",\"encounter\":\"e\",\"score\":1,"
                      "\"pairs\":2}\n",
                      "dir/r.csv: line 1: \"rank\" must be a whole number from 1"},
        MalformedCase{"JsonScoreText",
                      "{\"probe\":\"p\",\"rank\":1,\"individual\":\"i\",\"encounter\":\"e\","
                      "\"score\":\"1\",\"pairs\":2}\n",
                      "dir/r.csv: line 1: \"score\" must be a number or null"}),
    [](const testing::TestParamInfo<MalformedCase>& param) { return param.param.name; });

TEST(BatchResults, UnterminatedQuoteIsNotCsv) {
    const ResultsRead read = parseResults(kHeader + "\"p,1,i,e.json,0.5,3,\n", "r.csv");
    EXPECT_FALSE(read.rows);
    EXPECT_EQ(read.error.rfind("r.csv: not valid CSV", 0), 0u) << read.error;
}

TEST(BatchResults, GroupsByProbeInFirstAppearanceAndRanksEachUpToTop) {
    const std::string text = kHeader +
                             "b.json,2,y,y.json,9,1,\n"
                             "a.json,1,x,x.json,1,5,9\n"
                             "b.json,1,z,z.json,2,4,4.5\n"
                             "b.json,3,w,w.json,12,1,\n";
    const std::vector<ResultRow> rows = *parseResults(text, "r.csv").rows;
    const std::vector<ProbeReview> all = groupByProbe(rows, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].probe, "b.json");
    ASSERT_EQ(all[0].candidates.size(), 3u);
    EXPECT_EQ(all[0].candidates[0].encounter, "z.json");
    EXPECT_EQ(all[0].candidates[0].margin, 4.5);
    EXPECT_EQ(all[0].candidates[2].encounter, "w.json");
    EXPECT_EQ(all[1].probe, "a.json");
    const std::vector<ProbeReview> top = groupByProbe(rows, 2);
    EXPECT_EQ(top[0].candidates.size(), 2u);
    EXPECT_EQ(top[0].candidates[1].encounter, "y.json");
}

// identify --within-batch follows a probe's candidates with a row for each other probe of the
// batch it looks like (no individual, no encounter); --new-above gives a decision column. The
// same in CSV and JSON lines.
TEST(BatchResults, ReadsLookAlikesAndDecisionsApartFromTheCandidates) {
    const std::string csv =
        "probe,rank,individual,encounter,score,pairs,margin,decision,looks_like\n"
        "a.json,1,x,x.json,1.5,9,4,match,\n"
        "a.json,2,y,y.json,5.5,6,,match,\n"
        "a.json,2,,,7.25,8,,,c.json\n"
        "a.json,1,,,3.5,11,,,b.json\n"
        "b.json,1,x,x.json,90,5,1,new,\n";
    const std::string jsonl =
        R"({"probe":"a.json","rank":1,"individual":"x","encounter":"x.json","score":1.5,"pairs":9,"margin":4,"decision":"match"})"
        "\n"
        R"({"probe":"a.json","rank":2,"individual":"y","encounter":"y.json","score":5.5,"pairs":6,"margin":null,"decision":"match"})"
        "\n"
        R"({"probe":"a.json","rank":2,"individual":null,"encounter":null,"score":7.25,"pairs":8,"looks_like":"c.json"})"
        "\n"
        R"({"probe":"a.json","rank":1,"individual":null,"encounter":null,"score":3.5,"pairs":11,"looks_like":"b.json"})"
        "\n"
        R"({"probe":"b.json","rank":1,"individual":"x","encounter":"x.json","score":90,"pairs":5,"margin":1,"decision":"new"})"
        "\n";
    const std::string document = R"({"probes": [
      {"probe": "a.json",
       "ranking": [
         {"rank":1,"individual":"x","encounter":"x.json","score":1.5,"pairs":9,"margin":4,"decision":"match"},
         {"rank":2,"individual":"y","encounter":"y.json","score":5.5,"pairs":6,"margin":null,"decision":"match"}],
       "looksLike": [
         {"rank":2,"individual":null,"encounter":null,"score":7.25,"pairs":8,"looks_like":"c.json"},
         {"rank":1,"individual":null,"encounter":null,"score":3.5,"pairs":11,"looks_like":"b.json"}]},
      {"probe": "b.json",
       "ranking": [{"rank":1,"individual":"x","encounter":"x.json","score":90,"pairs":5,"margin":1,"decision":"new"}],
       "looksLike": []}]})";
    for (const std::string& text : {csv, jsonl, document}) {
        const ResultsRead read = parseResults(text, "r");
        ASSERT_TRUE(read.rows) << read.error;
        const std::vector<ProbeReview> probes = groupByProbe(*read.rows, 1);
        ASSERT_EQ(probes.size(), 2u) << text;
        ASSERT_EQ(probes[0].candidates.size(), 1u) << "look-alikes are no candidates";
        EXPECT_EQ(probes[0].candidates[0].encounter, "x.json");
        ASSERT_EQ(probes[0].lookAlikes.size(), 2u) << "--top cuts candidates only";
        EXPECT_EQ(probes[0].lookAlikes[0].looksLike, "b.json") << "by rank";
        EXPECT_EQ(probes[0].lookAlikes[0].score, 3.5);
        EXPECT_EQ(probes[0].lookAlikes[0].pairs, 11);
        EXPECT_EQ(probes[0].lookAlikes[1].looksLike, "c.json");
        EXPECT_EQ(probes[0].decision, "match");
        EXPECT_EQ(probes[1].decision, "new");
        EXPECT_TRUE(probes[1].lookAlikes.empty());
    }
}

TEST(SuggestedDecision, NewAboveTheThresholdElseAMatchWithTheBest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> scores;
        std::optional<double> newAbove;
        std::optional<std::string> fromResults, expected;
    };
    const Case cases[] = {
        {{0.5, 9}, 1.0, {}, "match"},
        {{2, 9}, 1.0, "match", "new"},  // the threshold given to review wins
        {{1.0}, 1.0, {}, "match"},      // at the threshold: not above it
        {{nan}, 1.0, {}, "new"},
        {{inf}, 1e300, {}, "new"},
        {{}, 1.0, {}, "new"},  // no candidate at all
        {{0.5}, {}, "new", "new"},
        {{0.5}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        ProbeReview probe;
        for (const double score : c.scores) {
            Candidate candidate;
            candidate.score = score;
            probe.candidates.push_back(candidate);
        }
        probe.decision = c.fromResults;
        EXPECT_EQ(suggestedDecision(probe, c.newAbove), c.expected)
            << (c.scores.empty() ? -1 : c.scores[0]) << " " << c.newAbove.value_or(-1);
    }
}

// The duplicate search's CSV, as one machine writes it or as a part of a sharded run with its
// first line, with or without the pairs columns: each pair a probe of one candidate.
TEST(BatchResults, ReadsDuplicatePairsAsProbesOfOneCandidate) {
    const std::string plain =
        "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba\n"
        "a/0.json,a,b/0.json,\"b, 2\",1.5,2.5\n"
        "a/0.json,a,c/0.json,c,inf,3\n";
    const std::string withPairs =
        "# trel-compare duplicates part 1/1; catalogue 0123456789abcdef; below=50\n"
        "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba\n"
        "a/0.json,a,b/0.json,\"b, 2\",1.5,2.5,9,8\n"
        "a/0.json,a,c/0.json,c,inf,3,0,6\n";
    EXPECT_FALSE(isDuplicatesCsv(kCsv));
    for (const std::string& text : {plain, withPairs}) {
        ASSERT_TRUE(isDuplicatesCsv(text)) << text;
        const PairsRead read = parseDuplicates(text, "d.csv");
        ASSERT_TRUE(read.pairs) << read.error;
        const std::vector<ProbeReview>& pairs = *read.pairs;
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(pairs[0].probe, "a/0.json");
        EXPECT_EQ(pairs[0].individual, "a");
        ASSERT_EQ(pairs[0].candidates.size(), 1u);
        const Candidate& b = pairs[0].candidates[0];
        EXPECT_EQ(b.rank, 1u);
        EXPECT_EQ(b.encounter, "b/0.json");
        EXPECT_EQ(b.individual, "b, 2");
        EXPECT_EQ(b.score, 1.5);
        EXPECT_EQ(b.reverseScore, 2.5);
        EXPECT_EQ(b.pairs, text == plain ? 0 : 9);
        EXPECT_EQ(b.reversePairs, text == plain ? 0 : 8);
        EXPECT_TRUE(std::isinf(pairs[1].candidates[0].score));
    }
    const std::pair<std::string, std::string> refused[] = {
        {"encounter_a,individual_a,encounter_b,individual_b,score_ab\na,a,b,b,1\n",
         "d.csv: the header has no \"score_ba\" column (duplicates --format csv writes it)"},
        {"encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba\na,a,b,b,1,x\n",
         "d.csv: row 2: score_ab and score_ba must be numbers (or inf, nan)"},
        {"encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba\n",
         "d.csv: holds no pairs"},
    };
    for (const auto& [text, error] : refused) {
        const PairsRead read = parseDuplicates(text, "d.csv");
        EXPECT_FALSE(read.pairs);
        EXPECT_EQ(read.error, error);
    }
}

// A synthetic catalogue with photographs, written by the tool itself.
class SiteFixture : public testing::Test {
protected:
    void SetUp() override {
        const test::ToolRun synth = test::runWith(
            {"synth", "-o", folder / "cat", "--individuals", "6", "--probes", "2", "--photos"});
        ASSERT_EQ(synth.status, 0) << synth.err;
        truth_ = nlohmann::json::parse(test::bytesOf(folder / "cat/truth.json"));
    }

    static ShownPrint shown(const std::string& path) {
        files::PrintReadResult read = files::readPrintFile(path);
        EXPECT_TRUE(read.print) << read.error;
        if (!read.print) return {};
        return {Print{read.print->anchors, read.print->records}, read.image};
    }

    // Probe i with its true individual first, then individuals 0 and 1 (the same reference may
    // stand under both probes), scored as the library scores them.
    std::vector<ProbeReview> batch() const {
        std::vector<ProbeReview> probes;
        for (std::size_t i = 0; i < truth_.size(); ++i) {
            ProbeReview probe;
            probe.probe = folder / ("cat/" + truth_[i]["probe"].get<std::string>());
            probe.print = shown(probe.probe);
            const std::string truthPath = truth_[i]["individual"].get<std::string>();
            for (const std::string& encounter : {truthPath, std::string("references/ind-000.json"),
                                                 std::string("references/ind-001.json")}) {
                Candidate c;
                c.rank = probe.candidates.size() + 1;
                c.encounter = folder / ("cat/" + encounter);
                c.individual = fs::path(encounter).stem().string();
                c.reference = shown(c.encounter);
                c.score = comparedScore(*c.reference, *probe.print);
                probe.candidates.push_back(std::move(c));
            }
            probes.push_back(std::move(probe));
        }
        return probes;
    }

    static double comparedScore(const ShownPrint& reference, const ShownPrint& probe) {
        return comparePrints(MatchSettings{}, reference.print.view(), probe.print.view()).score;
    }

    ScratchFolder folder;
    nlohmann::json truth_;
};

nlohmann::json batchData(const fs::path& site) {
    std::string text = test::bytesOf(site / "batch.js");
    const std::string start = "window.TREL_REVIEW = ";
    const std::size_t at = text.find(start);
    EXPECT_NE(at, std::string::npos);
    text = text.substr(at + start.size());
    EXPECT_EQ(text.substr(text.size() - 2), ";\n");
    return nlohmann::json::parse(text.substr(0, text.size() - 2));
}

TEST_F(SiteFixture, DrawsEveryCandidateAndCopiesEachPhotographOnce) {
    const fs::path site = folder / "site";
    const SiteReport report = writeReviewSite(site.string(), batch(), MatchSettings{});
    ASSERT_FALSE(report.error) << *report.error;
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
    EXPECT_EQ(report.pictures, 6u);
    for (const char* file : {"index.html", "review.js", "review.css", "batch.js", ".trel-review"}) {
        EXPECT_TRUE(fs::is_regular_file(site / file)) << file;
    }

    const nlohmann::json data = batchData(site);
    EXPECT_EQ(data["id"], batchId(batch()));
    ASSERT_EQ(data["probes"].size(), 2u);
    std::set<std::string> linked;
    for (const nlohmann::json& probe : data["probes"]) {
        ASSERT_EQ(probe["candidates"].size(), 3u);
        for (const nlohmann::json& c : probe["candidates"]) {
            EXPECT_TRUE(c["problem"].is_null());
            for (const char* key : {"picture", "aligned"}) {
                const fs::path picture = site / c[key].get<std::string>();
                ASSERT_TRUE(fs::is_regular_file(picture)) << picture;
                // Every photograph a picture links is in the site, beside the pictures.
                const std::string svg = test::bytesOf(picture);
                const std::regex href("<image href=\"([^\"]+)\"");
                int images = 0;
                for (std::sregex_iterator it(svg.begin(), svg.end(), href), end; it != end;
                     ++it, ++images) {
                    const fs::path photo = (site / "pictures" / (*it)[1].str()).lexically_normal();
                    EXPECT_TRUE(fs::is_regular_file(photo)) << photo;
                    EXPECT_EQ(photo.parent_path().filename(), "photos");
                    linked.insert(photo.string());
                }
                EXPECT_EQ(images, std::string(key) == "picture" ? 2 : 1) << picture;
            }
        }
    }
    // What the page shows beside the pictures: the elements paired of the probe's, as the drawn
    // comparison pairs them, and each photograph as the site holds it.
    const std::vector<ProbeReview> probes = batch();
    for (std::size_t p = 0; p < probes.size(); ++p) {
        const nlohmann::json& probe = data["probes"][p];
        EXPECT_EQ(probe["elements"], probes[p].print->print.count());
        EXPECT_TRUE(probe["suggested"].is_null()) << "no threshold, no decision column";
        EXPECT_TRUE(fs::is_regular_file(site / probe["photo"].get<std::string>()));
        for (std::size_t c = 0; c < probes[p].candidates.size(); ++c) {
            const Comparison match =
                comparePrints(MatchSettings{}, probes[p].candidates[c].reference->print.view(),
                              probes[p].print->print.view());
            const auto paired =
                std::count_if(match.pairs.begin(), match.pairs.end(),
                              [](const MatchPair& pair) { return pair.probeIndex >= 3; });
            const nlohmann::json& candidate = probe["candidates"][c];
            EXPECT_EQ(candidate["pairedElements"], paired);
            EXPECT_LE(candidate["pairedElements"].get<int>(), probe["elements"].get<int>());
            EXPECT_TRUE(fs::is_regular_file(site / candidate["photo"].get<std::string>()));
        }
    }
    EXPECT_EQ(data["kind"], "identify");

    // Two probes and the references they name, each copied once however often it is shown.
    std::set<std::string> references;
    for (const ProbeReview& probe : batch()) {
        for (const Candidate& c : probe.candidates) references.insert(c.encounter);
    }
    const auto copies = std::distance(fs::directory_iterator(site / "photos"), {});
    EXPECT_EQ(static_cast<std::size_t>(copies), 2 + references.size());
    EXPECT_EQ(linked.size(), static_cast<std::size_t>(copies));
}

TEST_F(SiteFixture, LeavesAForeignFolderAloneAndReplacesAnEarlierSite) {
    const fs::path foreign = folder / "notes";
    fs::create_directories(foreign);
    writeText(foreign / "field notes.txt", "keep me");
    const SiteReport refused = writeReviewSite(foreign.string(), batch(), MatchSettings{});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(*refused.error, foreign.string() +
                                  ": holds files that are not a review site; give an empty or "
                                  "new folder");
    EXPECT_EQ(test::bytesOf(foreign / "field notes.txt"), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(foreign), {}), 1);

    const fs::path site = folder / "site";
    ASSERT_FALSE(writeReviewSite(site.string(), batch(), MatchSettings{}).error);
    std::vector<ProbeReview> smaller = batch();
    smaller.resize(1);
    smaller[0].candidates.resize(1);
    const SiteReport again = writeReviewSite(site.string(), smaller, MatchSettings{});
    ASSERT_FALSE(again.error) << *again.error;
    EXPECT_EQ(batchData(site)["probes"].size(), 1u);
    // Only the new batch's pictures and photographs are left.
    EXPECT_EQ(std::distance(fs::directory_iterator(site / "pictures"), {}), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(site / "photos"), {}), 2);
}

TEST_F(SiteFixture, ShowsWhatCannotBeDrawnAndWarnsOfScoresNotReproduced) {
    std::vector<ProbeReview> probes = batch();
    probes[0].candidates[1].reference.reset();
    probes[0].candidates[1].problem = "ind-000.json: gone";
    probes[0].candidates[2].score = 1.5;  // not what these settings give
    probes[1].print.reset();
    probes[1].problem = "probe-01.json: gone";
    fs::remove(probes[0].candidates[0].reference->image);  // the true individual's photograph

    const fs::path site = folder / "site";
    const SiteReport report = writeReviewSite(site.string(), probes, MatchSettings{});
    ASSERT_FALSE(report.error) << *report.error;
    EXPECT_EQ(report.pictures, 2u);
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_NE(report.warnings[0].find(": No such file or directory (the photograph of "),
              std::string::npos)
        << report.warnings[0];
    EXPECT_NE(report.warnings[1].find(", the results say 1.5000"), std::string::npos)
        << report.warnings[1];

    const nlohmann::json data = batchData(site);
    EXPECT_EQ(data["probes"][0]["candidates"][1]["problem"], "ind-000.json: gone");
    EXPECT_FALSE(data["probes"][0]["candidates"][1].contains("picture"));
    EXPECT_EQ(data["probes"][1]["problem"], "probe-01.json: gone");
    for (const nlohmann::json& c : data["probes"][1]["candidates"]) {
        EXPECT_EQ(c["problem"], "the probe cannot be shown: probe-01.json: gone");
    }
}

TEST_F(SiteFixture, BatchIdIsTheSameForTheSameBatchOnly) {
    const std::vector<ProbeReview> probes = batch();
    EXPECT_EQ(batchId(probes), batchId(batch()));
    std::vector<ProbeReview> other = batch();
    other[1].candidates[2].encounter += "x";
    EXPECT_NE(batchId(other), batchId(probes));
    EXPECT_EQ(batchId(probes).size(), 16u);
}

// The whole job: synth, import, a batch as CSV, its review from the catalogue file.
TEST_F(SiteFixture, ReviewCommandReviewsABatchFromTheCatalogueFile) {
    const std::string catalogue = folder / "cat.sqlite";
    ASSERT_EQ(
        test::runWith({"catalogue", "import", folder / "cat/references", "-o", catalogue}).status,
        0);
    const test::ToolRun batchRun = test::runWith(
        {"identify", folder / "cat/probes", catalogue, "--format", "csv", "--top", "3"});
    ASSERT_EQ(batchRun.status, 0) << batchRun.err;
    writeText(folder / "results.csv", batchRun.out);

    const test::ToolRun run =
        test::runWith({"review", folder / "results.csv", "-o", folder / "site", "--catalogue",
                       catalogue, "--images", folder / "cat/references"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "wrote the review of 2 probes and 6 candidates to " + folder / "site" +
                           "; open " + folder / "site/index.html" + "\n");
    const nlohmann::json data = batchData(folder.path() / "site");
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& first = data["probes"][i]["candidates"][0];
        EXPECT_EQ(first["encounter"].get<std::string>(),
                  fs::path(truth_[i]["individual"].get<std::string>()).filename().string())
            << "the true individual first";
        EXPECT_TRUE(first["margin"].is_number());
        EXPECT_EQ(first["drawnScoreText"], first["scoreText"]);
    }

    // Without --images the photographs are found where the catalogue was imported from.
    const test::ToolRun found = test::runWith(
        {"review", folder / "results.csv", "-o", folder / "site2", "--catalogue", catalogue});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
    // Moved away from there, they are not found, and the line says where they were looked for.
    fs::rename(folder / "cat/references", folder / "cat/moved");
    const test::ToolRun noImages = test::runWith(
        {"review", folder / "results.csv", "-o", folder / "site3", "--catalogue", catalogue});
    fs::rename(folder / "cat/moved", folder / "cat/references");
    std::set<std::string> encounters;
    const ResultsRead results = parseResults(batchRun.out, "results.csv");
    ASSERT_TRUE(results.rows) << results.error;
    for (const ResultRow& row : *results.rows) encounters.insert(row.encounter);
    EXPECT_EQ(noImages.status, 1);
    EXPECT_EQ(test::lines(noImages.err).front(),
              std::to_string(encounters.size()) + " of the catalogue's photographs are not under " +
                  (folder / "cat/references") +
                  "; give --images, the folder the catalogue was imported from");
    // Without the catalogue the encounters, relative to the catalogue, are not files here.
    const test::ToolRun noCatalogue =
        test::runWith({"review", folder / "results.csv", "-o", folder / "site"});
    EXPECT_EQ(noCatalogue.status, 1);
    EXPECT_NE(noCatalogue.err.find("(a catalogue file's encounter? give --catalogue)"),
              std::string::npos)
        << noCatalogue.err;
}

// A threshold given to review suggests a decision on each probe; the catalogue's metadata
// stands under each candidate.
TEST_F(SiteFixture, ReviewSuggestsByItsThresholdAndShowsTheCatalogueMetadata) {
    std::string manifest = "path,individual,site,side\n";
    for (const auto& entry : fs::directory_iterator(folder / "cat/references")) {
        if (entry.path().extension() != ".json") continue;
        const std::string stem = entry.path().stem().string();
        manifest += entry.path().filename().string() + "," + stem + ",bay of " + stem + ",left\n";
    }
    writeText(folder / "manifest.csv", manifest);
    const std::string catalogue = folder / "cat.sqlite";
    ASSERT_EQ(test::runWith({"catalogue", "import", folder / "cat/references", "-o", catalogue,
                             "--manifest", folder / "manifest.csv"})
                  .status,
              0);
    const test::ToolRun batchRun = test::runWith(
        {"identify", folder / "cat/probes", catalogue, "--format", "csv", "--top", "2"});
    ASSERT_EQ(batchRun.status, 0) << batchRun.err;
    writeText(folder / "results.csv", batchRun.out);
    const std::vector<ProbeReview> probes =
        groupByProbe(*parseResults(batchRun.out, "results.csv").rows, 2);
    // Between the two best scores: one probe suggested a match, the other new.
    const double low = std::min(probes[0].candidates[0].score, probes[1].candidates[0].score);
    const double high = std::max(probes[0].candidates[0].score, probes[1].candidates[0].score);
    const double threshold = (low + high) / 2;

    const test::ToolRun run = test::runWith(
        {"review", folder / "results.csv", "-o", folder / "site", "--catalogue", catalogue,
         "--images", folder / "cat/references", "--new-above", std::to_string(threshold)});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json data = batchData(folder.path() / "site");
    EXPECT_EQ(data["newAbove"], std::stod(std::to_string(threshold)));
    for (std::size_t p = 0; p < 2; ++p) {
        const nlohmann::json& probe = data["probes"][p];
        EXPECT_EQ(probe["suggested"], probes[p].candidates[0].score > threshold ? "new" : "match");
        for (const nlohmann::json& c : probe["candidates"]) {
            const std::string individual = c["individual"].get<std::string>();
            // The typed fields come in their own order: site, then side.
            EXPECT_EQ(c["metadata"], nlohmann::json::parse(R"([["site","bay of )" + individual +
                                                           R"("],["side","left"]])"));
        }
    }
}

// The duplicate search's own output reviewed: each pair drawn, encounter A as the probe.
TEST_F(SiteFixture, ReviewCommandReviewsDuplicatePairs) {
    const std::string catalogue = folder / "cat.sqlite";
    ASSERT_EQ(
        test::runWith({"catalogue", "import", folder / "cat/references", "-o", catalogue}).status,
        0);
    const test::ToolRun search =
        test::runWith({"duplicates", catalogue, "--below", "1e9", "--format", "csv"});
    ASSERT_EQ(search.status, 0) << search.err;
    writeText(folder / "pairs.csv", search.out);
    const PairsRead pairs = parseDuplicates(search.out, "pairs.csv");
    ASSERT_TRUE(pairs.pairs) << pairs.error;
    ASSERT_FALSE(pairs.pairs->empty());

    const test::ToolRun run =
        test::runWith({"review", folder / "pairs.csv", "-o", folder / "site", "--catalogue",
                       catalogue, "--images", folder / "cat/references"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote the review of " + std::to_string(pairs.pairs->size()) +
                           " duplicate pairs to " + folder / "site" + "; open " +
                           folder / "site/index.html" + "\n");
    const nlohmann::json data = batchData(folder.path() / "site");
    EXPECT_EQ(data["kind"], "duplicates");
    ASSERT_EQ(data["probes"].size(), pairs.pairs->size());
    for (std::size_t i = 0; i < pairs.pairs->size(); ++i) {
        const ProbeReview& pair = (*pairs.pairs)[i];
        const nlohmann::json& shown = data["probes"][i];
        EXPECT_EQ(shown["probe"], pair.probe);
        EXPECT_EQ(shown["individual"], *pair.individual);
        EXPECT_TRUE(shown["suggested"].is_null());
        const nlohmann::json& other = shown["candidates"][0];
        EXPECT_EQ(other["encounter"], pair.candidates[0].encounter);
        EXPECT_EQ(other["reverseScore"], *pair.candidates[0].reverseScore);
        EXPECT_EQ(other["drawnScoreText"], other["scoreText"]) << "A compared with B as found";
    }
}

TEST(ReviewCommand, RefusesResultsItCannotRead) {
    ScratchFolder folder;
    writeText(folder / "table.txt", "rank  reference  score\n   1  a.json  0.5\n");
    const test::ToolRun run =
        test::runWith({"review", folder / "table.txt", "-o", folder / "site"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, folder / "table.txt" +
                           ": the header has no \"probe\" column (identify --format csv writes "
                           "it)\n");
    EXPECT_FALSE(fs::exists(folder.path() / "site"));
}

// Without a catalogue every name is a print file, found beside the results when not where the
// batch ran, and read once; with one, candidates are its encounters and their photographs start
// at the images folder.
TEST(PrintFinder, ReadsPrintFilesBesideTheResultsOrTakesTheCatalogueEncounters) {
    const test::ScratchFolder folder;
    const Print print{{0, 0, 10, 0, 0, 10}, {}};
    ASSERT_FALSE(files::writePrintFile(folder / "probe.json", print));

    PrintFinder files(folder.path(), nullptr, "");
    const auto& probe = files.printFile("probe.json");
    ASSERT_TRUE(probe.first) << probe.second;
    EXPECT_EQ(&files.printFile("probe.json"), &probe);  // read once
    Candidate missing;
    missing.encounter = "elsewhere.json";
    files.find(missing);
    EXPECT_FALSE(missing.reference);
    EXPECT_NE(missing.problem.find("(a catalogue file's encounter? give --catalogue)"),
              std::string::npos)
        << missing.problem;

    catalogue::References references;
    references.encounters.push_back(
        {0, "Ana", "Ana/0.json", "photos/a.jpg", {{"site", "north"}, {"side", "left"}}, print, {}});
    PrintFinder inCatalogue(folder.path(), &references, "/data/import");
    std::vector<ProbeReview> batch(1);
    batch[0].probe = "probe.json";
    batch[0].candidates.resize(2);
    batch[0].candidates[0].encounter = "Ana/0.json";
    batch[0].candidates[1].encounter = "Bo/0.json";
    inCatalogue.findAll(batch);
    EXPECT_TRUE(batch[0].print);
    ASSERT_TRUE(batch[0].candidates[0].reference);
    EXPECT_EQ(batch[0].candidates[0].reference->image, "/data/import/photos/a.jpg");
    EXPECT_EQ(batch[0].candidates[1].problem, "Bo/0.json: no such encounter in the catalogue");
    using Metadata = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(batch[0].candidates[0].metadata, (Metadata{{"side", "left"}, {"site", "north"}}));

    // A duplicate pair's probe is an encounter of the catalogue too.
    std::vector<ProbeReview> pair(1);
    pair[0].probe = "Ana/0.json";
    pair[0].individual = "Ana";
    pair[0].candidates.resize(1);
    pair[0].candidates[0].encounter = "Ana/0.json";
    inCatalogue.findAll(pair);
    ASSERT_TRUE(pair[0].print) << pair[0].problem;
    EXPECT_EQ(pair[0].print->image, "/data/import/photos/a.jpg");
    EXPECT_EQ(missingPhotographs(batch), (std::set<std::string>{"/data/import/photos/a.jpg"}));
}

}  // namespace
}  // namespace trel::review
