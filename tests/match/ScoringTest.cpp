// Pairing an aligned probe with a reference and scoring it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "match/Scoring.h"
#include "model/FingerPrint.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

using test::addEllipse;
using test::buildPrint;
using test::DefaultSettings;
using test::Scored;

// The reference holds X at (50, 50) with angle 0; the probe two elements at (52, 50) and
// (49, 50) with angle 36. Equal areas and axis ratios (0.4).
struct WorkedExample {
    Print reference = test::blankPrint(), probe = test::blankPrint();
    WorkedExample() {
        addEllipse(reference, 50, 50, 10, 4, 0);
        addEllipse(probe, 52, 50, 10, 4, 36);
        addEllipse(probe, 49, 50, 10, 4, 36);
    }
};

TEST(Scoring, WorkedExampleKeepsTheExcessWeightOfTheRemovedPair) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    WorkedExample example;
    Scored s(example.reference, example.probe);
    EXPECT_NEAR(s.score, 237.2435, 5e-5);
    EXPECT_EQ(s.probe.score, s.score);
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.probe.matchCount, 4);
    // The nearer probe element (49, 50) keeps X.
    EXPECT_EQ(s.pairs[3].probeIndex, 4);
    EXPECT_EQ(s.pairs[3].refIndex, 3);
    EXPECT_NEAR(s.pairs[3].distance, 1.0, 1e-12);
    for (std::int32_t k = 0; k < 3; ++k) {
        const MatchPair& pair = s.pairs[static_cast<std::size_t>(k)];
        EXPECT_EQ(pair.probeIndex, k);
        EXPECT_EQ(pair.refIndex, k);
        EXPECT_EQ(pair.distance, 0.0);
    }
}

TEST(Scoring, WorkedExampleInModeZeroWeighsEveryPairOne) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 0;
    WorkedExample example;
    Scored s(example.reference, example.probe);
    EXPECT_NEAR(s.score, 148.2772, 5e-5);
}

TEST(Scoring, OnlyTheAnchorsPairing) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addEllipse(reference, 50, 50, 10, 4, 0);
    addEllipse(reference, 70, 20, 10, 4, 0);
    Scored s(reference, probe);  // R = 5, P = 3
    EXPECT_EQ(s.count, 3);
    EXPECT_NEAR(s.score, 1e6 * (8.0 / 6.0) * (8.0 / 6.0), 0.005);
}

TEST(Scoring, FewPairsBeyondTheAnchorsScaleTheScore) {
    // c pairs beyond the anchors, each at distance 1 with weight 1: base = norm * c / c^2,
    // then x4, x3, x2 for c = 1, 2, 3 and x1 from 4 on.
    DefaultSettings defaults;
    MatchSettings::current().mode = 2;
    const double multiplier[] = {0, 4, 3, 2, 1, 1};
    for (int c = 1; c <= 5; ++c) {
        Print reference = test::blankPrint(), probe = test::blankPrint();
        for (int i = 0; i < c; ++i) {
            addEllipse(reference, 20.0 + 12 * i, 20, 6, 2, 0);
            addEllipse(probe, 21.0 + 12 * i, 20, 6, 2, 0);
        }
        Scored s(reference, probe);
        ASSERT_EQ(s.count, c + 3);
        const double norm = s.reference.normFactor;
        const double q = 2.0 * (c + 3) / (2 * (c + 3));
        EXPECT_DOUBLE_EQ(s.score, norm * c / (c * c) * multiplier[c] / (q * q)) << "c = " << c;
    }
}

// One probe element at the origin of the frame and reference elements at given squared
// distances, all compatible (mode 0 would pair the anchors with them too, so mode 2).
Scored probeAgainst(std::vector<double> refOffsetsX, double spreadFactor, double ratioTest) {
    MatchSettings::current().mode = 2;
    MatchSettings::current().spreadFactor = spreadFactor;
    MatchSettings::current().ratioTestFactor = ratioTest;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    for (double dx : refOffsetsX) addEllipse(reference, 40 + dx, 40, 6, 2, 0);
    addEllipse(probe, 40, 40, 6, 2, 0);
    return Scored(reference, probe);
}

