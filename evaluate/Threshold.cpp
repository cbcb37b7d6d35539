#include "evaluate/Threshold.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace trel::evaluate {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool accepted(double score, double threshold) {
    return score <= threshold;  // false for not-a-number
}

// The candidate threshold of the gap above sorted distinct value `lower` (none: below all) and
// below `upper` (none: above all).
double thresholdWithin(const double* lower, const double* upper) {
    // Scores are never negative: below a score of 0 lies only a negative threshold.
    if (lower == nullptr) return *upper > 0 ? *upper / 2 : -1.0;
    if (upper == nullptr) return *lower * 2;
    if (*lower == 0) return *upper / 2;
    return std::sqrt(*lower * *upper);
}

// The gap's width on a log scale; +inf above all, below all, and above a score of 0.
double logWidth(const double* lower, const double* upper) {
    if (lower == nullptr || upper == nullptr || *lower == 0)
        return std::numeric_limits<double>::infinity();
    return std::log(*upper / *lower);
}

}  // namespace

double falseRejectionRate(std::span<const double> trueScores, double threshold) {
    if (trueScores.empty()) return kNaN;
    const auto rejected = std::count_if(trueScores.begin(), trueScores.end(),
                                        [&](double s) { return !accepted(s, threshold); });
    return static_cast<double>(rejected) / static_cast<double>(trueScores.size());
}

double falseAcceptanceRate(std::span<const double> wrongScores, double threshold) {
    if (wrongScores.empty()) return kNaN;
    const auto passed = std::count_if(wrongScores.begin(), wrongScores.end(),
                                      [&](double s) { return accepted(s, threshold); });
    return static_cast<double>(passed) / static_cast<double>(wrongScores.size());
}

std::optional<ThresholdChoice> suggestThreshold(std::span<const double> trueScores,
                                                std::span<const double> wrongScores) {
    // Every score once, marked with its kind, in ascending order; a sweep over them counts
    // the errors of each gap in one pass.
    struct Mark {
        double score;
        bool isTrue;
    };
    std::vector<Mark> marks;
    for (double s : trueScores)
        if (std::isfinite(s)) marks.push_back({s, true});
    for (double s : wrongScores)
        if (std::isfinite(s)) marks.push_back({s, false});
    if (marks.empty()) return std::nullopt;
    std::sort(marks.begin(), marks.end(),
              [](const Mark& a, const Mark& b) { return a.score < b.score; });

    // The total error rejected / T + accepted / W times T * W, in integers, so that equal
    // errors compare equal; a class without scores weighs nothing (its count is 0).
    const std::uint64_t trueCount = trueScores.size(), wrongCount = wrongScores.size();
    auto totalError = [&](std::uint64_t trueAccepted, std::uint64_t wrongAccepted) {
        return (trueCount - trueAccepted) * std::max<std::uint64_t>(wrongCount, 1) +
               wrongAccepted * std::max<std::uint64_t>(trueCount, 1);
    };

    // The gap below all first: nothing accepted.
    const double* bestLower = nullptr;
    const double* bestUpper = &marks.front().score;
    std::uint64_t bestError = totalError(0, 0);
    double bestWidth = logWidth(bestLower, bestUpper);
    std::uint64_t trueAccepted = 0, wrongAccepted = 0;
    for (std::size_t i = 0; i < marks.size();) {
        const double value = marks[i].score;
        for (; i < marks.size() && marks[i].score == value; ++i) {
            (marks[i].isTrue ? trueAccepted : wrongAccepted) += 1;
        }
        const double* lower = &marks[i - 1].score;
        const double* upper = i < marks.size() ? &marks[i].score : nullptr;
        const std::uint64_t error = totalError(trueAccepted, wrongAccepted);
        const double width = logWidth(lower, upper);
        // Strictly better only: of equal gaps the widest, then the lowest, stays.
        if (error < bestError || (error == bestError && width > bestWidth)) {
            bestError = error;
            bestWidth = width;
            bestLower = lower;
            bestUpper = upper;
        }
    }
    const double threshold = thresholdWithin(bestLower, bestUpper);
    return ThresholdChoice{threshold, falseAcceptanceRate(wrongScores, threshold),
                           falseRejectionRate(trueScores, threshold)};
}

}  // namespace trel::evaluate
