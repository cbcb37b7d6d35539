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

#include "catalogue/Csv.h"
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

// The rows of CSV output, the header first.
std::vector<catalogue::CsvRow> csvRows(const std::string& out) {
    // A parse error is recorded without ending the test, and the empty result then fails the
    // caller's ASSERT on the row count before any row is indexed.
    catalogue::Result<std::vector<catalogue::CsvRow>> rows = catalogue::parseCsv(out, "stdout");
    EXPECT_TRUE(rows.value) << rows.error;
    return rows.value.value_or(std::vector<catalogue::CsvRow>{});
}

// The tests below read cells by these positions: 2 is the individual, 3 the encounter and 6 the
// margin.
const catalogue::CsvRow kHeader = {"probe", "rank",  "individual", "encounter",
                                   "score", "pairs", "margin"};

TEST(Identify, ShippedProbesRankTheirIndividualsFirst) {
    const std::vector<Truth> truth = shippedTruth();
    ASSERT_FALSE(truth.empty());
    std::vector<std::string> args = {"identify"};
    // All the probes go into one command, ahead of the catalogue folder, so the run also checks
    // that their rankings come out in the order given.
    for (const Truth& t : truth) args.push_back(t.probe);
    args.insert(args.end(), {kReferences, "--format", "csv"});
    const ToolRun run = runWith(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<catalogue::CsvRow> rows = csvRows(run.out);
    // No --top is given, so ten rows per probe is the default. Probe p's best row is 1 + 10 * p:
    // rows 1, 11 and 21 for three probes.
    ASSERT_EQ(rows.size(), 1 + 10 * truth.size()) << run.out;  // the header, ten per probe
    EXPECT_EQ(rows[0], kHeader);
    for (std::size_t p = 0; p < truth.size(); ++p) {
        const catalogue::CsvRow& best = rows[1 + 10 * p];
        EXPECT_EQ(best[0], truth[p].probe);
        EXPECT_EQ(best[1], "1");
        EXPECT_EQ(best[2], fs::path(truth[p].individual).stem().string());
        EXPECT_EQ(best[3], (fs::path(kReferences) / truth[p].individual).string());
        EXPECT_FALSE(best[6].empty());                  // the margin on the first row
        EXPECT_EQ(rows[2 + 10 * p][6], "") << run.out;  // and only there
    }
    // regex_match has to cover the whole of stderr, so any extra warning fails here too. Only the
    // time and the rate are left open, as they vary between runs.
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
    // The spaces around the name keep it from matching inside the encounter's path, where a slash
    // and an extension surround it.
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
    EXPECT_EQ(json.at("catalogue"), kReferences);
    EXPECT_EQ(json.at("references"), 200);
    EXPECT_EQ(json.at("individuals"), 200);
    EXPECT_EQ(json.at("skipped"), 0);
    ASSERT_EQ(json.at("probes").size(), 1u);
    EXPECT_EQ(json["probes"][0].at("probe"), t.probe);
    const nlohmann::json& ranking = json["probes"][0].at("ranking");
    ASSERT_EQ(ranking.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const RankEntry& e = expected.ranking[i];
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
    // copy_file fails if the target exists, so the true individual copied next must not be one of
    // these three. Together they are the four usable references.
    for (const char* name : {"ind-000.json", "ind-001.json", "ind-002.json"}) {
        fs::copy_file(fs::path(kReferences) / name, folder.path() / name);
    }
    fs::copy_file(fs::path(kReferences) / t.individual, folder.path() / t.individual);
    // The text breaks off inside a key, so it cannot parse. The unnamed stream closes at the end
    // of the statement, which puts the file on disk before the tool runs.
    std::ofstream(folder / "broken.json") << "{\"anchors\": [[0, 0], [1, 0], [0, 1]], \"elem";
    std::ofstream(folder / "notes.txt") << "not a print, and not a .json: not in the catalogue";
    // Its name ends in .json, yet it must be neither read as a print nor counted as skipped; the
    // summary below counts only broken.json.
    fs::create_directory(folder.path() / "folder.json");  // an individual without encounters

    const ToolRun run = runWith({"identify", t.probe, folder.path().string(), "--format", "csv"});
    // Status 1 goes together with a full ranking on stdout: one bad catalogue file does not cost
    // the user the result.
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    // rfind from position 0 tests for a prefix. The text after it is the parser's own message and
    // is left open.
    EXPECT_EQ(err[0].rfind(folder / "broken.json" + ": not valid JSON: ", 0), 0u) << err[0];
    EXPECT_TRUE(std::regex_search(
        err[1], std::regex("^ranked 1 probe against 4 references .*; skipped 1 unusable "
                           "catalogue files$")))
        << err[1];
    const std::vector<catalogue::CsvRow> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows[1][3], folder / t.individual) << run.out;
}

TEST(Identify, AListFileNamesTheCatalogueInItsOrder) {
    const Truth t = shippedTruth()[0];
    ScratchFolder folder;
    fs::copy_file(fs::path(kReferences) / "ind-005.json", folder.path() / "local.json");
    const std::string individual = (fs::path(kReferences) / t.individual).string();
    // One entry is relative, one is the individual's path as built from the catalogue folder, and
    // one names no file. The relative ones must be looked up beside the list, as the encounter and
    // the error text show.
    std::ofstream(folder / "list.json")
        << nlohmann::json({"local.json", individual, "missing.json"}).dump();

    const ToolRun run =
        runWith({"identify", t.probe, folder / "list.json", "--top", "0", "--format", "csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.err)[0], folder / "missing.json" + ": No such file or directory");
    const std::vector<catalogue::CsvRow> rows = csvRows(run.out);
    // --top 0 must not mean no rows: the header and both readable references are expected, with
    // the missing file left out.
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // Each listed file is its own individual, named as listed; the encounter as opened.
    EXPECT_EQ(rows[1][2], individual.substr(0, individual.size() - 5));
    EXPECT_EQ(rows[1][3], individual);
    EXPECT_EQ(rows[2][2], "local");
    EXPECT_EQ(rows[2][3], folder / "local.json");
}

struct BadIdentifyCase {
    std::string name;
    std::vector<std::string> args;
    std::string errorStart;  // "" when CLI11 words the error
};

class BadIdentify : public testing::TestWithParam<BadIdentifyCase> {};

// Status 2 means that nothing was ranked, in contrast to status 1, where unusable files are
// skipped and stdout still holds a ranking.
TEST_P(BadIdentify, ExitsWithStatus2AndPrintsNoRanking) {
    const BadIdentifyCase& c = GetParam();
    std::vector<std::string> args{"identify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runWith(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Tests only how stderr begins, so a case can leave out wording that comes from a library.
    EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << run.err;
}

// A shipped probe that reads without error, so the cases using it fail because of their other
// arguments.
const std::string kProbe00 = (kCatalogue / "probes" / "probe-00.json").string();
const std::string kNotAList = (kCatalogue / "truth.json").string();  // an array, not of paths

// ProbeFolderWithoutPrints hands over a folder as the probe and expects the error to name
// truth.json, a file inside it. The catalogue argument is tried as a missing path and as a JSON
// array whose entries are not strings.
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
                        "identify: --format must be table, csv, tsv, jsonl or json\n"},
        BadIdentifyCase{"NewAboveNotANumber", {kProbe00, kReferences, "--new-above", "nan"}, ""},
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

TEST(ProgressBar, ShowsTheBarTheCountTheRateAndTheTimeLeft) {
    EXPECT_EQ(progressLine("matching", 100, 200, 2.0),
              "matching [##########----------]  100/200  50/s  ETA 0:02");
    EXPECT_EQ(progressLine("loading", 7, 1000, 0.5),
              "loading [--------------------]     7/1000  14/s  ETA 1:11");
    EXPECT_EQ(progressLine("matching", 1000, 1000, 4.0),
              "matching [####################]  1000/1000  250/s  ETA 0:00");
    EXPECT_EQ(progressLine("matching", 1, 100000, 1.0),
              "matching [--------------------]       1/100000  1/s  ETA 27:46:39");
    EXPECT_EQ(progressLine("loading", 0, 10, 0.0),
              "loading [--------------------]   0/10  0/s  ETA --:--");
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
