#include "identify/Ranking.h"

#include <algorithm>
#include <cmath>

namespace trel::identify {
namespace {

// 0 for numbers below +inf, 1 for +inf (no pair found), 2 for not-a-number (no defined score),
// 3 for a comparison given up (no score at all).
int scoreClass(const RankEntry& entry) {
    if (entry.timedOut) return 3;
    if (std::isnan(entry.score)) return 2;
    return entry.score == INFINITY ? 1 : 0;
}

}  // namespace

bool ranksBefore(const RankEntry& a, const RankEntry& b) {
    const int classA = scoreClass(a), classB = scoreClass(b);
    if (classA != classB) return classA < classB;
    if (classA == 0 && a.score != b.score) return a.score < b.score;
    return a.referenceIndex < b.referenceIndex;
}

void sortRanking(std::vector<RankEntry>& entries) {
    std::sort(entries.begin(), entries.end(), ranksBefore);
}

}  // namespace trel::identify
