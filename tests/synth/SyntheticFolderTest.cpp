// The synthetic catalogue as a folder: references, probes and the truth naming each probe's
// individual; a second run replaces those parts whole and leaves everything else alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
}  // namespace trel::synth
