// Identification: the ranking's order, agreement with single comparisons, independence of the
// thread count, progress, stopping, and the true individual first on synthetic probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "identify/Identify.h"
#include "match/CompareArrays.h"
#include "match/ComparePrints.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel::identify {
namespace {

using test::kInf;
using test::kNaN;

struct OrderCase {
    std::string name;
    std::vector<double> scores;              // by catalogue position
    std::vector<std::size_t> expectedOrder;  // catalogue positions, best first
};

class RankingOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(RankingOrder, SortsByScoreThenCataloguePosition) {
    const OrderCase& c = GetParam();
    std::vector<RankEntry> entries;
    // Entries arrive in reverse catalogue order, as a pool of threads may deliver them.
    for (std::size_t i = c.scores.size(); i-- > 0;) entries.push_back({i, c.scores[i], 0, {}});
    sortRanking(entries);
    std::vector<std::size_t> order;
    for (const RankEntry& e : entries) order.push_back(e.referenceIndex);
    EXPECT_EQ(order, c.expectedOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankingOrder,
    testing::Values(OrderCase{"LowerScoreFirst", {3.0, 1.0, 2.0, 0.0}, {3, 1, 2, 0}},
                    OrderCase{
                        "EqualScoresInCatalogueOrder", {2.0, 1.0, 2.0, 1.0, 2.0}, {1, 3, 0, 2, 4}},
                    OrderCase{"SignedZerosAreEqual", {0.0, -0.0, 0.0}, {0, 1, 2}},
                    OrderCase{"InfinityAfterEveryNumber", {kInf, 1e300, kInf, 5.0}, {3, 1, 0, 2}},
                    OrderCase{"NaNLastOfAll", {kNaN, kInf, 7.0, kNaN, kInf}, {2, 1, 4, 0, 3}},
                    OrderCase{"NaNIsNotEqualToAnything", {kNaN, 0.0, kNaN, -1.0}, {3, 1, 0, 2}}),
    test::CaseName{});

// A comparison given up at its timeout ranks after every score, not-a-number included.
TEST(RankingOrder, TimedOutLastOfAll) {
    std::vector<RankEntry> entries = {{0, kNaN, 0, {}, true},
                                      {1, kNaN, 0, {}},
                                      {2, kInf, 0, {}},
                                      {3, kNaN, 0, {}, true},
                                      {4, 7.0, 0, {}}};
    sortRanking(entries);
    std::vector<std::size_t> order;
    for (const RankEntry& e : entries) order.push_back(e.referenceIndex);
    EXPECT_EQ(order, (std::vector<std::size_t>{4, 2, 1, 0, 3}));
    EXPECT_FALSE(ranksBefore(entries[3], entries[3]));
    EXPECT_TRUE(ranksBefore(entries[3], entries[4]));
}

TEST(RankingOrder, IsAStrictOrder) {
    const std::vector<double> scores{kNaN, kInf, 0.0, -0.0, 1.0, 1.0, kNaN, kInf};
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const RankEntry a{i, scores[i], 0, {}};
        EXPECT_FALSE(ranksBefore(a, a)) << i;
        for (std::size_t j = 0; j < scores.size(); ++j) {
            if (i == j) continue;
            const RankEntry b{j, scores[j], 0, {}};
            EXPECT_NE(ranksBefore(a, b), ranksBefore(b, a)) << i << " " << j;
        }
    }
}

// A small synthetic catalogue; printed seeds make a failure reproducible.
synth::SyntheticCatalogue smallCatalogue(std::uint64_t seed, std::int32_t individuals,
                                         std::int32_t probes) {
    synth::SynthOptions options;
    options.seed = seed;
    options.individuals = individuals;
    options.probes = probes;
    return synth::synthesize(options);
}

std::vector<PrintView> viewsOf(const std::vector<Print>& prints) {
    std::vector<PrintView> views;
    for (const Print& p : prints) views.push_back(p.view());
    return views;
}

// Bit-for-bit equality of two rankings, NaN scores included.
void expectSameRanking(const std::vector<RankEntry>& a, const std::vector<RankEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].referenceIndex, b[i].referenceIndex) << "rank " << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i].score),
                  std::bit_cast<std::uint64_t>(b[i].score))
            << "rank " << i;
        EXPECT_EQ(a[i].pairCount, b[i].pairCount) << "rank " << i;
        EXPECT_EQ(a[i].pairCodes, b[i].pairCodes) << "rank " << i;
    }
}

