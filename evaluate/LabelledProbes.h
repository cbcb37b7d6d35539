// The probes of an evaluation on labelled data: a folder of print files and a truth file that
// names each probe's individual in the catalogue (null for an animal not in it), matched up
// and checked before any comparison starts. Plain functions over the file system; safe on any
// thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/EncounterFields.h"
#include "catalogue/References.h"
#include "catalogue/Scope.h"
#include "evaluate/Evaluation.h"
#include "model/Print.h"

namespace trel::evaluate {

struct LabelledFiles {
    std::vector<std::string> names;  // the probe files, in name order
    std::vector<Print> prints;
    std::vector<std::optional<std::size_t>> individuals;  // the catalogue's numbering
    std::vector<catalogue::EncounterFields> fields;       // from the probes' print files

    // The probes as evaluateProbes takes them; they look at `prints`.
    std::vector<LabelledProbe> probes() const;
};

struct LabelledRead {
    std::optional<LabelledFiles> files;  // set iff every probe is usable and labelled
    std::string error;                   // otherwise one line naming the file and the fault
    // One line for each probe that is itself an encounter of the catalogue (so it will find
    // itself); given with the error too, for the probes read before it.
    std::vector<std::string> warnings;
};

// Reads the print files in `probesFolder` (catalogue::listEntries) and labels each from the
// truth file at `truthPath`, whose probe paths start at its own folder. Refuses a folder that
// cannot be listed or holds no print file, a probe the truth does not name, an individual the
// catalogue does not hold, a file that is no print, a field of a print file that does not
// parse (catalogue::fieldsFromProperties) and a probe too large for its pair codes. `scope`,
// the text of the scope `references` were cut to ("" for none), is named when an individual
// is missing, since it may well be in the catalogue outside the scope.
LabelledRead readLabelledProbes(const std::string& probesFolder, const std::string& truthPath,
                                const catalogue::References& references,
                                const std::string& scope = "");

// Returns "" or, for the first probe that lacks a field `scope`'s `--same` compares, its line:
// "FILE: the probe has no side, which --same side compares".
std::string sameProblem(const LabelledFiles& probes, const catalogue::Scope& scope);

}  // namespace trel::evaluate
