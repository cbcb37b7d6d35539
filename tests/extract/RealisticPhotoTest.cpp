// The realism of synthetic photographs: each option changes the pixels as it says, the same
// seed gives the same bytes, a JPEG quality writes JPEG, and synth --photos names the files so.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "extract/ImageHeader.h"
#include "synth/SyntheticPhoto.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::synth {
namespace {

namespace fs = std::filesystem;

// One element in the middle of a 200 x 200 picture.
Print onePrint() {
    Print print;
    print.anchors = {30, 30, 170, 30, 100, 170};
    print.records = {80, 100, 120, 100, 100, 90, 100, 110, 0.5};
    return print;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

cv::Mat written(const test::ScratchFolder& folder, const char* name, const PhotoRealism& r) {
    const std::string path = folder / name;
    EXPECT_EQ(writeSyntheticPhoto(path, onePrint(), 200, 200, 7, r), std::nullopt);
    return cv::imread(path, cv::IMREAD_GRAYSCALE);
}

TEST(RealisticPhoto, EachOptionChangesThePixelsAsItSays) {
    test::ScratchFolder folder;
    const cv::Mat plain = written(folder, "plain.png", {});
    ASSERT_FALSE(plain.empty());
    const cv::Rect corner(0, 0, 40, 40);

    PhotoRealism noise;
    noise.noise = 8;
    cv::Mat difference;
    cv::absdiff(written(folder, "noise.png", noise), plain, difference);
    cv::Scalar mean, deviation;
    cv::meanStdDev(difference, mean, deviation);
    // |N(0, 8)| has mean 8 sqrt(2 / pi) = 6.4; grey mixes three channels' noise.
    EXPECT_GT(mean[0], 2.5);

    PhotoRealism lighting;
    lighting.lighting = 0.5;
    const cv::Mat lit = written(folder, "lit.png", lighting);
    EXPECT_LT(cv::sum(lit)[0], 0.9 * cv::sum(plain)[0]);
    EXPECT_GE(cv::sum(lit)[0], 0.5 * cv::sum(plain)[0]);

    PhotoRealism blur;
    blur.blur = 3;
    const cv::Mat blurred = written(folder, "blur.png", blur);
    // Edges soften: a step between neighbouring pixels spreads over several smaller ones, so
    // the sum of the squared steps shrinks.
    auto roughness = [](const cv::Mat& m) {
        cv::Mat steps;
        cv::absdiff(m(cv::Rect(1, 0, m.cols - 1, m.rows)), m(cv::Rect(0, 0, m.cols - 1, m.rows)),
                    steps);
        steps.convertTo(steps, CV_64F);
        return steps.dot(steps);
    };
    EXPECT_LT(roughness(blurred), 0.5 * roughness(plain));
    EXPECT_NEAR(cv::mean(blurred(corner))[0], cv::mean(plain(corner))[0], 3);
}

TEST(RealisticPhoto, JpegQualityWritesJpegAndTheSameSeedTheSameBytes) {
    test::ScratchFolder folder;
    PhotoRealism r;
    r.noise = 4, r.blur = 1, r.lighting = 0.3, r.jpegQuality = 80;
    written(folder, "a.jpg", r);
    written(folder, "b.jpg", r);
    const std::string a = bytesOf(folder / "a.jpg");
    EXPECT_EQ(a, bytesOf(folder / "b.jpg"));
    const extract::HeaderRead header = extract::readImageHeader(a);
    ASSERT_TRUE(header.header) << header.error;
    EXPECT_EQ(header.header->format, extract::ImageFormat::Jpeg);
    EXPECT_EQ(header.header->width, 200u);
}

TEST(RealisticPhoto, SynthWithAJpegQualityWritesJpegPhotographsThePrintsName) {
    test::ScratchFolder folder;
    const test::ToolRun run = test::runWith({"synth", "-o", folder / "cat", "--individuals", "2",
                                             "--probes", "1", "--photos", "--jpeg-quality", "85",
                                             "--noise", "3", "--blur", "0.8", "--lighting", "0.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(folder / "cat/references/ind-000.jpg"));
    EXPECT_FALSE(fs::exists(folder / "cat/references/ind-000.png"));
    EXPECT_NE(bytesOf(folder / "cat/probes/probe-00.json").find("\"image\": \"probe-00.jpg\""),
              std::string::npos);
}

}  // namespace
}  // namespace trel::synth