TEST(Identify, RankingIsTheSameForEveryThreadCount) {
    const std::uint64_t seed = 611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const synth::SyntheticCatalogue synthetic = smallCatalogue(seed, 48, 1);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    const MatchSettings settings = test::withMode(1);

    IdentifyOptions one;
    one.threads = 1;
    const Identification reference = identify(settings, synthetic.probes[0].view(), catalogue, one);
    ASSERT_EQ(reference.ranking.size(), catalogue.size());
    EXPECT_FALSE(reference.stopped);
    for (unsigned threads : {2u, 3u, 7u, 64u, 0u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        IdentifyOptions options;
        options.threads = threads;
        expectSameRanking(
            identify(settings, synthetic.probes[0].view(), catalogue, options).ranking,
            reference.ranking);
    }
}

TEST(Identify, ASmallCatalogueSpreadsTheRefinementsAndRanksAsOneThread) {
    // Three references on twelve threads: each comparison's refinement gets four of them (the
    // true individual's, of some 45 pairs and 14,000 triples, is large enough to use them), and
    // the ranking is that of one thread.
    synth::SynthOptions large;
    large.seed = 616;
    large.individuals = 12;
    large.probes = 1;
    large.minElements = large.maxElements = 50;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(large);
    const PrintView probe = synthetic.probes[0].view();
    const std::size_t truth = synthetic.truth[0];
    const std::vector<PrintView> catalogue = {synthetic.individuals[(truth + 1) % 12].view(),
                                              synthetic.individuals[truth].view(),
                                              synthetic.individuals[(truth + 2) % 12].view()};
    const MatchSettings settings = test::withMode(1);
    IdentifyOptions one, many;
    one.threads = 1;
    many.threads = 12;
    const Identification alone = identify(settings, probe, catalogue, one);
    EXPECT_EQ(alone.ranking.front().referenceIndex, 1u);
    expectSameRanking(identify(settings, probe, catalogue, many).ranking, alone.ranking);
    Identifier pool(12);
    expectSameRanking(pool.identify(settings, probe, catalogue).ranking, alone.ranking);
}

TEST(Identify, AnIdentifierGivesTheSameRankingCallAfterCall) {
    // One pool serves every probe, with any number of its workers, and a failed call leaves it
    // fit for the next.
    const synth::SyntheticCatalogue synthetic = smallCatalogue(612, 40, 3);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    const MatchSettings settings = test::withMode(1);
    Identifier identifier(5);
    EXPECT_EQ(identifier.threads(), 5u);
    for (unsigned round = 0; round < 2; ++round) {
        for (std::size_t p = 0; p < synthetic.probes.size(); ++p) {
            SCOPED_TRACE("round " + std::to_string(round) + " probe " + std::to_string(p));
            IdentifyOptions options;
            options.threads = 1 + static_cast<unsigned>(p) * 3;  // 1, 4 and more than the pool
            const PrintView probe = synthetic.probes[p].view();
            expectSameRanking(identifier.identify(settings, probe, catalogue, options).ranking,
                              identify(settings, probe, catalogue).ranking);
        }
        std::vector<PrintView> broken = catalogue;
        broken[7].count = -1;
        EXPECT_THROW(identifier.identify(settings, synthetic.probes[0].view(), broken),
                     std::length_error);
    }
}

TEST(Identify, EachEntryEqualsADirectComparison) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(612, 24, 1);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    const Print& probe = synthetic.probes[0];
    for (std::int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        MatchSettings settings = test::withMode(mode);
        settings.maxAngleDiff = 35.0;  // not the default, so that the settings visibly travel
        IdentifyOptions options;
        options.threads = 4;
        const Identification result = identify(settings, probe.view(), catalogue, options);
        ASSERT_EQ(result.ranking.size(), catalogue.size());
        for (const RankEntry& entry : result.ranking) {
            const Print& reference = synthetic.individuals[entry.referenceIndex];
            std::vector<double> referenceElements = writeBackBuffer(reference.view());
            std::vector<double> probeElements = writeBackBuffer(probe.view());
            std::vector<std::int32_t> codes(static_cast<std::size_t>(probe.count()) + kAnchorCount);
            const CompareResult direct = compareArrays(
                settings, {reference.anchors.data(), reference.count(), referenceElements.data()},
                {probe.anchors.data(), probe.count(), probeElements.data()}, codes.data(),
                static_cast<std::int32_t>(codes.size()));
            codes.resize(static_cast<std::size_t>(direct.pairCount));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(entry.score),
                      std::bit_cast<std::uint64_t>(direct.score))
                << "reference " << entry.referenceIndex;
            EXPECT_EQ(entry.pairCount, direct.pairCount) << "reference " << entry.referenceIndex;
            EXPECT_EQ(entry.pairCodes, codes) << "reference " << entry.referenceIndex;
        }
    }
}

