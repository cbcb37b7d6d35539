#include "synth/SyntheticPhoto.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "photos/PhotoModule.h"

namespace trel::synth {

PhotoFrame photoFrame(const Print& print, double margin) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    auto add = [&](double x, double y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    for (std::size_t i = 0; i < kAnchorCount; ++i)
        add(print.anchors[2 * i], print.anchors[2 * i + 1]);
    for (std::size_t r = 0; r + kRecordSize <= print.records.size(); r += kRecordSize) {
        for (std::size_t k = 0; k < 8; k += 2) add(print.records[r + k], print.records[r + k + 1]);
    }
    const double shiftX = std::max(0.0, std::ceil(margin - minX));
    const double shiftY = std::max(0.0, std::ceil(margin - minY));
    // A size beyond int (coordinates of 2^31 and more) saturates rather than wrap.
    auto pixels = [](double extent) {
        const double whole = std::ceil(extent);
        return whole < static_cast<double>(std::numeric_limits<int>::max())
                   ? static_cast<int>(whole)
                   : std::numeric_limits<int>::max();
    };
    return {shiftX, shiftY, pixels(maxX + shiftX + margin), pixels(maxY + shiftY + margin)};
}

Print shifted(const Print& print, double dx, double dy) {
    auto hundredths = [](double v) { return std::round(v * 100.0) / 100.0; };
    // The copy carries over the values, which the loops below leave alone.
    Print out = print;
    for (std::size_t i = 0; i < kAnchorCount; ++i) {
        out.anchors[2 * i] = hundredths(print.anchors[2 * i] + dx);
        out.anchors[2 * i + 1] = hundredths(print.anchors[2 * i + 1] + dy);
    }
    for (std::size_t r = 0; r + kRecordSize <= out.records.size(); r += kRecordSize) {
        for (std::size_t k = 0; k < 8; k += 2) {
            out.records[r + k] = hundredths(print.records[r + k] + dx);
            out.records[r + k + 1] = hundredths(print.records[r + k + 1] + dy);
        }
    }
    return out;
}

std::optional<std::string> writeSyntheticPhoto(const std::string& path, const Print& print,
                                               int width, int height, std::uint64_t seed,
                                               const PhotoRealism& realism) {
    const photos::Loaded& module = photos::photoModule();
    if (module.table == nullptr) return module.error;
    return module.table->writeSyntheticPhoto(path, print, width, height, seed, realism);
}

}  // namespace trel::synth
