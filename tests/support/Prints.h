// Hand-made test prints (trel::Print, model/Print.h): the test anchors, element records built
// from axes or ellipses, prints built and scored, and a guard that gives each test the default
// settings.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "match/Scoring.h"
#include "model/Element.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::test {

// A print with the anchors of the hand-made cases, (0, 0), (100, 0), (0, 100), and no
// elements: the longest squared anchor side is 20000, so the limit is 20000 x spreadFactor.
inline Print blankPrint() {
    Print print;
    print.anchors = {0, 0, 100, 0, 0, 100};
    return print;
}

// Appends the record of the axis ends `axes` (first axis, then second, x and y each) and
// `value`.
inline Print& addElement(Print& print, const std::array<double, kAxisEndDoubles>& axes,
                         double value = 0.0) {
    print.records.insert(print.records.end(), axes.begin(), axes.end());
    print.records.push_back(value);
    return print;
}

// Appends an ellipse centred on (cx, cy): its first axis of length `first` along the direction
// `degrees` + 90, its second of length `second` along `degrees`. With second < first the
// element's angle is `degrees`. Axis-parallel directions keep every coordinate exact.
inline Print& addEllipse(Print& print, double cx, double cy, double first, double second,
                         double degrees, double value = 0.0) {
    const double rad = degrees * kPi / 180.0;
    const double ux = std::cos(rad), uy = std::sin(rad);
    const double h1 = first / 2, h2 = second / 2;
    return addElement(print,
                      {cx + uy * h1, cy - ux * h1, cx - uy * h1, cy + ux * h1,  //
                       cx - ux * h2, cy - uy * h2, cx + ux * h2, cy + uy * h2},
                      value);
}

// `n` ellipses 30 apart on a square lattice inside a large anchor triangle: compared with itself
// every element pairs with its copy, so the refinement tries all C(n + 3, 3) triples, the most
// work a print of n elements can give it.
inline Print latticePrint(std::int32_t n) {
    std::int32_t side = 1;
    while (side * side < n) ++side;
    const double extent = 30.0 * side + 80;
    Print print;
    print.anchors = {0, 0, extent, 0, 0, extent};
    for (std::int32_t i = 0; i < n; ++i) {
        addEllipse(print, 40 + 30.0 * (i % side), 40 + 30.0 * (i / side), 12, 6, 90.0 * (i % 2));
    }
    return print;
}

// The print as the library holds it, its elements shaped under `settings` (by default the
// calling thread's block, which the tests set).
inline FingerPrint buildPrint(const Print& print,
                              const MatchSettings& settings = MatchSettings::current()) {
    return FingerPrint(settings, print.anchors.data(), print.records.data(), print.count());
}

// Both prints with their anchors added and the probe, taken as already aligned, scored under
// the calling thread's settings.
struct Scored {
    FingerPrint reference, probe;
    std::vector<MatchPair> pairs;
    std::int32_t count = 0;
    double score;

    Scored(const Print& ref, const Print& prb)
        : reference(buildPrint(ref)), probe(buildPrint(prb)) {
        reference.addAnchors();
        probe.addAnchors();
        pairs.resize(static_cast<std::size_t>(probe.count()));
        score = scoreAgainst(MatchSettings::current(), probe, reference, pairs.data(), &count,
                             -kAnchorCount);
    }
};

// Each test starts from the default settings of its thread and leaves them so.
class DefaultSettings {
public:
    DefaultSettings() { MatchSettings::current() = MatchSettings{}; }
    ~DefaultSettings() { MatchSettings::current() = MatchSettings{}; }
};

inline MatchSettings withMode(std::int32_t mode) {
    MatchSettings s;
    s.mode = mode;
    return s;
}

// Names a parameterised case after its `name` field.
struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& p) const {
        return p.param.name;
    }
};

}  // namespace trel::test
