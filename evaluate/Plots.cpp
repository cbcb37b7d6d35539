/*
 * Builds two charts from a finished Summary: the cumulative match curve, and the spread of the
 * true and best-wrong scores. Both builders only read the summary and return a plot::Chart holding
 * axes, series, markers, rules and notes. The score chart fixes its range first, since the bin
 * edges come from the range and the histograms from the edges. Both kinds of score share those
 * edges, so their outlines compare bin by bin. What a log axis cannot show is told in notes.
 */
#include "evaluate/Plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace trel::evaluate {
namespace {

constexpr const char* kTrueColour = "#1f77b4";
constexpr const char* kWrongColour = "#d95f02";
constexpr const char* kThresholdColour = "#333333";

// The pattern must take exactly one double. Text beyond 63 characters is cut, not overrun.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string percent(double rate) {
    return std::isnan(rate) ? "n/a" : format("%.1f%%", 100 * rate);
}

// The histogram outline of `scores` over the bins of edges `edges`, from the x axis and back.
plot::Series histogram(const std::vector<double>& scores, const std::vector<double>& edges,
                       std::string name, const char* colour) {
    // Needs at least two edges, positive and ascending: they are read as logarithms, and bins - 1
    // below must not wrap.
    const std::size_t bins = edges.size() - 1;
    std::vector<std::size_t> counts(bins, 0);
    const double lo = std::log10(edges.front()), hi = std::log10(edges.back());
    for (double s : scores) {
        if (!std::isfinite(s)) continue;
        // Zero has no logarithm, so it is put at the left end by hand. With edges from 0.1 to 10
        // and 40 bins, a score of 1 has t = 0.5 and lands in bin 20.
        const double t = s > 0 ? (std::log10(s) - lo) / (hi - lo) : 0.0;
        // A score on the last edge has t = 1, one bin too far, and rounding can push t slightly
        // outside 0 to 1; the clamp keeps the index valid.
        const auto bin = static_cast<std::size_t>(
            std::clamp(t * static_cast<double>(bins), 0.0, static_cast<double>(bins - 1)));
        ++counts[bin];
    }
    plot::Series series{std::move(name), colour, {}, true, true};
    series.points.push_back({edges.front(), 0.0});
    for (std::size_t b = 0; b < bins; ++b) {
        // The divisor counts the skipped scores too: with one infinite score in four, the shares
        // add up to 0.75. An empty list would divide by zero, so the caller leaves those out.
        series.points.push_back(
            {edges[b], static_cast<double>(counts[b]) / static_cast<double>(scores.size())});
    }
    series.points.push_back({edges.back(), 0.0});
    return series;
}

std::size_t countIf(const std::vector<double>& scores, bool (*test)(double)) {
    return static_cast<std::size_t>(std::count_if(scores.begin(), scores.end(), test));
}

}  // namespace

plot::Chart cmcChart(const Summary& summary) {
    plot::Chart chart;
    // Unsigned, so newProbes must not exceed probes; summarize adds at most one per probe.
    const std::size_t known = summary.probes - summary.newProbes;
    chart.title = "Cumulative match characteristic (" + std::to_string(known) +
                  (known == 1 ? " probe" : " probes") + " of known individuals)";
    // At least 2, because the axis starts at 1 and would have no width with a single individual.
    const std::size_t maxK = std::max<std::size_t>(summary.cmc.size(), 2);
    chart.x = {"k: the true individual among the first k candidates",
               maxK > 20 ? plot::Scale::Log : plot::Scale::Linear, 1.0, static_cast<double>(maxK)};
    chart.y = {"share of probes", plot::Scale::Linear, 0.0, 1.05};
    plot::Series curve{"identified within the first k", kTrueColour, {}, false, false};
    for (const CmcPoint& p : summary.cmc)
        curve.points.push_back({static_cast<double>(p.k), p.rate});
    chart.series.push_back(std::move(curve));
    for (std::size_t k : {std::size_t{1}, std::size_t{5}, std::size_t{10}}) {
        // The curve starts at k = 1, so the point for k is at k - 1. Marks past its end are left
        // out: 7 individuals get top-1 and top-5 but no top-10.
        if (k > summary.cmc.size()) continue;
        const double rate = summary.cmc[k - 1].rate;
        chart.markers.push_back({static_cast<double>(k), rate,
                                 "top-" + std::to_string(k) + " " + percent(rate), kTrueColour});
    }
    if (summary.cmc.empty()) chart.notes.push_back("no probe of a known individual: no curve");
    return chart;
}

