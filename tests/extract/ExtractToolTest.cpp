// trel-compare extract as a user runs it: a folder of photographs, one of them bad, gives a
// print for each good one and one line for the bad one; the prints read back as the other
// commands read them.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "files/PrintFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::test {
namespace {

namespace fs = std::filesystem;

// Three dark ellipses on a light ground.
void writePhoto(const std::string& path) {
    cv::Mat image(300, 400, CV_8UC3, cv::Scalar(170, 180, 190));
    cv::ellipse(image, cv::Point(100, 100), cv::Size(15, 8), 20, 0, 360, cv::Scalar(40, 40, 40),
                cv::FILLED);
    cv::ellipse(image, cv::Point(250, 120), cv::Size(12, 10), 0, 0, 360, cv::Scalar(40, 40, 40),
                cv::FILLED);
    cv::ellipse(image, cv::Point(180, 220), cv::Size(20, 9), 120, 0, 360, cv::Scalar(40, 40, 40),
                cv::FILLED);
    ASSERT_TRUE(cv::imwrite(path, image));
}

TEST(ExtractTool, WritesAPrintPerGoodPhotographAndOneLinePerBadOne) {
    ScratchFolder folder;
    const fs::path photos = folder.path() / "photos";
    fs::create_directories(photos);
    writePhoto((photos / "a.png").string());
    writePhoto((photos / "b.JPG").string());
    std::ofstream(photos / "c.jpg") << "not a photograph\n";
    std::ofstream(photos / "notes.txt") << "not listed\n";
    const std::string out = folder / "prints";

    const ToolRun run = runWith({"extract", photos.string(), "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.err),
              std::vector<std::string>{(photos / "c.jpg").string() + ": not a PNG or JPEG image"});
    ASSERT_EQ(lines(run.out).size(), 2u) << run.out;
    EXPECT_EQ(lines(run.out)[0], "wrote " + out + "/a.json: 3 elements proposed, no anchors yet");

    // Proposals: no anchors, so only a reader that allows them takes the file.
    const files::PrintReadResult strict = files::readPrintFile(out + "/a.json");
    EXPECT_FALSE(strict.print);
    EXPECT_EQ(strict.error, out + "/a.json: missing \"anchors\"");
    const files::PrintReadResult proposals =
        files::readPrintFile(out + "/b.json", files::Anchors::Optional);
    ASSERT_TRUE(proposals.print) << proposals.error;
    EXPECT_FALSE(proposals.anchored);
    EXPECT_EQ(proposals.print->count(), 3);
    EXPECT_TRUE(fs::equivalent(proposals.image, photos / "b.JPG"));
}

TEST(ExtractTool, AnchorsMakePrintsThatEveryCommandReads) {
    ScratchFolder folder;
    writePhoto(folder / "a.png");
    const ToolRun run = runWith({"extract", folder / "a.png", "--anchors", "60,60 300,80 170,260",
                                 "--margin", "0", "-o", folder / "prints"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const files::PrintReadResult read = files::readPrintFile(folder / "prints/a.json");
    ASSERT_TRUE(read.print) << read.error;
    EXPECT_EQ(read.print->anchors, (std::array<double, 6>{60, 60, 300, 80, 170, 260}));
    EXPECT_EQ(read.print->count(), 3);
    const ToolRun compare =
        runWith({"compare", folder / "prints/a.json", folder / "prints/a.json"});
    EXPECT_EQ(compare.status, 0) << compare.err;
    // The three anchors and the three elements, each with itself.
    EXPECT_NE(compare.out.find("pairs: 6\n"), std::string::npos) << compare.out;

    // A small polygon round the first ellipse keeps that one only.
    const ToolRun region = runWith({"extract", folder / "a.png", "--region",
                                    "70,70 130,70 130,130 70,130", "-o", folder / "one"});
    ASSERT_EQ(region.status, 0) << region.err;
    EXPECT_EQ(lines(region.out),
              std::vector<std::string>{"wrote " + folder / "one/a.json" +
                                       ": 1 elements proposed, no anchors yet; left out 2 "
                                       "outside the region"});
}

TEST(ExtractTool, RefusesBadOptionsInOneLine) {
    ScratchFolder folder;
    writePhoto(folder / "a.png");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--anchors", "1,2 3,4"},
         "extract: --anchors: needs at least 3 points x,y separated by blanks\n"},
        {{"--anchors", "1,2 3,4 5,6 7,8"}, "extract: --anchors: needs exactly three points\n"},
        {{"--region", "1,2 x,4 5,6"},
         "extract: --region: point 2 is not x,y of two finite numbers\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"extract", folder / "a.png", "-o", folder / "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
    }
    const ToolRun none = runWith({"extract", folder / "nothing.png", "-o", folder / "out"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(lines(none.err), (std::vector<std::string>{folder / "nothing.png" + ": no such file",
                                                         "extract: no print written"}));
}

}  // namespace
}  // namespace trel::test
