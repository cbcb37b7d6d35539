// trel-compare identify, run in-process: the shipped probes rank their individuals first,
// unusable catalogue files are reported and skipped, and the exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/Csv.h"
#include "files/NumberText.h"
#include "files/PrintFile.h"
#include "identify/Identify.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedCatalogue.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using files::readPrintFile;
using test::kCatalogue;
using test::kReferences;
using test::lines;
using test::runWith;
using test::ScratchFolder;
using test::shippedTruth;
using test::ToolRun;
using test::Truth;

// The rows of CSV output, the header first.
std::vector<files::CsvRow> csvRows(const std::string& out) {
    files::Result<std::vector<files::CsvRow>> rows = files::parseCsv(out, "stdout");
    EXPECT_TRUE(rows.value) << rows.error;
    return rows.value.value_or(std::vector<files::CsvRow>{});
}

const files::CsvRow kHeader = {"probe", "rank",  "individual", "encounter",
                               "score", "pairs", "margin"};
// The candidate's fields and the scope, after every other column.
const files::CsvRow kLastColumns = {"date", "site", "side", "scope"};

// `columns`, then kLastColumns.
files::CsvRow withLastColumns(files::CsvRow columns) {
    columns.insert(columns.end(), kLastColumns.begin(), kLastColumns.end());
    return columns;
}

TEST(Identify, ShippedProbesRankTheirIndividualsFirst) {
    const std::vector<Truth> truth = shippedTruth();
    ASSERT_FALSE(truth.empty());
    std::vector<std::string> args = {"identify"};
    for (const Truth& t : truth) args.push_back(t.probe);
    args.insert(args.end(), {kReferences, "--format", "csv"});
    const ToolRun run = runWith(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<files::CsvRow> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 1 + 10 * truth.size()) << run.out;  // the header, ten per probe
    EXPECT_EQ(rows[0], withLastColumns(kHeader));
    for (std::size_t p = 0; p < truth.size(); ++p) {
        const files::CsvRow& best = rows[1 + 10 * p];
        EXPECT_EQ(best[0], truth[p].probe);
        EXPECT_EQ(best[1], "1");
        EXPECT_EQ(best[2], fs::path(truth[p].individual).stem().string());
        EXPECT_EQ(best[3], (fs::path(kReferences) / truth[p].individual).string());
        EXPECT_FALSE(best[6].empty());                  // the margin on the first row
        EXPECT_EQ(rows[2 + 10 * p][6], "") << run.out;  // and only there
    }
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("ranked 3 probes against 200 references in [0-9.]+ s \\([0-9]+ "
                            "comparisons per second\\)\n")))
        << run.err;
}

TEST(Identify, TheTableAlignsItsColumns) {
    const Truth t = shippedTruth()[0];
    const ToolRun run = runWith({"identify", t.probe, kReferences, "--top", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    EXPECT_TRUE(std::regex_match(
        rows[0], std::regex("probe +rank +individual +encounter +score +pairs +margin")))
        << rows[0];
    // The score column ends where its header does, on every row.
    const std::size_t scoreEnd = rows[0].find("score") + 5;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].find_first_of("0123456789", scoreEnd - 1), scoreEnd - 1) << rows[i];
        EXPECT_EQ(rows[i][scoreEnd], ' ') << rows[i];
    }
    EXPECT_NE(rows[1].find(" " + fs::path(t.individual).stem().string() + " "), std::string::npos);
}

TEST(Identify, JsonHoldsTheLibrarysRankingAndTheThreadCountChangesNothing) {
    const Truth t = shippedTruth()[0];
    const ToolRun one = runWith({"identify", t.probe, kReferences, "--json", "--top", "3",
                                 "--threads", "1", "--mode", "1"});
    const ToolRun many = runWith({"identify", t.probe, kReferences, "--format", "json", "--top",
                                  "3", "--threads", "5", "--mode", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, many.out);

    // The same ranking straight from the library, over the folder in name order.
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(kReferences))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Print> prints;
    std::vector<PrintView> views;
    for (const fs::path& f : files) prints.push_back(*readPrintFile(f.string()).print);
    for (const Print& p : prints) views.push_back(p.view());
    const Print probe = *readPrintFile(t.probe).print;
    const identify::Identification expected =
        identify::identify(trel::test::withMode(1),
                           {probe.anchors.data(), probe.count(), probe.records.data()}, views);

    const nlohmann::json json = nlohmann::json::parse(one.out);
    EXPECT_EQ(json.at("catalogue"), kReferences);
    EXPECT_EQ(json.at("references"), 200);
    EXPECT_EQ(json.at("individuals"), 200);
    EXPECT_EQ(json.at("skipped"), 0);
    ASSERT_EQ(json.at("probes").size(), 1u);
    EXPECT_EQ(json["probes"][0].at("probe"), t.probe);
    const nlohmann::json& ranking = json["probes"][0].at("ranking");
    ASSERT_EQ(ranking.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const identify::RankEntry& e = expected.ranking[i];
        EXPECT_EQ(ranking[i].at("rank"), i + 1);
        EXPECT_EQ(ranking[i].at("encounter"), files[e.referenceIndex].string());
        EXPECT_EQ(ranking[i].at("individual"), files[e.referenceIndex].stem().string());
        EXPECT_EQ(ranking[i].at("score").get<double>(), e.score);
        EXPECT_EQ(ranking[i].at("pairs"), e.pairCount);
        EXPECT_EQ(ranking[i].at("pairCodes").get<std::vector<std::int32_t>>(), e.pairCodes);
    }
    EXPECT_EQ(ranking[0].at("margin").get<double>(),
              expected.ranking[1].score / expected.ranking[0].score);
    EXPECT_TRUE(ranking[1].at("margin").is_null());
}