plot::Chart scoresChart(const Summary& summary, std::size_t bins) {
    plot::Chart chart;
    chart.title = "Scores of the true individual and of the best wrong one";
    // The range: every positive finite score and the threshold, with room on both sides.
    double lo = INFINITY, hi = 0;
    // Zero and the non-finite are kept out of the range, as a log axis can place none of them.
    auto widen = [&](double s) {
        if (std::isfinite(s) && s > 0) {
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
    };
    for (double s : summary.trueScores) widen(s);
    for (double s : summary.wrongScores) widen(s);
    if (summary.threshold) widen(summary.threshold->threshold);
    if (hi == 0) lo = hi = 1;  // no positive score: any decade will do
    // A lone value gets a decade on each side, 0.2 giving 0.02 to 2; a real spread needs only a
    // factor of 1.5.
    const double margin = lo == hi ? 10.0 : 1.5;
    lo /= margin;
    hi *= margin;
    std::vector<double> edges(bins + 1);
    // Equal steps in the logarithm: two bins from 0.1 to 10 have the edges 0.1, 1 and 10.
    for (std::size_t b = 0; b <= bins; ++b) {
        const double t = static_cast<double>(b) / static_cast<double>(bins);
        edges[b] = std::pow(10.0, std::log10(lo) + t * (std::log10(hi) - std::log10(lo)));
    }

    chart.x = {"score (lower is better, log scale)", plot::Scale::Log, lo, hi};
    double top = 0;
    for (const auto* scores : {&summary.trueScores, &summary.wrongScores}) {
        if (scores->empty()) continue;
        const bool isTrue = scores == &summary.trueScores;
        plot::Series series = histogram(
            *scores, edges,
            (isTrue ? "true match (" : "best wrong (") + std::to_string(scores->size()) + ")",
            isTrue ? kTrueColour : kWrongColour);
        // Read before the series is moved away. The tallest bin of both kinds sets the height of
        // the shared y axis.
        for (const auto& point : series.points) top = std::max(top, point.second);
        chart.series.push_back(std::move(series));
    }
    // A tenth of headroom; when no score was finite top stays 0, and 1 keeps the axis from
    // collapsing.
    chart.y = {"share of the scores of its kind", plot::Scale::Linear, 0.0,
               top > 0 ? top * 1.1 : 1.0};

    if (summary.threshold) {
        const ThresholdChoice& t = *summary.threshold;
        const std::string threshold = "threshold " + format("%.4g", t.threshold);
        chart.rules.push_back({t.threshold, threshold, kThresholdColour});
        chart.notes.push_back(threshold + " (new above it): false acceptance " +
                              percent(t.falseAcceptance) + ", false rejection " +
                              percent(t.falseRejection) + " on these probes");
    }
    auto zero = [](double s) { return s == 0; };
    auto unscored = [](double s) { return !std::isfinite(s); };
    // These notes account for scores the outline hides or misplaces, and appear only when there
    // are some.
    for (const auto* scores : {&summary.trueScores, &summary.wrongScores}) {
        const char* kind = scores == &summary.trueScores ? "true-match" : "best-wrong";
        if (const std::size_t n = countIf(*scores, zero))
            chart.notes.push_back(std::to_string(n) + " " + kind +
                                  " scores of 0 (perfect fits) in the first bin");
        if (const std::size_t n = countIf(*scores, unscored))
            chart.notes.push_back(std::to_string(n) + " " + kind +
                                  " scores without pairs (infinite) or not a number, not drawn");
    }
    return chart;
}

}  // namespace trel::evaluate
