#include "match/Comparer.h"

#include <limits>

#include "match/Compare.h"
#include "model/Normalisation.h"

namespace trel {

void Comparer::setProbe(const MatchSettings& settings, PrintView probe) {
    FingerPrint print(settings, probe.anchors, probe.records, probe.count);
    print.addAnchors();
    settings_ = settings;
    probe_ = std::move(print);
}

Comparer::Result Comparer::compare(PrintView referenceView, const CompareOptions& options) {
    // The steps of compareWith, on prints and a scorer made again in place.
    if (reference_) {
        reference_->assignWithAnchors(settings_, referenceView.anchors, referenceView.records,
                                      referenceView.count);
    } else {
        reference_.emplace(settings_, referenceView.anchors, referenceView.records,
                           referenceView.count);
        reference_->addAnchors();
    }
    if (aligned_) {
        *aligned_ = *probe_;
    } else {
        aligned_.emplace(*probe_);
    }
    alignByAnchors(settings_, *reference_, *aligned_);
    if (!scorer_) {
        scorer_.emplace(settings_, *aligned_, *reference_);
    } else {
        scorer_->rebind();
    }
    // As comparePrints: room for a pair per probe element, anchors included.
    pairs_.resize(static_cast<std::size_t>(aligned_->count()));
    std::int32_t pairCount = 0;
    const bool finished = scoreAndRefine(*scorer_, *aligned_, *reference_, pairs_.data(),
                                         &pairCount, options, &refinement_);
    const double score = finished && normalises(reference_->normFactor)
                             ? aligned_->score
                             : std::numeric_limits<double>::quiet_NaN();
    return {score, {pairs_.data(), static_cast<std::size_t>(pairCount)}, finished};
}

}  // namespace trel
