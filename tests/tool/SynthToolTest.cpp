// trel-compare synth, run in-process: the seed fixes every file, and impossible options are
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
