// One print: three anchor points, its elements and the outcome of its last scoring.
//
// A print is built from arrays in the Java layout (see below), gains its anchors as elements
// 0 to 2 through addAnchors, is transformed and scored, and writes its axis ends back. Copies
// are deep. Building and transforming a print shape its elements under the settings they are
// given; nothing here reads the thread's settings block. Its scoring (anchorSpread,
// scoreAgainst, removeDuplicatePairs) is in match/Scoring.h.
//
// Anchor array: six doubles, x0 y0 x1 y1 x2 y2.
// Element array: nine doubles per element, record i at 9i .. 9i+8: the four axis ends
// (x, y each; first axis, then second axis), then the value (model/Print.h).
#pragma once

#include <cstdint>
#include <vector>

#include "model/AffineTransform.h"
#include "model/Element.h"
#include "model/MatchSettings.h"
#include "model/Point.h"
#include "model/Print.h"

namespace trel {

class FingerPrint {
public:
    // The elements shaped under `settings`.
    // REQUIRES: anchors holds 6 doubles, elements 9 * count doubles.
    // Throws std::length_error for a negative count, std::bad_alloc when memory runs out.
    FingerPrint(const MatchSettings& settings, const double* anchors, const double* elements,
                std::int32_t count);

    std::int32_t count() const { return static_cast<std::int32_t>(elts.size()); }

    // Element i, or (after one line on stderr) a default element when i is out of range.
    const Element& getElt(std::int32_t i) const;

    // Prepends the three anchor elements; the compare driver calls it once per print.
    void addAnchors();

    // Makes this print what the constructor and then addAnchors make of the same arguments, in
    // its own storage: nothing is allocated where it held as many elements before.
    // Throws as the constructor does.
    void assignWithAnchors(const MatchSettings& settings, const double* anchors,
                           const double* elements, std::int32_t count);

    // Applies the transform to every element, anchors included, shaping them under
    // `settings`. Null: nothing happens.
    void transformAll(const AffineTransform* transform, const MatchSettings& settings);

    // Writes the axis ends of every element into records 0 .. count()-1 of `out`; the ninth
    // double of each record is left as it was.
    // REQUIRES: out has room for 9 * count() doubles (the last one is not touched).
    void writeBack(double* out) const;

    std::vector<Element> elts;
    Point anchors[kAnchorCount];
    double score = -1e9;           // of the last scoring; -1e9 until first scored
    double normFactor;             // 10000 / perimeter of the anchor triangle
    std::int32_t matchCount = -1;  // pairs of the last scoring; -1 until first scored
};

}  // namespace trel
