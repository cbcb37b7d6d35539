// The spot finder on images drawn here with known ellipses: each found where it was drawn, at
// its size and direction, with the contrast it was drawn with; the left-out rules each leave
// out what they name and nothing else.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "extract/Extraction.h"
#include "extract/Spots.h"

namespace trel::extract {
namespace {

constexpr double kPi = 3.141592653589793;

struct Drawn {
    double cx, cy, major, minor, degrees;
};

// A flat ground of `ground` with each ellipse at `level`, a rim pixel at the share of it that
// the ellipse covers (8 by 8 samples), as a lens and sensor would show it.
cv::Mat drawImage(int width, int height, const std::vector<Drawn>& spots, int ground = 180,
                  int level = 60) {
    cv::Mat image(height, width, CV_8UC1, cv::Scalar(ground));
    for (const Drawn& d : spots) {
        const double c = std::cos(d.degrees * kPi / 180), s = std::sin(d.degrees * kPi / 180);
        const double a = d.major / 2, b = d.minor / 2;
        for (int y = std::max(0, static_cast<int>(d.cy - a) - 2);
             y < std::min(height, static_cast<int>(d.cy + a) + 3); ++y) {
            for (int x = std::max(0, static_cast<int>(d.cx - a) - 2);
                 x < std::min(width, static_cast<int>(d.cx + a) + 3); ++x) {
                int inside = 0;
                for (int k = 0; k < 64; ++k) {
                    const double px = x + (k % 8 + 0.5) / 8 - d.cx;
                    const double py = y + (k / 8 + 0.5) / 8 - d.cy;
                    const double u = (px * c + py * s) / a, v = (-px * s + py * c) / b;
                    inside += u * u + v * v <= 1 ? 1 : 0;
                }
                if (inside == 0) continue;
                auto& pixel = image.at<std::uint8_t>(y, x);
                pixel = static_cast<std::uint8_t>(
                    std::lround(ground + (level - ground) * inside / 64.0));
            }
        }
    }
    return image;
}

GreyView viewOf(const cv::Mat& m) {
    return {m.ptr<std::uint8_t>(0), m.cols, m.rows, m.step[0]};
}

// The smallest difference of two directions of an axis, in degrees (an axis has no sign).
double axisAngleDifference(double radians, double degrees) {
    double d = std::fmod(std::fabs(radians * 180 / kPi - degrees), 180.0);
    return std::min(d, 180 - d);
}

TEST(Spots, FindsEachDrawnEllipseAtItsPlaceSizeAndDirection) {
    const std::vector<Drawn> drawn = {{100.5, 80.25, 40, 20, 30},
                                      {250, 200, 30, 12, 100},
                                      {60, 220, 18, 17, 0},
                                      {300.75, 60, 50, 10, 165}};
    const cv::Mat image = drawImage(400, 300, drawn);
    const SpotReport found = findSpots(viewOf(image), Region(), SpotOptions{});
    ASSERT_EQ(found.spots.size(), drawn.size());
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(testing::Message() << "ellipse at " << d.cx << ", " << d.cy);
        const auto match = std::find_if(found.spots.begin(), found.spots.end(), [&](const Spot& s) {
            return std::hypot(s.cx - d.cx, s.cy - d.cy) < 5;
        });
        ASSERT_NE(match, found.spots.end());
        EXPECT_NEAR(match->cx, d.cx, 0.25);
        EXPECT_NEAR(match->cy, d.cy, 0.25);
        EXPECT_NEAR(match->major, d.major, 0.04 * d.major + 0.5);
        EXPECT_NEAR(match->minor, d.minor, 0.04 * d.minor + 0.5);
        // A near-circle has no direction to speak of.
        if (d.major / d.minor > 1.2) {
            EXPECT_LT(axisAngleDifference(match->angle, d.degrees), 2.0);
        }
        // Michelson contrast of 60 on 180.
        EXPECT_NEAR(match->contrast, 0.5, 0.03);
    }
}

TEST(Spots, LightFindsBrightSpotsAndOnlyThem) {
    cv::Mat image = drawImage(300, 200, {{80, 100, 30, 20, 45}}, 100, 200);
    cv::ellipse(image, cv::Point(200, 100), cv::Size(15, 10), 0, 0, 360, cv::Scalar(20),
                cv::FILLED);
    SpotOptions light;
    light.light = true;
    const SpotReport bright = findSpots(viewOf(image), Region(), light);
    ASSERT_EQ(bright.spots.size(), 1u);
    EXPECT_NEAR(bright.spots[0].cx, 80, 0.3);
    EXPECT_NEAR(bright.spots[0].contrast, 100.0 / 300.0, 0.03);
    const SpotReport dark = findSpots(viewOf(image), Region(), SpotOptions{});
    ASSERT_EQ(dark.spots.size(), 1u);
    EXPECT_NEAR(dark.spots[0].cx, 200.5, 0.3);
}

// Each rule on its own: the ellipse it should leave out beside one that every rule keeps.
TEST(Spots, EachRuleLeavesOutWhatItNames) {
    const Drawn kept{200, 150, 24, 16, 0};
    struct Case {
        const char* name;
        Drawn other;
        int otherLevel;
        LeftOut reason;
    };
    const Case cases[] = {
        {"too small", {80, 80, 2, 2, 0}, 60, LeftOut::TooSmall},
        {"too elongated", {80, 150, 60, 5, 0}, 60, LeftOut::TooElongated},
        {"too faint", {80, 220, 20, 20, 0}, 165, LeftOut::TooFaint},
        {"on the border", {0, 150, 20, 20, 0}, 60, LeftOut::OnBorder},
        {"outside the region", {340, 40, 20, 20, 0}, 60, LeftOut::OutsideRegion},
    };
    const Region region =
        Region::polygon({{-10, -10}, {300, -10}, {300, 310}, {-10, 310}});  // leaves (340, 40) out
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat image = drawImage(400, 300, {kept});
        const cv::Mat other = drawImage(400, 300, {c.other}, 180, c.otherLevel);
        cv::min(image, other, image);
        const SpotReport found = findSpots(viewOf(image), region, SpotOptions{});
        ASSERT_EQ(found.spots.size(), 1u);
        EXPECT_NEAR(found.spots[0].cx, kept.cx, 0.3);
        EXPECT_GE(found.leftOut[static_cast<std::size_t>(c.reason)], 1u);
    }
}

