// The two pictures of an evaluation: the curve's points, the marks of top-1, 5 and 10, both
// histograms of scores and the threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluate/Plots.h"
#include "evaluate/Summary.h"
#include "plot/Chart.h"
#include "tests/support/SvgDocument.h"

namespace trel {
namespace {

using test::parsePoints;
using test::SvgDocument;

TEST(EvaluationPlots, CmcChartHoldsTheCurveAndMarksTopOneFiveAndTen) {
    evaluate::Summary summary;
    summary.probes = 5;
    const std::vector<std::size_t> ranks{1, 1, 2, 6, 12};
    summary.cmc = evaluate::cumulativeMatch(ranks, 30);
    const plot::Chart chart = evaluate::cmcChart(summary);
    EXPECT_EQ(chart.x.scale, plot::Scale::Log);  // 30 individuals
    const SvgDocument doc(plot::toSvg(chart));
    ASSERT_TRUE(doc.wellFormed());
    const auto points = parsePoints(doc.text("//s:polyline[@class='series']/@points"));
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
    summary.trueScores = {0.4, 0.5, 0, 2, INFINITY};
    summary.wrongScores = {120, 150, 90, 300, 110};
    summary.threshold = evaluate::suggestThreshold(summary.trueScores, summary.wrongScores);
    ASSERT_TRUE(summary.threshold);
    const plot::Chart chart = evaluate::scoresChart(summary, 20);
    EXPECT_EQ(chart.x.scale, plot::Scale::Log);
    EXPECT_LE(chart.x.min, 0.4);
    EXPECT_GE(chart.x.max, 300);
    const SvgDocument doc(plot::toSvg(chart));
    ASSERT_TRUE(doc.wellFormed());
    EXPECT_EQ(doc.texts("//s:polyline[@class='series']/@data-name"),
              (std::vector<std::string>{"true match (5)", "best wrong (5)"}));
    // Each histogram's bins hold its finite scores: shares that add up to 4/5 and 5/5.
    for (std::size_t s = 0; s < 2; ++s) {
        double share = 0;
        for (std::size_t i = 1; i + 1 < chart.series[s].points.size(); ++i)
            share += chart.series[s].points[i].second;
        EXPECT_DOUBLE_EQ(share, s == 0 ? 0.8 : 1.0);
    }
    const auto [x, y] = plot::toPicture(chart, summary.threshold->threshold, 0);
    EXPECT_NEAR(std::stod(doc.text("//s:g[@class='rule']/s:line/@x1")), x, 0.005);
    EXPECT_DOUBLE_EQ(summary.threshold->threshold, std::sqrt(2.0 * 90));
    EXPECT_EQ(doc.text("//s:g[@class='rule']/s:text"), "threshold 13.42");
    // The rates, then the score of 0 and the infinite one.
    const std::vector<std::string> notes = doc.texts("//s:text[@class='note']");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("false acceptance 0.0%, false rejection 20.0%"), std::string::npos)
        << notes[0];
}

}  // namespace
}  // namespace trel
