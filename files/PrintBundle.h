// Many prints in one file, as the annotation page exports them (prints.json): each entry a
// print in the print file format (PrintFile.h) with the name of its own file beside it.
//
//   {"prints": [
//     {"print": "ind-007.json", "image": "/photos/ind-007.jpg",
//      "anchors": [[x, y], [x, y], [x, y]], "elements": [...]},
//     ...
//   ]}
//
// Reading never throws; a malformed bundle gives one error line, a malformed entry its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/Print.h"

namespace trel::files {

struct BundledPrint {
    std::string name;  // a plain file name ending in ".json": no folder, never "." or ".."
    Print print;
    std::string image;  // as the entry gives it; "" when it names none
};

struct BundleRead {
    std::vector<BundledPrint> prints;  // the well-formed entries, in file order
    std::vector<std::string> errors;   // one line per entry left out
    std::optional<std::string> error;  // set iff the file itself cannot be read: one line
};

BundleRead readPrintBundle(const std::string& path);

struct BundleWrite {
    std::size_t written = 0;
    std::vector<std::string> errors;  // one line per print not written
};

// Writes each print as `folder`/NAME (the folder is created if missing), naming its photograph
// relative to the folder where both lie under one root, else by its full path. A file that
// exists already is somebody's work: it is left as it is, with its line.
BundleWrite writeBundledPrints(const std::vector<BundledPrint>& prints, const std::string& folder);

}  // namespace trel::files
