// The two prints a compare or render command names: read, checked, or one error line.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "tool/PrintFile.h"

namespace trel::tool {

struct PrintPair {
    Print reference;
    Print probe;
};

// Reads both files. On a malformed file, or a reference too large for its pair codes, writes
// the one line that names the file and the fault to `err` and returns nothing.
std::optional<PrintPair> readPrintPair(const std::string& referencePath,
                                       const std::string& probePath, std::ostream& err);

}  // namespace trel::tool
