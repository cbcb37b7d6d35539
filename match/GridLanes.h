// The reference elements of a grid coordinate by coordinate, in the grid's order, and the test
// that picks from a run of them, in SIMD lanes, the ones a search must offer: those nearer than
// a bound whose area and axis ratio the probe element's windows do not refuse. A run of cells
// side by side in one row of the grid is one run of entries, so a search over a block of cells
// is a few runs of vector compares and a mask each, where one cell after another would cost
// its fixed overhead per cell.
//
// Exact: the squared distances are the scoring's, (x - p.x)^2 + (y - p.y)^2 in its order,
// rounded as scalar doubles are in every lane width (match/Lanes.h); the windows only leave out
// elements whose compatibility test must fail, so the offers that remain decide as all of them
// would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "match/Lanes.h"
#include "model/Point.h"

namespace trel {

// What a probe element's compatibility test refuses whatever else holds: an area below
// areaFrom or above areaTo, and an axis ratio above -1 (one the test reads) below
// axisRatioFrom or above axisRatioTo. The defaults refuse nothing.
struct RefusalWindows {
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    double areaFrom = -kInf, areaTo = kInf;
    double axisRatioFrom = -kInf, axisRatioTo = kInf;
};

struct GridLanes {
    // Positions padded past the last entry (with NaN, below nothing) so that a run's last
    // group of lanes reads within the vectors.
    static constexpr std::size_t kPadding = 3;
    // The most entries one call takes: one bit of the mask each.
    static constexpr std::size_t kMaxRun = 64;

    std::vector<double> xs, ys, areas;
    // The axis ratios the test reads, NaN for the others (which no window refuses).
    std::vector<double> axisRatios;

    void clear() {
        xs.clear();
        ys.clear();
        areas.clear();
        axisRatios.clear();
    }
    // Sizes the vectors for n entries and their padding.
    void resize(std::size_t n) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        xs.assign(n + kPadding, nan);
        ys.assign(n + kPadding, nan);
        areas.assign(n + kPadding, nan);
        axisRatios.assign(n + kPadding, nan);
    }
    void set(std::size_t k, const Point& c, double area, double axisRatio) {
        xs[k] = c.x;
        ys[k] = c.y;
        areas[k] = area;
        axisRatios[k] = axisRatio > -1.0 ? axisRatio : std::numeric_limits<double>::quiet_NaN();
    }
};

// The test of one probe element against runs of a grid's entries, its operands loaded into
// lanes once for all the runs of a search: `kWidth` entries at a time (AVX's four only in code
// compiled for AVX, which the searches that run them are, each whole with its test).
template <LaneWidth kWidth>
class RunTest;

// For the entries begin + k, k < n: d[k] receives the squared distance from p (for k up to n
// rounded up to the lanes); bit k of the result is set iff d[k] < bound and the windows do not
// refuse the entry. Every width gives the same bits.
// REQUIRES: 1 <= n <= GridLanes::kMaxRun; begin + n <= the entries; d holds n + kPadding
// doubles.
//   std::uint64_t offered(std::size_t begin, std::size_t n, double* d) const;
// And lower(bound): the bound from then on, no higher than before.
//   void lower(double bound);

template <>
class RunTest<LaneWidth::one> {
public:
    RunTest(const GridLanes& lanes, const Point& p, double bound, const RefusalWindows& w)
        : lanes_(lanes), p_(p), bound_(bound), w_(w) {}

    void lower(double bound) { bound_ = bound; }

    std::uint64_t offered(std::size_t begin, std::size_t n, double* d) const {
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = begin + k;
            const double dx = lanes_.xs[at] - p_.x;
            const double dy = lanes_.ys[at] - p_.y;
            d[k] = dx * dx + dy * dy;
            const double area = lanes_.areas[at], axis = lanes_.axisRatios[at];
            const bool refused = area < w_.areaFrom || area > w_.areaTo ||
                                 axis < w_.axisRatioFrom || axis > w_.axisRatioTo;
            if (d[k] < bound_ && !refused) mask |= std::uint64_t{1} << k;
        }
        return mask;
    }

private:
    const GridLanes& lanes_;
    Point p_;
    double bound_;
    RefusalWindows w_;
};

namespace detail {

// The bits of the first n entries of a run, of a mask whose last group of lanes may reach past.
// REQUIRES: 1 <= n <= 64.
inline std::uint64_t firstBits(std::uint64_t mask, std::size_t n) {
    return mask & (~std::uint64_t{0} >> (64 - n));
}

}  // namespace detail

