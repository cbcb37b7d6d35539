// The element work of a scoring done two at a time, in the two lanes of an SSE2 register: the
// probe's elements moved by an alignment (AlignedElement::align for elements i and i + 1), and
// the pairs' distances and weights (sqrt and pairWeight for pairs n and n + 1), with the same
// operations in the same order in each lane. Lanes of doubles round exactly as scalar doubles
// do, and nothing is contracted (no fused multiply-add), so the results are the scalar ones to
// the bit (FastPathTest holds the scorer to the oracle, AlignedElementTest each lane to the
// scalar code). Where SSE2 is not there at build time (it is on x86-64 and in our 32-bit
// builds), one element or pair is done at a time.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/AlignedElement.h"
#include "match/Lanes.h"
#include "match/ReferenceIndex.h"
#include "model/AffineTransform.h"
#include "model/Element.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel {

// The probe's axis ends coordinate by coordinate, as the lanes load them: xs[k][i] and
// ys[k][i] are axisEnds[k] of element i.
struct PackedEnds {
    std::vector<double> xs[4], ys[4];

    explicit PackedEnds(const std::vector<Element>& elements) { assign(elements); }

    // The ends of `elements`, in this storage.
    void assign(const std::vector<Element>& elements) {
        for (int k = 0; k < 4; ++k) {
            xs[k].clear();
            ys[k].clear();
            xs[k].reserve(elements.size());
            ys[k].reserve(elements.size());
            for (const Element& e : elements) {
                xs[k].push_back(e.axisEnds[k].x);
                ys[k].push_back(e.axisEnds[k].y);
            }
        }
    }
};

// What the weights of a pairing read, pair by pair, as the lanes load them.
struct PairAttributes {
    std::vector<double> area, refArea, axisRatio, refAxisRatio, angle, refAngle, squared;

    explicit PairAttributes(std::size_t n)
        : area(n), refArea(n), axisRatio(n), refAxisRatio(n), angle(n), refAngle(n), squared(n) {}

    // Room for n pairs.
    void resize(std::size_t n) {
        for (std::vector<double>* column :
             {&area, &refArea, &axisRatio, &refAxisRatio, &angle, &refAngle, &squared}) {
            column->resize(n);
        }
    }

    // The same columns through plain pointers, for a loop that writes them pair by pair.
    // Valid while the vectors keep their size.
    struct Columns {
        double *area, *refArea, *axisRatio, *refAxisRatio, *angle, *refAngle, *squared;

        // Pair k: probe element p with reference element r at squared distance d.
        void set(std::size_t k, const AlignedElement& p, const ReferenceIndex::Entry& r,
                 double d) const {
            area[k] = p.area;
            refArea[k] = r.areaOf;
            axisRatio[k] = p.axisRatio;
            refAxisRatio[k] = r.axisRatioOf;
            angle[k] = p.angleRead();
            refAngle[k] = r.angleOf;
            squared[k] = d;
        }
    };
    Columns columns() {
        return {area.data(),  refArea.data(),  axisRatio.data(), refAxisRatio.data(),
                angle.data(), refAngle.data(), squared.data()};
    }
    // Pair k: probe element p with reference element r at squared distance d.
    void set(std::size_t k, const AlignedElement& p, const ReferenceIndex::Entry& r, double d) {
        columns().set(k, p, r, d);
    }
};

#if TREL_ALIGN_LANES

namespace lanes {

using V = __m128d;

inline V all(double x) {
    return _mm_set1_pd(x);
}
// c ? a : b, lane by lane, for a mask c of all ones or all zeros.
inline V blend(V c, V a, V b) {
    return _mm_or_pd(_mm_and_pd(c, a), _mm_andnot_pd(c, b));
}
inline V fabs(V x) {
    return _mm_andnot_pd(_mm_set1_pd(-0.0), x);
}
// Lane j of v to *lane[j].
inline void store(V v, double* lane0, double* lane1) {
    _mm_storel_pd(lane0, v);
    _mm_storeh_pd(lane1, v);
}
inline void store(V mask, bool* lane0, bool* lane1) {
    const int bits = _mm_movemask_pd(mask);
    *lane0 = (bits & 1) != 0;
    *lane1 = (bits & 2) != 0;
}

}  // namespace lanes

