// Seeded random compares built to reach the corners of the search: centres on a coarse lattice
// (so that equal distances are common), shared and coincident centres, degenerate and
// zero-area elements, NaN and infinite coordinates, nearly collinear centres (wild triple
// transforms), and settings on and beyond their edges.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/MatchSettings.h"
#include "model/Print.h"
#include "tests/support/Bits.h"
#include "tests/support/Random.h"

namespace trel::test {

struct RandomCompare {
    MatchSettings settings;
    Print reference, probe;
    std::string describe() const;
};

// REQUIRES: maxProbe >= 0, maxReference >= 0.
inline RandomCompare randomCompare(std::uint64_t seed, std::int32_t maxProbe = 9,
                                   std::int32_t maxReference = 30) {
    Random random(seed);
    RandomCompare out;
    MatchSettings& s = out.settings;
    s.mode = random.pick(std::array<std::int32_t, 8>{0, 1, 1, 2, 2, 3, 7, -1});
    s.spreadFactor = random.chance(0.7)
                         ? random.pick(std::array<double, 5>{0.01, 0.05, 0.25, 1, 4})
                         : random.pick(std::array<double, 7>{0, -1, 10, 1e6, 1e12, kNaN, kInf});
    s.ratioTestFactor =
        random.chance(0.6)
            ? random.pick(std::array<double, 3>{1.5, 2, 1.25})
            : random.pick(std::array<double, 9>{1, 0.5, 0, -1, 9, kNaN, kInf, -kInf, 1e-300});
    s.minAreaRatio = random.chance(0.8) ? random.pick(std::array<double, 3>{0.5, 0.25, 0.8})
                                        : random.pick(std::array<double, 5>{0, -1, 1, 2, kNaN});
    s.maxAngleDiff = random.chance(0.8) ? random.pick(std::array<double, 3>{40, 20, 90})
                                        : random.pick(std::array<double, 4>{0, -1, 180, kNaN});
    s.minAxisRatio = random.chance(0.8) ? random.pick(std::array<double, 3>{0.666, 0.5, 0.9})
                                        : random.pick(std::array<double, 4>{0, 1, -1, kNaN});
    s.maxValueDiff = random.chance(0.8) ? random.pick(std::array<double, 3>{0.25, 0.5, 1})
                                        : random.pick(std::array<double, 5>{0, -1, 10, kNaN, kInf});

    // Coordinates: multiples of a step on a small lattice, or anywhere in a wider frame.
    const bool lattice = random.chance(0.7);
    const double step = random.pick(std::array<double, 4>{1, 0.5, 0.25, 2});
    // The widest frame puts centres beyond squared distance 1e9 of each other.
    const double frame = random.pick(std::array<double, 5>{20, 40, 100, 3e4, 1e5});
    auto coordinate = [&] {
        return lattice ? step * static_cast<double>(
                                    random.below(static_cast<std::size_t>(frame / step) + 1))
                       : frame * random.unit();
    };
    auto halfAxis = [&](double longest) {
        return lattice ? step * (static_cast<double>(
                                     random.below(static_cast<std::size_t>(longest / step) + 1)) -
                                 std::floor(longest / step / 2))
                       : longest * (random.unit() - 0.5);
    };
    auto special = [&](double v) {
        if (!random.chance(0.01)) return v;
        return random.pick(std::array<double, 5>{kNaN, kInf, -kInf, 1e300, -0.0});
    };
    auto element = [&](std::vector<double>& records) {
        const double cx = coordinate(), cy = coordinate();
        const double longest = random.pick(std::array<double, 3>{2, 6, 12});
        // A zero first axis makes the element degenerate; a zero second axis, area zero.
        const double h1x = random.chance(0.05) ? 0 : halfAxis(longest);
        const double h1y = random.chance(0.05) ? 0 : halfAxis(longest);
        const double h2x = random.chance(0.05) ? 0 : halfAxis(longest);
        const double h2y = random.chance(0.05) ? 0 : halfAxis(longest);
        const double value = random.chance(0.5)
                                 ? random.pick(std::array<double, 4>{0, 0.25, 0.5, 1})
                                 : random.unit();
        const double record[kRecordSize] = {special(cx + h1x), special(cy + h1y), special(cx - h1x),
                                            special(cy - h1y), special(cx + h2x), special(cy + h2y),
                                            special(cx - h2x), special(cy - h2y), special(value)};
        records.insert(records.end(), record, record + kRecordSize);
    };

    const std::int32_t referenceCount =
        static_cast<std::int32_t>(random.below(static_cast<std::size_t>(maxReference) + 1));
    for (std::int32_t i = 0; i < referenceCount; ++i) {
        if (i > 0 && random.chance(0.1)) {  // a second element on a centre already taken
            const std::size_t from = kRecordSize * random.below(static_cast<std::size_t>(i));
            std::vector<double> copy(
                out.reference.records.begin() + static_cast<std::ptrdiff_t>(from),
                out.reference.records.begin() + static_cast<std::ptrdiff_t>(from + kRecordSize));
            out.reference.records.insert(out.reference.records.end(), copy.begin(), copy.end());
        } else {
            element(out.reference.records);
        }
    }
    // The probe: copies of reference elements, shifted by a lattice step or not, and others.
    const std::int32_t probeCount =
        static_cast<std::int32_t>(random.below(static_cast<std::size_t>(maxProbe) + 1));
    const double shiftX = random.chance(0.5) ? 0 : step, shiftY = random.chance(0.5) ? 0 : -step;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        if (referenceCount > 0 && random.chance(0.6)) {
            // Mostly near its source; now and then at squared distance 1e9 (31600^2 + 1200^2)
            // or a little less or more, where only a huge limit reaches.
            const std::size_t from =
                kRecordSize * random.below(static_cast<std::size_t>(referenceCount));
            double dx = shiftX, dy = shiftY;
            if (random.chance(0.05)) {
                dx = random.pick(std::array<double, 3>{31600, 31599, 31601});
                dy = 1200;
            }
            for (std::size_t k = 0; k < kAxisEndDoubles; ++k) {
                out.probe.records.push_back(out.reference.records[from + k] +
                                            (k % 2 == 0 ? dx : dy));
            }
            out.probe.records.push_back(out.reference.records[from + kValueIndex]);
        } else if (i >= 2 && random.chance(0.3)) {  // nearly on the line of the last two centres
            // Copies: the records grow below.
            const auto last = out.probe.records.end();
            const std::vector<double> a(last - 2 * kRecordSize, last - kRecordSize),
                b(last - kRecordSize, last);
            const double t = random.pick(std::array<double, 3>{2, -1, 0.5});
            const double nudge = random.pick(std::array<double, 3>{0, 1e-13, 1e-7});
            for (std::size_t k = 0; k < kAxisEndDoubles; ++k) {
                out.probe.records.push_back(a[k] + t * (b[k] - a[k]) + nudge);
            }
            out.probe.records.push_back(b[kValueIndex]);
        } else {
            element(out.probe.records);
        }
    }

    // Anchors: a lattice triangle; the probe's the same, shifted, or anywhere (also collinear
    // or coincident, when the alignment falls back to the identity).
    for (double& a : out.reference.anchors) a = coordinate();
    switch (random.below(4)) {
        case 0:
            out.probe.anchors = out.reference.anchors;
            break;
        case 1:
            for (std::size_t k = 0; k < kAnchorDoubles; ++k)
                out.probe.anchors[k] = out.reference.anchors[k] + (k % 2 == 0 ? shiftX : shiftY);
            break;
        case 2:
            for (double& a : out.probe.anchors) a = coordinate();
            break;
        default:
            out.probe.anchors = {out.reference.anchors[0], out.reference.anchors[1],
                                 out.reference.anchors[0], out.reference.anchors[1],
                                 out.reference.anchors[2], out.reference.anchors[3]};
            break;
    }
    return out;
}

inline std::string RandomCompare::describe() const {
    return "mode " + std::to_string(settings.mode) + ", spread " +
           std::to_string(settings.spreadFactor) + ", ratio test " +
           std::to_string(settings.ratioTestFactor) + ", " + std::to_string(reference.count()) +
           " reference and " + std::to_string(probe.count()) + " probe elements";
}

}  // namespace trel::test
