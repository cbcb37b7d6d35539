// The print container: construction from the caller's arrays, anchors, transforms, write-back
// and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "model/FingerPrint.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

using test::addElement;
using test::addEllipse;
using test::buildPrint;
using test::DefaultSettings;

struct NormCase {
    const char* name;
    std::array<double, 6> anchors;
    double normFactor;
};

const NormCase kNormCases[] = {
    {"right_triangle", {0, 0, 100, 0, 0, 100}, 10000 / (200 + std::sqrt(20000.0))},
    {"collinear", {0, 0, 1, 0, 2, 0}, 2500},
    {"coincident", {3, 3, 3, 3, 3, 3}, std::numeric_limits<double>::infinity()},
};

class NormFactorTest : public testing::TestWithParam<NormCase> {};

TEST_P(NormFactorTest, IsTenThousandOverThePerimeter) {
    Print data = test::blankPrint();
    data.anchors = GetParam().anchors;
    EXPECT_DOUBLE_EQ(buildPrint(data).normFactor, GetParam().normFactor);
}

INSTANTIATE_TEST_SUITE_P(FingerPrint, NormFactorTest, testing::ValuesIn(kNormCases),
                         test::CaseName());

TEST(FingerPrint, BuildsElementsFromRecords) {
    DefaultSettings defaults;
    Print data = test::blankPrint();
    addElement(data, {0, 0, 10, 0, 5, -2, 5, 2}, 7.5);
    for (std::int32_t mode : {1, 0}) {
        MatchSettings::current().mode = mode;
        const FingerPrint print = buildPrint(data);
        ASSERT_EQ(print.count(), 1);
        EXPECT_EQ(print.score, -1e9);
        EXPECT_EQ(print.matchCount, -1);
        const Element& e = print.getElt(0);
        EXPECT_EQ(e.center.x, 5.0);
        EXPECT_EQ(e.center.y, 0.0);
        EXPECT_EQ(e.value, 7.5);
        if (mode == 1) {
            EXPECT_NEAR(e.area, 10 * kPi, 1e-12);
            EXPECT_EQ(e.axisRatio, 0.4);
            EXPECT_EQ(e.angle, 90.0);
        } else {
            EXPECT_EQ(e.area, 0.0);
            EXPECT_EQ(e.axisRatio, -1.0);
            EXPECT_EQ(e.angle, -1.0);
        }
    }
}

TEST(FingerPrint, NegativeCountThrowsWithoutAllocating) {
    const double anchors[6] = {};
    EXPECT_THROW(FingerPrint(MatchSettings::current(), anchors, nullptr, -1), std::length_error);
}

TEST(FingerPrint, GetEltOutOfRangeReportsAndYieldsDefaults) {
    Print data = test::blankPrint();
    addElement(data, {0, 0, 10, 0, 5, -2, 5, 2});
    addElement(data, {1, 1, 9, 1, 5, 0, 5, 2});
    const FingerPrint print = buildPrint(data);
    for (std::int32_t i : {-1, 2}) {
        testing::internal::CaptureStderr();
        const Element& e = print.getElt(i);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "Parameter error in FingerPrint::getElt(int) i: " + std::to_string(i) +
                           "  cnt: 2\n");
        EXPECT_EQ(e.center.x, -1e9);
        EXPECT_EQ(e.center.y, -1e9);
        EXPECT_EQ(e.area, 0.0);
        EXPECT_EQ(e.axisRatio, -1.0);
        EXPECT_EQ(e.angle, -1.0);
        EXPECT_EQ(e.value, -1.0);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(print.getElt(0).center.x, 5.0);
    EXPECT_EQ(print.getElt(1).center.x, 5.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FingerPrint, AddAnchorsPrependsThreeAnchorElements) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print data = test::blankPrint();
    data.anchors = {1, 2, 30, 4, 5, 60};
    for (int i = 0; i < 5; ++i) addEllipse(data, 10.0 * i, 20, 8, 3, 0, i);
    FingerPrint print = buildPrint(data);
    const FingerPrint before = print;
    print.addAnchors();
    ASSERT_EQ(print.count(), 8);
    for (std::size_t k = 0; k < 3; ++k) {
        const Element& a = print.getElt(static_cast<std::int32_t>(k));
        for (const Point& end : a.axisEnds) {
            EXPECT_EQ(end.x, data.anchors[2 * k]);
            EXPECT_EQ(end.y, data.anchors[2 * k + 1]);
        }
        EXPECT_EQ(a.center.x, data.anchors[2 * k]);
        EXPECT_EQ(a.area, 0.0);
        EXPECT_EQ(a.axisRatio, 1.0);
        EXPECT_EQ(a.angle, -1.0);
        EXPECT_EQ(a.value, -1.0);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::memcmp(&print.getElt(i + 3), &before.getElt(i), sizeof(Element)), 0);
    }
}

