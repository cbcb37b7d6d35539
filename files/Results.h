// The results of a batch identification as a file: one row per probe and candidate, best
// first. identify writes them (table, csv, tsv, jsonl, json, xlsx) and review reads them back
// (csv, jsonl, json), both through the one list of columns here, so the two cannot drift apart:
//   probe, rank, individual, encounter, score, pairs, margin[, decision][, looks_like]
// and, in JSON alone, "timedOut": true after the score of a comparison given up at the timeout
// and "pairCodes" last. A timed-out score is "timed out" in tables and files, null in JSON; the
// margin and the decision stand on each probe's first row only. With looks_like (identify
// --within-batch), a probe's candidates are followed by a row for each other probe of the batch
// that it looks like: looks_like names that probe, rank counts these rows from 1, individual and
// encounter are empty, and score and pairs are those of the worse of the two directions
// (identify/WithinBatch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/Rows.h"

namespace trel::files {

struct ResultRow {
    std::string probe;
    std::size_t rank = 0;  // from 1
    std::string individual;
    std::string encounter;
    double score = 0;  // NaN or infinite when the results say so
    bool timedOut = false;
    std::int32_t pairs = 0;
    std::optional<double> margin;            // the runner-up's score over the best's, on rank 1
    std::optional<std::string> decision;     // "new" or "match", when asked for, on rank 1
    std::vector<std::int32_t> pairCodes;     // written, not read back
    std::optional<std::string> looksLike{};  // another probe of the batch, in place of a candidate
};

// The names of the columns that a reader of results looks up.
namespace result_column {
inline constexpr const char* kProbe = "probe";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kIndividual = "individual";
inline constexpr const char* kEncounter = "encounter";
inline constexpr const char* kScore = "score";
inline constexpr const char* kPairs = "pairs";
inline constexpr const char* kMargin = "margin";
inline constexpr const char* kDecision = "decision";
inline constexpr const char* kLooksLike = "looks_like";
}  // namespace result_column

// The columns of the results, in their order; the decision column only `withDecision`, the
// looks_like column only `withLooksLike`.
std::vector<Column<ResultRow>> resultColumns(bool withDecision, bool withLooksLike = false);

}  // namespace trel::files
