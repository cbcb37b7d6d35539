// The whole compare call on plain arrays in the Java layout, for the JNI export: store the
// settings, compare (comparePrints), encode the pairs, write the axis ends back. Identification,
// pictures and the tool call comparePrints itself; the results are the same to the last bit.
//
// Anchor array: six doubles, x0 y0 x1 y1 x2 y2.
// Element array: nine doubles per record: the four axis ends (x, y each; first axis, then
// second axis), then the value. Records 0 .. count-1 are read. On return records 0 .. count+2
// hold the elements' axis ends (the anchor elements at 0 to 2, input record j at j + 3; the
// probe in the reference's frame under its best alignment); the ninth double of every record
// is untouched.
// Pair code: probeIndex * 1000 + refIndex, both counting the three anchor elements first
// (model/PairCode.h).
#pragma once

#include <cstdint>

#include "model/MatchSettings.h"
#include "model/PairCode.h"
#include "model/Print.h"

namespace trel {

struct PrintArrays {
    const double* anchors;  // 6 doubles
    std::int32_t count;     // element records to read
    double* elements;       // writeBackSize(count) doubles
};

struct CompareResult {
    double score;            // as comparePrints: lower is better, 0 a perfect fit, +inf
                             // without pairs, NaN when the reference's anchors cannot
                             // normalise it
    std::int32_t pairCount;  // codes written to the start of pairCodes
};

// Stores `settings` as the calling thread's MatchSettings and compares `probe` against
// `reference`. pairCodes[0 .. pairCount-1] receive the codes in ascending refIndex order; the
// remaining entries up to codeCapacity receive -1. Codes beyond codeCapacity are dropped.
// Throws std::bad_alloc when memory runs out (std::length_error for a negative count), always
// before it has written into any of the caller's arrays.
// REQUIRES: the arrays are as large as stated above; counts are 0 or more; reference.count is
// at most kMaxReferenceElements for the codes to decode, probe.count at most
// kMaxProbeElements for them to fit in int32 (model/PairCode.h).
CompareResult compareArrays(const MatchSettings& settings, PrintArrays reference, PrintArrays probe,
                            std::int32_t* pairCodes, std::int32_t codeCapacity);

}  // namespace trel
