#include "match/CompareArrays.h"

#include <algorithm>
#include <vector>

#include "match/Compare.h"
#include "model/FingerPrint.h"

namespace trel {

CompareResult compareArrays(const MatchSettings& settings, PrintArrays referenceArrays,
                            PrintArrays probeArrays, std::int32_t* pairCodes,
                            std::int32_t codeCapacity) {
    // Building a print derives its elements' shapes under the mode: settings come first.
    MatchSettings::current() = settings;

    FingerPrint reference(referenceArrays.anchors, referenceArrays.elements, referenceArrays.count);
    FingerPrint probe(probeArrays.anchors, probeArrays.elements, probeArrays.count);

    const std::size_t capacity = static_cast<std::size_t>(std::max(codeCapacity, 0));

    // The scoring may write one pair per probe element, anchors included, before it removes
    // duplicates: never give it less room than that, whatever the caller's capacity.
    std::vector<MatchPair> pairs(std::max(capacity, static_cast<std::size_t>(probe.count()) + 3));
    std::int32_t pairCount = 0;
    const bool compared = Compare::compareTwo(reference, probe, pairs.data(), &pairCount);

    // Every allocation lies behind us: from here on nothing can throw, so a call that fails
    // leaves the caller's arrays as they were.
    std::fill(pairCodes, pairCodes + capacity, -1);
    if (!compared) return {0.0, 0};

    const std::int32_t written = std::min(pairCount, static_cast<std::int32_t>(capacity));
    for (std::int32_t i = 0; i < written; ++i) {
        const MatchPair& pair = pairs[static_cast<std::size_t>(i)];
        // Signed 32-bit arithmetic that wraps rather than overflows.
        pairCodes[i] =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(pair.probeIndex) * 1000u +
                                      static_cast<std::uint32_t>(pair.refIndex));
    }
    probe.writeBack(probeArrays.elements);
    reference.writeBack(referenceArrays.elements);
    return {probe.score, written};
}

}  // namespace trel