// AlignedElement::align of elements i and i + 1 into out[0] and out[1].
inline void alignTwo(const PackedEnds& ends, const std::vector<Element>& elements, std::size_t i,
                     const AffineTransform& t, const MatchSettings& s, AlignedElement* out) {
    using namespace lanes;
    AlignedElement& a = out[0];
    AlignedElement& b = out[1];
    V X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
        const V x = _mm_loadu_pd(&ends.xs[k][i]), y = _mm_loadu_pd(&ends.ys[k][i]);
        // transformPoint: a x + b y + c, d x + e y + f.
        X[k] = _mm_add_pd(_mm_add_pd(_mm_mul_pd(all(t.a), x), _mm_mul_pd(all(t.b), y)), all(t.c));
        Y[k] = _mm_add_pd(_mm_add_pd(_mm_mul_pd(all(t.d), x), _mm_mul_pd(all(t.e), y)), all(t.f));
    }
    // midpoint of the first axis's ends.
    const V cx = _mm_mul_pd(_mm_add_pd(X[0], X[1]), all(0.5));
    const V cy = _mm_mul_pd(_mm_add_pd(Y[0], Y[1]), all(0.5));
    store(cx, &a.center.x, &b.center.x);
    store(cy, &a.center.y, &b.center.y);
    const V degenerate = _mm_and_pd(_mm_cmpeq_pd(cx, X[0]), _mm_cmpeq_pd(cy, Y[0]));
    store(degenerate, &a.degenerate, &b.degenerate);

    // The outline, as AlignedElement::outline; lanes it leaves at its defaults get them by a
    // mask.
    V area = all(0.0), axisRatio = all(-1.0), dx = all(0.0), dy = all(0.0), oriented = all(0.0);
    if (s.mode != 0) {
        const V shaped = _mm_xor_pd(degenerate, _mm_castsi128_pd(_mm_set1_epi32(-1)));
        const V dx1 = _mm_sub_pd(X[1], X[0]), dy1 = _mm_sub_pd(Y[1], Y[0]);
        const V dx2 = _mm_sub_pd(X[3], X[2]), dy2 = _mm_sub_pd(Y[3], Y[2]);
        const V len1 = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx1, dx1), _mm_mul_pd(dy1, dy1)));
        const V len2 = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx2, dx2), _mm_mul_pd(dy2, dy2)));
        area = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(len1, len2), all(kPi)), all(0.25));
        area = blend(shaped, area, all(0.0));
        if (s.mode != 2 && s.mode != 3) {
            // lesserOf(len2, len1) / greaterOf(len1, len2)
            const V ratio = _mm_div_pd(_mm_min_pd(len1, len2), _mm_max_pd(len2, len1));
            const V equal = _mm_cmplt_pd(fabs(_mm_sub_pd(len1, len2)), all(kEqualLengthTolerance));
            axisRatio = blend(shaped, blend(equal, all(1.0), ratio), all(-1.0));
            const V firstLonger = _mm_cmpgt_pd(len1, len2);
            dx = blend(shaped, blend(firstLonger, dx2, dx1), all(0.0));
            dy = blend(shaped, blend(firstLonger, dy2, dy1), all(0.0));
            const V tiny = _mm_and_pd(_mm_cmplt_pd(fabs(dx), all(kMinOrientingExtent)),
                                      _mm_cmplt_pd(fabs(dy), all(kMinOrientingExtent)));
            oriented =
                _mm_andnot_pd(tiny, _mm_cmplt_pd(axisRatio, all(MatchSettings::roundnessLimit)));
            oriented = _mm_and_pd(oriented, shaped);
        }
    }
    store(area, &a.area, &b.area);
    store(axisRatio, &a.axisRatio, &b.axisRatio);
    store(dx, &a.dx, &b.dx);
    store(dy, &a.dy, &b.dy);
    store(oriented, &a.oriented, &b.oriented);
    a.angle = b.angle = -1.0;
    a.angleKnown = b.angleKnown = false;
    a.value = elements[i].value;
    b.value = elements[i + 1].value;
    a.framed = b.framed = false;
}

