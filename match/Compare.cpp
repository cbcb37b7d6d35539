#include "match/Compare.h"

#include <cstdio>

#include "match/Affine.h"
#include "match/AlignmentScorer.h"
#include "match/Refinement.h"
#include "match/Scoring.h"
#include "platform/Warning.h"

namespace trel {

namespace {

constexpr char kParameterErrorCaption[] = "Parameter error in Compare::compareTwo";

// The two references as signed 32-bit numbers, as the message has always shown them.
std::int32_t asNumber(const void* p) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

bool Compare::compareTwo(FingerPrint& reference, FingerPrint& probe, MatchPair* pairs,
                         std::int32_t* pairCount, const CompareOptions& options) {
    if (pairs == nullptr || pairCount == nullptr) {
        char text[100];
        std::snprintf(text, sizeof text, "Parameter error in Compare::compareTwo   %d  %d\n",
                      asNumber(pairs), asNumber(pairCount));
        platform::showWarning(text, kParameterErrorCaption);
        return false;
    }

    reference.addAnchors();
    probe.addAnchors();

    const Point* from = probe.anchors;
    const Point* to = reference.anchors;
    AffineTransform alignment;
    if (!estimateAffine(from[0].x, from[0].y, from[1].x, from[1].y, from[2].x, from[2].y, to[0].x,
                        to[0].y, to[1].x, to[1].y, to[2].x, to[2].y, &alignment)) {
        // Coincident or collinear probe anchors admit no transform: leave the probe in place.
        alignment = AffineTransform::identity();
    }
    probe.transformAll(&alignment);
    // One scorer, and so one index of the reference, for the anchor alignment and every triple.
    AlignmentScorer scorer(probe, reference);
    scoreAsItStands(scorer, probe, reference, pairs, pairCount, -kAnchorCount);
    refineByTriplets(scorer, probe, reference, pairs, pairCount, options);
    return true;
}

}  // namespace trel
