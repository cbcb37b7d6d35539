// decisions.csv as the review page exports it, and as a person may edit it in a spreadsheet:
// a header row, then one row per probe. The columns read:
//   probe       the probe's print file, as the results named it (required)
//   decision    match, new, unsure, or empty for a probe not decided (required)
//   individual  for a match, the individual it shows
//   name        for a new individual, the name to give it (empty: one from the pattern)
//   reviewer    who decided
//   rank, score, pairs, margin   the candidate's, as identify gave them, kept in the log
// Other columns (encounter, ...) are passed over. A probe may have several rows, as identify's
// results list its candidates; the rows that decide it must agree. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/Result.h"

namespace trel::decisions {

enum class Verdict { Match, New, Unsure, Undecided };

struct Decision {
    std::size_t row = 0;  // the first row deciding it, counting data rows from 1
    std::string probe;
    Verdict verdict = Verdict::Undecided;
    std::string individual;  // a match's
    std::string name;        // a new individual's, trimmed; "" for one from the pattern
    std::string reviewer;
    std::optional<std::int64_t> rank;
    std::optional<double> score;
    std::optional<std::int64_t> pairs;
    std::optional<double> margin;
};

struct DecisionsRead {
    std::vector<Decision> decisions;  // one per probe, in the order each first appears
    std::vector<std::string> faults;  // one line each: "FILE: row 4: ..."; none iff usable
};

// Reads `text`; `fileName` names the file in the fault lines.
DecisionsRead parseDecisions(std::string_view text, std::string_view fileName);

// The word of a verdict: "match", "new", "unsure", "" for undecided.
const char* verdictWord(Verdict verdict);

}  // namespace trel::decisions