// The distances sqrt(squared) and pairWeightOf(...) of pairs k and k + 1.
inline void weighTwo(const PairAttributes& pairs, std::size_t k, std::int32_t mode,
                     double* distance, double* weight) {
    using namespace lanes;
    _mm_storeu_pd(distance, _mm_sqrt_pd(_mm_loadu_pd(&pairs.squared[k])));
    if (mode == 0) {
        _mm_storeu_pd(weight, all(1.0));
        return;
    }
    const V zero = all(0.0), one = all(1.0), half = all(0.5);
    // if (area > 0 && refArea > 0) { s = sqrt(area / refArea); if (s < 1) s = 1 / s;
    // w = 0.5 s + 0.5; }: every lane computes, the mask keeps what the branch would.
    const V area = _mm_loadu_pd(&pairs.area[k]), refArea = _mm_loadu_pd(&pairs.refArea[k]);
    const V sized = _mm_and_pd(_mm_cmpgt_pd(area, zero), _mm_cmpgt_pd(refArea, zero));
    V s = _mm_sqrt_pd(_mm_div_pd(area, refArea));
    s = blend(_mm_cmplt_pd(s, one), _mm_div_pd(one, s), s);
    V w = blend(sized, _mm_add_pd(_mm_mul_pd(half, s), half), one);
    if (mode != 2 && mode != 3) {
        const V ratio = _mm_loadu_pd(&pairs.axisRatio[k]);
        const V refRatio = _mm_loadu_pd(&pairs.refAxisRatio[k]);
        const V ratios = _mm_and_pd(_mm_cmpgt_pd(ratio, zero), _mm_cmpgt_pd(refRatio, zero));
        V u = _mm_div_pd(ratio, refRatio);
        u = blend(_mm_cmplt_pd(u, one), _mm_div_pd(one, u), u);
        w = blend(ratios, _mm_mul_pd(w, _mm_add_pd(_mm_mul_pd(half, u), half)), w);
        // foldedAngle(refAngle, angle): 180 - d < d ? 180 - d : d, with d = |refAngle - angle|.
        const V angle = _mm_loadu_pd(&pairs.angle[k]);
        const V refAngle = _mm_loadu_pd(&pairs.refAngle[k]);
        const V d = fabs(_mm_sub_pd(refAngle, angle));
        const V folded = _mm_min_pd(_mm_sub_pd(all(180.0), d), d);
        const V turned = _mm_mul_pd(w, _mm_add_pd(one, _mm_div_pd(folded, all(180.0))));
        const V both =
            _mm_and_pd(_mm_cmpgt_pd(refAngle, all(-1.0)), _mm_cmpgt_pd(angle, all(-1.0)));
        w = blend(both, turned, w);
    }
    _mm_storeu_pd(weight, w);
}

#endif

#if TREL_AVX_LANES

