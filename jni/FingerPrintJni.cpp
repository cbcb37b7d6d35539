// The native side of the Java class FingerPrint: compareTwo.
//
// Wire format (every array is a Java primitive array, indices count from 0):
//
//   anchors   double[6]            x0 y0 x1 y1 x2 y2; probe anchor i is aligned onto reference
//                                  anchor i. Read only.
//   elements  double[9 * (n + 3)]  one record of nine doubles per element, record i at 9i:
//                                    [0..3] first axis  end 0 (x, y), end 1 (x, y)
//                                    [4..7] second axis end 0 (x, y), end 1 (x, y)
//                                    [8]    value
//                                  Records 0 .. n-1 are read (n = refCount or probeCount).
//                                  On return records 0 .. n+2 hold the axis ends [0..7] of the
//                                  print's elements, anchors first: record k (k < 3) is anchor
//                                  k four times over, record j + 3 is input element j; the
//                                  probe's in the reference's frame under the best alignment,
//                                  the reference's as they came in. [8] is never written.
//   pairCodes int[L], L >= probeCount + 3
//                                  entries 0 .. pairs-1: probeIndex * 1000 + refIndex in
//                                  ascending refIndex order, both indices counting the three
//                                  anchors first (index j + 3 is record j); 0 is the pair of
//                                  anchor 0 with anchor 0. Every later entry is -1.
//   result    the score: lower is better, 0 a perfect fit, +infinity when nothing paired, NaN
//             when the reference anchors' triangle cannot normalise it (its perimeter is 0,
//             infinite, NaN or too small to divide by), with one line on stderr.
//
// A call that the arrays cannot serve (a null array, anchors shorter than 6, a negative count,
// refCount above 997, an element array shorter than 9 * (count + 3), pairCodes shorter than
// probeCount + 3) or that fails (the JVM cannot provide an array, memory runs out) writes
// nothing into any array, writes one line on stderr and returns NaN: never a score that a
// caller ranking by lowest score could take for a match. No Java exception is raised.
//
// Calls from several threads may overlap: each call passes its own settings down.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include <jni.h>

// Generated from FingerPrint.java: a signature that drifts from Java fails to compile here.
#include "jni-headers/FingerPrint.h"

#include "jni/ArrayElements.h"
#include "jni/CompareArguments.h"
#include "match/CompareArrays.h"
#include "model/MatchSettings.h"
#include "model/Normalisation.h"
#include "model/Point.h"

static_assert(sizeof(jint) == sizeof(std::int32_t) && sizeof(jdouble) == sizeof(double));

namespace trel::jni {

namespace {

constexpr jdouble kNoScore = std::numeric_limits<jdouble>::quiet_NaN();

jdouble refuse(const char* what, const char* detail) {
    std::fprintf(stderr, "trel_compare: compareTwo %s: %s\n", what, detail);
    return kNoScore;
}

// A served call whose reference anchors cannot normalise a score returns NaN (match/
// ComparePrints.h); the line says why, as a refusal's does.
void warnIfUnnormalised(const jdouble* anchors) {
    const Point a0{anchors[0], anchors[1]}, a1{anchors[2], anchors[3]}, a2{anchors[4], anchors[5]};
    if (normalises(normalisationOf(a0, a1, a2))) return;
    const double perimeter =
        (distanceBetween(a0, a1) + distanceBetween(a0, a2)) + distanceBetween(a1, a2);
    std::fprintf(stderr,
                 "trel_compare: compareTwo scored NaN: the reference anchors' triangle has "
                 "perimeter %g, which cannot normalise a score\n",
                 perimeter);
}

std::int64_t lengthOf(JNIEnv* env, jarray array) {
    return array == nullptr ? kNullArray : std::int64_t{env->GetArrayLength(array)};
}

struct CompareCall {
    MatchSettings settings;
    jdoubleArray refAnchors;
    jint refCount;
    jdoubleArray refElements;
    jdoubleArray probeAnchors;
    jint probeCount;
    jdoubleArray probeElements;
    jintArray pairCodes;
};

jdouble compareTwo(JNIEnv* env, const CompareCall& call) {
    // Lengths first: a refused call has touched no array's elements.
    const CompareArguments arguments{
        lengthOf(env, call.refAnchors),   call.refCount,   lengthOf(env, call.refElements),
        lengthOf(env, call.probeAnchors), call.probeCount, lengthOf(env, call.probeElements),
        lengthOf(env, call.pairCodes)};
    if (const std::optional<std::string> reason = refusalReason(arguments)) {
        return refuse("refused", reason->c_str());
    }

    // Obtained one at a time: after a failed Get an OutOfMemoryError is pending, and then only
    // the releases of what was already obtained may follow.
    DoubleArrayElements refAnchors(env, call.refAnchors);
    if (!refAnchors) return refuse("failed", "the JVM could not provide refAnchors");
    DoubleArrayElements refElements(env, call.refElements);
    if (!refElements) return refuse("failed", "the JVM could not provide refElements");
    DoubleArrayElements probeAnchors(env, call.probeAnchors);
    if (!probeAnchors) return refuse("failed", "the JVM could not provide probeAnchors");
    DoubleArrayElements probeElements(env, call.probeElements);
    if (!probeElements) return refuse("failed", "the JVM could not provide probeElements");
    IntArrayElements pairCodes(env, call.pairCodes);
    if (!pairCodes) return refuse("failed", "the JVM could not provide pairCodes");

    jdouble score = kNoScore;
    try {
        // Nothing is written into the buffers when this throws, so the releases below copy
        // back what the arrays already held.
        score =
            compareArrays(call.settings,
                          PrintArrays{refAnchors.data(), call.refCount, refElements.data()},
                          PrintArrays{probeAnchors.data(), call.probeCount, probeElements.data()},
                          reinterpret_cast<std::int32_t*>(pairCodes.data()),
                          static_cast<std::int32_t>(arguments.pairCodes))
                .score;
        warnIfUnnormalised(refAnchors.data());
    } catch (const std::bad_alloc&) {
        score = refuse("failed", "out of memory");
    }

    refAnchors.release();
    refElements.release();
    probeAnchors.release();
    probeElements.release();
    pairCodes.release();
    return score;
}

}  // namespace

}  // namespace trel::jni

extern "C" JNIEXPORT jdouble JNICALL Java_FingerPrint_compareTwo(
    JNIEnv* env, jclass, jint mode, jdouble spreadFactor, jdouble ratioTestFactor,
    jdouble minAreaRatio, jdouble maxAngleDiff, jdouble minAxisRatio, jdouble maxValueDiff,
    jdoubleArray refAnchors, jint refCount, jdoubleArray refElements, jdoubleArray probeAnchors,
    jint probeCount, jdoubleArray probeElements, jintArray pairCodes) {
    try {
        trel::MatchSettings settings;
        settings.mode = mode;
        settings.spreadFactor = spreadFactor;
        settings.ratioTestFactor = ratioTestFactor;
        settings.minAreaRatio = minAreaRatio;
        settings.maxAngleDiff = maxAngleDiff;
        settings.minAxisRatio = minAxisRatio;
        settings.maxValueDiff = maxValueDiff;
        return trel::jni::compareTwo(env, {settings, refAnchors, refCount, refElements,
                                           probeAnchors, probeCount, probeElements, pairCodes});
    } catch (...) {
        // No C++ exception may unwind into the JVM.
        return trel::jni::refuse("failed", "unexpected error");
    }
}