TEST(Identify, UnusableCatalogueFilesAreReportedSkippedAndCounted) {
    const Truth t = shippedTruth()[0];
    ScratchFolder folder;
    for (const char* name : {"ind-000.json", "ind-001.json", "ind-002.json"}) {
        fs::copy_file(fs::path(kReferences) / name, folder.path() / name);
    }
    fs::copy_file(fs::path(kReferences) / t.individual, folder.path() / t.individual);
    std::ofstream(folder / "broken.json") << "{\"anchors\": [[0, 0], [1, 0], [0, 1]], \"elem";
    std::ofstream(folder / "notes.txt") << "not a print, and not a .json: not in the catalogue";
    fs::create_directory(folder.path() / "folder.json");  // an individual without encounters

    const ToolRun run = runWith({"identify", t.probe, folder.path().string(), "--format", "csv"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0].rfind(folder / "broken.json" + ": not valid JSON: ", 0), 0u) << err[0];
    EXPECT_TRUE(std::regex_search(
        err[1], std::regex("^ranked 1 probe against 4 references .*; skipped 1 unusable "
                           "catalogue files$")))
        << err[1];
    const std::vector<files::CsvRow> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows[1][3], folder / t.individual) << run.out;
}

TEST(Identify, AListFileNamesTheCatalogueInItsOrder) {
    const Truth t = shippedTruth()[0];
    ScratchFolder folder;
    fs::copy_file(fs::path(kReferences) / "ind-005.json", folder.path() / "local.json");
    const std::string individual = (fs::path(kReferences) / t.individual).string();
    std::ofstream(folder / "list.json")
        << nlohmann::json({"local.json", individual, "missing.json"}).dump();

    const ToolRun run =
        runWith({"identify", t.probe, folder / "list.json", "--top", "0", "--format", "csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.err)[0], folder / "missing.json" + ": No such file or directory");
    const std::vector<files::CsvRow> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // Each listed file is its own individual, named as listed; the encounter as opened.
    EXPECT_EQ(rows[1][2], individual.substr(0, individual.size() - 5));
    EXPECT_EQ(rows[1][3], individual);
    EXPECT_EQ(rows[2][2], "local");
    EXPECT_EQ(rows[2][3], folder / "local.json");
}

// --within-batch: the batch holds the shipped probes and ind-113's own print, a second
// photograph of probe-00's animal. Those two list each other after their candidates, at the worse
// of their two scores; no other probe lists any.
TEST(Identify, WithinBatchListsTheOtherProbeOfTheSameAnimal) {
    const std::vector<Truth> truth = shippedTruth();
    ASSERT_EQ(truth.size(), 3u);
    const std::string again = (kCatalogue / "references" / "ind-113.json").string();
    std::vector<std::string> args = {"identify"};
    for (const Truth& t : truth) args.push_back(t.probe);
    args.insert(args.end(), {again, kReferences, "--top", "2", "--within-batch", "--join-below",
                             "50", "--format", "csv"});
    const ToolRun run = runWith(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("; 1 pair of probes alike within the batch\n"), std::string::npos)
        << run.err;

    const Print first = *readPrintFile(truth[0].probe).print, second = *readPrintFile(again).print;
    const PrintView pair[] = {first.view(), second.view()};
    const double ab = identify::identify(MatchSettings{}, pair[0], {&pair[1], 1}).ranking[0].score;
    const double ba = identify::identify(MatchSettings{}, pair[1], {&pair[0], 1}).ranking[0].score;
    const std::string worse = files::shortestText(std::max(ab, ba));

    const std::vector<files::CsvRow> rows = csvRows(run.out);
    files::CsvRow header = kHeader;
    header.push_back("looks_like");
    ASSERT_EQ(rows.size(), 1 + 4 * 2 + 2) << run.out;
    EXPECT_EQ(rows[0], withLastColumns(header));
    // probe-00: its two candidates, then ind-113's print; the last probe likewise. A look-alike
    // has no candidate, so no candidate's fields.
    EXPECT_EQ(rows[3], (files::CsvRow{truth[0].probe, "1", "", "", worse, rows[3][5], "", again, "",
                                      "", "", "all encounters"}));
    EXPECT_EQ(rows[10], (files::CsvRow{again, "1", "", "", worse, rows[3][5], "", truth[0].probe,
                                       "", "", "", "all encounters"}));
    std::size_t alike = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) alike += rows[i][7].empty() ? 0u : 1u;
    EXPECT_EQ(alike, 2u);

    // The JSON document: beside each probe's ranking.
    args.back() = "json";
    const ToolRun json = runWith(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["probes"].size(), 4u);
    EXPECT_EQ(document["probes"][0]["looksLike"].size(), 1u);
    EXPECT_EQ(document["probes"][0]["looksLike"][0]["looks_like"], again);
    EXPECT_EQ(document["probes"][1]["looksLike"].size(), 0u);
    EXPECT_EQ(document["probes"][0]["ranking"].size(), 2u);

    // --new-above is the threshold when --join-below is not given; one too low joins nothing.
    for (const auto& [threshold, expected] :
         std::vector<std::pair<std::string, std::size_t>>{{"50", 2u}, {"0.01", 0u}}) {
        std::vector<std::string> newAbove = {"identify"};
        for (const Truth& t : truth) newAbove.push_back(t.probe);
        newAbove.insert(newAbove.end(), {again, kReferences, "--format", "csv", "--within-batch",
                                         "--new-above", threshold});
        const ToolRun byNewAbove = runWith(newAbove);
        ASSERT_EQ(byNewAbove.status, 0) << byNewAbove.err;
        const std::vector<files::CsvRow> written = csvRows(byNewAbove.out);
        ASSERT_FALSE(written.empty());
        const std::size_t column = static_cast<std::size_t>(
            std::find(written[0].begin(), written[0].end(), "looks_like") - written[0].begin());
        ASSERT_LT(column, written[0].size());
        std::size_t found = 0;
        for (std::size_t i = 1; i < written.size(); ++i) {
            found += written[i][column].empty() ? 0u : 1u;
        }
        EXPECT_EQ(found, expected) << threshold;
    }
}

struct BadIdentifyCase {
    std::string name;
    std::vector<std::string> args;
    std::string errorStart;  // "" when CLI11 words the error
};

class BadIdentify : public testing::TestWithParam<BadIdentifyCase> {};

TEST_P(BadIdentify, ExitsWithStatus2AndPrintsNoRanking) {
    const BadIdentifyCase& c = GetParam();
    std::vector<std::string> args{"identify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runWith(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << run.err;
}

const std::string kProbe00 = (kCatalogue / "probes" / "probe-00.json").string();
const std::string kNotAList = (kCatalogue / "truth.json").string();  // an array, not of paths

INSTANTIATE_TEST_SUITE_P(
    Tool, BadIdentify,
    testing::Values(
        BadIdentifyCase{"UnreadableProbe",
                        {"no-such-probe.json", kReferences},
                        "no-such-probe.json: No such file or directory\n"},
        BadIdentifyCase{"ProbeFolderWithoutPrints",
                        {kCatalogue.string(), kReferences},
                        (kCatalogue / "truth.json").string() + ": "},
        BadIdentifyCase{"UnknownFormat",
                        {kProbe00, kReferences, "--format", "xls"},
                        "identify: --format must be table, csv, tsv, jsonl, json or xlsx\n"},
        BadIdentifyCase{"NewAboveNotANumber", {kProbe00, kReferences, "--new-above", "nan"}, ""},
        BadIdentifyCase{"WithinBatchWithoutAThreshold",
                        {kProbe00, kReferences, "--within-batch"},
                        "identify: --within-batch needs a threshold: --new-above X or "
                        "--join-below X\n"},
        BadIdentifyCase{"JoinBelowNotANumber",
                        {kProbe00, kReferences, "--within-batch", "--join-below", "low"},
                        ""},
        BadIdentifyCase{
            "ByNeitherEncounterNorIndividual", {kProbe00, kReferences, "--by", "site"}, ""},
        BadIdentifyCase{"NoCatalogue",
                        {kProbe00, "no-such-catalogue"},
                        "no-such-catalogue: no such folder or file\n"},
        BadIdentifyCase{"ListOfObjects",
                        {kProbe00, kNotAList},
                        kNotAList + ": entry 0 of the list is not a path\n"},
        BadIdentifyCase{"ListNotJson", {kProbe00, kProbe00 + "x"}, kProbe00 + "x: no such"},
        BadIdentifyCase{"MissingCatalogue", {kProbe00}, ""},
        BadIdentifyCase{"TopNotANumber", {kProbe00, kReferences, "--top", "ten"}, ""},
        BadIdentifyCase{"ThreadsNegative", {kProbe00, kReferences, "--threads", "-2"}, ""}),
    trel::test::CaseName());

}  // namespace
}  // namespace trel::tool
