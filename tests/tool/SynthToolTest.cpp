// trel-compare synth, run in-process: the seed fixes every file, and impossible options are
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/PrintFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedCatalogue.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using files::readPrintFile;
using test::readFile;
using test::runWith;
using test::ScratchFolder;
using test::ToolRun;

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
          std::vector<std::string>{"--individuals", "0"},
          std::vector<std::string>{"--encounters", "0-3"},
          std::vector<std::string>{"--encounters", "5-2"},
          std::vector<std::string>{"--encounters", "two"},
          std::vector<std::string>{"--new-fraction", "1.5"}, std::vector<std::string>{}}) {
        std::vector<std::string> args{"synth"};
        if (!extra.empty()) args.insert(args.end(), {"-o", folder / "x"});
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(runWith(args).status, 2) << (extra.empty() ? "no -o" : extra[0]);
    }
}

TEST(Synth, RefusesMoreRepeatedNewAnimalsThanNewProbes) {
    ScratchFolder folder;
    const ToolRun run = runWith({"synth", "-o", folder / "x", "--probes", "4", "--new-fraction",
                                 "0.5", "--repeat-new", "2"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "synth: --repeat-new 2 needs 4 probes of new animals; --new-fraction gives 2\n");
    EXPECT_FALSE(fs::exists(folder.path() / "x"));
}

// A season imports with its manifest: every encounter under its individual, its date, site and
// side typed fields of the catalogue; and no bar where no terminal watches.
TEST(Synth, ASeasonImportsWithItsManifest) {
    ScratchFolder folder;
    const ToolRun synth =
        runWith({"synth", "-o", folder / "s", "--individuals", "6", "--encounters", "1-3",
                 "--probes", "10", "--new-fraction", "0.3", "--repeat-new", "1", "--photos"});
    ASSERT_EQ(synth.status, 0) << synth.err;
    EXPECT_EQ(synth.err, "");
    EXPECT_EQ(synth.out.rfind("wrote ", 0), 0u);
    EXPECT_NE(synth.out.find(" encounters of 6 individuals, 10 probes (3 of 2 new animals), "
                             "their photographs, references.csv, probes.csv and truth.json to "),
              std::string::npos)
        << synth.out;
    const ToolRun imported = runWith({"catalogue", "import", folder / "s/references", "--manifest",
                                      folder / "s/references.csv", "-o", folder / "s.sqlite"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");  // the manifest names every print file
    const ToolRun exported =
        runWith({"catalogue", "export", folder / "s.sqlite", "-o", folder / "back"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string manifest = readFile(folder.path() / "back/manifest.csv");
    EXPECT_EQ(manifest.rfind("path,individual,image,date,", 0), 0u) << manifest;
    EXPECT_NE(manifest.find("ind-000/enc-0.json,ind-000,ind-000/enc-0.png,20"), std::string::npos)
        << manifest;
    const nlohmann::json truth = nlohmann::json::parse(readFile(folder.path() / "s/truth.json"));
    std::map<std::string, int> newAnimals;
    for (const nlohmann::json& entry : truth) {
        if (entry.at("individual").is_null()) ++newAnimals[entry.at("animal").get<std::string>()];
    }
    EXPECT_EQ(newAnimals, (std::map<std::string, int>{{"new-00", 2}, {"new-01", 1}}));
}

}  // namespace
}  // namespace trel::tool
