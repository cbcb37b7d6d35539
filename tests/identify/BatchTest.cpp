// The rows of a batch: the cut to the best N, one row per individual by its best encounter,
// the margin at its edges, the new-individual decision, and the probe warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "identify/Batch.h"
#include "identify/ProbeWarnings.h"
#include "tests/support/Bits.h"

namespace trel {
namespace {

using test::kInf;
using test::kNaN;

// A ranking, best first, of the catalogue positions with these scores.
std::vector<RankEntry> ranking(const std::vector<std::pair<std::size_t, double>>& entries) {
    std::vector<RankEntry> out;
    for (const auto& [index, score] : entries) out.push_back({index, score, 3, {0, 1001, 2002}});
    return out;
}

std::vector<std::size_t> indices(const ProbeRows& rows) {
    std::vector<std::size_t> out;
    for (const RankEntry& e : rows.rows) out.push_back(e.referenceIndex);
    return out;
}

TEST(BatchRows, ByIndividualKeepsEachIndividualsBestEncounterInRankOrder) {
    // Catalogue positions 0..5 of individuals 7, 7, 8, 9, 8, 9.
    const std::vector<std::size_t> individualOf = {7, 7, 8, 9, 8, 9};
    const auto ranked = ranking({{1, 0.5}, {4, 2.0}, {0, 3.0}, {5, 4.0}, {2, 5.0}, {3, 6.0}});
    RowOptions options;
    options.top = 0;
    options.byIndividual = true;
    const ProbeRows rows = rowsOf(ranked, individualOf, options);
    EXPECT_EQ(indices(rows), (std::vector<std::size_t>{1, 4, 5}));
    EXPECT_EQ(rows.margin, 2.0 / 0.5);

    options.byIndividual = false;
    options.top = 2;
    const ProbeRows cut = rowsOf(ranked, individualOf, options);
    EXPECT_EQ(indices(cut), (std::vector<std::size_t>{1, 4}));
    // The margin is taken before the cut, so --top 1 keeps it.
    options.top = 1;
    EXPECT_EQ(rowsOf(ranked, individualOf, options).margin, 2.0 / 0.5);
}

TEST(BatchRows, MarginAtItsEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, double>> ranked;
        std::optional<double> margin;  // nullopt: unset; NaN compared as NaN
    };
    const std::vector<std::size_t> individualOf = {0, 1, 2};
    const std::vector<Case> cases = {
        {"one candidate", {{0, 1.0}}, std::nullopt},
        {"none", {}, std::nullopt},
        {"a perfect best", {{0, 0.0}, {1, 3.0}}, kInf},
        {"two perfect", {{0, 0.0}, {1, 0.0}}, kNaN},
        {"runner-up without pairs", {{0, 2.0}, {1, kInf}}, kInf},
        {"neither with pairs", {{0, kInf}, {1, kInf}}, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRows rows = rowsOf(ranking(c.ranked), individualOf, RowOptions{});
        ASSERT_EQ(rows.margin.has_value(), c.margin.has_value());
        if (!c.margin) continue;
        if (std::isnan(*c.margin)) {
            EXPECT_TRUE(std::isnan(*rows.margin));
        } else {
            EXPECT_EQ(*rows.margin, *c.margin);
        }
    }
}

TEST(BatchRows, NewIndividualAboveTheThresholdOrWithoutAScore) {
    EXPECT_FALSE(isNewIndividual(4.9, 5.0));
    EXPECT_FALSE(isNewIndividual(5.0, 5.0));  // at the threshold: still a match
    EXPECT_TRUE(isNewIndividual(5.1, 5.0));
    EXPECT_TRUE(isNewIndividual(kInf, 5.0));
    EXPECT_TRUE(isNewIndividual(kNaN, 5.0));
    EXPECT_FALSE(isNewIndividual(1e300, kInf));
}

TEST(ProbeWarnings, NoElementsAndFlatAnchorTriangles) {
    struct Case {
        const char* name;
        std::array<double, 6> anchors;
        std::int32_t elements;
        std::vector<std::string> warnings;
    };
    const std::string flat = "the anchors are nearly collinear (the triangle's height is ";
    const std::vector<Case> cases = {
        {"equilateral enough", {0, 0, 100, 0, 50, 86.6}, 1, {}},
        {"at the limit", {0, 0, 100, 0, 50, 2}, 1, {}},
        {"just below",
         {0, 0, 100, 0, 50, 1.99},
         1,
         {flat + "2% of its longest side): the alignment is unreliable"}},
        {"collinear",
         {0, 0, 100, 0, 300, 0},
         1,
         {flat + "0% of its longest side): the alignment is unreliable"}},
        {"coincident",
         {5, 5, 5, 5, 5, 5},
         1,
         {flat + "0% of its longest side): the alignment is unreliable"}},
        {"no elements",
         {0, 0, 100, 0, 0, 100},
         0,
         {"the probe has no elements: only its anchors can pair"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> records(static_cast<std::size_t>(9 * c.elements), 1.0);
        EXPECT_EQ(probeWarnings({c.anchors.data(), c.elements, records.data()}), c.warnings);
    }
    // The longest side is the one the height is measured on, whichever anchor it joins.
    const std::array<double, 6> rotated = {50, 2, 0, 0, 100, 0};
    EXPECT_DOUBLE_EQ(anchorFlatness({rotated.data(), 0, nullptr}), 0.02);
}

}  // namespace
}  // namespace trel
