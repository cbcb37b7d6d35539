// A print as plain values, in the array layout every caller hands over: three anchor points
// (six doubles, x0 y0 x1 y1 x2 y2) and one record of nine doubles per element (the four axis
// ends, x and y each, first axis then second, then the value). Print owns its arrays;
// PrintView looks at arrays that someone else owns, which must outlive it. Nothing writes
// through a view, so views may be shared by threads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trel {

inline constexpr int kAnchorCount = 3;
inline constexpr int kAnchorDoubles = 2 * kAnchorCount;
inline constexpr int kRecordSize = 9;
// A record's first doubles are the four axis ends; the value follows them.
inline constexpr int kAxisEndDoubles = 8;
inline constexpr int kValueIndex = kAxisEndDoubles;

struct PrintView {
    const double* anchors;  // kAnchorDoubles doubles
    std::int32_t count;     // element records
    const double* records;  // kRecordSize * count doubles
};

struct Print {
    std::array<double, kAnchorDoubles> anchors{};
    std::vector<double> records;  // kRecordSize doubles per element

    std::int32_t count() const { return static_cast<std::int32_t>(records.size() / kRecordSize); }
    PrintView view() const { return {anchors.data(), count(), records.data()}; }
};

// Doubles in an element array that a compare writes back into: the print's records and one
// record more for each anchor, which the write-back puts first.
inline std::size_t writeBackSize(std::int32_t count) {
    return kRecordSize * (static_cast<std::size_t>(count) + kAnchorCount);
}

// A copy of the print's records with zeroed room for the anchor records of the write-back.
inline std::vector<double> writeBackBuffer(PrintView print) {
    std::vector<double> out(writeBackSize(print.count), 0.0);
    std::copy(print.records, print.records + kRecordSize * static_cast<std::size_t>(print.count),
              out.begin());
    return out;
}

}  // namespace trel
