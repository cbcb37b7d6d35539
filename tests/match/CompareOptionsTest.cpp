// A compare that may be stopped: unstopped it gives the bits of the plain compare, stopped or
// past its deadline it gives up and says so, and a compare too small to reach a look at the
// stop runs to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <stop_token>

#include "match/ComparePrints.h"
#include "match/StopCheck.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

using Clock = std::chrono::steady_clock;

void expectSameBits(const Comparison& a, const Comparison& b, const std::string& what) {
    EXPECT_TRUE(test::sameBits(a.score, b.score)) << what << ": " << a.score << " " << b.score;
    EXPECT_TRUE(test::sameBits(a.pairs, b.pairs)) << what;
    EXPECT_TRUE(test::sameBits(a.reference, b.reference)) << what;
    EXPECT_TRUE(test::sameBits(a.probe, b.probe)) << what;
    EXPECT_EQ(a.finished, b.finished) << what;
}

// Options that are looked at (a token that could be stopped, a deadline) but never due.
TEST(CompareOptions, ACompareNeverStoppedGivesTheBitsOfThePlainCompare) {
    std::stop_source live;
    CompareOptions watched;
    watched.stop = live.get_token();
    watched.deadline = Clock::now() + std::chrono::hours(1);
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        const test::RandomCompare c = test::randomCompare(seed, 30, 40);
        const Comparison plain = comparePrints(c.settings, c.reference.view(), c.probe.view());
        const Comparison options =
            comparePrints(c.settings, c.reference.view(), c.probe.view(), watched);
        EXPECT_TRUE(options.finished);
        expectSameBits(plain, options, c.describe());
    }
    // And one with thousands of triples, so that the stop is looked at many times.
    const Print lattice = test::latticePrint(25);
    expectSameBits(comparePrints(MatchSettings{}, lattice.view(), lattice.view()),
                   comparePrints(MatchSettings{}, lattice.view(), lattice.view(), watched),
                   "lattice of 25");
}

TEST(CompareOptions, AStopOrAPassedDeadlineGivesUpWithNaN) {
    const Print lattice = test::latticePrint(25);  // 28 pairs: 3276 triples
    const Comparison plain = comparePrints(MatchSettings{}, lattice.view(), lattice.view());
    ASSERT_EQ(plain.pairs.size(), 28u);

    std::stop_source stopped;
    stopped.request_stop();
    CompareOptions stop;
    stop.stop = stopped.get_token();
    CompareOptions late;
    late.deadline = Clock::now();
    for (const CompareOptions& options : {stop, late}) {
        const Comparison given =
            comparePrints(MatchSettings{}, lattice.view(), lattice.view(), options);
        EXPECT_FALSE(given.finished);
        EXPECT_TRUE(std::isnan(given.score)) << given.score;
        // What the anchor alignment found: on a print compared with itself, every pair.
        EXPECT_EQ(given.pairs.size(), plain.pairs.size());
    }
}

// The refinement spread over threads: each looks at the stop, and one that gives up gives the
// whole refinement up; unstopped, the threads give the plain bits.
TEST(CompareOptions, EveryThreadOfTheRefinementLooksAtTheStop) {
    const Print lattice = test::latticePrint(25);
    CompareOptions spread;
    spread.threads = 4;
    spread.searchesPerThread = 1;
    std::stop_source live;
    spread.stop = live.get_token();
    expectSameBits(comparePrints(MatchSettings{}, lattice.view(), lattice.view()),
                   comparePrints(MatchSettings{}, lattice.view(), lattice.view(), spread),
                   "lattice of 25 on 4 threads");
    live.request_stop();
    const Comparison given = comparePrints(MatchSettings{}, lattice.view(), lattice.view(), spread);
    EXPECT_FALSE(given.finished);
    EXPECT_TRUE(std::isnan(given.score)) << given.score;
}

// The stop is looked at every StopCheck::kInterval triples: a compare with fewer runs to the
// end whatever it is told, and gives the plain compare's bits.
TEST(CompareOptions, ACompareWithFewerTriplesThanTheIntervalFinishes) {
    const Print small = test::latticePrint(5);  // 8 pairs: 56 triples
    static_assert(56 < StopCheck::kInterval);
    std::stop_source stopped;
    stopped.request_stop();
    CompareOptions options;
    options.stop = stopped.get_token();
    options.deadline = Clock::now();
    const Comparison given = comparePrints(MatchSettings{}, small.view(), small.view(), options);
    EXPECT_TRUE(given.finished);
    expectSameBits(comparePrints(MatchSettings{}, small.view(), small.view()), given,
                   "lattice of 5");
}

}  // namespace
}  // namespace trel
