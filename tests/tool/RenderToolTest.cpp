// trel-compare render, run in-process: the picture of a shipped match and the exit status of
// an unusable print.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

#include "files/PrintFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedCatalogue.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using files::readPrintFile;
using test::kReferences;
using test::readFile;
using test::runWith;
using test::ScratchFolder;
using test::shippedTruth;
using test::ToolRun;
using test::Truth;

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

}  // namespace
}  // namespace trel::tool