#if TREL_ALIGN_LANES
template <>
class RunTest<LaneWidth::two> {
public:
    RunTest(const GridLanes& lanes, const Point& p, double bound, const RefusalWindows& w)
        : xs_(lanes.xs.data()),
          ys_(lanes.ys.data()),
          areas_(lanes.areas.data()),
          axisRatios_(lanes.axisRatios.data()),
          px_(_mm_set1_pd(p.x)),
          py_(_mm_set1_pd(p.y)),
          below_(_mm_set1_pd(bound)),
          areaFrom_(_mm_set1_pd(w.areaFrom)),
          areaTo_(_mm_set1_pd(w.areaTo)),
          axisFrom_(_mm_set1_pd(w.axisRatioFrom)),
          axisTo_(_mm_set1_pd(w.axisRatioTo)) {}

    void lower(double bound) { below_ = _mm_set1_pd(bound); }

    std::uint64_t offered(std::size_t begin, std::size_t n, double* d) const {
        const double* xs = xs_ + begin;
        const double* ys = ys_ + begin;
        const double* areas = areas_ + begin;
        const double* axisRatios = axisRatios_ + begin;
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < n; k += 2) {
            const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs + k), px_);
            const __m128d dy = _mm_sub_pd(_mm_loadu_pd(ys + k), py_);
            const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            _mm_storeu_pd(d + k, squared);
            const __m128d area = _mm_loadu_pd(areas + k);
            const __m128d axis = _mm_loadu_pd(axisRatios + k);
            // Ordered comparisons: a NaN attribute is refused by no window.
            const __m128d refused =
                _mm_or_pd(_mm_or_pd(_mm_cmplt_pd(area, areaFrom_), _mm_cmpgt_pd(area, areaTo_)),
                          _mm_or_pd(_mm_cmplt_pd(axis, axisFrom_), _mm_cmpgt_pd(axis, axisTo_)));
            const __m128d kept = _mm_andnot_pd(refused, _mm_cmplt_pd(squared, below_));
            mask |= static_cast<std::uint64_t>(_mm_movemask_pd(kept)) << k;
        }
        return detail::firstBits(mask, n);
    }

private:
    const double *xs_, *ys_, *areas_, *axisRatios_;
    __m128d px_, py_, below_, areaFrom_, areaTo_, axisFrom_, axisTo_;
};
#endif

#if TREL_AVX_LANES
template <>
class RunTest<LaneWidth::four> {
public:
    [[gnu::target("avx")]] RunTest(const GridLanes& lanes, const Point& p, double bound,
                                   const RefusalWindows& w)
        : xs_(lanes.xs.data()),
          ys_(lanes.ys.data()),
          areas_(lanes.areas.data()),
          axisRatios_(lanes.axisRatios.data()),
          px_(_mm256_set1_pd(p.x)),
          py_(_mm256_set1_pd(p.y)),
          below_(_mm256_set1_pd(bound)),
          areaFrom_(_mm256_set1_pd(w.areaFrom)),
          areaTo_(_mm256_set1_pd(w.areaTo)),
          axisFrom_(_mm256_set1_pd(w.axisRatioFrom)),
          axisTo_(_mm256_set1_pd(w.axisRatioTo)) {}

    [[gnu::target("avx")]] void lower(double bound) { below_ = _mm256_set1_pd(bound); }

    [[gnu::target("avx")]] std::uint64_t offered(std::size_t begin, std::size_t n,
                                                 double* d) const {
        const double* xs = xs_ + begin;
        const double* ys = ys_ + begin;
        const double* areas = areas_ + begin;
        const double* axisRatios = axisRatios_ + begin;
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < n; k += 4) {
            const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(xs + k), px_);
            const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(ys + k), py_);
            const __m256d squared = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            _mm256_storeu_pd(d + k, squared);
            const __m256d area = _mm256_loadu_pd(areas + k);
            const __m256d axis = _mm256_loadu_pd(axisRatios + k);
            const __m256d refused =
                _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(area, areaFrom_, _CMP_LT_OQ),
                                          _mm256_cmp_pd(area, areaTo_, _CMP_GT_OQ)),
                             _mm256_or_pd(_mm256_cmp_pd(axis, axisFrom_, _CMP_LT_OQ),
                                          _mm256_cmp_pd(axis, axisTo_, _CMP_GT_OQ)));
            const __m256d kept =
                _mm256_andnot_pd(refused, _mm256_cmp_pd(squared, below_, _CMP_LT_OQ));
            mask |= static_cast<std::uint64_t>(_mm256_movemask_pd(kept)) << k;
        }
        return detail::firstBits(mask, n);
    }

private:
    const double *xs_, *ys_, *areas_, *axisRatios_;
    __m256d px_, py_, below_, areaFrom_, areaTo_, axisFrom_, axisTo_;
};
#endif

}  // namespace trel
