// A whole compare call decoded from a fuzzer's bytes: the settings and two prints whose element
// records are ellipses on a grid, copies of the other print's elements (so that they pair and
// the triplet search has work), or eight arbitrary numbers (NaN, infinities, zero-length axes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/HostileBytes.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::fuzz {

inline MatchSettings decodeSettings(HostileBytes& in) {
    MatchSettings s;
    s.mode = in.mode();
    s.spreadFactor = in.threshold(0.01);
    s.ratioTestFactor = in.threshold(1.5);
    s.minAreaRatio = in.threshold(0.5);
    s.maxAngleDiff = in.threshold(40.0);
    s.minAxisRatio = in.threshold(0.666);
    s.maxValueDiff = in.threshold(0.25);
    return s;
}

// `count` records; those of kind "copy" come from `model` when it has any, moved by `shift`.
inline Print decodePrint(HostileBytes& in, std::int32_t count, const Print* model) {
    Print print;
    const double shiftX = in.raw<std::int8_t>() / 4.0;
    const double shiftY = in.raw<std::int8_t>() / 4.0;
    if (model != nullptr && in.byte() < 192) {
        for (std::size_t k = 0; k < kAnchorDoubles; k += 2) {
            print.anchors[k] = model->anchors[k] + shiftX;
            print.anchors[k + 1] = model->anchors[k + 1] + shiftY;
        }
    } else {
        for (double& a : print.anchors) a = in.number();
    }

    for (std::int32_t i = 0; i < count; ++i) {
        std::array<double, kRecordSize> r{};
        const std::uint8_t kind = in.byte();
        if (kind % 4 == 2 && model != nullptr && model->count() > 0) {
            // A copy of a model element, moved with the anchors and jittered a little.
            const double* m =
                &model->records[kRecordSize * in.below(static_cast<std::uint32_t>(model->count()))];
            const double jx = in.raw<std::int8_t>() / 64.0;
            const double jy = in.raw<std::int8_t>() / 64.0;
            for (std::size_t k = 0; k < kAxisEndDoubles; k += 2) {
                r[k] = m[k] + shiftX + jx;
                r[k + 1] = m[k + 1] + shiftY + jy;
            }
            r[kValueIndex] = m[kValueIndex] + in.raw<std::int8_t>() / 512.0;
        } else if (kind % 4 == 3) {
            for (double& x : r) x = in.number();
        } else {
            // An ellipse: centre on the grid, first half-axis (ux, uy), second perpendicular
            // to it and `ratio` as long.
            const double cx = in.number();
            const double cy = in.number();
            const double ux = in.raw<std::int8_t>() / 8.0;
            const double uy = in.raw<std::int8_t>() / 8.0;
            const double ratio = in.byte() / 255.0;
            r = {cx - ux,         cy - uy,         cx + ux,
                 cy + uy,         cx + uy * ratio, cy - ux * ratio,
                 cx - uy * ratio, cy + ux * ratio, in.byte() / 64.0};
        }
        print.records.insert(print.records.end(), r.begin(), r.end());
    }
    return print;
}

}  // namespace trel::fuzz
