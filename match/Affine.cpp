#include "match/Affine.h"

#include <cmath>
#include <utility>

namespace trel {

namespace {
constexpr int kRowLength = 3;  // the matrix storage is always 3 wide, so n is at most 3
}  // namespace

bool solveLinear(double* a, int n, double* b) {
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
            std::swap(b[pivotRow], b[pivotColumn]);
        }
        pivotRowOf[i] = pivotRow;
        pivotColumnOf[i] = pivotColumn;

        const int pc = pivotColumn;
        if (A(pc, pc) == 0.0) return false;
        const double q = 1.0 / A(pc, pc);
        A(pc, pc) = 1.0;
        for (int l = 0; l < n; ++l) A(pc, l) *= q;
        b[pc] *= q;

        for (int r = 0; r < n; ++r) {
            if (r == pc) continue;
            const double f = A(r, pc);
            A(r, pc) = 0.0;
            for (int l = 0; l < n; ++l) A(r, l) -= A(pc, l) * f;
            b[r] -= b[pc] * f;
        }
    }

    // Undo the row swaps of the elimination as column swaps of the inverse.
    for (int s = n - 1; s >= 0; --s) {
        if (pivotRowOf[s] == pivotColumnOf[s]) continue;
        for (int r = 0; r < n; ++r) std::swap(A(r, pivotRowOf[s]), A(r, pivotColumnOf[s]));
    }
    return true;
}

bool estimateAffine(double x1, double y1, double x2, double y2, double x3, double y3, double u1,
                    double v1, double u2, double v2, double u3, double v3, AffineTransform* out) {
    double forX[9] = {x1, y1, 1.0, x2, y2, 1.0, x3, y3, 1.0};
    double forY[9] = {x1, y1, 1.0, x2, y2, 1.0, x3, y3, 1.0};
    double xs[3] = {u1, u2, u3};
    double ys[3] = {v1, v2, v3};
    if (!solveLinear(forX, 3, xs)) return false;
    if (!solveLinear(forY, 3, ys)) return false;
    *out = {xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]};
    return true;
}

bool estimateAffine(const Point& p1, const Point& p2, const Point& p3, const Point& q1,
                    const Point& q2, const Point& q3, AffineTransform* out) {
    return estimateAffine(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, q1.x, q1.y, q2.x, q2.y, q3.x, q3.y,
                          out);
}

}  // namespace trel
