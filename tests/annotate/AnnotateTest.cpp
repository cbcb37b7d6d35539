// The annotation site as the tool writes it, and the prints it exports split into files: what
// the page is given (photographs, proposals, earlier prints), what is refused, and that split
// writes each print where it belongs and nowhere else.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/PrintFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The data the page reads: photos.js without its JavaScript around the JSON.
json siteData(const fs::path& site) {
    const std::string text = contents(site / "photos.js");
    const std::size_t start = text.find('{'), end = text.rfind('}');
    return json::parse(text.substr(start, end - start + 1));
}

// Two synthetic photographs in cat/references, with their true prints beside them.
fs::path twoPhotographs(const ScratchFolder& folder) {
    const ToolRun run = runWith({"synth", "-o", folder / "cat", "--individuals", "2", "--probes",
                                 "0", "--photos", "--frame", "400"});
    EXPECT_EQ(run.status, 0) << run.err;
    return folder.path() / "cat" / "references";
}

TEST(AnnotationSite, ShowsEachGoodPhotographWithItsProposalsAndRefusesTheBadOne) {
    ScratchFolder folder;
    const fs::path photos = twoPhotographs(folder);
    std::ofstream(photos / "broken.png") << "not a photograph";
    const ToolRun run = runWith({"annotate", photos.string(), "-o", folder / "site",
                                 "--anchor-names", "snout,left eye,tail"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.err), std::vector<std::string>{(photos / "broken.png").string() +
                                                       ": not a PNG or JPEG image"});
    EXPECT_EQ(run.out.rfind("wrote " + folder / "site/index.html" + ": 2 photographs, ", 0), 0u)
        << run.out;
    for (const char* file : {"index.html", "annotate.js", "annotate.css", ".trel-annotate"}) {
        EXPECT_TRUE(fs::is_regular_file(folder.path() / "site" / file)) << file;
    }
    const json data = siteData(folder.path() / "site");
    EXPECT_EQ(data["anchorNames"], json({"snout", "left eye", "tail"}));
    ASSERT_EQ(data["photos"].size(), 2u);
    const json& first = data["photos"][0];
    EXPECT_EQ(first["name"], "ind-000.png");
    EXPECT_EQ(first["print"], "ind-000.json");
    EXPECT_TRUE(fs::equivalent(first["source"].get<std::string>(), photos / "ind-000.png"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "site" / first["href"].get<std::string>()));
    EXPECT_EQ(first["anchors"], json::array());
    // Every true element is proposed (the anchors' marks too, which the page leaves out).
    const files::PrintReadResult truth = files::readPrintFile((photos / "ind-000.json").string());
    ASSERT_TRUE(truth.print);
    EXPECT_GE(first["proposals"].size(), static_cast<std::size_t>(truth.print->count()));
}

TEST(AnnotationSite, OpensEarlierPrintsForCorrection) {
    ScratchFolder folder;
    const fs::path photos = twoPhotographs(folder);
    // ind-000 with its anchors; ind-001 as proposals only.
    const ToolRun extracted = runWith(
        {"extract", (photos / "ind-001.png").string(), "-o", (photos).string() + "/../prints"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    fs::copy_file(photos / "ind-000.json", photos.parent_path() / "prints" / "ind-000.json");
    const ToolRun run = runWith({"annotate", photos.string(), "-o", folder / "site", "--prints",
                                 (photos.parent_path() / "prints").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const json data = siteData(folder.path() / "site");
    const files::PrintReadResult truth = files::readPrintFile((photos / "ind-000.json").string());
    ASSERT_TRUE(truth.print);
    EXPECT_EQ(data["photos"][0]["anchors"][2][0], truth.print->anchors[4]);
    EXPECT_EQ(data["photos"][0]["elements"].size(), static_cast<std::size_t>(truth.print->count()));
    EXPECT_EQ(data["photos"][0]["proposals"], json::array());
    EXPECT_EQ(data["photos"][1]["anchors"], json::array());
    EXPECT_FALSE(data["photos"][1]["proposals"].empty());
}

TEST(AnnotationSite, ReplacesAnEarlierSiteButNoOtherFolder) {
    ScratchFolder folder;
    const fs::path photos = twoPhotographs(folder);
    ASSERT_EQ(runWith({"annotate", photos.string(), "-o", folder / "site"}).status, 0);
    const ToolRun again =
        runWith({"annotate", (photos / "ind-001.png").string(), "-o", folder / "site"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(siteData(folder.path() / "site")["photos"].size(), 1u);
    EXPECT_FALSE(fs::exists(folder.path() / "site/photos/0002-ind-001.png"));

    const ToolRun other = runWith({"annotate", photos.string(), "-o", photos.string()});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err, photos.string() +
                             ": holds files that are not an annotation site; give an empty or "
                             "new folder\n");
    const ToolRun names =
        runWith({"annotate", photos.string(), "-o", folder / "x", "--anchor-names", "a,b"});
    EXPECT_EQ(names.status, 2);
    EXPECT_EQ(names.err, "annotate: --anchor-names must name three landmarks, \"a,b,c\"\n");
}

TEST(Split, WritesEachPrintInItsFolderAndNothingElsewhere) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "photos");
    std::ofstream(folder.path() / "photos/a.jpg") << "stands for a photograph";
    const std::string print =
        R"("anchors": [[1, 2], [30, 4], [5, 60]], "elements": [{"axis1": [[10, 10], [20, 10]],
           "axis2": [[15, 8], [15, 12]], "value": -1}])";
    const std::string image = (folder.path() / "photos/a.jpg").string();
    std::ofstream(folder.path() / "prints.json")
        << R"({"prints": [{"print": "a.json", "image": ")" << image << R"(", )" << print
        << R"(}, {"print": "../escape.json", )" << print << R"(}, {"print": "b.json", )"
        << R"("anchors": [[1, 2]], "elements": []}, {"print": "c.json", )" << print << "}]}";
    fs::create_directories(folder.path() / "out");
    std::ofstream(folder.path() / "out/c.json") << "earlier work\n";

    const ToolRun run = runWith({"split", folder / "prints.json", "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    const std::string bundle = folder / "prints.json";
    EXPECT_EQ(lines(run.err),
              (std::vector<std::string>{
                  bundle + ": print 1: \"print\" must be a file name ending in .json",
                  bundle + ": print 2: anchors must be a list of three points [x, y]",
                  folder / "out/c.json" + ": already exists; left as it is"}));
    EXPECT_EQ(run.out, "wrote 1 print files to " + folder / "out" + "\n");
    EXPECT_FALSE(fs::exists(folder.path() / "escape.json"));
    EXPECT_EQ(contents(folder.path() / "out/c.json"), "earlier work\n");

    const files::PrintReadResult a = files::readPrintFile(folder / "out/a.json");
    ASSERT_TRUE(a.print) << a.error;
    EXPECT_EQ(a.print->anchors, (std::array<double, 6>{1, 2, 30, 4, 5, 60}));
    EXPECT_TRUE(fs::equivalent(a.image, image));
    EXPECT_NE(contents(folder.path() / "out/a.json").find("\"image\": \"../photos/a.jpg\""),
              std::string::npos);
}

}  // namespace
}  // namespace trel::test
