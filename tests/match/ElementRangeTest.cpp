// The range bound on the compatibility test: it never rules out a group holding a compatible
// element, and it does rule groups out.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "match/Compatibility.h"
#include "match/ElementRange.h"
#include "model/Element.h"
#include "model/MatchSettings.h"
#include "tests/support/Prints.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

using test::kInf;
using test::kNaN;

Element elementWith(double area, double axisRatio, double angle, double value, bool degenerate) {
    Element e;
    e.axisEnds[0] = {0, 0};
    e.center = degenerate ? Point{0, 0} : Point{1, 1};
    e.area = area;
    e.axisRatio = axisRatio;
    e.angle = angle;
    e.value = value;
    return e;
}

TEST(ElementRange, NeverRulesOutACompatibleElement) {
    test::DefaultSettings defaults;
    test::Random random(7);
    // Attribute values around the default thresholds (ratios of exactly 0.5 and 0.666 among
    // them), zeros, negatives and the special values.
    const std::array<double, 12> areas{0, 1, 2, 3.99, 4, 8, 8.02, 100, -1, kNaN, kInf, 1e-300};
    const std::array<double, 10> ratios{-1, -0.99, 0, 0.333, 0.5, 0.666, 1, 1.5, kNaN, kInf};
    const std::array<double, 7> values{0, 0.25, 0.5, 1, -3, kNaN, kInf};
    auto randomElement = [&] {
        return elementWith(random.pick(areas), random.pick(ratios),
                           random.pick(std::array<double, 4>{-1, 0, 45, 170}), random.pick(values),
                           random.chance(0.15));
    };
    int ruledOut = 0;
    constexpr int kTrials = 200000;
    for (int trial = 0; trial < kTrials; ++trial) {
        MatchSettings& s = MatchSettings::current();
        s.mode = random.pick(std::array<std::int32_t, 6>{0, 1, 2, 3, 7, -1});
        s.minAreaRatio = random.pick(std::array<double, 6>{0.5, 0.25, 0, -1, 1, kNaN});
        s.minAxisRatio = random.pick(std::array<double, 5>{0.666, 0.5, 0, 1, kNaN});
        s.maxValueDiff = random.pick(std::array<double, 6>{0.25, 0, 1, -1, kInf, kNaN});
        const Element probe = randomElement();
        std::vector<Element> group(1 + random.below(4));
        ElementRange range;
        for (Element& e : group) {
            e = randomElement();
            range.add(e);
        }
        if (mayBeCompatible(probe, range, s)) continue;
        ++ruledOut;
        for (const Element& e : group) {
            ASSERT_FALSE(isCompatible(probe, e, MatchSettings::current()))
                << "trial " << trial << ": mode " << s.mode << ", probe area " << probe.area
                << " ratio " << probe.axisRatio << " value " << probe.value << ", element area "
                << e.area << " ratio " << e.axisRatio << " value " << e.value;
        }
    }
    EXPECT_GT(ruledOut, kTrials / 10);
}

struct BoundCase {
    const char* name;
    std::int32_t mode;
    Element probe;
    std::vector<Element> group;
    bool may;
};

const BoundCase kBoundCases[] = {
    // Area ratio 0.5 passes, 1.99 / 4 does not; a range holding the probe's area may match.
    {"area_ratio_at_threshold",
     2,
     elementWith(4, -1, -1, 0, false),
     {elementWith(2, -1, -1, 0, false)},
     true},
    {"area_ratio_below",
     2,
     elementWith(4, -1, -1, 0, false),
     {elementWith(1.99, -1, -1, 0, false), elementWith(1, -1, -1, 0, false)},
     false},
    {"areas_on_both_sides",
     2,
     elementWith(4, -1, -1, 0, false),
     {elementWith(1, -1, -1, 0, false), elementWith(16, -1, -1, 0, false)},
     true},
    {"degenerate_probe_needs_degenerate",
     1,
     elementWith(0, 1, -1, 0, true),
     {elementWith(4, -1, -1, 0, false)},
     false},
    {"ordinary_probe_skips_degenerate",
     1,
     elementWith(4, -1, -1, 0, false),
     {elementWith(4, -1, -1, 0, true)},
     false},
    {"nan_probe_area",
     2,
     elementWith(kNaN, -1, -1, 0, false),
     {elementWith(4, -1, -1, 0, false)},
     false},
    {"mode0_anything",
     0,
     elementWith(kNaN, -1, -1, 0, true),
     {elementWith(4, -1, -1, 0, false)},
     true},
    {"values_too_far",
     3,
     elementWith(4, -1, -1, 0, false),
     {elementWith(4, -1, -1, 0.3, false), elementWith(4, -1, -1, 2, false)},
     false},
    {"value_at_limit",
     3,
     elementWith(4, -1, -1, 1, false),
     {elementWith(4, -1, -1, 1.25, false)},
     true},
    {"axis_ratios_too_far",
     1,
     elementWith(4, 0.3, -1, 0, false),
     {elementWith(4, 0.5, -1, 0, false), elementWith(4, 0.9, -1, 0, false)},
     false},
    {"undefined_axis_ratio_skips_the_test",
     1,
     elementWith(4, 0.3, -1, 0, false),
     {elementWith(4, 0.9, -1, 0, false), elementWith(4, -1, -1, 0, false)},
     true},
};

class ElementRangeBound : public testing::TestWithParam<BoundCase> {};

TEST_P(ElementRangeBound, RulesOutOnlyWhatFails) {
    test::DefaultSettings defaults;
    const BoundCase& c = GetParam();
    MatchSettings::current().mode = c.mode;
    ElementRange range;
    bool anyCompatible = false;
    for (const Element& e : c.group) {
        range.add(e);
        anyCompatible = anyCompatible || isCompatible(c.probe, e, MatchSettings::current());
    }
    EXPECT_EQ(mayBeCompatible(c.probe, range, MatchSettings::current()), c.may);
    if (!c.may) {
        EXPECT_FALSE(anyCompatible);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementRangeBound, testing::ValuesIn(kBoundCases),
                         test::CaseName{});

}  // namespace
}  // namespace trel