TEST(FingerPrint, TransformAllShiftsEveryElementButNotTheAnchorPoints) {
    DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print data = test::blankPrint();
    addEllipse(data, 50, 50, 10, 4, 0);
    FingerPrint print = buildPrint(data);
    print.addAnchors();
    const FingerPrint before = print;
    const AffineTransform shift{1, 0, 10, 0, 1, 20};
    print.transformAll(&shift, MatchSettings::current());
    for (std::int32_t i = 0; i < print.count(); ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(print.getElt(i).axisEnds[k].x, before.getElt(i).axisEnds[k].x + 10);
            EXPECT_EQ(print.getElt(i).axisEnds[k].y, before.getElt(i).axisEnds[k].y + 20);
        }
    }
    EXPECT_EQ(print.getElt(0).axisRatio, -1.0);  // anchors are now shaped like any element
    EXPECT_EQ(print.anchors[1].x, 100.0);

    const FingerPrint moved = print;
    print.transformAll(nullptr, MatchSettings::current());
    EXPECT_EQ(std::memcmp(print.elts.data(), moved.elts.data(), sizeof(Element) * 4), 0);
}

TEST(FingerPrint, WriteBackFillsAnchorsThenInputRecordsAndKeepsTheNinthDouble) {
    Print data = test::blankPrint();
    addElement(data, {0, 0, 10, 0, 5, -2, 5, 2}, 7.5);
    addElement(data, {1, 1, 9, 1, 5, 0, 5, 2}, 8.5);
    FingerPrint print = buildPrint(data);
    print.addAnchors();
    std::vector<double> out = writeBackBuffer(data.view());
    out[9 * 4 + 8] = 42;  // beyond the input; still not written
    const std::vector<double> original = out;
    print.writeBack(out.data());
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_EQ(out[9 * k + 2 * j], data.anchors[2 * k]);
            EXPECT_EQ(out[9 * k + 2 * j + 1], data.anchors[2 * k + 1]);
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 8; ++j) {
            EXPECT_EQ(out[9 * (i + 3) + j], data.records[9 * i + j]);
        }
    }
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(out[9 * k + 8], original[9 * k + 8]);
}

TEST(FingerPrint, EmptyPrintHasOnlyItsAnchorsAfterAddAnchors) {
    Print data = test::blankPrint();
    FingerPrint print = buildPrint(data);
    EXPECT_EQ(print.count(), 0);
    print.addAnchors();
    EXPECT_EQ(print.count(), 3);
    std::vector<double> out(27, -7.0);
    print.writeBack(out.data());
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[2 * 9 + 7], 100.0);
    EXPECT_EQ(out[2 * 9 + 8], -7.0);
}

TEST(FingerPrint, CopiesAreDeepAndSelfAssignmentIsHarmless) {
    Print data = test::blankPrint();
    addEllipse(data, 50, 50, 10, 4, 0);
    FingerPrint source = buildPrint(data);
    FingerPrint copy = source;
    const AffineTransform shift{1, 0, 10, 0, 1, 20};
    copy.transformAll(&shift, MatchSettings::current());
    EXPECT_EQ(source.getElt(0).center.x, 50.0);
    EXPECT_EQ(copy.getElt(0).center.x, 60.0);

    FingerPrint& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.count(), 1);
    EXPECT_EQ(copy.getElt(0).center.x, 60.0);
}

}  // namespace
}  // namespace trel
