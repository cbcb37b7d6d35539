// Which SIMD lanes the kernels may use: two lanes of SSE2 where the build has them (x86-64 and
// our 32-bit builds), four of AVX where the processor has them, chosen at run time (the build
// never assumes them). Not on Windows, where GCC may spill 32-byte registers to a stack aligned
// to 16. Lanes of doubles round exactly as scalar doubles do, and nothing is contracted (no
// fused multiply-add), so every width gives the scalar results to the bit.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#define TREL_ALIGN_LANES 1
#include <emmintrin.h>
#endif
#if TREL_ALIGN_LANES && defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TREL_AVX_LANES 1
#include <immintrin.h>
#endif

namespace trel {

#if TREL_AVX_LANES
// True iff this processor (and its operating system) run AVX.
inline bool avxLanes() {
    static const bool supported = __builtin_cpu_supports("avx");
    return supported;
}
#endif

// How many elements or pairs the kernels take at a time: `widest` is the most the processor
// offers; the others are for the tests, which hold each width to the one-by-one code.
enum class LaneWidth { one, two, four, widest };

// True iff the kernels can take `width` at a time here.
inline bool available(LaneWidth width) {
    switch (width) {
        case LaneWidth::one:
        case LaneWidth::widest:
            return true;
        case LaneWidth::two:
#if TREL_ALIGN_LANES
            return true;
#else
            return false;
#endif
        case LaneWidth::four:
#if TREL_AVX_LANES
            return avxLanes();
#else
            return false;
#endif
    }
    return false;
}

// True iff four lanes are to be taken under `width`.
inline bool takesFour([[maybe_unused]] LaneWidth width) {
#if TREL_AVX_LANES
    return (width == LaneWidth::widest || width == LaneWidth::four) && avxLanes();
#else
    return false;
#endif
}

}  // namespace trel
