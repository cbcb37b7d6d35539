// Selections without a branch, for the element tests' even-odds decisions (which axis is the
// shorter, which of two areas the smaller), where a mispredicted branch costs more than
// computing both sides. Each gives exactly the bits of the expression beside it, NaN and signed
// zeros included: minsd and maxsd are defined as those expressions.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace trel {

// b < a ? b : a, as std::min(a, b).
inline double lesserOf(double a, double b) {
#if defined(__SSE2__) || defined(_M_X64)
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
    return b < a ? b : a;
#endif
}

// a < b ? b : a, as std::max(a, b).
inline double greaterOf(double a, double b) {
#if defined(__SSE2__) || defined(_M_X64)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
    return a < b ? b : a;
#endif
}

// c ? a : b, through a mask over the bits (the compilers would turn a plain ?: back into a
// branch).
inline double choose(bool c, double a, double b) {
    const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(c);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) |
                                 (std::bit_cast<std::uint64_t>(b) & ~mask));
}

// x < y ? a : b, through the comparison's own mask where SSE2 is there (choose would move the
// doubles through integer registers).
inline double chooseIfBelow(double x, double y, double a, double b) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d below = _mm_cmplt_sd(_mm_set_sd(x), _mm_set_sd(y));
    return _mm_cvtsd_f64(
        _mm_or_pd(_mm_and_pd(below, _mm_set_sd(a)), _mm_andnot_pd(below, _mm_set_sd(b))));
#else
    return choose(x < y, a, b);
#endif
}

}  // namespace trel
