#include "duplicates/DuplicateRows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace trel::duplicates {
namespace {

// A total order on scores: numbers ascending (+inf last of them), then not-a-number.
bool scoreBefore(double x, double y) {
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return x < y;
}

// The better and the worse of the pair's two scores.
std::pair<double, double> ordered(const DuplicateRow& row) {
    return scoreBefore(row.scoreBA, row.scoreAB) ? std::pair{row.scoreBA, row.scoreAB}
                                                 : std::pair{row.scoreAB, row.scoreBA};
}

}  // namespace

bool rowBefore(const DuplicateRow& x, const DuplicateRow& y) {
    const auto [xBest, xOther] = ordered(x);
    const auto [yBest, yOther] = ordered(y);
    if (scoreBefore(xBest, yBest)) return true;
    if (scoreBefore(yBest, xBest)) return false;
    if (scoreBefore(xOther, yOther)) return true;
    if (scoreBefore(yOther, xOther)) return false;
    return std::tie(x.encounterA, x.encounterB) < std::tie(y.encounterA, y.encounterB);
}

void sortRows(std::vector<DuplicateRow>& rows) {
    std::sort(rows.begin(), rows.end(), rowBefore);
}

MergedRows mergeParts(const std::vector<NamedPart>& parts) {
    std::map<std::pair<std::string, std::string>, const std::string*> partOf;
    std::vector<DuplicateRow> rows;
    for (const NamedPart& part : parts) {
        for (const DuplicateRow& row : part.rows) {
            const auto [at, added] =
                partOf.try_emplace({row.encounterA, row.encounterB}, &part.name);
            if (!added) {
                return {std::nullopt, part.name + ": the pair " + row.encounterA + ", " +
                                          row.encounterB + " is also in " + *at->second +
                                          " (a part given twice, or parts of different runs)"};
            }
            rows.push_back(row);
        }
    }
    sortRows(rows);
    return {std::move(rows), {}};
}

}  // namespace trel::duplicates
