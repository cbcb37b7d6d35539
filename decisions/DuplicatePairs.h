// A duplicates review applied to a catalogue: the review page's export of a duplicates CSV,
//   encounter_a,individual_a,encounter_b,individual_b,decision,reviewer
// one row per pair, decision `same`, `different`, `unsure` or empty. Each `same` pair merges
// individual_b into individual_a (its encounters move, its name stays as an alternate name);
// the others are listed, `different` as kept apart, `unsure` and empty as pending.
//
// Pairs are taken in the file's order, so a chain (A same as B, B same as C) makes one
// individual, A: a name merged by an earlier row names the individual it went into, and a pair
// that earlier rows have already joined is listed as such and merges nothing. Refused, one line
// per fault, with nothing written: an individual not in the catalogue, an encounter not under
// the individual its row names, a pair whose two sides are already one individual in the
// catalogue, a decision word not among the four. Otherwise every merge is one change of the
// log, by `--by`, else by the file's reviewers.
#pragma once

#include <string>
#include <string_view>

#include "decisions/Apply.h"

namespace trel::decisions {

// Returns true iff `text` begins as a duplicates review does: its first header field is
// encounter_a.
bool isDuplicatesReview(std::string_view text);

// Applies the duplicates review `text`, read from `decisionsPath`, to the catalogue.
ApplyReport applyDuplicatePairs(const std::string& cataloguePath, const std::string& decisionsPath,
                                std::string_view text, const ApplyOptions& options);

}  // namespace trel::decisions
