// The squared distances from one point to a short run of centres kept coordinate by coordinate,
// for the scan that pairs against a small reference without a grid: (x - p.x)^2 + (y - p.y)^2,
// the scoring's operations in its order, two centres at a time in SSE2 lanes or four in AVX
// lanes (match/Lanes.h), and which of them lie below a reach, as a mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/Lanes.h"
#include "model/Point.h"

namespace trel {

// The most centres a scan takes: one bit of the mask each.
inline constexpr std::size_t kMaxScanned = 64;

namespace detail {

// The same kernel on four lanes and on two, written out twice: GCC compiles a function for AVX
// only if it says so itself.
#if TREL_AVX_LANES
[[gnu::target("avx"), gnu::always_inline]] inline std::uint64_t squaredDistancesFoursInline(
    const double* xs, const double* ys, std::size_t n, const Point& p, double reach, double* d) {
    const __m256d px = _mm256_set1_pd(p.x), py = _mm256_set1_pd(p.y);
    const __m256d below = _mm256_set1_pd(reach);
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < n; k += 4) {
        const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(xs + k), px);
        const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(ys + k), py);
        const __m256d squared = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        _mm256_storeu_pd(d + k, squared);
        const auto bits = static_cast<std::uint64_t>(
            _mm256_movemask_pd(_mm256_cmp_pd(squared, below, _CMP_LT_OQ)));
        mask |= bits << k;
    }
    return mask;
}

[[gnu::target("avx")]] inline std::uint64_t squaredDistancesFours(const double* xs,
                                                                  const double* ys, std::size_t n,
                                                                  const Point& p, double reach,
                                                                  double* d) {
    return squaredDistancesFoursInline(xs, ys, n, p, reach, d);
}

// The kernel for points centreOf(0 .. count - 1), their distances a row of n after another in
// d and their masks in masks[0 .. count - 1], in one call.
template <class CentreOf>
[[gnu::target("avx")]] inline void squaredDistancesOfEachFours(const double* xs, const double* ys,
                                                               std::size_t n, std::size_t count,
                                                               const CentreOf& centreOf,
                                                               double reach, double* d,
                                                               std::uint64_t* masks) {
    for (std::size_t k = 0; k < count; ++k) {
        masks[k] = squaredDistancesFoursInline(xs, ys, n, centreOf(k), reach, d + k * n);
    }
}
#endif

#if TREL_ALIGN_LANES
inline std::uint64_t squaredDistancesTwos(const double* xs, const double* ys, std::size_t n,
                                          const Point& p, double reach, double* d) {
    const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y);
    const __m128d below = _mm_set1_pd(reach);
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < n; k += 2) {
        const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs + k), px);
        const __m128d dy = _mm_sub_pd(_mm_loadu_pd(ys + k), py);
        const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        _mm_storeu_pd(d + k, squared);
        const auto bits = static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmplt_pd(squared, below)));
        mask |= bits << k;
    }
    return mask;
}
#endif

}  // namespace detail

// d[k] = (xs[k] - p.x)^2 + (ys[k] - p.y)^2 for k < n; returns the mask whose bit k is set iff
// d[k] < reach (so never for a NaN distance or under a NaN reach).
// REQUIRES: n <= kMaxScanned and a multiple of 4 (pad the centres with NaN, which are below
// nothing); xs, ys and d hold n doubles.
inline std::uint64_t squaredDistancesBelow(const double* xs, const double* ys, std::size_t n,
                                           const Point& p, double reach, double* d,
                                           LaneWidth width = LaneWidth::widest) {
#if TREL_AVX_LANES
    if (takesFour(width)) return detail::squaredDistancesFours(xs, ys, n, p, reach, d);
#endif
#if TREL_ALIGN_LANES
    if (width != LaneWidth::one) return detail::squaredDistancesTwos(xs, ys, n, p, reach, d);
#endif
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = xs[k] - p.x;
        const double dy = ys[k] - p.y;
        d[k] = dx * dx + dy * dy;
        if (d[k] < reach) mask |= std::uint64_t{1} << k;
    }
    return mask;
}

}  // namespace trel
