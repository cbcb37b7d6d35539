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
    // Of leave-one-out, the encounters lacking a field that `--same` compares: neither probes
    // nor compared with one. (Labelled probes are compared only with encounters holding it.)
    std::size_t leftOut = 0;
};

// Evaluates `labelled` against `references`, or, when it is null, each encounter of an
// individual seen at least twice against all the others (evaluateLeaveOneOut). Under `same`'s
// `--same` fields, each probe is compared only with the encounters equal to it in them.
// REQUIRES: no labelled probe lacks such a field (sameProblem).
CatalogueEvaluation evaluateCatalogue(identify::Identifier& identifier,
                                      const MatchSettings& settings,
                                      const catalogue::References& references,
                                      const LabelledFiles* labelled,
                                      const EvaluateOptions& options = {},
                                      const catalogue::Scope& same = {});

}  // namespace trel::evaluate
