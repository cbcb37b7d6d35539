// trel-compare against hostile names, folders and options, run in-process: every path in a
// message or a table is shown through quotedPath, JSON stays valid whatever bytes a name holds,
// folder entries that are no regular files are skipped and counted, and no numeric option takes
// not-a-number or an empty value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "files/PrintFile.h"
#include "files/PrintPair.h"
#include "files/QuotedPath.h"
#include "model/PairCode.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using files::displayWidth;
using files::probeTooLarge;
using files::quotedPath;
using files::readPrintFile;
using files::referenceTooLarge;
using files::writePrintFile;
using test::lines;
using test::runWith;
using test::ScratchFolder;
using test::ToolRun;

const fs::path kCatalogue = fs::path(TREL_EXAMPLES_DIR) / "catalogue";
const fs::path kReferences = kCatalogue / "references";
const std::string kProbe00 = (kCatalogue / "probes" / "probe-00.json").string();
const std::string kIndividual00 = "ind-113.json";  // what probe-00 shows

// Each copied into the catalogue folder as a copy of a reference; the names a table must not
// print raw.
const std::string kNewlineName = "new\nline.json";
const std::string kEscapeName = "\x1b[2Jwipe.json";
const std::string kLatin1Name = "ind-\xe9t\xe9.json";  // not UTF-8

// A folder of the probe's individual and three references under hostile names.
void hostileFolder(const ScratchFolder& folder) {
    fs::copy_file(kReferences / kIndividual00, folder.path() / kIndividual00);
    fs::copy_file(kReferences / "ind-000.json", folder.path() / kNewlineName);
    fs::copy_file(kReferences / "ind-001.json", folder.path() / kEscapeName);
    fs::copy_file(kReferences / "ind-002.json", folder.path() / kLatin1Name);
}

