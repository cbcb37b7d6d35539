#include "match/Affine.h"

#include <cmath>
#include <utility>

namespace trel {

namespace {
constexpr int kSize = 3;  // three points, three unknowns per coordinate

// Gauss-Jordan elimination with full pivoting of the 3 x 3 matrix A applied to `count`
// right-hand sides at once: the pivots and factors depend on A alone, so each side receives the
// operations, in the order, that a solve of its own would give it. A is left part-way to its
// inverse (the column swaps that would finish it are not needed for the solutions).
bool eliminate(double* a, double* const* sides, int count) {
    int pivotCount[kSize] = {};
    auto A = [a](int r, int c) -> double& { return a[kSize * r + c]; };

    for (int i = 0; i < kSize; ++i) {
        // Full pivot search over the rows and columns not yet used. >= makes the last entry of
        // greatest magnitude win a tie; NaN never qualifies.
        double largest = 0.0;
        int pivotRow = -1;
        int pivotColumn = -1;
        for (int j = 0; j < kSize; ++j) {
            if (pivotCount[j] == 1) continue;
            for (int k = 0; k < kSize; ++k) {
                if (pivotCount[k] == 0) {
                    if (std::fabs(A(j, k)) >= largest) {
                        largest = std::fabs(A(j, k));
                        pivotRow = j;
                        pivotColumn = k;
                    }
                } else if (pivotCount[k] > 1) {
                    return false;
                }
            }
        }
        if (pivotColumn < 0) return false;  // every candidate was NaN
        ++pivotCount[pivotColumn];

        if (pivotRow != pivotColumn) {
            for (int l = 0; l < kSize; ++l) std::swap(A(pivotRow, l), A(pivotColumn, l));
            for (int s = 0; s < count; ++s) std::swap(sides[s][pivotRow], sides[s][pivotColumn]);
        }

        const int pc = pivotColumn;
        if (A(pc, pc) == 0.0) return false;
        const double q = 1.0 / A(pc, pc);
        A(pc, pc) = 1.0;
        for (int l = 0; l < kSize; ++l) A(pc, l) *= q;
        for (int s = 0; s < count; ++s) sides[s][pc] *= q;

        for (int r = 0; r < kSize; ++r) {
            if (r == pc) continue;
            const double f = A(r, pc);
            A(r, pc) = 0.0;
            for (int l = 0; l < kSize; ++l) A(r, l) -= A(pc, l) * f;
            for (int s = 0; s < count; ++s) sides[s][r] -= sides[s][pc] * f;
        }
    }
    return true;
}

}  // namespace

bool estimateAffine(const Point& p1, const Point& p2, const Point& p3, const Point& q1,
                    const Point& q2, const Point& q3, AffineTransform* out) {
    // One matrix for both coordinates: the same elimination solves for each, as two solves of
    // their own would, at the cost of one.
    double m[9] = {p1.x, p1.y, 1.0, p2.x, p2.y, 1.0, p3.x, p3.y, 1.0};
    double xs[3] = {q1.x, q2.x, q3.x};
    double ys[3] = {q1.y, q2.y, q3.y};
    double* const sides[2] = {xs, ys};
    if (!eliminate(m, sides, 2)) return false;
    *out = {xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]};
    return true;
}

namespace detail {

bool solveLinear(double (&a)[9], double (&b)[3]) {
    double* const sides[1] = {b};
    return eliminate(a, sides, 1);
}

}  // namespace detail

}  // namespace trel
