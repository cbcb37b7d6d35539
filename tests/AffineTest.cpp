// The Gauss-Jordan solver and the three-point affine estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "match/Affine.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

// Both arrays hold three points as x, y pairs; point i of `from` must land on point i of `to`.
struct RecoveryCase {
    const char* name;
    double from[6];
    double to[6];
    AffineTransform expected;
};

// In the first case (0, 0) goes to (5, 13), which gives c and f. (1, 0) goes to (7, 20), so a = 2
// and d = 7; (0, 1) goes to (8, 24), so b = 3 and e = 11.
const RecoveryCase kRecoveryCases[] = {
    {"unit_triangle", {0, 0, 1, 0, 0, 1}, {5, 13, 7, 20, 8, 24}, {2, 3, 5, 7, 11, 13}},
    {"onto_itself", {3, 4, 10, -2, 7, 9}, {3, 4, 10, -2, 7, 9}, {1, 0, 0, 0, 1, 0}},
};

class AffineRecoveryTest : public testing::TestWithParam<RecoveryCase> {};

TEST_P(AffineRecoveryTest, RecoversTheTransformExactly) {
    const RecoveryCase& c = GetParam();
    AffineTransform t{};
    ASSERT_TRUE(estimateAffine(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4], c.from[5],
                               c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5], &t));
    // No tolerance is allowed: a reordered elimination that leaves even a last-bit residue fails
    // here.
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
    // The nines are sentinels: a failed estimate must not write a partial result.
    AffineTransform t{9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(estimateAffine(0, 0, 1, 1, 2, 2, 5, 5, 6, 7, 8, 9, &t));
    EXPECT_EQ(t.a, 9.0);
    EXPECT_EQ(t.f, 9.0);
}

TEST(Affine, NearlyDegenerateSourcesSucceedWithHugeCoefficients) {
    // Rounding leaves a pivot of about 1e-16 rather than exactly zero.
    AffineTransform t{};
    // The first two sources are the same point but have different x targets, so a, b and c blow
    // up. Their y targets agree, so nothing is asked of d, e and f. Success therefore does not
    // mean the sources were well placed.
    ASSERT_TRUE(estimateAffine(1, 1, 1, 1, 5, 2, 0, 0, 1, 0, 0, 1, &t));
    EXPECT_GT(std::fabs(t.a), 1e15);
    EXPECT_GT(std::fabs(t.b), 1e15);
    EXPECT_GT(std::fabs(t.c), 1e15);
}

TEST(Affine, NaNSourcesFail) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AffineTransform t{9, 9, 9, 9, 9, 9};
    // Comparisons with NaN are false, so a pivot check that only looks for small values would let
    // these through.
    EXPECT_FALSE(estimateAffine(nan, nan, nan, nan, nan, nan, 0, 0, 1, 0, 0, 1, &t));
    EXPECT_EQ(t.a, 9.0);
}

TEST(SolveLinear, EmptySystemSucceedsAndTouchesNothing) {
    double a[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    double b[3] = {7, 7, 7};
    EXPECT_TRUE(solveLinear(a, 0, b));
    for (double v : a) EXPECT_EQ(v, 7.0);
    for (double v : b) EXPECT_EQ(v, 7.0);
}

TEST(SolveLinear, LeavesTheInverseAndTheSolution) {
    // A solver that picks the largest pivot swaps rows in the second column (5 against 3.5), so
    // the inverse is right only if that swap is undone. The original is kept for checking both
    // results.
    const double original[9] = {2, -1, 0, 1, 3, 1, 0, 5, -4};
    double a[9];
    std::memcpy(a, original, sizeof a);
    double b[3] = {1, 2, 3};
    ASSERT_TRUE(solveLinear(a, 3, b));
    for (int r = 0; r < 3; ++r) {
        double rhs = 0;
        for (int c = 0; c < 3; ++c) {
            double product = 0;
            for (int k = 0; k < 3; ++k) product += a[3 * r + k] * original[3 * k + c];
            EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
            rhs += original[3 * r + c] * b[c];
        }
        EXPECT_NEAR(rhs, 1.0 + r, 1e-12);
    }
}

TEST(SolveLinear, SingularMatrixFails) {
    // The second row is twice the first. Doubling and halving are exact, so elimination reaches a
    // true zero, not a tiny pivot.
    double a[9] = {1, 2, 3, 2, 4, 6, 1, 1, 1};
    double b[3] = {1, 2, 3};
    EXPECT_FALSE(solveLinear(a, 3, b));
}

}  // namespace
}  // namespace trel
