// Which elements may pair, and how a pair is weighted, in every mode.
#include <gtest/gtest.h>

#include "match/Compatibility.h"
#include "model/Element.h"
#include "model/MatchSettings.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

using test::DefaultSettings;

struct Attributes {
    double area = 4, axisRatio = -1, angle = -1, value = 0;
    bool degenerate = false;
};

Element elementWith(const Attributes& a) {
    Element e;
    e.axisEnds[0] = {0, 0};
    e.center = a.degenerate ? Point{0, 0} : Point{1, 1};
    e.area = a.area;
    e.axisRatio = a.axisRatio;
    e.angle = a.angle;
    e.value = a.value;
    return e;
}

struct CompatibilityCase {
    const char* name;
    std::int32_t mode;
    Attributes p, r;
    bool compatible;
    double minAreaRatio = 0.5;
};

const CompatibilityCase kCompatibilityCases[] = {
    {"mode0_anything", 0, {.area = 1, .degenerate = true}, {.area = 100, .value = 9}, true},
    {"anchors_pair_in_mode1",
     1,
     {.area = 0, .axisRatio = 1, .degenerate = true},
     {.area = 7, .axisRatio = 0.1, .angle = 3, .value = 5, .degenerate = true},
     true},
    {"anchors_pair_in_mode3",
     3,
     {.value = 0, .degenerate = true},
     {.value = 9, .degenerate = true},
     true},
    {"anchor_with_element_mode1", 1, {.degenerate = true}, {}, false},
    {"anchor_with_element_mode2", 2, {}, {.degenerate = true}, false},
    {"area_ratio_exactly_half", 2, {.area = 4}, {.area = 2}, true},
    {"area_ratio_below_half", 2, {.area = 4}, {.area = 1.99}, false},
    {"two_zero_areas_fail", 2, {.area = 0}, {.area = 0}, false, 0.0},
    {"zero_area_passes_with_zero_limit", 2, {.area = 0}, {.area = 4}, true, 0.0},
    {"zero_area_fails_with_positive_limit", 2, {.area = 0}, {.area = 4}, false},
    {"values_at_limit", 3, {.value = 1.0}, {.value = 1.25}, true},
    {"values_beyond_limit", 3, {.value = 1.0}, {.value = 1.2500001}, false},
    {"values_ignored_in_mode1", 1, {.value = 1.0}, {.value = 9}, true},
    {"values_ignored_in_mode2", 2, {.value = 1.0}, {.value = 9}, true},
    {"axis_ratio_similarity_at_limit", 1, {.axisRatio = 0.666}, {.axisRatio = 1.0}, true},
    {"axis_ratio_similarity_below", 1, {.axisRatio = 0.6659}, {.axisRatio = 1.0}, false},
    {"axis_ratio_undefined_skips", 1, {.axisRatio = -1}, {.axisRatio = 0.1}, true},
    {"axis_ratios_zero_fail", 1, {.axisRatio = 0}, {.axisRatio = 0}, false},
    {"axis_ratio_minus_099_present", 1, {.axisRatio = -0.99}, {.axisRatio = 0.5}, false},
    {"angles_40_apart", 1, {.angle = 10}, {.angle = 50}, true},
    {"angles_just_over_40", 1, {.angle = 10}, {.angle = 50.0001}, false},
    {"angles_fold_170_10", 1, {.angle = 170}, {.angle = 10}, true},
    {"angles_fold_0_180", 1, {.angle = 0}, {.angle = 180}, true},
    {"angles_fold_0_140", 1, {.angle = 0}, {.angle = 140}, true},
    {"angle_undefined_skips", 1, {.angle = -1}, {.angle = 90}, true},
    {"angle_minus_half_present", 1, {.angle = -0.5}, {.angle = 90}, false},
    {"dissimilar_axis_ratios_any_angle",
     1,
     {.axisRatio = 0.1, .angle = 5},
     {.axisRatio = 0.9, .angle = 5},
     false},
    {"mode7_like_mode1", 7, {.angle = 0}, {.angle = 90}, false},
};

class CompatibilityTest : public testing::TestWithParam<CompatibilityCase> {
    DefaultSettings defaults_;
};

