// Pair codes at the edge of int32: every code of the largest probe the limit lets through
// decodes back, and one element more would wrap, as the campaign's probe of 2,147,490 elements
// did from probe index 2,147,484 on. Reached by the arithmetic alone, without such a probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "model/PairCode.h"

namespace trel {
namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int64_t wideCode(std::int64_t probeIndex, std::int64_t refIndex) {
    return probeIndex * kPairCodeBase + refIndex;
}

TEST(PairCode, TheProbeLimitIsTheLargestWhoseCodesAllFit) {
    // A probe of kMaxProbeElements elements has indices up to kMaxProbeElements + 2.
    const std::int32_t lastIndex = kMaxProbeElements + kAnchorCount - 1;
    for (std::int32_t refIndex = 0; refIndex < kPairCodeBase; ++refIndex) {
        ASSERT_LE(wideCode(lastIndex, refIndex), kInt32Max) << refIndex;
        const PairIndices back = decodePairCode(encodePairCode(lastIndex, refIndex));
        ASSERT_EQ(back.probeIndex, lastIndex);
        ASSERT_EQ(back.refIndex, refIndex);
    }
    // One element more, and its last codes no longer fit.
    EXPECT_GT(wideCode(lastIndex + 1, kPairCodeBase - 1), kInt32Max);
    EXPECT_EQ(kMaxProbeElements, 2147480);
    // The first probe index whose codes all wrap, whatever the reference index.
    EXPECT_GT(wideCode(2147484, 0), kInt32Max);
    EXPECT_LE(wideCode(2147483, 0), kInt32Max);
}

}  // namespace
}  // namespace trel
