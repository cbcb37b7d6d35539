// The compare driver: one whole comparison of a probe print against a reference print, under
// the settings it is given.
#pragma once

#include <cstdint>

#include "match/Affine.h"
#include "match/CompareOptions.h"
#include "match/Refinement.h"
#include "match/Scoring.h"
#include "model/AffineTransform.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel {

class Compare {
public:
    // Adds the anchors to both prints, aligns the probe onto the reference by its anchors
    // (the identity when the probe's anchors admit no transform), scores the alignment and
    // refines it by triplets. The probe's score is the result. Returns false, after a warning,
    // iff pairs or pairCount is null; nothing is touched then.
    // REQUIRES: both prints were built under `settings`; pairs has room for probe.count() + 3
    // entries; each pair of prints is compared once (the anchors are prepended on every call).
    // `options` may spread the refinement over threads (the result is the same to the bit) or
    // cut it short; `finished`, when given, is set to whether the refinement ran to its end.
    static bool compareTwo(const MatchSettings& settings, FingerPrint& reference,
                           FingerPrint& probe, MatchPair* pairs, std::int32_t* pairCount,
                           const CompareOptions& options = {}, bool* finished = nullptr);
};

// Carries the probe onto the reference by the transform of their anchors (the identity when
// the probe's anchors admit none). REQUIRES: both prints hold their anchors.
inline void alignByAnchors(const MatchSettings& settings, const FingerPrint& reference,
                           FingerPrint& probe) {
    const Point* from = probe.anchors;
    const Point* to = reference.anchors;
    AffineTransform alignment;
    if (!estimateAffine(from[0], from[1], from[2], to[0], to[1], to[2], &alignment)) {
        // Coincident or collinear probe anchors admit no transform: leave the probe in place.
        alignment = AffineTransform::identity();
    }
    probe.transformAll(&alignment, settings);
}

// The rest of a compare once the probe is aligned by the anchors and `scorer` built for it:
// the anchor alignment's scoring, then the refinement (with `storage`, when given).
// Returns true iff the refinement ran to its end.
template <class Scorer>
bool scoreAndRefine(Scorer& scorer, FingerPrint& probe, const FingerPrint& reference,
                    MatchPair* pairs, std::int32_t* pairCount, const CompareOptions& options,
                    detail::RefineStorage* storage = nullptr) {
    scoreWith(scorer, probe, reference, pairs, pairCount, -kAnchorCount);
    return refineWith(scorer, probe, reference, pairs, pairCount, options, storage);
}

// Compare::compareTwo past its argument check, with a Scorer (match/AlignmentScorer.h) built
// once for the aligned probe and serving both the anchor alignment's scoring and the
// refinement: the library's scorer, or the oracle's.
// Returns true iff the refinement ran to its end (refineWith: options.stop and
// options.deadline may cut it short).
// REQUIRES: pairs and pairCount are not null; as Compare::compareTwo otherwise.
template <class Scorer>
bool compareWith(const MatchSettings& settings, FingerPrint& reference, FingerPrint& probe,
                 MatchPair* pairs, std::int32_t* pairCount, const CompareOptions& options = {}) {
    reference.addAnchors();
    probe.addAnchors();
    alignByAnchors(settings, reference, probe);
    Scorer scorer(settings, probe, reference);
    return scoreAndRefine(scorer, probe, reference, pairs, pairCount, options);
}

}  // namespace trel
