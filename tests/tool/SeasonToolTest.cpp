// A season through the command line: import, apply a review's decisions, the log, undo and
// redo, and rename, merge and move; what each command says, and an export after an undo the
// export before the change, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "files/Csv.h"
#include "files/PrintFile.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::filesUnder;
using test::runWith;
using test::ToolRun;

class SeasonTool : public testing::Test {
protected:
    void SetUp() override {
        synth::SynthOptions options;
        options.individuals = 6;
        options.probes = 4;
        options.seed = 7;
        synthetic_ = synth::synthesize(options);
        // Individual 5 is left out: its print is a new animal's probe.
        for (std::size_t i = 0; i + 1 < synthetic_.individuals.size(); ++i) {
            write("refs/ind-" + std::to_string(i) + "/enc-0.json", synthetic_.individuals[i],
                  "enc-0.png");
        }
        write("batch/new.json", synthetic_.individuals[5], "new.png");
        for (std::size_t k = 0; k < synthetic_.probes.size(); ++k) {
            if (synthetic_.truth[k] == 5) continue;
            known_ = k;
            write("batch/known.json", synthetic_.probes[k], "known.png");
            break;
        }
        ASSERT_EQ(
            runWith({"catalogue", "import", scratch_ / "refs", "-o", catalogue(), "--by", "kim"})
                .status,
            0);
    }

    void write(const std::string& name, const Print& print, const std::string& image) {
        fs::create_directories((scratch_.path() / name).parent_path());
        ASSERT_EQ(files::writePrintFile(scratch_ / name, print, image), std::nullopt);
    }

    std::string catalogue() const { return scratch_ / "cat.sqlite"; }

    // An export into a fresh folder, its files.
    std::map<std::string, std::string> exported() {
        const std::string folder = scratch_ / ("export-" + std::to_string(++exports_));
        const ToolRun run = runWith({"catalogue", "export", catalogue(), "-o", folder});
        EXPECT_EQ(run.status, 0) << run.err;
        return filesUnder(folder);
    }

    std::vector<files::CsvRow> history(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"catalogue", "history", catalogue(), "--format", "csv"};
        args.insert(args.end(), more.begin(), more.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const files::Result<std::vector<files::CsvRow>> rows = files::parseCsv(run.out, "history");
        EXPECT_TRUE(rows.value) << rows.error;
        return rows.value.value_or(std::vector<files::CsvRow>{});
    }

    test::ScratchFolder scratch_;
    synth::SyntheticCatalogue synthetic_;
    std::size_t known_ = 0;
    int exports_ = 0;
};

TEST_F(SeasonTool, ApplyThenHistoryThenUndoGivesTheExportBackByteForByte) {
    const std::string decisions = scratch_ / "decisions.csv";
    const std::string truth = "ind-" + std::to_string(synthetic_.truth[known_]);
    std::ofstream(decisions) << "probe,decision,individual,name,reviewer\n"
                             << "batch/known.json,match," << truth << ",,kim\n"
                             << "batch/new.json,new,,Nova,kim\n";
    const auto before = exported();
    const std::string bytes = bytesOf(catalogue());

    const ToolRun dry = runWith({"catalogue", "apply", catalogue(), decisions, "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, "would apply: 1 match, 1 new individual, 0 pending\n");
    EXPECT_EQ(bytesOf(catalogue()), bytes);

    const ToolRun applied = runWith({"catalogue", "apply", catalogue(), decisions, "--by", "lee"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.err, "applied: 1 match, 1 new individual, 0 pending\n");
    EXPECT_EQ(applied.out, dry.out);
    const auto after = exported();
    ASSERT_EQ(after.count(truth + "/known.json"), 1u);
    ASSERT_EQ(after.count("Nova/new.json"), 1u);
    // The probe's photograph, kept: outside the import root, as an absolute path.
    EXPECT_NE(after.at("manifest.csv")
                  .find(truth + "/known.json," + truth + "," + (scratch_ / "batch/known.png")),
              std::string::npos)
        << after.at("manifest.csv");

    const std::vector<files::CsvRow> log = history({"--individual", "Nova"});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0][0], "change");
    EXPECT_EQ(log[1][2], "lee");
    EXPECT_EQ(log[1][3], "apply");
    EXPECT_EQ(log[1][5], "Nova/new.json");
    EXPECT_EQ(log[1][6], "new individual (probe batch/new.json)");

    const ToolRun undo = runWith({"catalogue", "undo", catalogue()});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "undid change 2 (apply: applied " + decisions +
                            ": 1 match, 1 new individual, 0 pending)\n");
    EXPECT_EQ(exported(), before);
    const ToolRun redo = runWith({"catalogue", "undo", catalogue()});
    EXPECT_EQ(redo.out.rfind("redid change 2 (apply: ", 0), 0u) << redo.out;
    EXPECT_EQ(exported(), after);
    EXPECT_EQ(history().back()[3], "undo");

    // The same decisions again: each probe is in the catalogue now; the file is left as it is.
    const std::string now = bytesOf(catalogue());
    const ToolRun again = runWith({"catalogue", "apply", catalogue(), decisions});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(test::lines(again.err).size(), 3u) << again.err;
    EXPECT_EQ(test::lines(again.err).back(), "nothing was changed in " + catalogue());
    EXPECT_EQ(bytesOf(catalogue()), now);
}

