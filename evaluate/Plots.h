// The two pictures of an evaluation, as charts (plot/Chart.h): the cumulative match
// characteristic with its top-1, top-5 and top-10 points marked, and the distributions of the
// true-match and best-wrong scores on a log axis with the suggested threshold drawn. Pure
// functions; safe on any thread.
#pragma once

#include <cstddef>

#include "evaluate/Summary.h"
#include "plot/Chart.h"

namespace trel::evaluate {

// The curve over k = 1 to the catalogue's individual count (a log axis past 20 individuals).
plot::Chart cmcChart(const Summary& summary);

// Each kind of score as a histogram of `bins` bins equal on the log axis, in shares of its own
// count. Scores of 0 (perfect fits) fall in the first bin; scores without pairs (+inf) and
// not-a-number are counted in a note, not drawn.
plot::Chart scoresChart(const Summary& summary, std::size_t bins = 40);

}  // namespace trel::evaluate