TEST(HostileNames, TheTableShowsEveryNameQuotedOnItsRow) {
    ScratchFolder folder;
    hostileFolder(folder);
    const ToolRun run = runWith({"identify", kProbe00, folder.path().string(), "--top", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    std::string all;
    for (const std::string& row : rows) {
        EXPECT_EQ(test::lines(row).size(), 1u);
        EXPECT_EQ(displayWidth(row), displayWidth(rows[0])) << row;
        all += row + "\n";
    }
    for (const std::string& name : {kNewlineName, kEscapeName, kLatin1Name}) {
        const std::string encounter = quotedPath(folder / name);
        EXPECT_NE(all.find(" " + encounter + " "), std::string::npos) << encounter;
    }
}

TEST(HostileNames, JsonStaysValidAndKeepsEveryUtf8NameExact) {
    ScratchFolder folder;
    hostileFolder(folder);
    const ToolRun run =
        runWith({"identify", kProbe00, folder.path().string(), "--top", "0", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out;
    std::vector<std::string> names;
    for (const nlohmann::json& row : json.at("probes").at(0).at("ranking")) {
        names.push_back(row.at("encounter"));
    }
    std::sort(names.begin(), names.end());
    // A name that is not UTF-8 cannot be a JSON string: it is written as the table shows it.
    std::vector<std::string> expected = {folder / kIndividual00, folder / kNewlineName,
                                         folder / kEscapeName, quotedPath(folder / kLatin1Name)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // The same of a probe: the document names it once, as its rows do.
    const fs::path probe = folder / kLatin1Name;
    const ToolRun named = runWith({"identify", probe.string(), folder.path().string(), "--json"});
    ASSERT_EQ(named.status, 0) << named.err;
    const nlohmann::json document = nlohmann::json::parse(named.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << named.out;
    EXPECT_EQ(document.at("probes").at(0).at("probe"), quotedPath(probe.string()));
}

TEST(HostileNames, ErrorLinesShowEveryPathQuoted) {
    ScratchFolder folder;
    fs::copy_file(kReferences / kIndividual00, folder.path() / kIndividual00);
    std::ofstream(folder / "broken\n.json") << "{";
    std::ofstream(folder / "\x1b[31m.json") << "[]";
    // A reference with more elements than pair codes can name.
    Print large = *readPrintFile((kReferences / "ind-000.json").string()).print;
    while (large.count() <= kMaxReferenceElements) {
        large.records.insert(large.records.end(), large.records.begin(),
                             large.records.begin() + kRecordSize);
    }
    ASSERT_FALSE(writePrintFile(folder / "large\r.json", large));

    const ToolRun run = runWith({"identify", kProbe00, folder.path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 4u) << run.err;
    EXPECT_EQ(err[0].rfind(quotedPath(folder / "\x1b[31m.json") + ": must be a JSON object", 0), 0u)
        << err[0];
    EXPECT_EQ(err[1].rfind(quotedPath(folder / "broken\n.json") + ": not valid JSON", 0), 0u)
        << err[1];
    EXPECT_EQ(err[2], quotedPath(folder / "large\r.json") +
                          ": a reference print holds at most 997 elements, so that pair codes can "
                          "name them");
    EXPECT_NE(err[3].find("skipped 3 unusable catalogue files"), std::string::npos) << err[3];

    // The catalogue as a list file, and a list that is not one.
    std::ofstream(folder / "list\n.json") << "[\"" << kIndividual00 << "\", \"gone\\n.json\"]";
    const ToolRun listed = runWith({"identify", kProbe00, folder / "list\n.json"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(lines(listed.err)[0],
              quotedPath(folder / "gone\n.json") + ": No such file or directory");
    std::ofstream(folder / "not a list\t.json") << "{}";
    const ToolRun notAList = runWith({"identify", kProbe00, folder / "not a list\t.json"});
    EXPECT_EQ(notAList.status, 2);
    EXPECT_EQ(notAList.err, quotedPath(folder / "not a list\t.json") +
                                ": a catalogue list must be a JSON array of file paths\n");
    const ToolRun missing = runWith({"identify", kProbe00, folder / "no\nsuch"});
    EXPECT_EQ(missing.err, quotedPath(folder / "no\nsuch") + ": no such folder or file\n");
}

// Entries named *.json that are no regular prints: reported, skipped and counted, like any
// other unusable file. Subfolders are not entries.
TEST(CatalogueFolder, LinksThatLeadNowhereAndFifosAreSkippedAndCounted) {
    ScratchFolder folder;
    fs::copy_file(kReferences / kIndividual00, folder.path() / kIndividual00);
    fs::create_symlink(folder / "nowhere", folder / "dangling.json");
    fs::create_symlink(folder / "loop.json", folder / "loop.json");
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0644), 0);
    fs::create_directory(folder.path() / "sub.json");

    const ToolRun run = runWith({"identify", kProbe00, folder.path().string()});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 4u) << run.err;
    EXPECT_EQ(err[0], folder / "dangling.json" + ": No such file or directory");
    EXPECT_EQ(err[1], folder / "loop.json" + ": Too many levels of symbolic links");
    EXPECT_EQ(err[2], folder / "pipe.json" + ": is a FIFO, not a regular file");
    EXPECT_TRUE(std::regex_search(
        err[3], std::regex("^ranked 1 probe against 1 references .*; skipped 3 ")))
        << err[3];
}

// A folder of probes is listed as a catalogue's folder is: a link to nowhere among its *.json
// files is reported and counted, never passed over in silence.
TEST(ProbeFolder, ALinkThatLeadsNowhereIsReportedAndCounted) {
    ScratchFolder folder;
    fs::copy_file(kProbe00, folder.path() / "probe-00.json");
    fs::create_symlink(folder / "nowhere", folder / "dangling.json");

    const ToolRun run = runWith({"identify", folder.path().string(), kReferences.string()});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0], folder / "dangling.json" + ": No such file or directory");
    EXPECT_TRUE(std::regex_search(
        err[1], std::regex("^ranked 1 probe against .*; skipped 1 unusable probes$")))
        << err[1];
}

// Every option of every command whose help shows a numeric type.
std::vector<std::pair<std::string, std::string>> numericOptions() {
    std::vector<std::pair<std::string, std::string>> options;
    const std::regex numeric("--([a-z-]+) (INT|UINT|FLOAT)\\b");
    for (const char* command : {"compare", "identify", "render", "synth"}) {
        const std::string help = runWith({command, "--help"}).out;
        for (std::sregex_iterator it(help.begin(), help.end(), numeric), end; it != end; ++it) {
            options.emplace_back(command, "--" + (*it)[1].str());
        }
    }
    return options;
}

// The rest of a command line that would run.
std::vector<std::string> runnable(const std::string& command, const ScratchFolder& folder) {
    const std::string reference = (kReferences / kIndividual00).string();
    if (command == "compare") return {command, reference, kProbe00};
    if (command == "identify") return {command, kProbe00, kReferences.string()};
    if (command == "render") return {command, reference, kProbe00, "-o", folder / "out"};
    return {command, "-o", folder / "out", "--individuals", "2"};
}

// CLI11's ranges let NaN through (every comparison with it is false) and read "" as 0; each is
// refused before the command writes anything.
TEST(NumericOptions, RefuseNotANumberAndEmptyValuesBeforeAnythingIsWritten) {
    ScratchFolder folder;
    const auto options = numericOptions();
    // The seven settings of compare, identify and render, --top and --threads, synth's 17.
    ASSERT_GE(options.size(), 3u * 7 + 2 + 17);
    for (const auto& [command, option] : options) {
        for (const char* value : {"nan", "-NaN", "nan(0x1)", "", " "}) {
            std::vector<std::string> args = runnable(command, folder);
            args.insert(args.end(), {option, value});
            const ToolRun run = runWith(args);
            const std::string what = command + " " + option + " '" + value + "'";
            EXPECT_EQ(run.status, 2) << what;
            EXPECT_EQ(run.out, "") << what;
            EXPECT_EQ(run.err.rfind(option + ": ", 0), 0u) << what << ": " << run.err;
            EXPECT_FALSE(fs::exists(folder.path() / "out")) << what;
        }
    }
}

TEST(NumericOptions, CountsRefuseNegativeValues) {
    ScratchFolder folder;
    for (const auto& [command, option] :
         {std::pair{"identify", "--top"}, {"identify", "--threads"}, {"synth", "--seed"}}) {
        std::vector<std::string> args = runnable(command, folder);
        args.insert(args.end(), {option, "-1"});
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.out, "") << option;
        EXPECT_FALSE(fs::exists(folder.path() / "out")) << option;
    }
    // An infinite threshold is served as its comparison reads it (see docs/hostile-input.md).
    EXPECT_EQ(runWith({"compare", (kReferences / kIndividual00).string(), kProbe00,
                       "--spread-factor", "inf"})
                  .status,
              0);
}

// A second run into the same folder replaces what the first wrote and leaves nothing of it,
// nor anything of its own staging; files synth does not write are left alone.
TEST(SynthFolder, ASecondRunLeavesNoStaleFiles) {
    ScratchFolder folder;
    const std::string out = folder / "catalogue";
    ASSERT_EQ(runWith({"synth", "-o", out, "--individuals", "12", "--probes", "11"}).status, 0);
    std::ofstream(folder / "catalogue/notes.txt") << "mine";
    ASSERT_EQ(runWith({"synth", "-o", out, "--individuals", "3", "--probes", "1"}).status, 0);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
        names.push_back(fs::relative(e.path(), out).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"notes.txt", "probes", "probes/probe-00.json", "references",
                                        "references/ind-000.json", "references/ind-001.json",
                                        "references/ind-002.json", "truth.json"}));
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(folder / "catalogue/truth.json")).size(), 1u);
}

