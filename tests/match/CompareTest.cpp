// Whole comparisons through the driver, through comparePrints and through compareArrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "match/Compare.h"
#include "match/CompareArrays.h"
#include "match/ComparePrints.h"
#include "model/PairCode.h"
#include "platform/Warning.h"
#include "tests/support/Prints.h"
#include "tests/support/Random.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

using test::addEllipse;
using test::buildPrint;
using test::DefaultSettings;

Print spreadPrint() {
    Print print = test::blankPrint();
    for (int i = 0; i < 7; ++i) addEllipse(print, 12.0 + 11 * i, 80.0 - 10 * i, 8 + i % 3, 3, 0, i);
    return print;
}

struct Compared {
    FingerPrint reference, probe;
    std::vector<MatchPair> pairs;
    std::int32_t count = 0;
    bool ran;

    Compared(const Print& ref, const Print& prb)
        : reference(buildPrint(ref)), probe(buildPrint(prb)) {
        pairs.resize(static_cast<std::size_t>(probe.count()) + 3);
        ran = Compare::compareTwo(MatchSettings::current(), reference, probe, pairs.data(), &count);
    }
};

std::vector<std::string> warnings;
void captureWarning(const char* text, const char* caption) {
    warnings.push_back(std::string(caption) + "|" + text);
}

TEST(Compare, MissingPairBufferWarnsOnceAndTouchesNothing) {
    Print data = spreadPrint();
    FingerPrint reference = buildPrint(data), probe = buildPrint(data);
    std::int32_t count = 5;
    warnings.clear();
    const platform::WarningSink previous = platform::setWarningSink(captureWarning);
    const bool ran =
        Compare::compareTwo(MatchSettings::current(), reference, probe, nullptr, &count);
    platform::setWarningSink(previous);
    EXPECT_FALSE(ran);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Parameter error in Compare::compareTwo|"
                                "Parameter error in Compare::compareTwo   0  ",
                                0),
              0u);
    EXPECT_EQ(warnings[0].back(), '\n');
    EXPECT_EQ(count, 5);
    EXPECT_EQ(reference.count(), 7);
    EXPECT_EQ(probe.count(), 7);
    EXPECT_EQ(probe.score, -1e9);
}

TEST(Compare, MissingPairCountIsRefusedTheSameWay) {
    Print data = spreadPrint();
    FingerPrint reference = buildPrint(data), probe = buildPrint(data);
    MatchPair pairs[10];
    warnings.clear();
    const platform::WarningSink previous = platform::setWarningSink(captureWarning);
    EXPECT_FALSE(Compare::compareTwo(MatchSettings::current(), reference, probe, pairs, nullptr));
    platform::setWarningSink(previous);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].substr(warnings[0].size() - 4), "  0\n");
    EXPECT_EQ(pairs[0].probeIndex, -1);
}

TEST(Compare, IdenticalPrintsPairEveryElementAndScoreZero) {
    DefaultSettings defaults;
    for (std::int32_t mode : {0, 1, 2, 3}) {
        MatchSettings::current().mode = mode;
        Compared c(spreadPrint(), spreadPrint());
        EXPECT_TRUE(c.ran);
        EXPECT_EQ(c.reference.count(), 10);
        EXPECT_EQ(c.probe.count(), 10);
        EXPECT_EQ(c.count, 10) << "mode " << mode;
        EXPECT_EQ(c.probe.score, 0.0) << "mode " << mode;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c.reference.getElt(k).center.x, c.reference.anchors[k].x);
            EXPECT_EQ(c.reference.getElt(k).center.y, c.reference.anchors[k].y);
        }
    }
}

TEST(Compare, PureTranslationIsUndoneByTheAnchorAlignment) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    const Print reference = spreadPrint();
    Print probe = reference;
    for (std::size_t i = 0; i < probe.records.size(); i += 9) {
        for (std::size_t j = 0; j < 8; ++j) probe.records[i + j] += j % 2 ? -7.25 : 30.5;
    }
    for (std::size_t j = 0; j < 6; ++j) probe.anchors[j] += j % 2 ? -7.25 : 30.5;
    Compared c(reference, probe);
    EXPECT_EQ(c.count, 10);
    EXPECT_LT(c.probe.score, 1e-9);
    for (std::int32_t i = 3; i < 10; ++i) {
        EXPECT_NEAR(c.probe.getElt(i).center.x, c.reference.getElt(i).center.x, 1e-9);
        EXPECT_NEAR(c.probe.getElt(i).center.y, c.reference.getElt(i).center.y, 1e-9);
    }
}