TEST_F(SeasonTool, RenameMergeAndMoveSayWhatTheyDidAndRefuseClashingNames) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } steps[] = {
        {{"rename", "ind-0", "Ana"}, 0, "renamed ind-0 to Ana\n", ""},
        {{"rename", "ind-1", " ana "},
         2,
         "",
         catalogue() + ": \"ana\" differs only by case or surrounding spaces from \"Ana\", which "
                       "is in the catalogue\n"},
        {{"merge", "Ana", "ind-1"},
         0,
         "merged ind-1 into Ana: 1 encounter moved, ind-1 kept as an alternate name\n",
         ""},
        {{"move", "ind-1/enc-0.json", "ind-2"}, 0, "moved ind-1/enc-0.json to ind-2\n", ""},
        {{"move", "ind-0/enc-0.json", "Cleo"}, 0, "moved ind-0/enc-0.json to Cleo\n", ""},
        {{"remove", "--individual", "cleo"},
         2,
         "",
         catalogue() + ": no individual \"cleo\" (did you mean \"Cleo\"?)\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args[0] + " " + step.args[1]);
        std::vector<std::string> args = {"catalogue", step.args[0], catalogue()};
        args.insert(args.end(), step.args.begin() + 1, step.args.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, step.status);
        EXPECT_EQ(run.out, step.out);
        EXPECT_EQ(run.err, step.err);
    }
    // Merged, ind-1's name finds the history of the individual it names now, and its own.
    ASSERT_EQ(runWith({"catalogue", "undo", catalogue()}).status, 0);  // Cleo's move
    const std::vector<files::CsvRow> log = history({"--individual", "ind-1"});
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1][3], "import");
    EXPECT_EQ(log[1][4], "ind-1");
    EXPECT_EQ(log[2][3], "rename");
    EXPECT_EQ(log[3][6], "merged from \"ind-1\"");
    EXPECT_EQ(log[4][6], "alternate name \"ind-1\"");
}

// Photographs are kept relative to the folder the catalogue was first imported from, whatever
// a later import or add starts from; outside that folder, as absolute paths.
TEST_F(SeasonTool, PhotographsStayRelativeToTheFirstImportsFolder) {
    write("refs/later/Lu/enc-0.json", synthetic_.probes[0], "lu.png");
    write("elsewhere/Mo/enc-0.json", synthetic_.probes[1], "mo.png");
    write("added.json", synthetic_.probes[2], "photos/added.png");
    ASSERT_EQ(runWith({"catalogue", "import", scratch_ / "refs/later", "-o", catalogue()}).status,
              0);
    ASSERT_EQ(runWith({"catalogue", "import", scratch_ / "elsewhere", "-o", catalogue()}).status,
              0);
    ASSERT_EQ(
        runWith({"catalogue", "add", catalogue(), scratch_ / "added.json", "--individual", "Ana"})
            .status,
        0);
    files::Result<catalogue::Catalogue> opened =
        catalogue::Catalogue::open(catalogue(), catalogue::OpenMode::ReadOnly);
    ASSERT_TRUE(opened.value) << opened.error;
    std::map<std::string, std::string> images;
    const files::Result<std::vector<catalogue::Encounter>> encounters = opened.value->encounters();
    ASSERT_TRUE(encounters.value) << encounters.error;
    for (const catalogue::Encounter& e : *encounters.value) images[e.path] = e.image.value_or("");
    EXPECT_EQ(images.at("ind-0/enc-0.json"), "ind-0/enc-0.png");
    EXPECT_EQ(images.at("Lu/enc-0.json"), "later/Lu/lu.png");
    EXPECT_EQ(images.at("Mo/enc-0.json"), scratch_ / "elsewhere/Mo/mo.png");
    EXPECT_EQ(images.at("Ana/added.json"), scratch_ / "photos/added.png");
}

}  // namespace
}  // namespace trel::tool