// Anchors that are valid JSON but whose triangle's perimeter overflows made the normalisation 0
// and every pairing a perfect 0, ranked first. The score is NaN now, ranked after every number.
TEST(HostileAnchors, AReferenceWhoseTriangleCannotNormaliseRanksLastAsNaN) {
    ScratchFolder folder;
    const fs::path references = folder.path() / "references";
    fs::create_directory(references);
    fs::copy_file(kReferences / kIndividual00, references / kIndividual00);
    fs::copy_file(kReferences / "ind-000.json", references / "ind-000.json");
    // The probe itself, its anchors so far apart that the perimeter is infinite.
    Print overflowing = *readPrintFile(kProbe00).print;
    overflowing.anchors = {0, 0, 1.5e308, 0, 0, 1.5e308};
    const std::string overflow = (references / "overflow.json").string();
    ASSERT_FALSE(writePrintFile(overflow, overflowing));
    ASSERT_FALSE(writePrintFile(folder / "probe.json", overflowing));

    const ToolRun run =
        runWith({"identify", folder / "probe.json", references.string(), "--top", "0", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json ranking = nlohmann::json::parse(run.out).at("probes").at(0).at("ranking");
    ASSERT_EQ(ranking.size(), 3u);
    EXPECT_EQ(ranking.back().at("encounter"), overflow);
    EXPECT_TRUE(ranking.back().at("score").is_null());
    const ToolRun compared = runWith({"compare", overflow, folder / "probe.json"});
    EXPECT_EQ(lines(compared.out).at(0), "score: nan");
}

// --timeout: a comparison that cannot finish in time is given up, reported, counted and ranked
// last; the rest is ranked as ever. A nanosecond is less than the first look at the clock, so
// the lattice's refinement (3276 triples) is given up on any machine.
TEST(Timeout, AComparisonStillRunningIsRankedLastAsTimedOut) {
    ScratchFolder folder;
    const fs::path references = folder.path() / "references";
    fs::create_directory(references);
    fs::copy_file(kReferences / "ind-000.json", references / "ind-000.json");
    const Print lattice = test::latticePrint(25);
    ASSERT_FALSE(writePrintFile((references / "lattice.json").string(), lattice));
    ASSERT_FALSE(writePrintFile(folder / "probe.json", lattice));

    const std::vector<std::string> args = {"identify", folder / "probe.json", references.string(),
                                           "--timeout", "1e-9"};
    const ToolRun run = runWith(args);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_NE(rows[1].find("ind-000.json"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("lattice.json"), std::string::npos) << rows[2];
    EXPECT_NE(rows[2].find(" timed out "), std::string::npos) << rows[2];
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0], folder / "probe.json" + " against " + (references / "lattice.json").string() +
                          ": timed out after 1e-09 s; ranked last");
    EXPECT_NE(err[1].find("; 1 comparisons timed out"), std::string::npos) << err[1];

    std::vector<std::string> json = args;
    json.push_back("--json");
    const nlohmann::json ranking =
        nlohmann::json::parse(runWith(json).out).at("probes").at(0).at("ranking");
    ASSERT_EQ(ranking.size(), 2u);
    EXPECT_TRUE(ranking[1].at("timedOut").get<bool>());
    EXPECT_TRUE(ranking[1].at("score").is_null());
    EXPECT_FALSE(ranking[0].contains("timedOut"));

    // Without --timeout the lattice is its own perfect match.
    const ToolRun whole = runWith({"identify", folder / "probe.json", references.string()});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(lines(whole.out).at(1).find("lattice.json"), std::string::npos) << whole.out;
}

// The tool's limits on pair codes, reached without a print of two million elements.
TEST(PairCodeLimits, NameTheFileAndTheLimit) {
    EXPECT_EQ(referenceTooLarge("r.json", kMaxReferenceElements), std::nullopt);
    EXPECT_EQ(referenceTooLarge("r\n.json", kMaxReferenceElements + 1),
              "\"r\\n.json\": a reference print holds at most 997 elements, so that pair codes "
              "can name them");
    EXPECT_EQ(probeTooLarge("p.json", kMaxProbeElements), std::nullopt);
    EXPECT_EQ(probeTooLarge("p.json", kMaxProbeElements + 1),
              "p.json: a probe print holds at most 2147480 elements, so that its pair codes fit "
              "in 32 bits");
}

}  // namespace
}  // namespace trel::tool
