#include "match/CompareArrays.h"

#include <algorithm>

#include "match/ComparePrints.h"
#include "model/PairCode.h"

namespace trel {

CompareResult compareArrays(const MatchSettings& settings, PrintArrays reference, PrintArrays probe,
                            std::int32_t* pairCodes, std::int32_t codeCapacity) {
    // The calling thread's block holds the settings of its last compare, which Java callers
    // read back after the call.
    MatchSettings::current() = settings;
    const Comparison comparison =
        comparePrints(settings, {reference.anchors, reference.count, reference.elements},
                      {probe.anchors, probe.count, probe.elements});

    // Every allocation lies behind us: from here on nothing can throw, so a call that fails
    // leaves the caller's arrays as they were.
    const std::int32_t capacity = std::max(codeCapacity, 0);
    std::fill(pairCodes, pairCodes + capacity, -1);
    const std::int32_t written =
        std::min(static_cast<std::int32_t>(comparison.pairs.size()), capacity);
    for (std::int32_t i = 0; i < written; ++i) {
        const MatchPair& pair = comparison.pairs[static_cast<std::size_t>(i)];
        pairCodes[i] = encodePairCode(pair.probeIndex, pair.refIndex);
    }
    // The axis ends of every record; the ninth double stays the caller's.
    auto writeBack = [](const std::vector<double>& from, double* to) {
        for (std::size_t k = 0; k < from.size(); k += kRecordSize) {
            std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(k), kAxisEndDoubles, to + k);
        }
    };
    writeBack(comparison.probe, probe.elements);
    writeBack(comparison.reference, reference.elements);
    return {comparison.score, written};
}

}  // namespace trel
