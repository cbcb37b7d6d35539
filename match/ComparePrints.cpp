#include "match/ComparePrints.h"

#include <cstdint>

#include "match/Compare.h"
#include "model/FingerPrint.h"

namespace trel {

Comparison comparePrints(const MatchSettings& settings, PrintView referenceView,
                         PrintView probeView) {
    FingerPrint reference(settings, referenceView.anchors, referenceView.records,
                          referenceView.count);
    FingerPrint probe(settings, probeView.anchors, probeView.records, probeView.count);

    // The scoring may write one pair per probe element, anchors included, before it removes
    // duplicates.
    std::vector<MatchPair> pairs(static_cast<std::size_t>(probe.count()) + kAnchorCount);
    std::int32_t pairCount = 0;
    Compare::compareTwo(settings, reference, probe, pairs.data(), &pairCount);
    pairs.resize(static_cast<std::size_t>(pairCount));

    Comparison out{probe.score, std::move(pairs), writeBackBuffer(referenceView),
                   writeBackBuffer(probeView)};
    reference.writeBack(out.reference.data());
    probe.writeBack(out.probe.data());
    return out;
}

}  // namespace trel
