// The triplet refinement of an anchor alignment.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "match/Refinement.h"
#include "match/Scoring.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

using test::addEllipse;
using test::DefaultSettings;
using test::Scored;

bool sameElements(const FingerPrint& a, const FingerPrint& b) {
    return a.count() == b.count() &&
           std::memcmp(a.elts.data(), b.elts.data(), sizeof(Element) * a.elts.size()) == 0;
}

TEST(Refinement, FewerThanThreePairsExamineNothing) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 2;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addEllipse(reference, 50, 50, 6, 2, 0);
    addEllipse(probe, 51, 50, 6, 2, 0);
    Scored a(reference, probe);
    for (std::int32_t count : {0, 1, 2}) {
        FingerPrint probeCopy = a.probe;
        std::vector<MatchPair> pairs = a.pairs;
        std::int32_t n = count;
        refineByTriplets(MatchSettings::current(), probeCopy, a.reference, pairs.data(), &n);
        EXPECT_EQ(n, count);
        EXPECT_TRUE(sameElements(probeCopy, a.probe));
        EXPECT_EQ(probeCopy.score, a.probe.score);
        EXPECT_EQ(std::memcmp(pairs.data(), a.pairs.data(), sizeof(MatchPair) * pairs.size()), 0);
    }
}

TEST(Refinement, NothingBetterThanAPerfectAlignmentLeavesEverythingAsItCame) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print print = test::blankPrint();
    for (int i = 0; i < 5; ++i) addEllipse(print, 15.0 + 14 * i, 12.0 + 9 * i, 8 + i, 3, 0);
    Scored a(print, print);
    ASSERT_EQ(a.probe.score, 0.0);
    const FingerPrint before = a.probe;
    const std::vector<MatchPair> pairsBefore = a.pairs;
    const std::int32_t countBefore = a.count;
    refineByTriplets(MatchSettings::current(), a.probe, a.reference, a.pairs.data(), &a.count);
    EXPECT_TRUE(sameElements(a.probe, before));
    EXPECT_EQ(a.probe.score, before.score);
    EXPECT_EQ(a.probe.matchCount, before.matchCount);
    EXPECT_EQ(a.count, countBefore);
    EXPECT_EQ(std::memcmp(a.pairs.data(), pairsBefore.data(), sizeof(MatchPair) * a.pairs.size()),
              0);
}

// Scored in place, the probe's anchor elements sit (1, 0.5) off the reference's while its
// other elements fit exactly: some triple spreads the error better than the anchors do.
struct OffAnchors {
    Print reference = test::blankPrint(), probe = test::blankPrint();
    OffAnchors() {
        for (int i = 0; i < 6; ++i) {
            addEllipse(reference, 14.0 + 13 * i, 70.0 - 9 * i, 8 + i, 3, 0);
            addEllipse(probe, 14.0 + 13 * i, 70.0 - 9 * i, 8 + i, 3, 0);
        }
        probe.anchors = {1, 0.5, 101, 0.5, 1, 100.5};
    }
};

TEST(Refinement, AcceptedTripleLeavesItsOwnPairsAndScore) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    OffAnchors fixture;
    Scored a(fixture.reference, fixture.probe);
    const double anchorScore = a.probe.score;
    ASSERT_GT(a.count, 3);
    ASSERT_GT(anchorScore, 0.0);

    refineByTriplets(MatchSettings::current(), a.probe, a.reference, a.pairs.data(), &a.count);
    EXPECT_LT(a.probe.score, anchorScore);

    // Rescoring the result reproduces the refinement's pairs, count and score.
    FingerPrint rescored = a.probe;
    std::vector<MatchPair> pairs(a.pairs.size());
    std::int32_t count = 0;
    scoreAgainst(MatchSettings::current(), rescored, a.reference, pairs.data(), &count, -3);
    EXPECT_EQ(count, a.count);
    EXPECT_EQ(rescored.score, a.probe.score);
    EXPECT_EQ(rescored.matchCount, a.probe.matchCount);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        EXPECT_EQ(pairs[i].probeIndex, a.pairs[i].probeIndex);
        EXPECT_EQ(pairs[i].refIndex, a.pairs[i].refIndex);
        EXPECT_EQ(pairs[i].distance, a.pairs[i].distance);
    }
}

TEST(Refinement, CollinearProbeCentresAreNeverTried) {
    // Exactly three pairs whose probe centres lie on one line: no triple can be estimated, so
    // the (imperfect) alignment stays although the references would fit better.
    DefaultSettings defaults;
    MatchSettings::current().mode = 0;
    MatchSettings::current().spreadFactor = 1.0;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    reference.anchors = probe.anchors = {0, 0, 1, 1, 2, 2};
    Scored a(reference, probe);
    ASSERT_EQ(a.count, 3);
    const FingerPrint before = a.probe;
    refineByTriplets(MatchSettings::current(), a.probe, a.reference, a.pairs.data(), &a.count);
    EXPECT_TRUE(sameElements(a.probe, before));
    EXPECT_EQ(a.count, 3);
}

}  // namespace
}  // namespace trel
