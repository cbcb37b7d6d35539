// Comparing results to the bit, and the special values the hostile cases use.
#pragma once

#include <cstring>
#include <limits>
#include <vector>

#include "model/Print.h"

namespace trel::test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns true iff a and b are the same bits: NaN equals the same NaN, 0 differs from -0.
inline bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Returns true iff both hold the same number of elements with the same bytes. For elements
// without padding (doubles, ints, MatchPair, Element).
template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Returns true iff both prints hold the same anchors and records, bit for bit.
inline bool sameBits(const Print& a, const Print& b) {
    return std::memcmp(a.anchors.data(), b.anchors.data(), sizeof a.anchors) == 0 &&
           sameBits(a.records, b.records);
}

}  // namespace trel::test