TEST(Scoring, DistanceLimitIsStrict) {
    DefaultSettings defaults;
    // Longest squared anchor side 20000; spread 0.0008 gives a limit of exactly 16 = 4^2.
    EXPECT_EQ(probeAgainst({4}, 0.0008, 1.5).count, 3);
    EXPECT_EQ(probeAgainst({3.5}, 0.0008, 1.5).count, 4);
}

TEST(Scoring, RatioTestPassesOnEquality) {
    DefaultSettings defaults;
    // best 4 (distance 2), second 6^2 = 36; 9 x 4 = 36.
    EXPECT_EQ(probeAgainst({2, -6}, 0.01, 9).count, 4);
    EXPECT_EQ(probeAgainst({2, -6}, 0.01, 9.0001).count, 3);
}

TEST(Scoring, TieForNearestFailsTheRatioTest) {
    DefaultSettings defaults;
    EXPECT_EQ(probeAgainst({3, -3}, 0.01, 1.5).count, 3);
    // Two reference centres exactly on the probe's: 0 <= 0 passes; the lower index pairs.
    Scored s = probeAgainst({0, 0}, 0.01, 1.5);
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.pairs[3].refIndex, 3);
}

TEST(Scoring, TwoProbeElementsEquallyFarFromOneReferenceLeaveOnePair) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 2;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addEllipse(reference, 50, 50, 6, 2, 0);
    addEllipse(probe, 48, 50, 6, 2, 0);
    addEllipse(probe, 52, 50, 6, 2, 0);
    Scored s(reference, probe);
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.pairs[3].refIndex, 3);
    EXPECT_EQ(s.pairs[3].distance, 2.0);
    // Of equal distances the later pair in refIndex order survives; the sort is stable.
    EXPECT_EQ(s.pairs[3].probeIndex, 4);
}

TEST(Scoring, IdenticalPrintsScoreZero) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print print = test::blankPrint();
    for (int i = 0; i < 6; ++i) addEllipse(print, 15.0 + 13 * i, 10.0 + 11 * i, 8 + i, 3, 0);
    Scored s(print, print);
    EXPECT_EQ(s.count, 9);
    EXPECT_EQ(s.score, 0.0);
}

TEST(Scoring, NoPairAtAllScoresInfinity) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    MatchSettings::current().ratioTestFactor = std::numeric_limits<double>::quiet_NaN();
    Print print = test::blankPrint();
    Scored s(print, print);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.probe.matchCount, 0);
    EXPECT_EQ(s.score, std::numeric_limits<double>::infinity());
}

TEST(Scoring, MissingBufferReturnsMinusOneAndKeepsTheScore) {
    DefaultSettings defaults;
    Print print = test::blankPrint();
    FingerPrint reference = buildPrint(print), probe = buildPrint(print);
    reference.addAnchors();
    probe.addAnchors();
    probe.score = 12.5;
    std::int32_t count = 77;
    MatchPair pair;
    EXPECT_EQ(scoreAgainst(MatchSettings::current(), probe, reference, nullptr, &count, -3), -1.0);
    EXPECT_EQ(scoreAgainst(MatchSettings::current(), probe, reference, &pair, nullptr, -3), -1.0);
    EXPECT_EQ(probe.score, 12.5);
    EXPECT_EQ(probe.matchCount, 0);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(pair.probeIndex, -1);
}

TEST(RemoveDuplicatePairs, KeepsTheNearestOfEachReferenceAndSubtractsTheRest) {
    MatchPair pairs[] = {{0, 5, 3.0}, {1, 2, 1.0}, {2, 5, 2.0}, {3, 2, 1.0}, {4, 7, 4.0}};
    std::int32_t count = 5;
    double sum = 100;
    removeDuplicatePairs(pairs, &count, &sum);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(sum, 100 - 3.0 - 1.0);
    const std::int32_t probeOf[] = {3, 2, 4}, refOf[] = {2, 5, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pairs[i].probeIndex, probeOf[i]);
        EXPECT_EQ(pairs[i].refIndex, refOf[i]);
    }
}

}  // namespace
}  // namespace trel
