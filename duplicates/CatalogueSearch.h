// The duplicate search over a loaded catalogue: findDuplicates on its encounters, the pairs
// found named by their encounters and individuals and sorted best first (DuplicateRows.h), as
// they are written out. Call from one thread at a time per Identifier.
#pragma once

#include <string>
#include <vector>

#include "catalogue/References.h"
#include "duplicates/DuplicateRows.h"
#include "duplicates/Duplicates.h"
#include "identify/Identify.h"
#include "model/MatchSettings.h"

namespace trel::duplicates {

struct CatalogueSearch {
    DuplicateSearch found;           // the pairs by catalogue position, and the counts
    std::vector<DuplicateRow> rows;  // the same pairs by name, best first; empty iff stopped
    PartStamp stamp;                 // which part of which search this is (DuplicateRows.h)
    // Encounters lacking a field that `--same` compares, compared with none.
    std::size_t leftOut = 0;
};

// Searches `references` under `options`, comparing only encounters equal in `same`'s `--same`
// fields; every row states `same`'s text, the scope of the whole search. A stopped search names
// no rows: the rows not searched own pairs of their own, so what was found is not the answer.
CatalogueSearch searchCatalogue(identify::Identifier& identifier, const MatchSettings& settings,
                                const catalogue::References& references,
                                const DuplicateOptions& options, const catalogue::Scope& same = {});

}  // namespace trel::duplicates
