// The parts of a sharded duplicate search read back for their merge: each part is the CSV that
// `duplicates --shard I/N --format csv` wrote: its part line (partLine, DuplicateRows.h), then
// RFC 4180 with the header
// encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba,scope,
// its scores in the shortest form that reads back to the same double, "inf" and "nan"
// included, and the scope that the search was kept to on every row.
// Plain functions over the file system; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "duplicates/DuplicateRows.h"
#include "files/Rows.h"

namespace trel::duplicates {

// A row's columns, in the order every format writes them; their names are the CSV header.
const std::vector<files::Column<DuplicateRow>>& duplicateColumns();

struct PartRead {
    std::optional<std::vector<DuplicateRow>> rows;  // set iff `text` is such a part
    PartStamp stamp;                                // then which part of which search
    std::string error;  // otherwise one line naming the file and the fault
};

// Reads one part: the part line, the exact header, then rows of eight fields whose scores are
// numbers, "inf" or "nan", and whose pairs are whole numbers. `fileName` names the file in the
// error line.
PartRead parsePart(std::string_view text, std::string_view fileName);

// Reads the part files at `paths` and merges them (mergeParts): the union, sorted, or the
// first file that cannot be read or is no part, or what mergeParts refuses.
MergedRows mergePartFiles(const std::vector<std::string>& paths);

}  // namespace trel::duplicates