TEST_P(CompatibilityTest, DecidesSymmetrically) {
    const CompatibilityCase& c = GetParam();
    MatchSettings::current().mode = c.mode;
    MatchSettings::current().minAreaRatio = c.minAreaRatio;
    const Element p = elementWith(c.p), r = elementWith(c.r);
    EXPECT_EQ(isCompatible(p, r, MatchSettings::current()), c.compatible);
    EXPECT_EQ(isCompatible(r, p, MatchSettings::current()), c.compatible);
}

INSTANTIATE_TEST_SUITE_P(Element, CompatibilityTest, testing::ValuesIn(kCompatibilityCases),
                         test::CaseName());

TEST(Compatibility, NaNThresholdsRejectNothingButTheValueTest) {
    // A comparison against NaN is false: "below the limit" never holds, "within the limit"
    // never holds either.
    DefaultSettings defaults;
    const double nan = test::kNaN;
    MatchSettings& s = MatchSettings::current();
    s.minAreaRatio = s.minAxisRatio = s.maxAngleDiff = s.maxValueDiff = nan;
    const Element p = elementWith({.area = 4, .axisRatio = 0.2, .angle = 0, .value = 0});
    const Element r = elementWith({.area = 1, .axisRatio = 0.9, .angle = 90, .value = 0});
    s.mode = 1;
    EXPECT_TRUE(isCompatible(p, r, MatchSettings::current()));
    s.mode = 3;
    EXPECT_FALSE(isCompatible(p, r, MatchSettings::current()));
}

struct WeightCase {
    const char* name;
    std::int32_t mode;
    Attributes p, r;
    double weight;
};

const WeightCase kWeightCases[] = {
    {"mode0_is_one", 0, {.area = 9}, {.area = 1}, 1.0},
    {"area_4_1", 2, {.area = 4}, {.area = 1}, 1.5},
    {"area_1_4", 2, {.area = 1}, {.area = 4}, 1.5},
    {"area_9_1", 3, {.area = 9}, {.area = 1}, 2.0},
    {"mode2_ignores_shape",
     2,
     {.area = 4, .axisRatio = 0.2, .angle = 0},
     {.area = 1, .axisRatio = 0.8, .angle = 90},
     1.5},
    {"equal_attributes",
     1,
     {.area = 4, .axisRatio = 0.5, .angle = 30},
     {.area = 4, .axisRatio = 0.5, .angle = 30},
     1.0},
    {"axis_ratios_06_08", 1, {.axisRatio = 0.6}, {.axisRatio = 0.8}, 7.0 / 6.0},
    {"axis_ratios_08_06", 1, {.axisRatio = 0.8}, {.axisRatio = 0.6}, 7.0 / 6.0},
    {"axis_ratios_05_025_no_root", 1, {.axisRatio = 0.5}, {.axisRatio = 0.25}, 1.5},
    {"angles_0_90", 1, {.angle = 0}, {.angle = 90}, 1.5},
    {"angles_30_40", 1, {.angle = 30}, {.angle = 40}, 1 + 10.0 / 180},
    {"angles_0_100", 1, {.angle = 0}, {.angle = 100}, 1 + 80.0 / 180},
    {"angles_0_170", 1, {.angle = 0}, {.angle = 170}, 1 + 10.0 / 180},
    {"angles_0_180", 1, {.angle = 0}, {.angle = 180}, 1.0},
    {"zero_area_no_factor", 1, {.area = 0}, {.area = 4}, 1.0},
    {"zero_axis_ratio_no_factor", 1, {.axisRatio = 0}, {.axisRatio = 0.5}, 1.0},
};

class WeightTest : public testing::TestWithParam<WeightCase> {
    DefaultSettings defaults_;
};

TEST_P(WeightTest, GrowsAsAttributesDiverge) {
    const WeightCase& c = GetParam();
    MatchSettings::current().mode = c.mode;
    const Element p = elementWith(c.p), r = elementWith(c.r);
    EXPECT_NEAR(pairWeight(p, r, MatchSettings::current()), c.weight, 1e-12);
    EXPECT_NEAR(pairWeight(r, p, MatchSettings::current()), c.weight, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Element, WeightTest, testing::ValuesIn(kWeightCases), test::CaseName());

}  // namespace
}  // namespace trel