// The same two kernels on four lanes. Written out again rather than shared with the two-lane
// ones: GCC compiles a function for AVX only if it says so itself.
namespace lanes4 {

using V = __m256d;

[[gnu::target("avx")]] inline V all(double x) {
    return _mm256_set1_pd(x);
}
// c ? a : b, lane by lane, for a mask c of all ones or all zeros. By the bits, as in two lanes:
// GCC 12 turns blendv with a constant operand into a test and a branch per lane.
[[gnu::target("avx")]] inline V blend(V c, V a, V b) {
    return _mm256_or_pd(_mm256_and_pd(c, a), _mm256_andnot_pd(c, b));
}
[[gnu::target("avx")]] inline V fabs(V x) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
}
[[gnu::target("avx")]] inline V lt(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}
[[gnu::target("avx")]] inline V gt(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_GT_OQ);
}
[[gnu::target("avx")]] inline V le(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_LE_OQ);
}
[[gnu::target("avx")]] inline V ge(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_GE_OQ);
}
[[gnu::target("avx")]] inline V eq(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_EQ_OQ);
}
// Lane j of v to field(out[j]).
template <class Field>
[[gnu::target("avx")]] inline void store(V v, AlignedElement* out, Field field) {
    alignas(32) double lane[4];
    _mm256_store_pd(lane, v);
    for (int j = 0; j < 4; ++j) out[j].*field = lane[j];
}
[[gnu::target("avx")]] inline void storeMask(V mask, AlignedElement* out,
                                             bool AlignedElement::*field) {
    // The lanes' bools by a table of the 16 masks: a load and a store per lane.
    struct Lanes {
        bool lane[4];
    };
    static constexpr Lanes kLanes[16] = {
        {{false, false, false, false}}, {{true, false, false, false}},
        {{false, true, false, false}},  {{true, true, false, false}},
        {{false, false, true, false}},  {{true, false, true, false}},
        {{false, true, true, false}},   {{true, true, true, false}},
        {{false, false, false, true}},  {{true, false, false, true}},
        {{false, true, false, true}},   {{true, true, false, true}},
        {{false, false, true, true}},   {{true, false, true, true}},
        {{false, true, true, true}},    {{true, true, true, true}},
    };
    const Lanes& lanes = kLanes[_mm256_movemask_pd(mask)];
    for (int j = 0; j < 4; ++j) out[j].*field = lanes.lane[j];
}

}  // namespace lanes4

// alignTwo for elements i .. i + 3.
[[gnu::target("avx"), gnu::always_inline]] inline void alignFour(
    const PackedEnds& ends, const std::vector<Element>& elements, std::size_t i,
    const AffineTransform& t, const MatchSettings& s, AlignedElement* out) {
    using namespace lanes4;
    V X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
        const V x = _mm256_loadu_pd(&ends.xs[k][i]), y = _mm256_loadu_pd(&ends.ys[k][i]);
        X[k] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(all(t.a), x), _mm256_mul_pd(all(t.b), y)),
                             all(t.c));
        Y[k] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(all(t.d), x), _mm256_mul_pd(all(t.e), y)),
                             all(t.f));
    }
    const V cx = _mm256_mul_pd(_mm256_add_pd(X[0], X[1]), all(0.5));
    const V cy = _mm256_mul_pd(_mm256_add_pd(Y[0], Y[1]), all(0.5));
    alignas(32) double lanesX[4], lanesY[4];
    _mm256_store_pd(lanesX, cx);
    _mm256_store_pd(lanesY, cy);
    for (int j = 0; j < 4; ++j) out[j].center = {lanesX[j], lanesY[j]};
    const V degenerate = _mm256_and_pd(eq(cx, X[0]), eq(cy, Y[0]));
    storeMask(degenerate, out, &AlignedElement::degenerate);

    V area = all(0.0), axisRatio = all(-1.0), dx = all(0.0), dy = all(0.0);
    V oriented = _mm256_setzero_pd();
    if (s.mode != 0) {
        const V shaped = _mm256_xor_pd(degenerate, _mm256_castsi256_pd(_mm256_set1_epi32(-1)));
        const V dx1 = _mm256_sub_pd(X[1], X[0]), dy1 = _mm256_sub_pd(Y[1], Y[0]);
        const V dx2 = _mm256_sub_pd(X[3], X[2]), dy2 = _mm256_sub_pd(Y[3], Y[2]);
        const V len1 =
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx1, dx1), _mm256_mul_pd(dy1, dy1)));
        const V len2 =
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx2, dx2), _mm256_mul_pd(dy2, dy2)));
        area = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(len1, len2), all(kPi)), all(0.25));
        area = blend(shaped, area, all(0.0));
        if (s.mode != 2 && s.mode != 3) {
            const V ratio = _mm256_div_pd(_mm256_min_pd(len1, len2), _mm256_max_pd(len2, len1));
            const V equal = lt(fabs(_mm256_sub_pd(len1, len2)), all(kEqualLengthTolerance));
            axisRatio = blend(shaped, blend(equal, all(1.0), ratio), all(-1.0));
            const V firstLonger = gt(len1, len2);
            dx = blend(shaped, blend(firstLonger, dx2, dx1), all(0.0));
            dy = blend(shaped, blend(firstLonger, dy2, dy1), all(0.0));
            const V tiny = _mm256_and_pd(lt(fabs(dx), all(kMinOrientingExtent)),
                                         lt(fabs(dy), all(kMinOrientingExtent)));
            oriented = _mm256_andnot_pd(tiny, lt(axisRatio, all(MatchSettings::roundnessLimit)));
            oriented = _mm256_and_pd(oriented, shaped);
        }
    }
    store(area, out, &AlignedElement::area);
    store(axisRatio, out, &AlignedElement::axisRatio);
    store(dx, out, &AlignedElement::dx);
    store(dy, out, &AlignedElement::dy);
    storeMask(oriented, out, &AlignedElement::oriented);
    for (int j = 0; j < 4; ++j) {
        out[j].angle = -1.0;
        out[j].angleKnown = false;
        out[j].framed = false;
        out[j].value = elements[i + static_cast<std::size_t>(j)].value;
    }
}