TEST(Identify, TrueIndividualRanksFirstForSyntheticProbes) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const synth::SyntheticCatalogue synthetic = smallCatalogue(seed, 80, 4);
        const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
        for (std::size_t p = 0; p < synthetic.probes.size(); ++p) {
            const Identification result =
                identify(MatchSettings{}, synthetic.probes[p].view(), catalogue);
            ASSERT_FALSE(result.ranking.empty());
            EXPECT_EQ(result.ranking[0].referenceIndex, synthetic.truth[p]) << "probe " << p;
            // Clearly first, not by a hair: the runner-up scores at least ten times worse.
            EXPECT_LT(10 * result.ranking[0].score, result.ranking[1].score) << "probe " << p;
        }
    }
}

TEST(Identify, ProgressRisesToTheTotalOnTheCallingThread) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(613, 30, 1);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    std::vector<std::size_t> seen;
    bool wrongThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    IdentifyOptions options;
    options.threads = 4;
    options.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, catalogue.size());
        wrongThread = wrongThread || std::this_thread::get_id() != caller;
        seen.push_back(done);
    };
    identify(MatchSettings{}, synthetic.probes[0].view(), catalogue, options);
    EXPECT_FALSE(wrongThread);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), catalogue.size());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
}

TEST(Identify, StopLeavesTheComparedReferencesRanked) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(614, 10, 1);
    // Many copies of the true individual: every comparison runs the full refinement, so the
    // run lasts far longer than the calling thread takes to see the first result.
    const std::vector<PrintView> catalogue(400, synthetic.individuals[synthetic.truth[0]].view());

    std::stop_source before;
    before.request_stop();
    IdentifyOptions stoppedAtOnce;
    stoppedAtOnce.stop = before.get_token();
    const Identification none =
        identify(MatchSettings{}, synthetic.probes[0].view(), catalogue, stoppedAtOnce);
    EXPECT_TRUE(none.stopped);
    EXPECT_TRUE(none.ranking.empty());

    std::stop_source during;
    IdentifyOptions stoppedEarly;
    stoppedEarly.threads = 2;
    stoppedEarly.stop = during.get_token();
    stoppedEarly.progress = [&](std::size_t, std::size_t) { during.request_stop(); };
    const Identification some =
        identify(MatchSettings{}, synthetic.probes[0].view(), catalogue, stoppedEarly);
    EXPECT_TRUE(some.stopped);
    EXPECT_GE(some.ranking.size(), 1u);
    EXPECT_LT(some.ranking.size(), catalogue.size());
    for (std::size_t i = 1; i < some.ranking.size(); ++i) {
        EXPECT_TRUE(ranksBefore(some.ranking[i - 1], some.ranking[i])) << i;
    }
}

TEST(Identify, EmptyCatalogueGivesAnEmptyCompleteRanking) {
    const Print probe = test::blankPrint();
    const Identification result =
        identify(MatchSettings{}, {probe.anchors.data(), 0, probe.records.data()}, {});
    EXPECT_TRUE(result.ranking.empty());
    EXPECT_FALSE(result.stopped);
}

