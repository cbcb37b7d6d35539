// A catalogue on disk: a folder of print files, or a JSON file listing them. Lists the
// entries and reads them, keeping the prints that are usable and one error line for each one
// that is not. Plain functions over the file system; safe on any thread.
//
// Folder: every entry ending in ".json" directly in it but its subfolders, in byte order of the
// names; an entry that is no regular file (a FIFO, a dangling link) is skipped when it is read.
// List file: a JSON array of paths, in its order; relative paths start at the list's folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tool/PrintFile.h"

namespace trel::tool {

struct CatalogueEntry {
    std::string name;  // as shown: the file name in the folder, or the path as listed
    std::string path;  // as opened
};

struct CatalogueListing {
    std::optional<std::vector<CatalogueEntry>> entries;  // set iff the catalogue could be listed
    std::string error;                                   // otherwise one line
};

struct LoadedCatalogue {
    std::vector<CatalogueEntry> entries;  // the usable ones, in catalogue order
    std::vector<PrintFile> prints;        // prints[i] read from entries[i]
    std::vector<std::string> errors;      // one line per skipped entry, in catalogue order
};

// Lists the folder or the list file at `path`.
CatalogueListing listCatalogue(const std::string& path);

// Reads every entry. An entry is skipped, with its line, when its file cannot be read (it is
// not a regular file, or larger than the input limit) or parsed, or when it holds more elements
// than a reference may (997, so that pair codes can name them).
LoadedCatalogue loadCatalogue(const std::vector<CatalogueEntry>& entries);

}  // namespace trel::tool
