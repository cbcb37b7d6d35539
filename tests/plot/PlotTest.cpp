// Charts as SVG: well-formed, every series point where the axes put it (linear and log), round
// ticks, escaped text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/Chart.h"
#include "tests/support/SvgDocument.h"

namespace trel {
namespace {

using test::parsePoints;
using test::SvgDocument;

TEST(Chart, ProjectsLinearAndLogAxesAndClampsToTheirEnds) {
    const plot::Axis linear{"x", plot::Scale::Linear, 10, 20};
    const plot::Axis log{"x", plot::Scale::Log, 1, 1000};
    struct Case {
        const plot::Axis* axis;
        double value, expected;
    };
    for (const Case& c : std::vector<Case>{{&linear, 10, 100},
                                           {&linear, 15, 150},
                                           {&linear, 20, 200},
                                           {&linear, 25, 200},
                                           {&linear, -5, 100},
                                           {&log, 1, 100},
                                           {&log, 10, 100 + 100.0 / 3},
                                           {&log, 1000, 200},
                                           {&log, 0, 100},
                                           {&log, -3, 100},
                                           {&log, 1e9, 200},
                                           {&log, NAN, 100}}) {
        EXPECT_NEAR(plot::project(*c.axis, c.value, 100, 100), c.expected, 1e-9) << c.value;
    }
    // y grows downwards: a negative length.
    EXPECT_DOUBLE_EQ(plot::project(linear, 20, 300, -100), 200);
}

TEST(Chart, TicksAreRoundAndWithinTheAxis) {
    struct Case {
        plot::Axis axis;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {{"", plot::Scale::Linear, 0, 1.05}, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {{"", plot::Scale::Linear, 1, 10}, {2, 4, 6, 8, 10}},
        {{"", plot::Scale::Linear, 1, 200}, {50, 100, 150, 200}},
        {{"", plot::Scale::Log, 0.03, 3000}, {0.1, 1, 10, 100, 1000}},
        {{"", plot::Scale::Log, 0.3, 200}, {0.5, 1, 2, 5, 10, 20, 50, 100, 200}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = plot::ticksOf(c.axis);
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.axis.min << ".." << c.axis.max;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.expected[i], 1e-12 * c.expected[i] + 1e-15);
    }
}

TEST(Chart, SvgIsWellFormedAndHoldsEverySeriesPointWhereTheAxesPutIt) {
    plot::Chart chart;
    chart.title = "a <title> & \"quotes\"";
    chart.x = {"k", plot::Scale::Log, 1, 100};
    chart.y = {"rate", plot::Scale::Linear, 0, 1};
    chart.series.push_back({"curve", "#123456", {{1, 0.5}, {3, 0.7}, {40, 0.9}, {100, 1}}});
    chart.series.push_back({"steps", "#654321", {{1, 0}, {10, 0.4}, {100, 0}}, true, true});
    chart.markers.push_back({3, 0.7, "top-3", "#123456"});
    chart.rules.push_back({10, "limit", "#000"});
    chart.notes.push_back("small print");
    const std::string svg = plot::toSvg(chart);
    const SvgDocument doc(svg);
    ASSERT_TRUE(doc.wellFormed()) << svg;
    EXPECT_EQ(doc.text("//s:text[@class='title']"), chart.title);

    const std::vector<std::string> lines = doc.texts("//s:polyline[@class='series']/@points");
    ASSERT_EQ(lines.size(), 2u);
    const auto curve = parsePoints(lines[0]);
    ASSERT_EQ(curve.size(), 4u);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const auto [x, y] = plot::toPicture(chart, chart.series[0].points[i].first,
                                            chart.series[0].points[i].second);
        EXPECT_NEAR(curve[i].first, x, 0.005);
        EXPECT_NEAR(curve[i].second, y, 0.005);
    }
    // The step outline goes level to each next x before it rises or falls.
    const auto steps = parsePoints(lines[1]);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_DOUBLE_EQ(steps[1].second, steps[0].second);
    EXPECT_DOUBLE_EQ(steps[1].first, steps[2].first);
    EXPECT_EQ(doc.count("//s:polygon[@class='area']"), 1);

    const auto [ruleX, ruleY] = plot::toPicture(chart, 10, 0);
    EXPECT_NEAR(std::stod(doc.text("//s:g[@class='rule']/s:line/@x1")), ruleX, 0.005);
    EXPECT_EQ(doc.text("//s:g[@class='marker']/s:text"), "top-3");
    EXPECT_EQ(doc.text("//s:text[@class='note']"), "small print");
    EXPECT_EQ(doc.count("//s:text[@class='axis-label']"), 2);
    const plot::Frame f = plot::frameOf(chart);
    EXPECT_GT(f.width, 0);
    EXPECT_LT(f.top + f.height + 36 + 15, chart.height);  // the note fits in the picture
}
}  // namespace
}  // namespace trel
