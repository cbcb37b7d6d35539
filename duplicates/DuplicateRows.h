// The duplicate pairs as they are written out and read back: by names, best first. Best first
// means by the worse of the pair's two scores (higher), then by the better, then by the two
// encounters' names (byte order), not-a-number after every number: a pair is only as good as
// its worse direction, since one direction alone may fit by chance where the other finds
// nothing. Since the key is all in the row, a run's rows and the merge of its shards' rows come
// out in the one same order. Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "duplicates/Shards.h"
#include "model/MatchSettings.h"

namespace trel::duplicates {

struct DuplicateRow {
    std::string encounterA, individualA;  // the encounter first in the catalogue
    std::string encounterB, individualB;
    double scoreAB;                         // A as the probe against B as the reference
    double scoreBA;                         // B against A
    std::int32_t pairsAB = 0, pairsBA = 0;  // the pairs of each direction, anchors counted
    std::string scope{};  // the encounters searched, as catalogue::Scope's text states them
};

// Returns true iff `x` comes before `y` in the order above.
bool rowBefore(const DuplicateRow& x, const DuplicateRow& y);

// Sorts by rowBefore.
void sortRows(std::vector<DuplicateRow>& rows);

// Which part of which search a shard's output is, so that the merge can refuse parts that do
// not belong together. Written as the first line of a part:
//   # trel-compare duplicates part 3/16; catalogue 0f1e2d3c4b5a6978; below=0.5 min-pairs=5 ...
struct PartStamp {
    Shard shard;
    std::string catalogue;  // the fingerprint of the catalogue's content, 16 hex digits
    std::string search;     // the limits and the settings, as searchText writes them
};

// The limits (the score, the fewest pairs) and every setting of a search, each number in its
// shortest exact form.
std::string searchText(double below, std::int32_t minPairs, const MatchSettings& settings);

// The stamp as a part's first line (no line break), and read back; nothing iff `line` is not
// such a line.
std::string partLine(const PartStamp& stamp);
std::optional<PartStamp> parsePartLine(std::string_view line);

struct NamedPart {
    std::string name;  // for the error line: the file it was read from
    PartStamp stamp;
    std::vector<DuplicateRow> rows;
};

struct MergedRows {
    std::optional<std::vector<DuplicateRow>> rows;  // set iff the parts were disjoint
    std::string error;                              // otherwise one line
};

// The union of the parts' rows, sorted. The parts must be the N shards of one search, each
// once: one catalogue, one limit and settings, one scope, one N, every shard from 1 to N;
// otherwise the merge is refused with one line naming the part. Shards of one search never
// share a pair, so a pair in two parts, in either order, is refused too, naming both.
MergedRows mergeParts(const std::vector<NamedPart>& parts);

}  // namespace trel::duplicates
