// A pair code names one correspondence in a single 32-bit integer: probeIndex * 1000 +
// refIndex, both indices counting the three anchor elements first. The limits below are the
// largest prints whose codes can be represented and decoded.
#pragma once

#include <cstdint>
#include <limits>

#include "model/Print.h"

namespace trel {

inline constexpr std::int32_t kPairCodeBase = 1000;

// A reference index must stay below the base; the largest is the element count + 2.
inline constexpr std::int32_t kMaxReferenceElements = kPairCodeBase - kAnchorCount;

// The largest probe whose every code, for any reference index below the base, fits in int32.
inline constexpr std::int32_t kMaxProbeElements =
    (std::numeric_limits<std::int32_t>::max() - (kPairCodeBase - 1)) / kPairCodeBase -
    (kAnchorCount - 1);

struct PairIndices {
    std::int32_t probeIndex;
    std::int32_t refIndex;
};

// Decodes when 0 <= refIndex < kPairCodeBase and 0 <= probeIndex <= kMaxProbeElements + 2.
// A larger probe index wraps around in 32 bits (two's complement) rather than overflowing, so
// that even a code that no longer decodes is the same on every platform.
constexpr std::int32_t encodePairCode(std::int32_t probeIndex, std::int32_t refIndex) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(probeIndex) *
                                         static_cast<std::uint32_t>(kPairCodeBase) +
                                     static_cast<std::uint32_t>(refIndex));
}

// REQUIRES: code >= 0.
constexpr PairIndices decodePairCode(std::int32_t code) {
    return {code / kPairCodeBase, code % kPairCodeBase};
}

}  // namespace trel
