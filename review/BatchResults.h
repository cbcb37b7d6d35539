// The results of a batch identification read back for review: identify's CSV (a header row
// naming the columns probe, rank, individual, encounter, score, pairs and optionally margin;
// other columns, such as decision, are passed over), its JSON lines (one object per row with
// the same keys) or its JSON document (each probe with its "ranking"). Scores read as written:
// "inf" and "nan" in CSV, null in JSON for a score that is not a number. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/Results.h"
#include "review/ReviewSite.h"

namespace trel::review {

// A row as identify writes it (files/Results.h); timedOut, decision and pairCodes are not read.
using files::ResultRow;

struct ResultsRead {
    std::optional<std::vector<ResultRow>> rows;  // set iff the text is results, in its order
    std::string error;  // otherwise one line: "FILE: row 4: rank must be a whole number from 1"
};

// Reads `text`; `fileName` only labels the error line. The format follows from the text: JSON
// when it starts with '{', CSV otherwise (a UTF-8 byte order mark is skipped).
ResultsRead parseResults(std::string_view text, std::string_view fileName);

// The rows by probe, in the order each probe first appears, each probe's candidates by rank;
// the first `top` of each (0: all). Prints and problems are left for the caller to fill in.
std::vector<ProbeReview> groupByProbe(const std::vector<ResultRow>& rows, std::size_t top);

}  // namespace trel::review
