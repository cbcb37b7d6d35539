// trel-compare identify, run in-process: the shipped probes rank their individuals first,
// unusable catalogue files are reported and skipped, and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "identify/Identify.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedCatalogue.h"
#include "tests/support/ToolRun.h"
#include "tool/PrintFile.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using test::kCatalogue;
using test::kReferences;
using test::lines;
using test::runWith;
using test::ScratchFolder;
using test::shippedTruth;
using test::ToolRun;
using test::Truth;

// The file name in the rank-1 row of the table.
std::string firstRanked(const std::string& out) {
    const std::vector<std::string> rows = lines(out);
    if (rows.size() < 2) return {};
    std::istringstream row(rows[1]);
    std::string rank, file;
    row >> rank >> file;
    return rank == "1" ? file : std::string();
}

TEST(Identify, ShippedProbesRankTheirIndividualsFirst) {
    const std::vector<Truth> truth = shippedTruth();
    ASSERT_FALSE(truth.empty());
    for (const Truth& t : truth) {
        const ToolRun run = runWith({"identify", t.probe, kReferences});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(firstRanked(run.out), t.individual) << run.out;
        const std::vector<std::string> rows = lines(run.out);
        ASSERT_EQ(rows.size(), 11u) << run.out;  // the header and the default ten
        EXPECT_TRUE(std::regex_match(rows[0], std::regex("rank +reference +score +pairs")))
            << rows[0];
        for (const std::string& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << row;
        EXPECT_TRUE(std::regex_match(
            run.err, std::regex("ranked 200 references in [0-9.]+ s \\([0-9]+ per second\\)\n")))
            << run.err;
    }
}

TEST(Identify, JsonHoldsTheLibrarysRankingAndTheThreadCountChangesNothing) {
    const Truth t = shippedTruth()[0];
    const ToolRun one = runWith({"identify", t.probe, kReferences, "--json", "--top", "3",
                                 "--threads", "1", "--mode", "1"});
    const ToolRun many = runWith({"identify", t.probe, kReferences, "--json", "--top", "3",
                                  "--threads", "5", "--mode", "1"});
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
    for (const Print& p : prints) views.push_back({p.anchors.data(), p.count(), p.records.data()});
    const Print probe = *readPrintFile(t.probe).print;
    const Identification expected =
        identify(trel::test::withMode(1),
                 {probe.anchors.data(), probe.count(), probe.records.data()}, views);

    const nlohmann::json json = nlohmann::json::parse(one.out);
    EXPECT_EQ(json.at("ranked"), 200);
    EXPECT_EQ(json.at("skipped"), 0);
    const nlohmann::json& ranking = json.at("ranking");
    ASSERT_EQ(ranking.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const RankEntry& e = expected.ranking[i];
        EXPECT_EQ(ranking[i].at("rank"), i + 1);
        EXPECT_EQ(ranking[i].at("reference"), files[e.referenceIndex].filename().string());
        EXPECT_EQ(ranking[i].at("score").get<double>(), e.score);
        EXPECT_EQ(ranking[i].at("pairs"), e.pairCount);
        EXPECT_EQ(ranking[i].at("pairCodes").get<std::vector<std::int32_t>>(), e.pairCodes);
    }
    EXPECT_EQ(ranking[0].at("reference"), t.individual);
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
    fs::create_directory(folder.path() / "folder.json");

    const ToolRun run = runWith({"identify", t.probe, folder.path().string()});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0].rfind(folder / "broken.json" + ": not valid JSON: ", 0), 0u) << err[0];
    EXPECT_TRUE(
        std::regex_search(err[1], std::regex("^ranked 4 references .*; skipped 1 unusable files$")))
        << err[1];
    EXPECT_EQ(lines(run.out).size(), 5u) << run.out;
    EXPECT_EQ(firstRanked(run.out), t.individual) << run.out;
}

TEST(Identify, AListFileNamesTheCatalogueInItsOrder) {
    const Truth t = shippedTruth()[0];
    ScratchFolder folder;
    fs::copy_file(fs::path(kReferences) / "ind-005.json", folder.path() / "local.json");
    const std::string individual = (fs::path(kReferences) / t.individual).string();
    std::ofstream(folder / "list.json")
        << nlohmann::json({"local.json", individual, "missing.json"}).dump();

    const ToolRun run = runWith({"identify", t.probe, folder / "list.json", "--top", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.err)[0], folder / "missing.json" + ": No such file or directory");
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_EQ(firstRanked(run.out), individual);  // shown as listed
    EXPECT_NE(rows[2].find(" local.json "), std::string::npos) << rows[2];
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
        BadIdentifyCase{"ProbeIsAFolder", {kReferences, kReferences}, kReferences + ": "},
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
