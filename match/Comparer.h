// Compares one probe with reference after reference, each compare giving what comparePrints
// gives for that pair (the score and the pairs; not the records), in storage kept from one
// compare to the next: once it has compared prints as large, a compare of the catalogue's small
// prints allocates nothing. For the many compares of identification and of the duplicate search,
// one per worker thread; for one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "match/AlignmentScorer.h"
#include "match/CompareOptions.h"
#include "match/Refinement.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel {

class Comparer {
public:
    struct Result {
        double score;                      // comparePrints's
        std::span<const MatchPair> pairs;  // comparePrints's; valid until the next compare
        bool finished;                     // comparePrints's
    };

    Comparer() = default;
    Comparer(const Comparer&) = delete;
    Comparer& operator=(const Comparer&) = delete;

    // The probe and the settings of the compares that follow, its print made ready once.
    // Throws std::length_error for a negative count.
    // REQUIRES: the view is as large as it states.
    void setProbe(const MatchSettings& settings, PrintView probe);

    // comparePrints(settings, reference, probe, options) for the settings and probe last set.
    // Throws std::length_error for a negative count.
    // REQUIRES: setProbe was called; the view is as large as it states.
    Result compare(PrintView reference, const CompareOptions& options = {});

private:
    // The scorer refers to these, which therefore stay in place once made.
    MatchSettings settings_;
    std::optional<FingerPrint> probe_;      // as set, anchors included
    std::optional<FingerPrint> aligned_;    // the probe of the compare in progress
    std::optional<FingerPrint> reference_;  // the reference of the compare in progress
    std::optional<AlignmentScorer> scorer_;
    std::vector<MatchPair> pairs_;
    detail::RefineStorage refinement_;
};

}  // namespace trel
