// Running an evaluation: labelled probes identified against a catalogue, or the catalogue's own
// encounters each identified against all the others (leave-one-out), giving each probe's
// outcome. The identifications run on the kept workers of one Identifier, the next probe begun
// while the last comparisons of one finish (Identifier::identifyEach); the outcomes are the
// same for every number of threads. Call from one thread at a time per Identifier.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "evaluate/ProbeOutcome.h"
#include "identify/Gallery.h"
#include "identify/Identify.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::evaluate {

struct LabelledProbe {
    PrintView print;
    std::optional<std::size_t> individual;  // its true individual; none: not in the catalogue
    std::size_t group = 0;  // compared only with prints of this group, where the gallery has them
};

struct EvaluateOptions {
    unsigned threads = 0;  // workers of the Identifier taking part; 0: all
    // Called on the calling thread with the comparisons finished and their total, as identify
    // calls its own progress.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Once requested, no further comparison starts; the probes not wholly compared get no
    // outcome.
    std::stop_token stop;
    // The longest one comparison may take, as IdentifyOptions::timeout: a reference given up
    // then ranks last for its probe. 0 (or below) for no limit.
    std::chrono::duration<double> timeout{0};
};

// REQUIRES: every probe's individual (when set) is below gallery.individualCount; the views
// are as large as they state. Returns one outcome per probe in probe order, fewer iff stopped.
// Where the gallery has groups, each probe is compared only with the prints of its group.
std::vector<ProbeOutcome> evaluateProbes(identify::Identifier& identifier,
                                         const MatchSettings& settings,
                                         const identify::Gallery& gallery,
                                         std::span<const LabelledProbe> probes,
                                         const EvaluateOptions& options = {});

struct LeaveOneOut {
    std::vector<std::size_t> probes;     // the encounters used as probes, ascending
    std::vector<ProbeOutcome> outcomes;  // outcomes[i] of encounter probes[i]
};

// Every encounter of an individual with at least two encounters, identified against every
// other encounter of the gallery (never against itself). Encounters of individuals seen once
// stay in the catalogue for the others to be compared with. Where the gallery has groups, an
// encounter is compared only with the others of its group, and is a probe only when its
// individual has another encounter there to be found; one of identify::kNoGroup (an
// encounter lacking a field the groups compare) is neither a probe nor compared with one.
LeaveOneOut evaluateLeaveOneOut(identify::Identifier& identifier, const MatchSettings& settings,
                                const identify::Gallery& gallery,
                                const EvaluateOptions& options = {});

}  // namespace trel::evaluate
