// The results of a batch identification read back for review: identify's CSV (a header row
// naming the columns probe, rank, individual, encounter, score, pairs and optionally margin,
// decision and looks_like; other columns are passed over), its JSON lines (one object per row
// with the same keys) or its JSON document (each probe with its "ranking" and, with
// --within-batch, its "looksLike"). Scores read as written: "inf" and "nan" in CSV, null in
// JSON for a score that is not a number. Also the pairs of a duplicate search. Pure; any
// thread.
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

// A row as identify writes it (files/Results.h); timedOut and pairCodes are not read.
using files::ResultRow;

struct ResultsRead {
    std::optional<std::vector<ResultRow>> rows;  // set iff the text is results, in its order
    std::string error;  // otherwise one line: "FILE: row 4: rank must be a whole number from 1"
};

// Reads `text`; `fileName` only labels the error line. The format follows from the text: JSON
// when it starts with '{', CSV otherwise (a UTF-8 byte order mark is skipped).
ResultsRead parseResults(std::string_view text, std::string_view fileName);

// Returns true iff `text` is a duplicate search's CSV: its header (after any "#" lines) begins
// with encounter_a.
bool isDuplicatesCsv(std::string_view text);

struct PairsRead {
    std::optional<std::vector<ProbeReview>> pairs;  // set iff the text is duplicates, in order
    std::string error;                              // otherwise one line
};

// Reads a duplicate search's CSV (columns encounter_a, individual_a, encounter_b, individual_b,
// score_ab, score_ba and, where written, pairs_ab, pairs_ba; lines beginning with "#" before
// the header, which a shard's part carries, passed over): each pair as a probe, encounter A of
// individual A, with one candidate, encounter B of individual B, at rank 1.
PairsRead parseDuplicates(std::string_view text, std::string_view fileName);

// The rows by probe, in the order each probe first appears, each probe's candidates by rank;
// the first `top` of each (0: all). A row of another probe of the batch (looks_like) is one of
// the probe's look-alikes, by rank, all of them; the first decision a probe's rows carry is its
// own. Prints and problems are left for the caller to fill in.
std::vector<ProbeReview> groupByProbe(const std::vector<ResultRow>& rows, std::size_t top);

}  // namespace trel::review
