// Export: a catalogue file back to a folder of print files, each at its encounter path under
// the folder, and a manifest (manifest.csv: path, individual, image, the fields, the scope it
// was written with on every row, and one column per metadata key) that imports them again as
// they were. The prints are written in the shortest form that reads back to the same doubles,
// so export then import gives the same bits.
#pragma once

#include <cstddef>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/Scope.h"

namespace trel::catalogue {

// The manifest's name in an exported folder.
inline constexpr const char* kManifestName = "manifest.csv";

struct ExportCount {
    std::size_t encounters = 0;   // print files written
    std::size_t photographs = 0;  // photographs copied beside them
    std::size_t missing = 0;      // photographs named but not found, named as they were
};

// Writes every encounter of the catalogue at `cataloguePath` under `folder`, which must be
// missing or empty: an export never overwrites a file. Only the encounters in `scope` are
// written. Each encounter's photograph is copied in, so that the folder is the whole catalogue
// wherever it goes: one kept relative to the import root at the same relative path, one kept
// elsewhere beside its print file under the encounter's name ("ana/enc-2.json" with
// "/photos/IMG_7.JPG" gets "ana/enc-2.JPG"). A photograph that is not found is named as it
// was and counted.
Result<ExportCount> exportCatalogue(const std::string& cataloguePath, const std::string& folder,
                                    const Scope& scope = {});

}  // namespace trel::catalogue
