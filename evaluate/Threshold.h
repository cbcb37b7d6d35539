// The score above which a probe is taken for an animal not in the catalogue, and the errors it
// makes on labelled data. A probe is accepted as a known individual iff its best score is at
// most the threshold (scores: lower is better), and is new otherwise.
//
// Two kinds of score meet here. A true-match score is the best score of a probe's true
// individual; rejecting it (score above the threshold) is a false rejection. A best-wrong score
// is the best score of any other individual, for a probe of a known animal and for one of a new
// animal alike; accepting it (score at most the threshold) is a false acceptance: a wrong
// individual, or a new animal taken for a known one, gets through. Not-a-number never passes;
// +inf (no pairs) passes no finite threshold.
//
// How the threshold is chosen: between two neighbouring scores of the data every threshold
// makes the same errors, so the candidates are the gaps between the sorted distinct finite
// scores, and those below all and above all. The chosen gap has the least total error, false
// acceptance rate plus false rejection rate (a class without scores adds nothing); of equal
// ones the widest on a log scale, where such scores spread (a margin for new data); then the
// lowest. Within the gap the threshold is the geometric mean of its ends, the middle on a log
// axis: with 0 as the lower end, half the upper; above all scores, twice the largest; below
// all, half the smallest (-1 when that is 0, as scores are never negative). On data that the two
// kinds of score separate, the errors are therefore both 0 and the threshold sits midway between
// the classes.
//
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <span>

namespace trel::evaluate {

// The share of `trueScores` above `threshold` (or not a number). NaN iff there is none.
double falseRejectionRate(std::span<const double> trueScores, double threshold);

// The share of `wrongScores` at most `threshold`. NaN iff there is none.
double falseAcceptanceRate(std::span<const double> wrongScores, double threshold);

struct ThresholdChoice {
    double threshold;
    double falseAcceptance;  // falseAcceptanceRate(wrongScores, threshold): NaN without any
    double falseRejection;   // falseRejectionRate(trueScores, threshold): NaN without any
};

// The threshold chosen as above, with its rates. Returns nothing iff neither span holds a
// finite score, so that no threshold is better than another.
std::optional<ThresholdChoice> suggestThreshold(std::span<const double> trueScores,
                                                std::span<const double> wrongScores);

}  // namespace trel::evaluate
