#include "match/Affine.h"

#include <cmath>
#include <utility>

namespace trel {

namespace {
constexpr int kRowLength = 3;  // the matrix storage is always 3 wide, so n is at most 3

// Gauss-Jordan elimination with full pivoting of A (as solveLinear) applied to `count`
// right-hand sides at once: the pivots and factors depend on A alone, so each side receives the
// operations, in the order, that a solve of its own would give it. With `invert`, A is left
// holding its inverse; without, the last step (which touches A only) is spared.
bool eliminate(double* a, int n, double* const* sides, int count, bool invert) {
    if (n <= 0) return true;
    if (n > kRowLength) return false;

    int pivotCount[kRowLength] = {};
    int pivotRowOf[kRowLength];
    int pivotColumnOf[kRowLength];
    auto A = [a](int r, int c) -> double& { return a[kRowLength * r + c]; };

    for (int i = 0; i < n; ++i) {
        // Full pivot search over the rows and columns not yet used. >= makes the last entry of
        // greatest magnitude win a tie; NaN never qualifies.
        double largest = 0.0;
        int pivotRow = -1;
        int pivotColumn = -1;
        for (int j = 0; j < n; ++j) {
            if (pivotCount[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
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
            for (int l = 0; l < n; ++l) std::swap(A(pivotRow, l), A(pivotColumn, l));
            for (int s = 0; s < count; ++s) std::swap(sides[s][pivotRow], sides[s][pivotColumn]);
        }
        pivotRowOf[i] = pivotRow;
        pivotColumnOf[i] = pivotColumn;

        const int pc = pivotColumn;
        if (A(pc, pc) == 0.0) return false;
        const double q = 1.0 / A(pc, pc);
        A(pc, pc) = 1.0;
        for (int l = 0; l < n; ++l) A(pc, l) *= q;
        for (int s = 0; s < count; ++s) sides[s][pc] *= q;

        for (int r = 0; r < n; ++r) {
            if (r == pc) continue;
            const double f = A(r, pc);
            A(r, pc) = 0.0;
            for (int l = 0; l < n; ++l) A(r, l) -= A(pc, l) * f;
            for (int s = 0; s < count; ++s) sides[s][r] -= sides[s][pc] * f;
        }
    }
    if (!invert) return true;

    // Undo the row swaps of the elimination as column swaps of the inverse.
    for (int s = n - 1; s >= 0; --s) {
        if (pivotRowOf[s] == pivotColumnOf[s]) continue;
        for (int r = 0; r < n; ++r) std::swap(A(r, pivotRowOf[s]), A(r, pivotColumnOf[s]));
    }
    return true;
}

}  // namespace

bool solveLinear(double* a, int n, double* b) {
    double* const sides[1] = {b};
    return eliminate(a, n, sides, 1, true);
}

bool estimateAffine(double x1, double y1, double x2, double y2, double x3, double y3, double u1,
                    double v1, double u2, double v2, double u3, double v3, AffineTransform* out) {
    // One matrix for both coordinates: the same elimination solves for each, as two solves of
    // their own would, at the cost of one.
    double m[9] = {x1, y1, 1.0, x2, y2, 1.0, x3, y3, 1.0};
    double xs[3] = {u1, u2, u3};
    double ys[3] = {v1, v2, v3};
    double* const sides[2] = {xs, ys};
    if (!eliminate(m, 3, sides, 2, false)) return false;
    *out = {xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]};
    return true;
}

bool estimateAffine(const Point& p1, const Point& p2, const Point& p3, const Point& q1,
                    const Point& q2, const Point& q3, AffineTransform* out) {
    return estimateAffine(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, q1.x, q1.y, q2.x, q2.y, q3.x, q3.y,
                          out);
}

}  // namespace trel