TEST(Identify, AFailedComparisonIsRethrownOnTheCallingThread) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(615, 12, 1);
    std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    catalogue[5].count = -1;
    IdentifyOptions options;
    options.threads = 3;
    EXPECT_THROW(identify(MatchSettings{}, synthetic.probes[0].view(), catalogue, options),
                 std::length_error);
}

// A timeout far below one look at the clock (StopCheck::kInterval triples): every comparison
// with more triples than that is given up, whatever the machine's speed; the small ones finish.
TEST(Identify, AComparisonPastItsTimeoutIsRankedLastAsTimedOut) {
    const Print probe = test::latticePrint(25);  // itself: 3276 triples
    Print small = test::blankPrint();
    test::addEllipse(small, 40, 40, 12, 6, 0);  // at most 4 pairs: no triple to look at a stop
    const std::vector<PrintView> catalogue = {probe.view(), small.view(), probe.view()};
    IdentifyOptions options;
    options.threads = 2;
    options.timeout = std::chrono::nanoseconds(1);
    const Identification result = identify(MatchSettings{}, probe.view(), catalogue, options);
    EXPECT_FALSE(result.stopped);
    ASSERT_EQ(result.ranking.size(), 3u);
    const Comparison direct = comparePrints(MatchSettings{}, small.view(), probe.view());
    EXPECT_EQ(result.ranking[0].referenceIndex, 1u);
    EXPECT_FALSE(result.ranking[0].timedOut);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result.ranking[0].score),
              std::bit_cast<std::uint64_t>(direct.score));
    for (std::size_t i : {1u, 2u}) {
        EXPECT_TRUE(result.ranking[i].timedOut) << i;
        EXPECT_TRUE(std::isnan(result.ranking[i].score)) << i;
        EXPECT_TRUE(result.ranking[i].pairCodes.empty()) << i;
    }
    EXPECT_EQ(result.ranking[1].referenceIndex, 0u);
    EXPECT_EQ(result.ranking[2].referenceIndex, 2u);

    // Without a timeout the same comparison runs to its end.
    const Identification whole = identify(MatchSettings{}, probe.view(), {catalogue.data(), 1});
    EXPECT_FALSE(whole.ranking[0].timedOut);
    EXPECT_EQ(whole.ranking[0].score, 0.0);
}

// A stop request reaches a comparison already running, which gives up at once and counts as
// not compared; without that the big one would run its full refinement (seconds).
TEST(Identify, AStopGivesUpTheComparisonsRunning) {
    const Print big = test::latticePrint(100);  // itself: some 170,000 triples
    Print small = test::blankPrint();
    test::addEllipse(small, 40, 40, 12, 6, 0);
    const std::vector<PrintView> catalogue = {big.view(), small.view()};
    std::stop_source stop;
    IdentifyOptions options;
    options.threads = 2;
    options.stop = stop.get_token();
    options.progress = [&](std::size_t, std::size_t) { stop.request_stop(); };
    const Identification result = identify(MatchSettings{}, big.view(), catalogue, options);
    EXPECT_TRUE(result.stopped);
    ASSERT_EQ(result.ranking.size(), 1u);
    EXPECT_EQ(result.ranking[0].referenceIndex, 1u);
}