TEST(Compare, CoincidentProbeAnchorsLeaveTheProbeInPlace) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print probe = spreadPrint();
    probe.anchors = {5, 5, 5, 5, 5, 5};
    Compared c(spreadPrint(), probe);
    EXPECT_TRUE(c.ran);
    const FingerPrint unmoved = buildPrint(probe);
    for (std::int32_t i = 0; i < unmoved.count(); ++i) {
        EXPECT_EQ(c.probe.getElt(i + 3).center.x, unmoved.getElt(i).center.x);
        EXPECT_EQ(c.probe.getElt(i + 3).center.y, unmoved.getElt(i).center.y);
    }
}

// A print compared against itself under a random affine transform, anchors included, pairs
// every element and scores 0 up to rounding.
TEST(Compare, RandomAffineCopiesOfAPrintMatchPerfectly) {
    DefaultSettings defaults;
    const unsigned seed = 20261220;
    test::Random random(seed);
    const auto unit = [&random] { return random.uniform(-1, 1); };
    for (int trial = 0; trial < 200; ++trial) {
        MatchSettings::current().mode = trial % 4;
        Print reference = test::blankPrint();
        reference.anchors = {0, 0, 200, 10, 20, 190};
        for (int i = 0; i < 12; ++i) {
            // A jittered grid keeps the centres apart, so nearest neighbours are unambiguous.
            const double cx = 20 + 40 * (i % 4) + 5 * unit();
            const double cy = 20 + 50 * (i / 4) + 5 * unit();
            addEllipse(reference, cx, cy, 9 + 2 * unit(), 3 + unit(), 0, i);
        }
        const double angle = unit() * kPi;
        const double scale = 1 + 0.3 * unit();
        const double shear = 0.1 * unit();
        const AffineTransform t{
            scale * std::cos(angle), -scale * std::sin(angle) + shear, 100 * unit(),
            scale * std::sin(angle), scale * std::cos(angle),          100 * unit()};
        Print probe = reference;
        for (std::size_t k = 0; k < 6; k += 2) {
            const Point p = transformPoint(t, {probe.anchors[k], probe.anchors[k + 1]});
            probe.anchors[k] = p.x;
            probe.anchors[k + 1] = p.y;
        }
        for (std::size_t i = 0; i < probe.records.size(); i += 9) {
            for (std::size_t k = 0; k < 8; k += 2) {
                const Point p = transformPoint(t, {probe.records[i + k], probe.records[i + k + 1]});
                probe.records[i + k] = p.x;
                probe.records[i + k + 1] = p.y;
            }
        }
        Compared c(reference, probe);
        ASSERT_EQ(c.count, 15) << "seed " << seed << " trial " << trial;
        ASSERT_LT(c.probe.score, 1e-6) << "seed " << seed << " trial " << trial;
    }
}

TEST(CompareArrays, EncodesPairsFillsTheRestAndWritesBothPrintsBack) {
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addEllipse(reference, 50, 50, 10, 4, 0, 0.5);
    addEllipse(probe, 52, 50, 10, 4, 36, 0.7);
    addEllipse(probe, 49, 50, 10, 4, 36, 0.9);
    std::vector<double> refOut = writeBackBuffer(reference.view());
    std::vector<double> probeOut = writeBackBuffer(probe.view());
    std::vector<std::int32_t> codes(12, 77);
    MatchSettings settings;
    settings.mode = 1;
    const CompareResult r =
        compareArrays(settings, {reference.anchors.data(), 1, refOut.data()},
                      {probe.anchors.data(), 2, probeOut.data()}, codes.data(), 12);
    EXPECT_NEAR(r.score, 237.2435, 5e-5);
    ASSERT_EQ(r.pairCount, 4);
    const std::int32_t expected[] = {0, 1001, 2002, 4003};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(codes[i], expected[i]);
    for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(codes[i], -1);
    // Reference: anchors in records 0-2, input record 0 in record 3, ninth doubles untouched.
    EXPECT_EQ(refOut[0], 0.0);
    EXPECT_EQ(refOut[9 + 2], 100.0);
    for (std::size_t j = 0; j < 8; ++j) EXPECT_EQ(refOut[27 + j], reference.records[j]);
    EXPECT_EQ(refOut[8], 0.5);
    EXPECT_EQ(refOut[27 + 8], 0.0);
    EXPECT_EQ(probeOut[8], 0.7);
    EXPECT_EQ(probeOut[17], 0.9);
    EXPECT_EQ(MatchSettings::current().mode, 1);
}

