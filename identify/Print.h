// A print in the array layout of compareArrays: three anchors and element records of nine
// doubles (the four axis ends, x and y each, first axis then second, then the value). Print
// owns its arrays; PrintView looks at arrays that someone else owns, which must outlive it.
// Both are plain values; nothing writes through a view, so views may be shared by threads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace trel {

struct PrintView {
    const double* anchors;  // 6 doubles: x0 y0 x1 y1 x2 y2
    std::int32_t count;     // element records
    const double* records;  // 9 * count doubles
};

struct Print {
    std::array<double, 6> anchors{};
    std::vector<double> records;  // 9 doubles per element

    std::int32_t count() const { return static_cast<std::int32_t>(records.size() / 9); }
    PrintView view() const { return {anchors.data(), count(), records.data()}; }
};

}  // namespace trel
