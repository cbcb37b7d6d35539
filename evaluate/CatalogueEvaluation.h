// An evaluation over a loaded catalogue: its labelled probes, or leave-one-out over its
// encounters, each result named as the user knows the probe (its file, or the encounter's path)
// for the report. Call from one thread at a time per Identifier.
#pragma once

#include <cstddef>
#include <vector>

#include "catalogue/References.h"
#include "evaluate/Evaluation.h"
#include "evaluate/LabelledProbes.h"
#include "evaluate/Report.h"
#include "identify/Identify.h"
#include "model/MatchSettings.h"

namespace trel::evaluate {

struct CatalogueEvaluation {
    std::vector<ProbeResult> results;  // in probe order; fewer than `expected` iff stopped
    std::size_t expected = 0;          // the probes of the whole run
};

// Evaluates `labelled` against `references`, or, when it is null, each encounter of an
// individual seen at least twice against all the others (evaluateLeaveOneOut).
CatalogueEvaluation evaluateCatalogue(identify::Identifier& identifier,
                                      const MatchSettings& settings,
                                      const catalogue::References& references,
                                      const LabelledFiles* labelled,
                                      const EvaluateOptions& options = {});

}  // namespace trel::evaluate
