// `trel-compare histories` on a catalogue imported from the small study's manifest: the files
// it writes are the study's histories, every output names the scope, both counts are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/Csv.h"
#include "files/PrintFile.h"
#include "histories/CaptureHistories.h"
#include "histories/HistoryFiles.h"
#include "histories/SecrFiles.h"
#include "model/Print.h"
#include "tests/histories/SmallStudy.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
namespace study = histories::study;
using test::runWith;
using test::ScratchFolder;
using test::ToolRun;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HistoriesTool : public testing::Test {
protected:
    void SetUp() override {
        // One print file per manifest row; the prints do not matter here.
        std::string manifest = files::csvRecord({"path", "individual", "eventDate", "locationID",
                                                 "decimalLatitude", "decimalLongitude", "side"});
        fs::create_directories(scratch_.path() / "prints");
        Print print;
        print.anchors = {0, 0, 100, 0, 0, 100};
        for (std::size_t i = 0; i < study::manifest().size(); ++i) {
            const study::ManifestRow& row = study::manifest()[i];
            const std::string name = "e" + std::to_string(i) + ".json";
            ASSERT_EQ(files::writePrintFile(scratch_ / ("prints/" + name), print), std::nullopt);
            manifest += files::csvRecord(
                {name, row.individual, row.date, row.site, row.latitude, row.longitude, row.side});
        }
        std::ofstream(scratch_ / "manifest.csv") << manifest;
        std::string occasions;
        for (const auto& row : study::occasionRows()) occasions += files::csvRecord(row);
        std::ofstream(scratch_ / "occasions.csv") << occasions;
        const ToolRun imported = runWith({"catalogue", "import", scratch_ / "prints", "-o",
                                          catalogue(), "--manifest", scratch_ / "manifest.csv"});
        ASSERT_EQ(imported.status, 0) << imported.err;
    }

    std::string catalogue() const { return scratch_ / "study.sqlite"; }

    // The histories of the manifest's rows, through the room, for the files to equal.
    histories::Histories expectedHistories(const catalogue::Scope& scope) const {
        std::vector<std::vector<std::string>> rows = study::occasionRows();
        return histories::buildHistories(study::sightings(),
                                         *histories::occasionsFromRows(rows, "occasions").value,
                                         {scope, std::nullopt});
    }

    ScratchFolder scratch_;
};

