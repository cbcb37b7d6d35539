// Three point correspondences to an affine transform, through a small Gauss-Jordan solver.
// Both functions are pure and re-entrant.
#pragma once

#include "model/AffineTransform.h"
#include "model/Point.h"

namespace trel {

// The transform that carries p1, p2, p3 onto q1, q2, q3. Returns false, leaving *out untouched,
// when the elimination fails (collinear or coincident sources, as far as an exactly zero pivot
// tells, or not-a-number coordinates).
bool estimateAffine(const Point& p1, const Point& p2, const Point& p3, const Point& q1,
                    const Point& q2, const Point& q3, AffineTransform* out);

namespace detail {

// Solves the 3 x 3 system A x = b in place by Gauss-Jordan elimination with full pivoting, the
// elimination estimateAffine runs for both coordinates at once; A is row-major (entry (r, c) at
// 3r + c). Returns false iff the matrix is singular as far as the elimination can tell: a pivot
// exactly 0.0, a column chosen twice, or no pivot candidate at all (all NaN); the storages then
// hold intermediate values. On success b holds the solution.
bool solveLinear(double (&a)[9], double (&b)[3]);

}  // namespace detail

}  // namespace trel
