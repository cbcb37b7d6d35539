#include "match/ComparePrints.h"

#include <cstdint>
#include <limits>

#include "match/Compare.h"
#include "model/FingerPrint.h"
#include "model/Normalisation.h"

namespace trel {

Comparison comparePrints(const MatchSettings& settings, PrintView referenceView,
                         PrintView probeView, const CompareOptions& options) {
    FingerPrint reference(settings, referenceView.anchors, referenceView.records,
                          referenceView.count);
    FingerPrint probe(settings, probeView.anchors, probeView.records, probeView.count);

    // The scoring may write one pair per probe element, anchors included, before it removes
    // duplicates.
    std::vector<MatchPair> pairs(static_cast<std::size_t>(probe.count()) + kAnchorCount);
    std::int32_t pairCount = 0;
    bool finished = false;
    Compare::compareTwo(settings, reference, probe, pairs.data(), &pairCount, options, &finished);
    pairs.resize(static_cast<std::size_t>(pairCount));

    // A reference triangle that cannot normalise leaves no number a caller could trust: 0, a
    // perfect fit, for an overflowing perimeter. Not a number ranks after every score; so does
    // the score of a comparison given up half-way.
    const double score = finished && normalises(reference.normFactor)
                             ? probe.score
                             : std::numeric_limits<double>::quiet_NaN();
    Comparison out{score, std::move(pairs), writeBackBuffer(referenceView),
                   writeBackBuffer(probeView), finished};
    reference.writeBack(out.reference.data());
    probe.writeBack(out.probe.data());
    return out;
}

}  // namespace trel
