// Shape derivation and transforms of single elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/Element.h"
#include "model/MatchSettings.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

using test::DefaultSettings;

Element elementOf(Point a0, Point a1, Point a2, Point a3, double value = -1.0) {
    Element e;
    e.axisEnds[0] = a0;
    e.axisEnds[1] = a1;
    e.axisEnds[2] = a2;
    e.axisEnds[3] = a3;
    e.value = value;
    e.setCentreAndShape(MatchSettings::current());
    return e;
}

struct ShapeCase {
    const char* name;
    std::int32_t mode;
    Point ends[4];
    double area, axisRatio, angle;  // expected; checked to 1e-4
};

const double kTenPi = 10 * kPi;
using test::kNaN;

const ShapeCase kShapeCases[] = {
    {"mode0_derives_nothing", 0, {{0, 0}, {10, 0}, {5, -2}, {5, 2}}, 0, -1, -1},
    {"second_axis_shorter_gives_angle", 1, {{0, 0}, {10, 0}, {5, -2}, {5, 2}}, kTenPi, 0.4, 90},
    {"second_axis_reversed_same_angle", 1, {{0, 0}, {10, 0}, {5, 2}, {5, -2}}, kTenPi, 0.4, 90},
    {"mode2_area_only", 2, {{0, 0}, {10, 0}, {5, -2}, {5, 2}}, kTenPi, -1, -1},
    {"mode3_area_only", 3, {{0, 0}, {10, 0}, {5, -2}, {5, 2}}, kTenPi, -1, -1},
    {"mode7_like_mode1", 7, {{0, 0}, {10, 0}, {5, -2}, {5, 2}}, kTenPi, 0.4, 90},
    {"negative_mode_like_mode1", -1, {{0, 0}, {10, 0}, {5, -2}, {5, 2}}, kTenPi, 0.4, 90},
    {"to_3_4", 1, {{0, 0}, {10, 0}, {0, 0}, {3, 4}}, 12.5 * kPi, 0.5, 53.130102},
    {"to_3_m4", 1, {{0, 0}, {10, 0}, {0, 0}, {3, -4}}, 12.5 * kPi, 0.5, 126.869898},
    {"to_m3_4", 1, {{0, 0}, {10, 0}, {0, 0}, {-3, 4}}, 12.5 * kPi, 0.5, 126.869898},
    {"to_m3_m4", 1, {{0, 0}, {10, 0}, {0, 0}, {-3, -4}}, 12.5 * kPi, 0.5, 53.130102},
    {"to_4_0", 1, {{0, 0}, {10, 0}, {0, 0}, {4, 0}}, 10 * kPi, 0.4, 0},
    {"to_m4_0_gives_180", 1, {{0, 0}, {10, 0}, {0, 0}, {-4, 0}}, 10 * kPi, 0.4, 180},
    {"just_below_axis", 1, {{0, 0}, {10, 0}, {0, 0}, {4, -0.00005}}, 10 * kPi, 0.4, 179.999284},
    {"tiny_orienting_axis",
     1,
     {{0, 0}, {10, 0}, {0, 0}, {0.00005, -0.00005}},
     10 * 0.0000707107 * kPi * 0.25,
     0.0000070711,
     -1},
    {"first_axis_shorter_orients",
     1,
     {{0, 0}, {3, 4}, {0, 0}, {10, 0}},
     12.5 * kPi,
     0.5,
     53.130102},
    {"first_axis_reversed", 1, {{0, 0}, {-3, -4}, {0, 0}, {10, 0}}, 12.5 * kPi, 0.5, 53.130102},
    {"nearly_equal_lengths_round",
     1,
     {{0, 0}, {5, 0}, {0, 0}, {0, 5.005}},
     25.025 * kPi / 4,
     1,
     -1},
    {"ratio_at_roundness_limit_round",
     1,
     {{0, 0}, {5, 0}, {0, 0}, {0, 3.33}},
     16.65 * kPi / 4,
     0.666,
     -1},
    {"ratio_below_roundness_limit",
     1,
     {{0, 0}, {5, 0}, {0, 0}, {0, 3.3299}},
     16.6495 * kPi / 4,
     0.66598,
     90},
    {"ratio_0_8_round", 1, {{0, 0}, {4, 0}, {0, 0}, {3, 4}}, 5 * kPi, 0.8, -1},
    {"zero_second_axis", 1, {{0, 0}, {10, 0}, {1, 1}, {1, 1}}, 0, 0, -1},
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {
    DefaultSettings defaults_;
};

TEST_P(ShapeTest, DerivesAreaRatioAndAngle) {
    const ShapeCase& c = GetParam();
    MatchSettings::current().mode = c.mode;
    const Element e = elementOf(c.ends[0], c.ends[1], c.ends[2], c.ends[3]);
    EXPECT_NEAR(e.area, c.area, 1e-4);
    EXPECT_NEAR(e.axisRatio, c.axisRatio, 1e-4);
    EXPECT_NEAR(e.angle, c.angle, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Element, ShapeTest, testing::ValuesIn(kShapeCases), test::CaseName());

TEST(ElementShape, ZeroLengthFirstAxisIsDegenerateInEveryDerivingMode) {
    DefaultSettings defaults;
    for (std::int32_t mode : {1, 2, 3}) {
        MatchSettings::current().mode = mode;
        const Element e = elementOf({3, 4}, {3, 4}, {0, 0}, {50, 50});
        EXPECT_TRUE(e.isDegenerate());
        EXPECT_EQ(e.area, 0.0) << "mode " << mode;
        EXPECT_EQ(e.axisRatio, -1.0) << "mode " << mode;
        EXPECT_EQ(e.angle, -1.0) << "mode " << mode;
    }
    // A centre equal to the first end in x only is an ordinary element.
    MatchSettings::current().mode = 1;
    EXPECT_FALSE(elementOf({3, 4}, {3, 8}, {0, 0}, {5, 0}).isDegenerate());
}

TEST(ElementShape, NaNCoordinateGivesNaNAreaAndRatioButNoAngle) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    const Element e = elementOf({0, 0}, {10, 0}, {0, 0}, {kNaN, 4});
    EXPECT_TRUE(std::isnan(e.area));
    EXPECT_TRUE(std::isnan(e.axisRatio));
    EXPECT_EQ(e.angle, -1.0);
}

TEST(ElementTransform, MovesEndsAndDerivesShapeAnew) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Element e = elementOf({1, 0}, {0, 1}, {2, 3}, {-1, 4}, 7.5);
    const AffineTransform t{2, 3, 5, 7, 11, 13};
    e.applyTransform(&t, MatchSettings::current());
    const Point expected[4] = {{7, 20}, {8, 24}, {18, 60}, {15, 50}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e.axisEnds[k].x, expected[k].x);
        EXPECT_EQ(e.axisEnds[k].y, expected[k].y);
    }
    EXPECT_EQ(e.center.x, 7.5);
    EXPECT_EQ(e.center.y, 22.0);
    EXPECT_NEAR(e.area, 33.8086, 1e-4);
    EXPECT_NEAR(e.axisRatio, 0.3949, 1e-4);
    EXPECT_NEAR(e.angle, 75.9637, 1e-4);
    EXPECT_EQ(e.value, 7.5);
}

TEST(ElementTransform, NullTransformChangesNothing) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Element e = elementOf({0, 0}, {10, 0}, {5, -2}, {5, 2});
    const Element before = e;
    MatchSettings::current().mode = 0;  // a recomputation would show
    e.applyTransform(nullptr, MatchSettings::current());
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
}

TEST(ElementTransform, AnchorElementStaysDegenerateUnderAnyTransformAndMode) {
    DefaultSettings defaults;
    const AffineTransform transforms[] = {
        {2, 3, 5, 7, 11, 13}, {0, 0, 1, 0, 0, 1}, {-1, 0, 0, 0, 1, 0}};
    for (std::int32_t mode : {0, 1, 2, 3}) {
        MatchSettings::current().mode = mode;
        for (const AffineTransform& t : transforms) {
            Element e = elementOf({4, 4}, {4, 4}, {4, 4}, {4, 4});
            e.applyTransform(&t, MatchSettings::current());
            EXPECT_EQ(e.area, 0.0);
            EXPECT_EQ(e.axisRatio, -1.0);
            EXPECT_EQ(e.angle, -1.0);
        }
    }
}

}  // namespace
}  // namespace trel
