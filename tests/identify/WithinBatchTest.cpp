// Repeats within a batch: two probes of one animal are found both ways at the worse of their
// two scores, and nothing else is; the threshold counts as a match as --new-above does; the
// groups join chains of repeats; each probe's look-alikes best first; a stop leaves no answer;
// a comparison given up at the timeout is no match.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stop_token>
#include <vector>

#include "identify/WithinBatch.h"
#include "match/ComparePrints.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel::identify {
namespace {

// A batch of six probes of six animals, and two animals seen twice more: the batch's
// positions 6 and 7 show the animals of positions 1 and 4 again (their catalogue prints,
// which are other photographs of them).
struct RepeatBatch {
    synth::SyntheticCatalogue synthetic;
    std::vector<PrintView> probes;

    RepeatBatch() {
        synth::SynthOptions options;
        options.seed = 77;
        options.individuals = 6;
        options.probes = 6;
        synthetic = synth::synthesize(options);
        // synthesize draws each probe's individual at random: take one probe per individual.
        std::vector<const Print*> probeOf(6, nullptr);
        for (std::size_t p = 0; p < synthetic.probes.size(); ++p) {
            if (!probeOf[synthetic.truth[p]]) probeOf[synthetic.truth[p]] = &synthetic.probes[p];
        }
        for (std::size_t i = 0; i < 6; ++i) {
            probes.push_back(probeOf[i] ? probeOf[i]->view() : synthetic.individuals[i].view());
        }
        probes.push_back(synthetic.individuals[1].view());
        probes.push_back(synthetic.individuals[4].view());
    }
};

double direct(PrintView probe, PrintView reference) {
    return comparePrints(MatchSettings{}, reference, probe).score;
}

TEST(WithinBatch, FindsTheAnimalsSeenTwiceAtTheWorseOfBothDirections) {
    const RepeatBatch f;
    RepeatOptions options;
    options.threshold = 20;
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        Identifier identifier(threads);
        const RepeatSearch found = findRepeats(identifier, MatchSettings{}, f.probes, options);
        ASSERT_FALSE(found.stopped);
        ASSERT_EQ(found.repeats.size(), 2u);
        EXPECT_EQ(found.repeats[0].a, 1u);
        EXPECT_EQ(found.repeats[0].b, 6u);
        EXPECT_EQ(found.repeats[1].a, 4u);
        EXPECT_EQ(found.repeats[1].b, 7u);
        for (const Repeat& r : found.repeats) {
            EXPECT_TRUE(test::sameBits(r.scoreAB, direct(f.probes[r.a], f.probes[r.b])));
            EXPECT_TRUE(test::sameBits(r.scoreBA, direct(f.probes[r.b], f.probes[r.a])));
            EXPECT_EQ(r.score, std::max(r.scoreAB, r.scoreBA));
            EXPECT_EQ(r.pairs, r.scoreAB >= r.scoreBA ? r.pairsAB : r.pairsBA);
            EXPECT_GT(r.pairsAB, 3) << "more than the anchors";
        }
        // Every pair once, the second direction only after a first at or below the threshold.
        EXPECT_GE(found.comparisons, 8u * 7u / 2u + 2u);
        EXPECT_LE(found.comparisons, 8u * 7u);
    }
    // Nothing else in the batch comes near: the true pairs stand apart from every other.
    for (std::size_t a = 0; a < f.probes.size(); ++a) {
        for (std::size_t b = 0; b < f.probes.size(); ++b) {
            const bool same = (a == 1 && b == 6) || (a == 6 && b == 1) || (a == 4 && b == 7) ||
                              (a == 7 && b == 4);
            if (a != b && !same) {
                EXPECT_GT(direct(f.probes[a], f.probes[b]), 20) << a << ", " << b;
            }
        }
    }
}

// Probes of two groups (a left and a right flank) are never compared with each other: a repeat
// across them is not found, and the comparisons not made are not counted as made.
TEST(WithinBatch, ProbesOfTwoGroupsAreNotCompared) {
    const RepeatBatch f;
    RepeatOptions options;
    options.threshold = 20;
    // Position 6 repeats 1 in another group; 7 repeats 4 in its own.
    const std::vector<std::size_t> groupOf = {0, 0, 1, 1, 1, 1, 1, 1};
    options.groupOf = groupOf;
    Identifier identifier(2);
    const RepeatSearch found = findRepeats(identifier, MatchSettings{}, f.probes, options);
    ASSERT_FALSE(found.stopped);
    ASSERT_EQ(found.repeats.size(), 1u);
    EXPECT_EQ(found.repeats[0].a, 4u);
    EXPECT_EQ(found.repeats[0].b, 7u);
    // One pair of group 0, fifteen of group 1, each compared once, the repeat twice.
    EXPECT_EQ(found.comparisons, 1u + 15u + 1u);
}

