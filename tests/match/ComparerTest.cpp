// The comparer, whose prints, index and scratch are made again in place compare after compare,
// against comparePrints on fresh storage: the same score to the bit, the same pairs, on random
// compares of sizes that grow and shrink, under every mode and setting the random compares draw,
// with the refinement's threads, lists and bound switched as the differential tests switch them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "match/ComparePrints.h"
#include "match/Comparer.h"
#include "tests/support/Bits.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

using Neighbours = CompareOptions::Neighbours;
using Bound = CompareOptions::Bound;

std::string difference(const Comparison& expected, const Comparer::Result& got) {
    if (!test::sameBits(expected.score, got.score)) return "score";
    if (expected.finished != got.finished) return "finished";
    if (expected.pairs.size() != got.pairs.size()) return "pair count";
    for (std::size_t k = 0; k < got.pairs.size(); ++k) {
        const MatchPair &x = expected.pairs[k], &y = got.pairs[k];
        if (x.probeIndex != y.probeIndex || x.refIndex != y.refIndex ||
            !test::sameBits(x.distance, y.distance)) {
            return "pair " + std::to_string(k);
        }
    }
    return "";
}

TEST(Comparer, GivesWhatComparePrintsGivesCompareAfterCompare) {
    const CompareOptions variants[] = {
        {},
        {.neighbours = Neighbours::always, .bound = Bound::always},
        {.threads = 3,
         .searchesPerThread = 1,
         .neighbours = Neighbours::always,
         .bound = Bound::always},
    };
    Comparer comparer;
    for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
        // Mostly small prints, now and then a large one, so that storage grows and is reused
        // for smaller prints after.
        const bool large = seed % 7 == 0;
        const test::RandomCompare c = test::randomCompare(seed, large ? 40 : 9, large ? 150 : 30);
        const test::RandomCompare other = test::randomCompare(seed + 100000, 9, large ? 30 : 90);
        const CompareOptions& options = variants[seed % std::size(variants)];
        comparer.setProbe(c.settings, c.probe.view());
        // Two references for one probe: the second compare starts from the first one's state.
        for (const Print* reference : {&c.reference, &other.reference}) {
            const Comparison expected =
                comparePrints(c.settings, reference->view(), c.probe.view(), options);
            const Comparer::Result got = comparer.compare(reference->view(), options);
            ASSERT_EQ(difference(expected, got), "")
                << "seed " << seed << " (" << c.describe() << ")";
        }
    }
}

TEST(Comparer, ThrowsForANegativeCountAsComparePrints) {
    const test::RandomCompare c = test::randomCompare(1);
    Comparer comparer;
    PrintView bad = c.probe.view();
    bad.count = -1;
    EXPECT_THROW(comparer.setProbe(c.settings, bad), std::length_error);
    comparer.setProbe(c.settings, c.probe.view());
    bad = c.reference.view();
    bad.count = -1;
    EXPECT_THROW(comparer.compare(bad), std::length_error);
    // And compares on after it.
    const Comparison expected = comparePrints(c.settings, c.reference.view(), c.probe.view());
    EXPECT_EQ(difference(expected, comparer.compare(c.reference.view())), "");
}

}  // namespace
}  // namespace trel
