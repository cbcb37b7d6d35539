// The two prints a compare or render command names: read, checked, or one error line; and the
// limits on the size of a print that pair codes set.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "files/PrintFile.h"

namespace trel::files {

struct PrintPair {
    Print reference;
    Print probe;
    // The photographs the files name, openable from here; empty where a file names none.
    std::string referenceImage;
    std::string probeImage;
};

// Reads both files. On a malformed file, or a print too large for its pair codes, writes the
// one line that names the file and the fault to `err` and returns nothing.
std::optional<PrintPair> readPrintPair(const std::string& referencePath,
                                       const std::string& probePath, std::ostream& err);

// The error line for a reference print of `count` elements read from `path`, if pair codes
// cannot name its elements (more than kMaxReferenceElements).
std::optional<std::string> referenceTooLarge(const std::string& path, std::int32_t count);

// The error line for a probe print of `count` elements read from `path`, if its pair codes
// cannot be represented in 32 bits (more than kMaxProbeElements).
std::optional<std::string> probeTooLarge(const std::string& path, std::int32_t count);

}  // namespace trel::files
