// Charts as SVG: well-formed, every series point where the axes put it (linear and log), round
// ticks, escaped text; and the two pictures of an evaluation holding the curve's points, the
// marks of top-1, 5 and 10 and the threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "evaluate/Plots.h"
#include "evaluate/Summary.h"
#include "plot/Chart.h"
#include "tests/support/Prints.h"
#include "tests/support/SvgDocument.h"

namespace trel {
namespace {

using test::SvgDocument;

// Reads an SVG points attribute, such as "1.5,2 3,4", into pairs: tokens are split at white space
// and each one at its comma. std::stod throws on text that is not a number, so a broken attribute
// fails the test instead of passing as a short list.
std::vector<std::pair<double, double>> parsePoints(const std::string& text) {
    std::vector<std::pair<double, double>> out;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        out.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return out;
}

TEST(Chart, ProjectsLinearAndLogAxesAndClampsToTheirEnds) {
    const plot::Axis linear{"x", plot::Scale::Linear, 10, 20};
    const plot::Axis log{"x", plot::Scale::Log, 1, 1000};
    struct Case {
        const plot::Axis* axis;
        double value, expected;
    };
    // Both axes are projected onto 100 to 200. Linear: 15 is half way from 10 to 20, so 150. Log:
    // 10 is one of the three decades from 1 to 1000, so 100 + 100/3. Values outside the axis stop
    // at the nearer end, and 0, negatives and NaN, which have no logarithm, go to the lower end.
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
    // Linear ticks are multiples of a round step, so 1 to 10 starts at 2 and 1 to 200 at 50, not
    // at the axis minimum. On a log axis the span decides: 0.03 to 3000 is five decades and gets
    // powers of ten only, while 0.3 to 200 is under three and gets 1, 2 and 5 in each decade.
    const std::vector<Case> cases{
        {{"", plot::Scale::Linear, 0, 1.05}, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {{"", plot::Scale::Linear, 1, 10}, {2, 4, 6, 8, 10}},
        {{"", plot::Scale::Linear, 1, 200}, {50, 100, 150, 200}},
        {{"", plot::Scale::Log, 0.03, 3000}, {0.1, 1, 10, 100, 1000}},
        {{"", plot::Scale::Log, 0.3, 200}, {0.5, 1, 2, 5, 10, 20, 50, 100, 200}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = plot::ticksOf(c.axis);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.axis.min << ".." << c.axis.max;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.expected[i], 1e-12 * c.expected[i] + 1e-15);
    }
}

TEST(Chart, SvgIsWellFormedAndHoldsEverySeriesPointWhereTheAxesPutIt) {
    plot::Chart chart;
    // Holds the characters XML reserves. Unescaped they would break the document, and escaped
    // twice they would not read back as the same title.
    chart.title = "a <title> & \"quotes\"";
    chart.x = {"k", plot::Scale::Log, 1, 100};
    chart.y = {"rate", plot::Scale::Linear, 0, 1};
    chart.series.push_back({"curve", "#123456", {{1, 0.5}, {3, 0.7}, {40, 0.9}, {100, 1}}});
    // Only this series sets the two trailing flags, and the checks below expect one stepped
    // outline and a single filled area.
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
        // The drawn text may be rounded: 0.005 is half a unit of the second decimal.
        EXPECT_NEAR(curve[i].first, x, 0.005);
        EXPECT_NEAR(curve[i].second, y, 0.005);
    }
    // The step outline goes level to each next x before it rises or falls.
    const auto steps = parsePoints(lines[1]);
    // Three points make five vertices, one for the first and two for each later one: (1, 0), (10,
    // 0), (10, 0.4), (100, 0.4), (100, 0). Vertex 1 therefore shares its y with vertex 0 and its x
    // with vertex 2.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_DOUBLE_EQ(steps[1].second, steps[0].second);
    EXPECT_DOUBLE_EQ(steps[1].first, steps[2].first);
    EXPECT_EQ(doc.count("//s:polygon[@class='area']"), 1);

    // Only the x matters for a vertical rule; the y of 0 is just a value to project.
    const auto [ruleX, ruleY] = plot::toPicture(chart, 10, 0);
    EXPECT_NEAR(std::stod(doc.text("//s:g[@class='rule']/s:line/@x1")), ruleX, 0.005);
    EXPECT_EQ(doc.text("//s:g[@class='marker']/s:text"), "top-3");
    EXPECT_EQ(doc.text("//s:text[@class='note']"), "small print");
    EXPECT_EQ(doc.count("//s:text[@class='axis-label']"), 2);
    const plot::Frame f = plot::frameOf(chart);
    EXPECT_GT(f.width, 0);
    EXPECT_LT(f.top + f.height + 36 + 15, chart.height);  // the note fits in the picture
}

TEST(EvaluationPlots, CmcChartHoldsTheCurveAndMarksTopOneFiveAndTen) {
    evaluate::Summary summary;
    summary.probes = 5;
    // Of five probes two have rank 1, three have rank 5 or better and four have rank 10 or better,
    // which gives the 40%, 60% and 80% expected below. Rank 12 counts only from k = 12 on.
    const std::vector<std::size_t> ranks{1, 1, 2, 6, 12};
    summary.cmc = evaluate::cumulativeMatch(ranks, 30);
    const plot::Chart chart = evaluate::cmcChart(summary);
    EXPECT_EQ(chart.x.scale, plot::Scale::Log);  // 30 individuals
    const SvgDocument doc(plot::toSvg(chart));
    ASSERT_TRUE(doc.wellFormed());
    const auto points = parsePoints(doc.text("//s:polyline[@class='series']/@points"));
    // One vertex for each k, so the curve is drawn in full; equal sizes also keep the indexing
    // below in range.
    ASSERT_EQ(points.size(), summary.cmc.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] =
            plot::toPicture(chart, static_cast<double>(summary.cmc[i].k), summary.cmc[i].rate);
        EXPECT_NEAR(points[i].first, x, 0.005) << i;
        EXPECT_NEAR(points[i].second, y, 0.005) << i;
    }
    EXPECT_EQ(doc.texts("//s:g[@class='marker']/s:text"),
              (std::vector<std::string>{"top-1 40.0%", "top-5 60.0%", "top-10 80.0%"}));
    EXPECT_NE(doc.text("//s:text[@class='title']").find("5 probes"), std::string::npos);
}

TEST(EvaluationPlots, ScoresChartDrawsBothKindsAndTheThreshold) {
    evaluate::Summary summary;
    // 0 and infinity have no place on a log axis, yet both still count in the "(5)" of the legend
    // name.
    summary.trueScores = {0.4, 0.5, 0, 2, INFINITY};
    summary.wrongScores = {120, 150, 90, 300, 110};
    summary.threshold = evaluate::suggestThreshold(summary.trueScores, summary.wrongScores);
    ASSERT_TRUE(summary.threshold);
    const plot::Chart chart = evaluate::scoresChart(summary, 20);
    EXPECT_EQ(chart.x.scale, plot::Scale::Log);
    // The axis has to reach the smallest positive score, 0.4, and the largest finite one, 300.
    EXPECT_LE(chart.x.min, 0.4);
    EXPECT_GE(chart.x.max, 300);
    const SvgDocument doc(plot::toSvg(chart));
    ASSERT_TRUE(doc.wellFormed());
    EXPECT_EQ(doc.texts("//s:polyline[@class='series']/@data-name"),
              (std::vector<std::string>{"true match (5)", "best wrong (5)"}));
    // Each histogram's bins hold its finite scores: shares that add up to 4/5 and 5/5.
    for (std::size_t s = 0; s < 2; ++s) {
        double share = 0;
        // Sums the points between the first and the last. Writing i + 1 < size() rather than i <
        // size() - 1 keeps an empty series from wrapping the unsigned size. The true scores give
        // 0.8 because 0 is binned and only infinity is left out.
        for (std::size_t i = 1; i + 1 < chart.series[s].points.size(); ++i)
            share += chart.series[s].points[i].second;
        EXPECT_DOUBLE_EQ(share, s == 0 ? 0.8 : 1.0);
    }
    const auto [x, y] = plot::toPicture(chart, summary.threshold->threshold, 0);
    EXPECT_NEAR(std::stod(doc.text("//s:g[@class='rule']/s:line/@x1")), x, 0.005);
    // The geometric mean of the largest finite true score, 2, and the smallest wrong one, 90: the
    // square root of 180, about 13.42.
    EXPECT_DOUBLE_EQ(summary.threshold->threshold, std::sqrt(2.0 * 90));
    EXPECT_EQ(doc.text("//s:g[@class='rule']/s:text"), "threshold 13.42");
    // The rates, then the score of 0 and the infinite one.
    const std::vector<std::string> notes = doc.texts("//s:text[@class='note']");
    ASSERT_EQ(notes.size(), 3u);
    // No wrong score lies below 13.42, so 0 of 5 are falsely accepted; of the true ones only
    // infinity lies above it, so 1 of 5 is rejected.
    EXPECT_NE(notes[0].find("false acceptance 0.0%, false rejection 20.0%"), std::string::npos)
        << notes[0];
}

}  // namespace
}  // namespace trel