TEST(CompareArrays, ShortCodeArrayKeepsTheFirstCodes) {
    // The pair buffer never shrinks below the probe's size; only the codes are cut.
    Print print = spreadPrint();
    std::vector<double> refOut = writeBackBuffer(print.view()),
                        probeOut = writeBackBuffer(print.view());
    std::int32_t codes[2] = {9, 9};
    const CompareResult r = compareArrays(MatchSettings{}, {print.anchors.data(), 7, refOut.data()},
                                          {print.anchors.data(), 7, probeOut.data()}, codes, 2);
    EXPECT_EQ(r.score, 0.0);
    EXPECT_EQ(r.pairCount, 2);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1001);
}

// comparePrints is compareArrays without the flat arrays: the same score, pairs and write-back
// to the bit, on seeded random compares that reach NaN, infinities and the settings' edges.
TEST(ComparePrints, GivesTheBitsOfCompareArraysAndLeavesTheThreadsSettingsAlone) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const test::RandomCompare c = test::randomCompare(seed);
        MatchSettings before;
        before.mode = 5;
        before.spreadFactor = 0.125;
        MatchSettings::current() = before;
        const PrintView reference{c.reference.anchors.data(), c.reference.count(),
                                  c.reference.records.data()};
        const PrintView probe{c.probe.anchors.data(), c.probe.count(), c.probe.records.data()};
        const Comparison typed = comparePrints(c.settings, reference, probe);
        EXPECT_EQ(std::memcmp(&MatchSettings::current(), &before, sizeof before), 0)
            << "seed " << seed;

        std::vector<double> refOut = writeBackBuffer(reference);
        std::vector<double> probeOut = writeBackBuffer(probe);
        std::vector<std::int32_t> codes(static_cast<std::size_t>(c.probe.count()) + 3);
        const CompareResult flat = compareArrays(
            c.settings, {c.reference.anchors.data(), c.reference.count(), refOut.data()},
            {c.probe.anchors.data(), c.probe.count(), probeOut.data()}, codes.data(),
            static_cast<std::int32_t>(codes.size()));
        MatchSettings::current() = MatchSettings{};

        EXPECT_EQ(std::memcmp(&typed.score, &flat.score, sizeof flat.score), 0)
            << "seed " << seed << ": " << c.describe();
        ASSERT_EQ(typed.pairs.size(), static_cast<std::size_t>(flat.pairCount)) << "seed " << seed;
        for (std::size_t i = 0; i < typed.pairs.size(); ++i) {
            EXPECT_EQ(encodePairCode(typed.pairs[i].probeIndex, typed.pairs[i].refIndex), codes[i])
                << "seed " << seed << " pair " << i;
        }
        ASSERT_EQ(typed.reference.size(), refOut.size());
        ASSERT_EQ(typed.probe.size(), probeOut.size());
        EXPECT_EQ(
            std::memcmp(typed.reference.data(), refOut.data(), refOut.size() * sizeof(double)), 0)
            << "seed " << seed;
        EXPECT_EQ(
            std::memcmp(typed.probe.data(), probeOut.data(), probeOut.size() * sizeof(double)), 0)
            << "seed " << seed;
    }
}

TEST(ComparePrints, RefusesANegativeCountBeforeAnythingElse) {
    const Print print = spreadPrint();
    EXPECT_THROW(comparePrints(MatchSettings{}, {print.anchors.data(), 0, print.records.data()},
                               {print.anchors.data(), -1, print.records.data()}),
                 std::length_error);
}

}  // namespace
}  // namespace trel