TEST(WithinBatch, TheThresholdItselfIsAMatchAndBothDirectionsMustBeAtOrBelowIt) {
    const RepeatBatch f;
    const std::vector<PrintView> two = {f.probes[1], f.probes[6]};
    const double ab = direct(two[0], two[1]), ba = direct(two[1], two[0]);
    ASSERT_NE(ab, ba);
    const double worse = std::max(ab, ba), better = std::min(ab, ba);
    struct Case {
        const char* name;
        double threshold;
        bool joined;
    };
    const std::vector<Case> cases = {
        {"at the worse score", worse, true},
        {"just below the worse", std::nextafter(worse, 0.0), false},
        {"at the better only", better, false},
        {"above both", worse + 1, true},
        {"no limit", test::kInf, true},
        {"not a number", test::kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepeatOptions options;
        options.threshold = c.threshold;
        options.threads = 1;
        const RepeatSearch found = findRepeats(MatchSettings{}, two, options);
        EXPECT_EQ(found.repeats.size(), c.joined ? 1u : 0u);
    }
}

TEST(WithinBatch, GroupsJoinChainsAndLookAlikesComeBestFirst) {
    auto repeat = [](std::size_t a, std::size_t b, double score) {
        return Repeat{a, b, score, score, 9, 9, score, 9};
    };
    // 0-3 and 3-5 chain into one animal; 2-4 is another; 1 and 6 repeat none.
    const std::vector<Repeat> repeats = {repeat(0, 3, 4.0), repeat(2, 4, 1.0), repeat(3, 5, 2.0)};
    EXPECT_EQ(repeatGroups(7, repeats),
              (std::vector<std::vector<std::size_t>>{{0, 3, 5}, {1}, {2, 4}, {6}}));
    EXPECT_EQ(repeatGroups(0, {}), (std::vector<std::vector<std::size_t>>{}));
    // The root of a later repeat is the lower one, whichever way round the chain runs.
    EXPECT_EQ(
        repeatGroups(4, std::vector<Repeat>{repeat(2, 3, 1), repeat(1, 3, 1), repeat(0, 2, 1)}),
        (std::vector<std::vector<std::size_t>>{{0, 1, 2, 3}}));

    const std::vector<std::vector<LookAlike>> like = lookAlikes(7, repeats);
    ASSERT_EQ(like.size(), 7u);
    ASSERT_EQ(like[3].size(), 2u);
    EXPECT_EQ(like[3][0].probe, 5u);  // 2.0 before 4.0
    EXPECT_EQ(like[3][1].probe, 0u);
    EXPECT_EQ(like[0].size(), 1u);
    EXPECT_EQ(like[0][0].score, 4.0);
    EXPECT_TRUE(like[1].empty());
    // Equal scores by position.
    const std::vector<std::vector<LookAlike>> tied =
        lookAlikes(3, std::vector<Repeat>{repeat(0, 2, 1.0), repeat(0, 1, 1.0)});
    EXPECT_EQ(tied[0][0].probe, 1u);
    EXPECT_EQ(tied[0][1].probe, 2u);
}

TEST(WithinBatch, AStopLeavesNoAnswer) {
    const RepeatBatch f;
    std::stop_source stop;
    stop.request_stop();
    RepeatOptions options;
    options.threshold = 20;
    options.stop = stop.get_token();
    const RepeatSearch found = findRepeats(MatchSettings{}, f.probes, options);
    EXPECT_TRUE(found.stopped);
    EXPECT_TRUE(found.repeats.empty());
}

TEST(WithinBatch, AComparisonGivenUpAtTheTimeoutIsNoMatchAndCounted) {
    // Two copies of a print whose refinement tries every triple of its 43 pairs: far longer
    // than a microsecond.
    const Print lattice = test::latticePrint(40);
    const std::vector<PrintView> twice = {lattice.view(), lattice.view()};
    RepeatOptions options;
    options.threshold = test::kInf;
    options.timeout = std::chrono::microseconds(1);
    const RepeatSearch found = findRepeats(MatchSettings{}, twice, options);
    EXPECT_FALSE(found.stopped);
    EXPECT_TRUE(found.repeats.empty());
    EXPECT_EQ(found.timedOut, 1u) << "the first direction; the second is not tried";
    EXPECT_EQ(found.comparisons, 1u);
}

TEST(WithinBatch, FewerThanTwoProbesCompareNothing) {
    const RepeatBatch f;
    RepeatOptions options;
    options.threshold = test::kInf;
    for (const std::size_t n : {0u, 1u}) {
        const RepeatSearch found =
            findRepeats(MatchSettings{}, std::span<const PrintView>(f.probes.data(), n), options);
        EXPECT_FALSE(found.stopped);
        EXPECT_EQ(found.comparisons, 0u);
        EXPECT_TRUE(found.repeats.empty());
    }
}

}  // namespace
}  // namespace trel::identify
