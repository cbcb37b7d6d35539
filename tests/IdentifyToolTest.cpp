// trel-compare identify, render and synth, run in-process: the shipped probes rank their
// individuals first, unusable catalogue files are reported and skipped, the exit statuses, and
// synth's files are fixed by the seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "identify/Identify.h"
#include "tests/Prints.h"
#include "tests/ScratchFolder.h"
#include "tests/ToolRun.h"
#include "tool/PrintFile.h"
#include "tool/ProgressBar.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using test::lines;
using test::runWith;
using test::ScratchFolder;
using test::ToolRun;

const fs::path kCatalogue = fs::path(TREL_EXAMPLES_DIR) / "catalogue";
const std::string kReferences = (kCatalogue / "references").string();

struct Truth {
    std::string probe, individual;  // paths, the individual's as a file name
};

std::vector<Truth> shippedTruth() {
    std::ifstream in(kCatalogue / "truth.json");
    std::vector<Truth> truth;
    for (const nlohmann::json& entry : nlohmann::json::parse(in)) {
        truth.push_back({(kCatalogue / entry.at("probe").get<std::string>()).string(),
                         fs::path(entry.at("individual").get<std::string>()).filename().string()});
    }
    return truth;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    std::vector<PrintFile> prints;
    std::vector<PrintView> views;
    for (const fs::path& f : files) prints.push_back(*readPrintFile(f.string()).print);
    for (const PrintFile& p : prints)
        views.push_back({p.anchors.data(), p.count(), p.records.data()});
    const PrintFile probe = *readPrintFile(t.probe).print;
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

TEST(ProgressBar, ShowsTheBarTheCountAndTheRate) {
    EXPECT_EQ(progressLine(100, 200, 2.0), "[##########----------]  100/200  50 refs/s");
    EXPECT_EQ(progressLine(7, 1000, 0.5), "[--------------------]     7/1000  14 refs/s");
    EXPECT_EQ(progressLine(1000, 1000, 4.0), "[####################]  1000/1000  250 refs/s");
    // Never on a string stream: tests and pipes get no bar.
    std::ostringstream notATerminal;
    EXPECT_FALSE(isTerminalStderr(notATerminal));
}

TEST(Render, WritesTheMatchAsSvgAndPrintsTheScore) {
    const Truth t = shippedTruth()[0];
    const std::string reference = kReferences + "/" + t.individual;
    ScratchFolder folder;
    const ToolRun run = runWith({"render", reference, t.probe, "-o", folder / "match.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::smatch m = [&] {
        std::smatch match;
        std::regex_match(run.out, match,
                         std::regex("score ([0-9.e+-]+), ([0-9]+) pairs; wrote (.*)\n"));
        return match;
    }();
    ASSERT_EQ(m.size(), 4u) << run.out;
    EXPECT_EQ(m[3].str(), folder / "match.svg");

    const std::string svg = readFile(folder.path() / "match.svg");
    auto occurrences = [&](const std::string& tag) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1))
            ++n;
        return n;
    };
    const std::int32_t elements =
        readPrintFile(reference).print->count() + readPrintFile(t.probe).print->count();
    EXPECT_EQ(occurrences("<ellipse "), static_cast<std::size_t>(elements));
    EXPECT_EQ(occurrences("<line "), std::stoul(m[2].str()));
    EXPECT_NE(svg.find("reference " + t.individual + ", probe probe-00.json"), std::string::npos);
}

TEST(Render, AnUnusablePrintExitsWith2AndWritesNothing) {
    ScratchFolder folder;
    const ToolRun run =
        runWith({"render", kReferences + "/ind-000.json", "no-such.json", "-o", folder / "m.svg"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "no-such.json: No such file or directory\n");
    EXPECT_FALSE(fs::exists(folder.path() / "m.svg"));
}

TEST(Synth, TheSeedFixesEveryFileAndTheTruthNamesThem) {
    ScratchFolder folder;
    const std::vector<std::string> args{"--individuals", "12", "--probes", "4", "--seed", "9"};
    auto synth = [&](const std::string& out) {
        std::vector<std::string> all{"synth", "-o", out};
        all.insert(all.end(), args.begin(), args.end());
        return runWith(all);
    };
    ASSERT_EQ(synth(folder / "a").status, 0);
    ASSERT_EQ(synth(folder / "b").status, 0);

    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder.path() / "a")) {
        if (e.is_regular_file())
            names.push_back(fs::relative(e.path(), folder.path() / "a").string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 12u + 4u + 1u);
    EXPECT_EQ(names.front(), "probes/probe-00.json");
    EXPECT_EQ(names.back(), "truth.json");
    for (const std::string& name : names) {
        EXPECT_EQ(readFile(folder.path() / "a" / name), readFile(folder.path() / "b" / name))
            << name;
    }

    const nlohmann::json truth =
        nlohmann::json::parse(readFile(folder.path() / "a" / "truth.json"));
    ASSERT_EQ(truth.size(), 4u);
    for (const nlohmann::json& entry : truth) {
        EXPECT_TRUE(readPrintFile(folder / ("a/" + entry.at("probe").get<std::string>())).print);
        EXPECT_TRUE(
            readPrintFile(folder / ("a/" + entry.at("individual").get<std::string>())).print);
    }
}

TEST(Synth, RefusesImpossibleOptions) {
    ScratchFolder folder;
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--min-elements", "9", "--max-elements", "5"},
          std::vector<std::string>{"--missing", "1.5"},
          std::vector<std::string>{"--individuals", "0"}, std::vector<std::string>{}}) {
        std::vector<std::string> args{"synth"};
        if (!extra.empty()) args.insert(args.end(), {"-o", folder / "x"});
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(runWith(args).status, 2) << (extra.empty() ? "no -o" : extra[0]);
    }
}

}  // namespace
}  // namespace trel::tool
