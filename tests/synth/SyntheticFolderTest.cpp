// The synthetic catalogue as a folder: references, probes and the truth naming each probe's
// individual; a second run replaces those parts whole and leaves everything else alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "synth/SyntheticFolder.h"
#include "tests/support/ScratchFolder.h"

namespace trel::synth {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SyntheticFolder, WritesThePartsAndReplacesThemWholeOnTheNextRun) {
    const test::ScratchFolder folder;
    std::ofstream(folder / "notes.txt") << "mine";
    SynthOptions options;
    options.individuals = 12;
    options.probes = 2;
    ASSERT_EQ(writeSyntheticFolder(synthesize(options), folder.path().string(), false, 1),
              std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "references/ind-011.json"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "probes/probe-01.json"));
    const std::string truth = fileText(folder.path() / "truth.json");
    EXPECT_EQ(
        truth.rfind("[\n  {\"probe\":\"probes/probe-00.json\",\"individual\":\"references/", 0), 0u)
        << truth;

    options.individuals = 3;
    ASSERT_EQ(writeSyntheticFolder(synthesize(options), folder.path().string(), false, 1),
              std::nullopt);
    EXPECT_FALSE(fs::exists(folder.path() / "references/ind-011.json"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "references/ind-002.json"));
    EXPECT_EQ(fileText(folder.path() / "notes.txt"), "mine");
    for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
        EXPECT_NE(e.path().filename().string().rfind(".synth-", 0), 0u) << e.path();
}

TEST(SyntheticFolder, AFolderThatCannotBeMadeIsNamed) {
    const test::ScratchFolder folder;
    std::ofstream(folder / "file") << "";
    SynthOptions options;
    options.individuals = 2;
    const std::optional<std::string> error =
        writeSyntheticFolder(synthesize(options), folder / "file/below", false, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind(folder / "file/below" + ": cannot create the folder: ", 0), 0u)
        << *error;
}

// A season: one folder per individual, the manifests, the truth naming the new animals; a plain
// run after it takes the manifests away with the rest.
TEST(SyntheticFolder, ASeasonIsLaidOutForImportWithItsManifests) {
    const test::ScratchFolder folder;
    SynthOptions options;
    options.individuals = 3;
    options.probes = 4;
    options.minEncounters = options.maxEncounters = 2;
    options.newFraction = 0.5;
    options.repeatedNew = 1;
    options.season = true;
    const SyntheticCatalogue season = synthesize(options);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    ASSERT_EQ(
        writeSyntheticFolder(
            season, folder.path().string(), false, 1, {},
            {[&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); }, {}}),
        std::nullopt);
    ASSERT_EQ(progress.size(), 6u + 4u);
    EXPECT_EQ(progress.back(), std::make_pair(std::size_t{10}, std::size_t{10}));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "references/ind-002/enc-1.json"));
    const std::string manifest = fileText(folder.path() / "references.csv");
    const std::string firstRows =
        "path,individual,date,site,latitude,longitude,side,observer,quality\n"
        "ind-000/enc-0.json,ind-000," +
        season.encounterRecords[0][0].date + "," +
        kSyntheticSites[season.encounterRecords[0][0].site].name + ",";
    EXPECT_EQ(manifest.rfind(firstRows, 0), 0u) << manifest;
    EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 1 + 6);
    const std::string probes = fileText(folder.path() / "probes.csv");
    EXPECT_EQ(
        probes.rfind(
            "path,date,site,latitude,longitude,side,observer,quality\nprobes/probe-00.json,", 0),
        0u)
        << probes;
    const std::string truth = fileText(folder.path() / "truth.json");
    std::size_t nulls = 0;
    for (std::size_t p = 0; p < season.probes.size(); ++p) {
        const std::string name = "probes/probe-0" + std::to_string(p) + ".json";
        const std::string expected =
            season.isNew(p) ? "{\"probe\":\"" + name + "\",\"individual\":null,\"animal\":\"new-0" +
                                  std::to_string(season.truth[p] - 3) + "\"}"
                            : "{\"probe\":\"" + name + "\",\"individual\":\"ind-00" +
                                  std::to_string(season.truth[p]) + "\"}";
        EXPECT_NE(truth.find(expected), std::string::npos) << expected << "\n" << truth;
        if (season.isNew(p)) ++nulls;
    }
    EXPECT_EQ(nulls, 2u);

    options.season = false;
    options.minEncounters = options.maxEncounters = 1;
    options.newFraction = 0;
    options.repeatedNew = 0;
    ASSERT_EQ(writeSyntheticFolder(synthesize(options), folder.path().string(), false, 1),
              std::nullopt);
    EXPECT_FALSE(fs::exists(folder.path() / "references.csv"));
    EXPECT_FALSE(fs::exists(folder.path() / "probes.csv"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "references/ind-002.json"));
}

TEST(SyntheticFolder, AStopLeavesTheFolderAsItWas) {
    const test::ScratchFolder folder;
    std::ofstream(folder / "notes.txt") << "mine";
    SynthOptions options;
    options.individuals = 5;
    std::stop_source stop;
    std::size_t calls = 0;
    const std::optional<std::string> error =
        writeSyntheticFolder(synthesize(options), folder.path().string(), false, 1, {},
                             {[&](std::size_t done, std::size_t) {
                                  ++calls;
                                  if (done == 2) stop.request_stop();
                              },
                              stop.get_token()});
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(calls, 2u);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace trel::synth
