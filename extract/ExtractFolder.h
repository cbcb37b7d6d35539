// Many photographs into a folder of print files: NAME.json for the photograph NAME.jpg, naming
// its photograph relative to the folder (or by its full path), complete when the options give
// the anchors and a print of proposals otherwise (files/PrintFile.h). A photograph that cannot
// be read, or whose name another one took, is refused with its line; the others are written.
// Plain functions over the file system; one call per folder at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "extract/Extraction.h"

namespace trel::extract {

struct WrittenPrint {
    std::string file;  // the print file written
    std::int32_t elements = 0;
    bool anchored = false;
    std::size_t leftOut[kLeftOutReasons]{};
};

struct FolderRun {
    std::optional<std::string> error;  // set iff the folder cannot be made: one line
    std::vector<WrittenPrint> written;
    std::vector<std::string> refused;  // one line per photograph or argument left out
};

// `arguments` are photographs or folders of them (PhotoList.h).
FolderRun extractIntoFolder(const std::vector<std::string>& arguments, const std::string& folder,
                            const ExtractOptions& options);

}  // namespace trel::extract