TEST(Spots, TooLargeIsAShareOfTheImage) {
    const cv::Mat image = drawImage(400, 300, {{200, 150, 80, 60, 0}});
    SpotOptions options;
    options.window = 301;
    options.maxAreaShare = 0.05;
    EXPECT_EQ(findSpots(viewOf(image), Region(), options).spots.size(), 1u);
    options.maxAreaShare = 0.02;  // the ellipse covers 3 % of the image
    const SpotReport found = findSpots(viewOf(image), Region(), options);
    EXPECT_TRUE(found.spots.empty());
    EXPECT_EQ(found.leftOut[static_cast<std::size_t>(LeftOut::TooLarge)], 1u);
}

TEST(Region, AnchorMarginWidensTheTriangleByItsMeanSide) {
    // Sides 300, 400, 500: mean 400, so a margin of 0.1 reaches 40 pixels out.
    const Region region =
        Region::aroundAnchors({Point2{0, 0}, Point2{300, 0}, Point2{0, 400}}, 0.1);
    EXPECT_TRUE(region.contains({100, 100}));
    EXPECT_TRUE(region.contains({150, -39}));
    EXPECT_FALSE(region.contains({150, -41}));
    EXPECT_TRUE(region.contains({-39.5, 200}));
    EXPECT_FALSE(region.contains({-41, 200}));
    EXPECT_FALSE(region.contains({300, 400}));
    EXPECT_TRUE(Region().contains({-1e9, 1e9}));
}

TEST(Region, ParsesPointsAndSaysWhichOneIsWrong) {
    std::string error;
    const auto points = parsePoints("1,2  3.5,-4\t5e1,6", 3, error);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 3u);
    EXPECT_EQ((*points)[2].x, 50);
    EXPECT_EQ((*points)[1].y, -4);
    EXPECT_FALSE(parsePoints("1,2 3,4", 3, error));
    EXPECT_EQ(error, "needs at least 3 points x,y separated by blanks");
    EXPECT_FALSE(parsePoints("1,2 3;4 5,6", 3, error));
    EXPECT_EQ(error, "point 2 is not x,y of two finite numbers");
    EXPECT_FALSE(parsePoints("1,2 3,nan 5,6", 3, error));
    EXPECT_FALSE(parsePoints("1,2 3,4, 5,6", 3, error));
}

TEST(Extraction, AnElementIsTheLongAxisThenTheShortOneThroughTheCentre) {
    Spot spot;
    spot.cx = 10, spot.cy = 20, spot.major = 8, spot.minor = 4, spot.angle = kPi / 2;
    spot.contrast = 0.25;
    const auto e = elementOf(spot);
    const double expected[kRecordSize] = {10, 16, 10, 24, 12, 20, 8, 20, 0.25};
    for (std::size_t i = 0; i < kRecordSize; ++i) EXPECT_NEAR(e[i], expected[i], 1e-12) << i;
}

TEST(Extraction, AnchorsMakeACompletePrintAndSetTheRegion) {
    // The small spot at (51, 49) is a landmark one anchor was clicked on, 1.4 pixels off.
    const cv::Mat image =
        drawImage(400, 300, {{100, 100, 20, 14, 0}, {350, 250, 20, 14, 0}, {51, 49, 6, 6, 0}});
    ExtractOptions options;
    options.anchors = std::array<Point2, 3>{Point2{50, 50}, Point2{150, 50}, Point2{100, 150}};
    options.anchorMargin = 0.2;
    const Extraction anchored = extractPrint(viewOf(image), options);
    EXPECT_TRUE(anchored.anchored);
    EXPECT_EQ(anchored.print.anchors, (std::array<double, 6>{50, 50, 150, 50, 100, 150}));
    ASSERT_EQ(anchored.print.count(), 1);
    EXPECT_NEAR(anchored.print.records[0] + anchored.print.records[2], 200, 0.5);
    EXPECT_EQ(anchored.leftOut[static_cast<std::size_t>(LeftOut::AtAnchor)], 1u);
    EXPECT_EQ(anchored.leftOut[static_cast<std::size_t>(LeftOut::OutsideRegion)], 1u);

    const Extraction proposals = extractPrint(viewOf(image), ExtractOptions{});
    EXPECT_FALSE(proposals.anchored);
    EXPECT_EQ(proposals.print.count(), 3);
}

}  // namespace
}  // namespace trel::extract
