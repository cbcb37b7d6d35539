// Small builders for test prints: element records in the nine-double layout, anchors, and a
// guard that gives each test the default settings.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel::test {

// Six anchor doubles and element records, as a caller hands them over.
struct PrintData {
    std::array<double, 6> anchors{0, 0, 100, 0, 0, 100};
    std::vector<double> records;

    std::int32_t count() const { return static_cast<std::int32_t>(records.size() / 9); }

    PrintData& add(std::array<double, 8> axes, double value = 0.0) {
        records.insert(records.end(), axes.begin(), axes.end());
        records.push_back(value);
        return *this;
    }

    // An ellipse centred on (cx, cy): its first axis of length `first` along the direction
    // `degrees` + 90, its second of length `second` along `degrees`. With second < first the
    // element's angle is `degrees`. Axis-parallel directions keep every coordinate exact.
    PrintData& ellipse(double cx, double cy, double first, double second, double degrees,
                       double value = 0.0) {
        const double rad = degrees * kPi / 180.0;
        const double ux = std::cos(rad), uy = std::sin(rad);
        const double h1 = first / 2, h2 = second / 2;
        return add({cx + uy * h1, cy - ux * h1, cx - uy * h1, cy + ux * h1,  //
                    cx - ux * h2, cy - uy * h2, cx + ux * h2, cy + uy * h2},
                   value);
    }

    FingerPrint build() const { return FingerPrint(anchors.data(), records.data(), count()); }

    // Room for the write-back: the input records and three more.
    std::vector<double> writeBackArray() const {
        std::vector<double> out(records);
        out.resize(records.size() + 27, 0.0);
        return out;
    }
};

// Both prints with their anchors added and the probe, taken as already aligned, scored.
struct Scored {
    FingerPrint reference, probe;
    std::vector<MatchPair> pairs;
    std::int32_t count = 0;
    double score;

    Scored(const PrintData& ref, const PrintData& prb)
        : reference(ref.build()), probe(prb.build()) {
        reference.addAnchors();
        probe.addAnchors();
        pairs.resize(static_cast<std::size_t>(probe.count()));
        score = probe.scoreAgainst(reference, pairs.data(), &count, -3);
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

}  // namespace trel::test

namespace trel::test {

// Names a parameterised case after its `name` field.
struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& p) const {
        return p.param.name;
    }
};

}  // namespace trel::test
