// The Gauss-Jordan solver and the three-point affine estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "match/Affine.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"
#include "tests/support/Random.h"

namespace trel {
namespace {

struct RecoveryCase {
    const char* name;
    double from[6];
    double to[6];
    AffineTransform expected;
};

const RecoveryCase kRecoveryCases[] = {
    {"unit_triangle", {0, 0, 1, 0, 0, 1}, {5, 13, 7, 20, 8, 24}, {2, 3, 5, 7, 11, 13}},
    {"onto_itself", {3, 4, 10, -2, 7, 9}, {3, 4, 10, -2, 7, 9}, {1, 0, 0, 0, 1, 0}},
};

// The estimate for three sources and three targets given as x, y, x, y, x, y.
bool estimate(const double (&p)[6], const double (&q)[6], AffineTransform* out) {
    return estimateAffine({p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]}, {q[0], q[1]}, {q[2], q[3]},
                          {q[4], q[5]}, out);
}

class AffineRecoveryTest : public testing::TestWithParam<RecoveryCase> {};

TEST_P(AffineRecoveryTest, RecoversTheTransformExactly) {
    const RecoveryCase& c = GetParam();
    AffineTransform t{};
    ASSERT_TRUE(estimate(c.from, c.to, &t));
    EXPECT_EQ(t.a, c.expected.a);
    EXPECT_EQ(t.b, c.expected.b);
    EXPECT_EQ(t.c, c.expected.c);
    EXPECT_EQ(t.d, c.expected.d);
    EXPECT_EQ(t.e, c.expected.e);
    EXPECT_EQ(t.f, c.expected.f);
}

INSTANTIATE_TEST_SUITE_P(Affine, AffineRecoveryTest, testing::ValuesIn(kRecoveryCases),
                         test::CaseName());

TEST(Affine, CollinearSourcesFailAndLeaveTheOutputAlone) {
    AffineTransform t{9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(estimate({0, 0, 1, 1, 2, 2}, {5, 5, 6, 7, 8, 9}, &t));
    EXPECT_EQ(t.a, 9.0);
    EXPECT_EQ(t.f, 9.0);
}

TEST(Affine, NearlyDegenerateSourcesSucceedWithHugeCoefficients) {
    // Rounding leaves a pivot of about 1e-16 rather than exactly zero.
    AffineTransform t{};
    ASSERT_TRUE(estimate({1, 1, 1, 1, 5, 2}, {0, 0, 1, 0, 0, 1}, &t));
    EXPECT_GT(std::fabs(t.a), 1e15);
    EXPECT_GT(std::fabs(t.b), 1e15);
    EXPECT_GT(std::fabs(t.c), 1e15);
}

TEST(Affine, NaNSourcesFail) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AffineTransform t{9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(estimate({nan, nan, nan, nan, nan, nan}, {0, 0, 1, 0, 0, 1}, &t));
    EXPECT_EQ(t.a, 9.0);
}

// The estimate eliminates once for both coordinates: each must be what a solve of its own gives,
// to the bit, whatever the pivots (ties, nearly collinear and wide-ranging sources).
TEST(Affine, EstimateIsTwoSolvesToTheBit) {
    test::Random random(20261220);
    for (int round = 0; round < 20000; ++round) {
        double p[6], q[6];
        for (double& v : p)
            v = random.chance(0.3) ? std::floor(random.uniform(-4, 4)) : random.uniform(-1e3, 1e3);
        for (double& v : q) v = random.uniform(-1e4, 1e4);
        if (random.chance(0.2)) {  // the third source nearly on the line of the others
            p[4] = p[0] + 2 * (p[2] - p[0]) + 1e-9 * random.unit();
            p[5] = p[1] + 2 * (p[3] - p[1]);
        }
        double forX[9] = {p[0], p[1], 1, p[2], p[3], 1, p[4], p[5], 1};
        double forY[9] = {p[0], p[1], 1, p[2], p[3], 1, p[4], p[5], 1};
        double xs[3] = {q[0], q[2], q[4]}, ys[3] = {q[1], q[3], q[5]};
        const bool solved = detail::solveLinear(forX, xs) && detail::solveLinear(forY, ys);
        AffineTransform t{};
        ASSERT_EQ(estimate(p, q, &t), solved) << "round " << round;
        if (!solved) continue;
        const double expected[6] = {xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]};
        const double got[6] = {t.a, t.b, t.c, t.d, t.e, t.f};
        for (int k = 0; k < 6; ++k) {
            ASSERT_TRUE(test::sameBits(got[k], expected[k])) << "round " << round << ", " << k;
        }
    }
}

TEST(SolveLinear, LeavesTheSolution) {
    const double original[9] = {2, -1, 0, 1, 3, 1, 0, 5, -4};
    double a[9];
    std::memcpy(a, original, sizeof a);
    double b[3] = {1, 2, 3};
    ASSERT_TRUE(detail::solveLinear(a, b));
    for (int r = 0; r < 3; ++r) {
        double rhs = 0;
        for (int c = 0; c < 3; ++c) rhs += original[3 * r + c] * b[c];
        EXPECT_NEAR(rhs, 1.0 + r, 1e-12);
    }
}

TEST(SolveLinear, SingularMatrixFails) {
    double a[9] = {1, 2, 3, 2, 4, 6, 1, 1, 1};
    double b[3] = {1, 2, 3};
    EXPECT_FALSE(detail::solveLinear(a, b));
}

}  // namespace
}  // namespace trel