// weighTwo for pairs k .. k + 3.
[[gnu::target("avx")]] inline void weighFour(const PairAttributes& pairs, std::size_t k,
                                             std::int32_t mode, double* distance, double* weight) {
    using namespace lanes4;
    _mm256_storeu_pd(distance, _mm256_sqrt_pd(_mm256_loadu_pd(&pairs.squared[k])));
    if (mode == 0) {
        _mm256_storeu_pd(weight, all(1.0));
        return;
    }
    const V zero = all(0.0), one = all(1.0), half = all(0.5);
    const V area = _mm256_loadu_pd(&pairs.area[k]);
    const V refArea = _mm256_loadu_pd(&pairs.refArea[k]);
    const V sized = _mm256_and_pd(gt(area, zero), gt(refArea, zero));
    V sq = _mm256_sqrt_pd(_mm256_div_pd(area, refArea));
    sq = blend(lt(sq, one), _mm256_div_pd(one, sq), sq);
    V w = blend(sized, _mm256_add_pd(_mm256_mul_pd(half, sq), half), one);
    if (mode != 2 && mode != 3) {
        const V ratio = _mm256_loadu_pd(&pairs.axisRatio[k]);
        const V refRatio = _mm256_loadu_pd(&pairs.refAxisRatio[k]);
        const V ratios = _mm256_and_pd(gt(ratio, zero), gt(refRatio, zero));
        V u = _mm256_div_pd(ratio, refRatio);
        u = blend(lt(u, one), _mm256_div_pd(one, u), u);
        w = blend(ratios, _mm256_mul_pd(w, _mm256_add_pd(_mm256_mul_pd(half, u), half)), w);
        const V angle = _mm256_loadu_pd(&pairs.angle[k]);
        const V refAngle = _mm256_loadu_pd(&pairs.refAngle[k]);
        const V d = fabs(_mm256_sub_pd(refAngle, angle));
        const V folded = _mm256_min_pd(_mm256_sub_pd(all(180.0), d), d);
        const V turned = _mm256_mul_pd(w, _mm256_add_pd(one, _mm256_div_pd(folded, all(180.0))));
        w = blend(_mm256_and_pd(gt(refAngle, all(-1.0)), gt(angle, all(-1.0))), turned, w);
    }
    _mm256_storeu_pd(weight, w);
}

