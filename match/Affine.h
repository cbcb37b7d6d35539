// Three point correspondences to an affine transform, through a small Gauss-Jordan solver.
// Both functions are pure and re-entrant.
#pragma once

#include "model/AffineTransform.h"
#include "model/Point.h"

namespace trel {

// Solves the n x n system A x = b in place by Gauss-Jordan elimination with full pivoting. A is
// row-major in storage three wide whatever n (entry (r, c) at 3r + c); b holds n values. On
// success A holds the inverse and b the solution. Returns false iff the matrix is singular as
// far as the elimination can tell: a pivot exactly 0.0, a column chosen twice, or no pivot
// candidate at all (all NaN); the storages then hold intermediate values. n <= 0 returns true
// and touches nothing; n > 3 returns false.
bool solveLinear(double* a, int n, double* b);

// The transform that carries (x1, y1), (x2, y2), (x3, y3) onto (u1, v1), (u2, v2), (u3, v3).
// Returns false, leaving *out untouched, when a solve fails (collinear or coincident sources,
// as far as an exactly zero pivot tells).
bool estimateAffine(double x1, double y1, double x2, double y2, double x3, double y3, double u1,
                    double v1, double u2, double v2, double u3, double v3, AffineTransform* out);

// The same for points: the transform that carries p1, p2, p3 onto q1, q2, q3.
bool estimateAffine(const Point& p1, const Point& p2, const Point& p3, const Point& q1,
                    const Point& q2, const Point& q3, AffineTransform* out);

}  // namespace trel