TEST_F(HistoriesTool, WritesEachFormatAsTheStudysHistoriesAndPrintsBothCounts) {
    const histories::Histories expected = expectedHistories({});
    const study::Expected byHand =
        study::expectedHistories(study::occasionRows(), [](const auto&) { return true; });
    const histories::FileHeader header{catalogue()};
    const struct {
        std::string format;
        std::string text;
    } cases[] = {{"mark", histories::markFile(expected, header)},
                 {"rmark", histories::rmarkFile(expected, header)},
                 {"matrix", histories::matrixFile(expected, header)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = scratch_ / ("study." + c.format);
        const ToolRun run = runWith({"histories", catalogue(), "--occasions",
                                     scratch_ / "occasions.csv", "--format", c.format, "-o", out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readBytes(out), c.text);
        // Both counts, as worked out from the manifest by hand.
        EXPECT_NE(run.out.find(std::to_string(byHand.withoutDate) + " without a date, " +
                               std::to_string(byHand.outside) + " outside the occasions"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("all encounters\n"), std::string::npos);
        EXPECT_NE(run.out.find("wrote " + out + "\n"), std::string::npos);
    }
    EXPECT_EQ(expected.individuals.size(), byHand.counts.size());
    for (const histories::IndividualHistory& individual : expected.individuals) {
        EXPECT_EQ(individual.history(), study::history(byHand.counts.at(individual.name)));
    }
}

// The program without the projection module beside it: secr, which projects, says so in one
// line and writes nothing; the formats that do not project are written as before.
TEST_F(HistoriesTool, OnlySecrNeedsTheProjectionModule) {
    const fs::path bin = scratch_.path() / "bin";
    fs::create_directories(bin);
    test::ProgramSetup setup;
    setup.program = (bin / "trel-compare").string();
    setup.onlyModulesBeside = true;
    fs::copy_file(TREL_COMPARE_PROGRAM, setup.program);
    const std::vector<std::string> args = {"histories", catalogue(), "--occasions",
                                           scratch_ / "occasions.csv", "--format"};

    std::vector<std::string> mark = args;
    mark.insert(mark.end(), {"mark", "-o", scratch_ / "study.inp"});
    const test::ProgramResult marked = test::runProgram(mark, scratch_.path().string(), setup);
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_TRUE(fs::exists(scratch_ / "study.inp"));

    std::vector<std::string> secr = args;
    secr.insert(secr.end(), {"secr", "-o", scratch_ / "study.txt"});
    const test::ProgramResult refused = test::runProgram(secr, scratch_.path().string(), setup);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind(catalogue() + ": secr: cannot load the projection module: ", 0), 0u)
        << refused.err;
    EXPECT_NE(refused.err.find("libtrel_projection.so"), std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_FALSE(fs::exists(scratch_ / "study.captures.txt"));
    EXPECT_FALSE(fs::exists(scratch_ / "study.detectors.txt"));
}

TEST_F(HistoriesTool, SecrWritesTwoFilesFromOneStem) {
    const ToolRun run =
        runWith({"histories", catalogue(), "--occasions", scratch_ / "occasions.csv", "--format",
                 "secr", "-o", scratch_ / "study.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto secr = histories::secrFiles(expectedHistories({}), {catalogue()});
    ASSERT_TRUE(secr.value) << secr.error;
    EXPECT_EQ(readBytes(scratch_ / "study.captures.txt"), secr.value->captures);
    EXPECT_EQ(readBytes(scratch_ / "study.detectors.txt"), secr.value->detectors);
    EXPECT_NE(run.out.find("detectors in " + secr.value->zone.name() + "\n"), std::string::npos);
    EXPECT_NE(run.out.find("wrote " + (scratch_ / "study.captures.txt") + " and " +
                           (scratch_ / "study.detectors.txt")),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(scratch_ / "study.txt"));
}

TEST_F(HistoriesTool, AScopeIsAppliedAndStatedInTheFileAndOnTheTerminal) {
    const ToolRun run = runWith({"histories", catalogue(), "--every", "month", "--from",
                                 "2024-04-01", "--to", "2024-10-31", "--where", "side=left",
                                 "--format", "mark", "-o", scratch_ / "l.inp"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readBytes(scratch_ / "l.inp");
    EXPECT_EQ(text.rfind("/* catalogue " + catalogue() + "; occasions 2024-04=2024-04-01..", 0), 0u)
        << text;
    EXPECT_NE(text.find("; where side=left */\n"), std::string::npos) << text;
    EXPECT_NE(run.out.find("\nscope: where side=left\n"), std::string::npos) << run.out;
    // O'Neil #2 was seen on the right in September: only its left July encounter is counted.
    EXPECT_NE(text.find("/* O'Neil #2 */ 0001000 1;"), std::string::npos) << text;
}

TEST_F(HistoriesTool, RefusesWithOneLineAndWritesNothing) {
    const std::string out = scratch_ / "x.inp";
    std::ofstream(scratch_ / "overlap.csv")
        << "occasion,start,end\na,2024-04-01,2024-05-01\nb,2024-05-01,2024-06-01\n";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--format", "mark"}, "histories: give the occasions: --occasions OCC.csv or --every"},
        {{"--every", "2w", "--format", "mark"}, "histories: --every: "},
        {{"--every", "7d", "--from", "2024-13-01", "--format", "mark"},
         "histories: --from 2024-13-01: not a date"},
        {{"--every", "7d", "--where", "colour=red", "--format", "mark"},
         "histories: --where \"colour=red\": unknown key"},
        {{"--occasions", scratch_ / "overlap.csv", "--format", "mark"},
         scratch_ / "overlap.csv" + ": row 3"},
        {{"--every", "7d", "--groups", "date", "--format", "mark"}, "histories: --groups: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"histories", catalogue(), "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runWith(args);
        SCOPED_TRACE(c.error);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace trel::tool