// weighFour for pairs from, from + 4, ... while four remain before n, each four's distances
// also into out[k .. k+3].distance and their weighted distances (weight x distance, each
// rounded) added to *sum one after the other, in order; returns the first pair not done. One
// call for them all: a call per four would cost about as much as the sum.
[[gnu::target("avx")]] inline std::size_t weighFours(const PairAttributes& pairs, std::size_t from,
                                                     std::size_t n, std::int32_t mode,
                                                     double* distance, double* weight,
                                                     MatchPair* out, double* sum) {
    std::size_t k = from;
    __m128d total = _mm_set_sd(*sum);
    for (; k + 4 <= n; k += 4) {
        weighFour(pairs, k, mode, distance + k, weight + k);
        const __m256d d = _mm256_loadu_pd(distance + k);
        const __m256d terms = _mm256_mul_pd(_mm256_loadu_pd(weight + k), d);
        const __m128d dLow = _mm256_castpd256_pd128(d), dHigh = _mm256_extractf128_pd(d, 1);
        _mm_storel_pd(&out[k].distance, dLow);
        _mm_storeh_pd(&out[k + 1].distance, dLow);
        _mm_storel_pd(&out[k + 2].distance, dHigh);
        _mm_storeh_pd(&out[k + 3].distance, dHigh);
        const __m128d low = _mm256_castpd256_pd128(terms);
        const __m128d high = _mm256_extractf128_pd(terms, 1);
        total = _mm_add_sd(total, low);
        total = _mm_add_sd(total, _mm_unpackhi_pd(low, low));
        total = _mm_add_sd(total, high);
        total = _mm_add_sd(total, _mm_unpackhi_pd(high, high));
    }
    *sum = _mm_cvtsd_f64(total);
    return k;
}

// alignFour for elements from, from + 4, ... while four remain before `to`; returns the first
// element not done. One call for them all, as for weighFours.
[[gnu::target("avx")]] inline std::size_t alignFours(const PackedEnds& ends,
                                                     const std::vector<Element>& elements,
                                                     std::size_t from, std::size_t to,
                                                     const AffineTransform& t,
                                                     const MatchSettings& s, AlignedElement* out) {
    std::size_t i = from;
    for (; i + 4 <= to; i += 4) alignFour(ends, elements, i, t, s, out + i);
    return i;
}

#endif

// The distances and weights of pairs from .. n-1, as many at a time as `width` says; the
// distances also into out[from .. n-1].distance, and the weighted distances (weight x distance)
// added to *sum in order.
inline void weighAll(const PairAttributes& pairs, std::size_t from, std::size_t n,
                     std::int32_t mode, double* distance, double* weight, MatchPair* out,
                     double* sum, LaneWidth width = LaneWidth::widest) {
    std::size_t k = from;
#if TREL_AVX_LANES
    if ((width == LaneWidth::widest || width == LaneWidth::four) && avxLanes()) {
        k = weighFours(pairs, k, n, mode, distance, weight, out, sum);
    }
#endif
    const std::size_t summed = k;
#if TREL_ALIGN_LANES
    if (width != LaneWidth::one) {
        for (; k + 2 <= n; k += 2) weighTwo(pairs, k, mode, distance + k, weight + k);
    }
#endif
    for (; k < n; ++k) {
        distance[k] = std::sqrt(pairs.squared[k]);
        weight[k] = pairWeightOf(pairs.area[k], pairs.refArea[k], pairs.axisRatio[k],
                                 pairs.refAxisRatio[k], pairs.angle[k], pairs.refAngle[k], mode);
    }
    // In a local: *sum might alias a pair's distance for all the compiler knows.
    double total = *sum;
    for (k = summed; k < n; ++k) {
        out[k].distance = distance[k];
        total = total + weight[k] * distance[k];
    }
    *sum = total;
}

// AlignedElement::align of elements from .. to-1 into out[from .. to-1], as many at a time as
// `width` says.
inline void alignAll(const PackedEnds& ends, const std::vector<Element>& elements, std::size_t from,
                     std::size_t to, const AffineTransform& t, const MatchSettings& s,
                     AlignedElement* out, LaneWidth width = LaneWidth::widest) {
    std::size_t i = from;
#if TREL_AVX_LANES
    if ((width == LaneWidth::widest || width == LaneWidth::four) && avxLanes()) {
        i = alignFours(ends, elements, i, to, t, s, out);
    }
#endif
#if TREL_ALIGN_LANES
    if (width != LaneWidth::one) {
        for (; i + 2 <= to; i += 2) alignTwo(ends, elements, i, t, s, out + i);
    }
#endif
    for (; i < to; ++i) out[i].align(elements[i], t, s);
}

}  // namespace trel