// Many probes in hand together, each against the whole catalogue, a few candidates, one
// candidate (fewer than the threads: it runs alone), none, or all but its own place: each is
// handed on once, in probe order, on the calling thread, ranked as one thread ranks it alone.
TEST(IdentifyEach, ProbesInHandTogetherRankAsEachAlone) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(617, 60, 4);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    const MatchSettings settings = test::withMode(1);
    std::vector<std::size_t> odd, one = {7}, none;
    for (std::size_t r = 1; r < catalogue.size(); r += 2) odd.push_back(r);

    std::vector<BatchProbe> probes;
    for (std::size_t p = 0; p < 24; ++p) {
        BatchProbe probe;
        probe.print = p < 4 ? synthetic.probes[p].view() : catalogue[p];
        switch (p % 6) {
            case 1:
                probe.candidates = std::span<const std::size_t>(odd);
                break;
            case 2:
                probe.candidates = std::span<const std::size_t>(one);
                break;
            case 3:
                probe.candidates = std::span<const std::size_t>(none);
                break;
            case 4:
                probe.leftOut = p;
                break;
            case 5:
                probe.candidates = std::span<const std::size_t>(odd);
                probe.leftOut = p | 1;
                break;
            default:
                break;
        }
        probes.push_back(probe);
    }
    Identifier identifier(4);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    std::vector<Identification> seen;
    const std::size_t handed = identifier.identifyEach(
        settings, probes, catalogue, IdentifyOptions{}, [&](std::size_t p, Identification&& r) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(p);
            seen.push_back(std::move(r));
        });
    ASSERT_EQ(handed, probes.size());
    ASSERT_EQ(order.size(), probes.size());
    for (std::size_t p = 0; p < probes.size(); ++p) {
        SCOPED_TRACE("probe " + std::to_string(p));
        EXPECT_EQ(order[p], p);
        EXPECT_FALSE(seen[p].stopped);
        // The same references by hand, one thread, their entries named by catalogue position.
        std::vector<std::size_t> positions;
        for (std::size_t r = 0; r < catalogue.size(); ++r) {
            const auto& listed = probes[p].candidates;
            const bool candidate =
                !listed || std::find(listed->begin(), listed->end(), r) != listed->end();
            if (candidate && r != probes[p].leftOut) positions.push_back(r);
        }
        std::vector<PrintView> views;
        for (const std::size_t r : positions) views.push_back(catalogue[r]);
        IdentifyOptions single;
        single.threads = 1;
        Identification alone = identify(settings, probes[p].print, views, single);
        for (RankEntry& entry : alone.ranking)
            entry.referenceIndex = positions[entry.referenceIndex];
        expectSameRanking(seen[p].ranking, alone.ranking);
    }
}

// Probes with nothing to compare with (an empty list of candidates) first, between and last:
// each is handed on in its turn with an empty ranking, and the others are ranked whole.
TEST(IdentifyEach, ProbesWithNothingToCompareWithAreHandedOnInTurn) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(621, 30, 1);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    const std::vector<std::size_t> none;
    std::vector<BatchProbe> probes(7);
    for (std::size_t p = 0; p < probes.size(); ++p) {
        probes[p].print = catalogue[p];
        if (p != 2 && p != 4) probes[p].candidates = std::span<const std::size_t>(none);
    }
    Identifier identifier(4);
    std::vector<std::size_t> order, sizes;
    EXPECT_EQ(identifier.identifyEach(MatchSettings{}, probes, catalogue, IdentifyOptions{},
                                      [&](std::size_t p, Identification&& r) {
                                          order.push_back(p);
                                          sizes.push_back(r.ranking.size());
                                      }),
              probes.size());
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 30, 0, 30, 0, 0}));
}

// A failure of the caller's own hand-on ends the run (no worker left waiting for the gate) and
// reaches the caller; the identifier serves the next run whole.
TEST(IdentifyEach, AFailureHandingOnEndsTheRunAndTheNextRunIsWhole) {
    const synth::SyntheticCatalogue synthetic = smallCatalogue(619, 40, 1);
    const std::vector<PrintView> catalogue = viewsOf(synthetic.individuals);
    std::vector<BatchProbe> probes(12);
    for (std::size_t p = 0; p < probes.size(); ++p) probes[p].print = catalogue[p];
    Identifier identifier(4);
    std::size_t calls = 0;
    EXPECT_THROW(identifier.identifyEach(MatchSettings{}, probes, catalogue, IdentifyOptions{},
                                         [&](std::size_t, Identification&&) {
                                             ++calls;
                                             throw std::runtime_error("disk full");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1u);
    std::vector<std::size_t> order;
    EXPECT_EQ(identifier.identifyEach(MatchSettings{}, probes, catalogue, IdentifyOptions{},
                                      [&](std::size_t p, Identification&& r) {
                                          EXPECT_EQ(r.ranking.size(), catalogue.size());
                                          order.push_back(p);
                                      }),
              probes.size());
    EXPECT_EQ(order.size(), probes.size());
}

}  // namespace
}  // namespace trel::identify
