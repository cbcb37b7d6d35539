// The results of a batch identification as a file: one row per probe and candidate, best
// first. identify writes them (table, csv, tsv, jsonl, json, xlsx) and review reads them back
// (csv, jsonl, json), both through the one list of columns here, so the two cannot drift apart:
//   probe, rank, individual, encounter, score, pairs, margin[, decision][, looks_like], date,
//   site, side, scope
// and, in JSON alone, "timedOut": true after the score of a comparison given up at the timeout
// and "pairCodes" last. A timed-out score is "timed out" in tables and files, null in JSON; the
// margin and the decision stand on each probe's first row only. With looks_like (identify
// --within-batch), a probe's candidates are followed by a row for each other probe of the batch
// that it looks like: looks_like names that probe, rank counts these rows from 1, individual,
// encounter, date, site and side are empty, and score and pairs are those of the worse of the
// two directions (identify/WithinBatch.h).
// date, site and side are the candidate encounter's fields (the date as written), empty where
// it has none, as every encounter of a folder or a list. scope states the candidates the search
// looked at (catalogue::Scope's text, "all encounters" without one) on every row, so that a
// file or a sheet read on its own still says it. The table keeps to what a terminal's width
// holds: the date as its calendar day, and date, site and side only when some row has one; it
// states the scope in a line above its rows instead of a column.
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
    // The candidate's fields as written, "" where it has none; written, not read back.
    std::string date{};
    std::string site{};
    std::string side{};
    std::string scope{};  // the scope the search used; written, not read back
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
inline constexpr const char* kDate = "date";
inline constexpr const char* kSite = "site";
inline constexpr const char* kSide = "side";
inline constexpr const char* kScope = "scope";
}  // namespace result_column

// The columns of the results, in their order; the decision column only `withDecision`, the
// looks_like column only `withLooksLike`.
std::vector<Column<ResultRow>> resultColumns(bool withDecision, bool withLooksLike = false);

}  // namespace trel::files
