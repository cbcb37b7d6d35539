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

// Writes every encounter of the catalogue at `cataloguePath` under `folder`, which must be
// missing or empty: an export never overwrites a file. Only the encounters in `scope` are
// written. Returns the number of print files.
Result<std::size_t> exportCatalogue(const std::string& cataloguePath, const std::string& folder,
                                    const Scope& scope = {});

}  // namespace trel::catalogue
