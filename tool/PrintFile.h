// A print as a file people can read and write: JSON with three anchors and a list of elements,
// read into a trel::Print (model/Print.h).
// Reading never throws and never crashes on any bytes: a malformed file gives one error line.
//
//   {
//     "anchors": [[x, y], [x, y], [x, y]],
//     "elements": [
//       {"axis1": [[x, y], [x, y]], "axis2": [[x, y], [x, y]], "value": v},
//       ...
//     ]
//   }
//
// Elements are numbered from 0 in file order; other keys are ignored.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "model/Print.h"

namespace trel::tool {

// Well-formed files hold at most this many elements, so that the element arrays of a compare,
// writeBackSize(count) doubles, stay countable in 32 bits.
inline constexpr std::size_t kMaxElements =
    std::numeric_limits<std::int32_t>::max() / kRecordSize - kAnchorCount;

struct PrintReadResult {
    std::optional<Print> print;  // set iff the file is well formed
    std::string error;           // otherwise one line: "FILE: element 4: axis2 must be ..."
};

// Parses `text` as a print; `fileName` only labels the error line.
PrintReadResult parsePrint(std::string_view text, std::string_view fileName);

// Reads and parses the file at `path`; the error line names `path` as given.
PrintReadResult readPrintFile(const std::string& path);

// The print as JSON in the format above, one element per line. Numbers are written in their
// shortest form that reads back to the same double.
// REQUIRES: every number is finite (JSON has no infinity or not-a-number).
std::string formatPrint(const Print& print);

// Writes formatPrint(print) to `path`. Returns nothing on success, else the error line; a print
// holding a number that is not finite is refused and nothing is written.
std::optional<std::string> writePrintFile(const std::string& path, const Print& print);

}  // namespace trel::tool
