// Import: the print files of a folder (either layout of Sources.h) or of a manifest, added to
// a catalogue file in one transaction. Nothing is written unless every file is usable (or
// the unusable ones are to be skipped) and every encounter path is new to the catalogue; a
// catalogue file that the import had to create is removed again when it fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"

namespace trel::catalogue {

struct ImportOptions {
    std::optional<std::string> manifest;  // lists the encounters in place of the folder layout
    bool skipBad = false;  // leave unusable print files out (each reported) instead of refusing
};

struct ImportReport {
    std::size_t added = 0;
    std::vector<std::string> skipped;  // one line per print file left out (skipBad)
    std::vector<std::string> notes;    // what the listing passed over
};

// Imports `source` into the catalogue at `cataloguePath`, which is created if missing. The
// error names the first unusable file and its fault, or what the catalogue refused.
Result<ImportReport> importCatalogue(const std::string& source, const std::string& cataloguePath,
                                     const ImportOptions& options = {});

}  // namespace trel::catalogue
