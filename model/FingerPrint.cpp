#include "model/FingerPrint.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "model/Normalisation.h"

namespace trel {

namespace {

// Runs in the initialiser list, before the vector is sized; cast unchecked, -1 would become a huge
// size.
std::size_t checkedCount(std::int32_t count) {
    if (count < 0) throw std::length_error("FingerPrint: negative element count");
    return static_cast<std::size_t>(count);
}

// Element e as record `record` makes it. REQUIRES: e is a default element.
void fill(Element& e, const double* record, const MatchSettings& settings) {
    for (int k = 0; k < 4; ++k) e.axisEnds[k] = {record[2 * k], record[2 * k + 1]};
    e.value = record[kValueIndex];
    e.setCentreAndShape(settings);
}

// Element e as the anchor at p.
void makeAnchor(Element& anchor, const Point& p) {
    for (Point& end : anchor.axisEnds) end = p;
    anchor.center = p;
    anchor.area = 0.0;
    anchor.axisRatio = 1.0;
    anchor.angle = -1.0;
    anchor.value = -1.0;
}

}  // namespace

FingerPrint::FingerPrint(const MatchSettings& settings, const double* anchorArray,
                         const double* elements, std::int32_t n)
    : elts(checkedCount(n)) {
    for (int k = 0; k < kAnchorCount; ++k) {
        anchors[k] = {anchorArray[2 * k], anchorArray[2 * k + 1]};
    }
    for (std::size_t i = 0; i < elts.size(); ++i)
        fill(elts[i], elements + kRecordSize * i, settings);
    normFactor = normalisationOf(anchors[0], anchors[1], anchors[2]);
}

void FingerPrint::assignWithAnchors(const MatchSettings& settings, const double* anchorArray,
                                    const double* elements, std::int32_t n) {
    const std::size_t count = checkedCount(n);
    elts.assign(count + kAnchorCount, Element{});
    for (int k = 0; k < kAnchorCount; ++k) {
        anchors[k] = {anchorArray[2 * k], anchorArray[2 * k + 1]};
        makeAnchor(elts[static_cast<std::size_t>(k)], anchors[k]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        fill(elts[i + kAnchorCount], elements + kRecordSize * i, settings);
    }
    score = -1e9;
    normFactor = normalisationOf(anchors[0], anchors[1], anchors[2]);
    matchCount = -1;
}

const Element& FingerPrint::getElt(std::int32_t i) const {
    // Static, so the returned reference stays valid after the call.
    static const Element outOfRange{};
    if (i >= 0 && i < count()) return elts[static_cast<std::size_t>(i)];
    std::fprintf(stderr, "Parameter error in FingerPrint::getElt(int) i: %d  cnt: %d\n", i,
                 count());
    return outOfRange;
}

void FingerPrint::addAnchors() {
    std::vector<Element> withAnchors(elts.size() + kAnchorCount);
    for (int k = 0; k < kAnchorCount; ++k) {
        makeAnchor(withAnchors[static_cast<std::size_t>(k)], anchors[k]);
    }
    std::copy(elts.begin(), elts.end(), withAnchors.begin() + kAnchorCount);
    elts.swap(withAnchors);
}

void FingerPrint::transformAll(const AffineTransform* transform, const MatchSettings& settings) {
    if (transform == nullptr) return;
    for (Element& e : elts) e.applyTransform(transform, settings);
}

void FingerPrint::writeBack(double* out) const {
    for (std::size_t k = 0; k < elts.size(); ++k) {
        // Element 2 fills out[18] to out[25]; out[26], its value, stays.
        double* record = out + kRecordSize * k;
        for (int j = 0; j < 4; ++j) {
            record[2 * j] = elts[k].axisEnds[j].x;
            record[2 * j + 1] = elts[k].axisEnds[j].y;
        }
    }
}

}  // namespace trel
