#include "match/ComparePrints.h"

#include <cstdint>
#include <limits>

#include "match/Compare.h"
#include "model/FingerPrint.h"
#include "model/Normalisation.h"

namespace trel {
namespace {

// The calling thread's settings block holds `settings` while it lives and what it held before
// once it goes, on every path.
class SettingsInUse {
public:
    explicit SettingsInUse(const MatchSettings& settings) : saved_(MatchSettings::current()) {
        MatchSettings::current() = settings;
    }
    ~SettingsInUse() { MatchSettings::current() = saved_; }
    SettingsInUse(const SettingsInUse&) = delete;
    SettingsInUse& operator=(const SettingsInUse&) = delete;

private:
    const MatchSettings saved_;
};

}  // namespace

Comparison comparePrints(const MatchSettings& settings, PrintView referenceView,
                         PrintView probeView) {
    const SettingsInUse inUse(settings);
    // Building a print derives its elements' shapes under the mode: settings come first.
    FingerPrint reference(referenceView.anchors, referenceView.records, referenceView.count);
    FingerPrint probe(probeView.anchors, probeView.records, probeView.count);

    // The scoring may write one pair per probe element, anchors included, before it removes
    // duplicates.
    std::vector<MatchPair> pairs(static_cast<std::size_t>(probe.count()) + kAnchorCount);
    std::int32_t pairCount = 0;
    Compare::compareTwo(reference, probe, pairs.data(), &pairCount);
    pairs.resize(static_cast<std::size_t>(pairCount));

    // A reference triangle that cannot normalise leaves no number a caller could trust: 0, a
    // perfect fit, for an overflowing perimeter. Not a number ranks after every score.
    const double score =
        normalises(reference.normFactor) ? probe.score : std::numeric_limits<double>::quiet_NaN();
    Comparison out{score, std::move(pairs), writeBackBuffer(referenceView),
                   writeBackBuffer(probeView)};
    reference.writeBack(out.reference.data());
    probe.writeBack(out.probe.data());
    return out;
}

}  // namespace trel
