// The duplicate pairs as they are written out and read back: by names, best first. Best first
// means by the better of the pair's two scores (lower), then by the other, then by the two
// encounters' names (byte order), not-a-number after every number; since the key is all in the
// row, a run's rows and the merge of its shards' rows come out in the one same order. Pure
// functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trel::duplicates {

struct DuplicateRow {
    std::string encounterA, individualA;  // the encounter first in the catalogue
    std::string encounterB, individualB;
    double scoreAB;  // A as the probe against B as the reference
    double scoreBA;  // B against A
};

// Returns true iff `x` comes before `y` in the order above.
bool rowBefore(const DuplicateRow& x, const DuplicateRow& y);

// Sorts by rowBefore.
void sortRows(std::vector<DuplicateRow>& rows);

struct NamedPart {
    std::string name;  // for the error line: the file it was read from
    std::vector<DuplicateRow> rows;
};

struct MergedRows {
    std::optional<std::vector<DuplicateRow>> rows;  // set iff the parts were disjoint
    std::string error;                              // otherwise one line
};

// The union of the parts' rows, sorted. Shards of one run never share a pair, so a pair in
// two parts (a part given twice, parts of two runs) is refused with one line naming both.
MergedRows mergeParts(const std::vector<NamedPart>& parts);

}  // namespace trel::duplicates
