// The typed compare: two print views in, the score, the pairs and both prints as the compare
// leaves them out. Identification, pictures and the tool call it; compareArrays is its flat
// form for the JNI export and gives the same bits.
//
// Pure: it reads nothing but its arguments and writes nothing but its result (the calling
// thread's MatchSettings are neither read nor changed), so calls on any threads may overlap.
#pragma once

#include <vector>

#include "match/CompareOptions.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel {

struct Comparison {
    double score;                   // lower is better, 0 a perfect fit, +inf without pairs; NaN
                                    // when the reference's anchors cannot normalise it
    std::vector<MatchPair> pairs;   // ascending refIndex; indices count the 3 anchors first
    std::vector<double> reference;  // writeBackSize(reference.count) doubles: the aligned
                                    // records, anchor records 0..2 first
    std::vector<double> probe;      // the same for the probe, in the reference's frame under
                                    // its best alignment
    bool finished = true;           // false iff options.stop or options.deadline cut it short
};

// Compares `probe` with `reference` under `settings`. Record k of `reference` and `probe` in
// the result holds, in its first eight doubles, the axis ends of element k of that print
// (anchor k for k < 3, input record k - 3 after), and in its ninth what the input's record k
// held there (0 beyond the input), exactly as compareArrays leaves a writeBackBuffer.
// The score is NaN (the positive quiet NaN) whenever the reference's anchor triangle cannot
// normalise it (model/Normalisation.h: its perimeter is 0, infinite, not a number or too small
// to divide by); the pairs and the records are those of the compare as it ran.
// `options` may spread the refinement over threads (the calling thread among them; with the
// default of one, none is started); the result is the same to the bit. A stop request or a
// deadline in `options` that cuts the refinement short gives finished false, score NaN (no
// caller can take it for a match) and the pairs and records of the anchor alignment; a
// comparison that runs to its end gives the same bits as without them.
// Throws std::length_error for a negative count, std::bad_alloc when memory runs out.
// REQUIRES: the views are as large as they state.
Comparison comparePrints(const MatchSettings& settings, PrintView reference, PrintView probe,
                         const CompareOptions& options = {});

}  // namespace trel
