// A print as a file people can read and write: JSON with three anchors and a list of elements,
// read into a trel::Print (model/Print.h).
// Reading never throws and never crashes on any bytes: a malformed file gives one error line.
//
//   {
//     "image": "photo.jpg",
//     "anchors": [[x, y], [x, y], [x, y]],
//     "elements": [
//       {"axis1": [[x, y], [x, y]], "axis2": [[x, y], [x, y]], "value": v},
//       ...
//     ]
//   }
//
// Elements are numbered from 0 in file order. Other top-level keys are handed over as text
// (PrintReadResult::properties) for the rooms that know them, such as an encounter's date, site
// and side beside "image"; the rest are ignored. "image" is optional: the
// photograph the print was measured on, a path relative to the print file's folder (or
// absolute); the coordinates are then that image's pixels, x to the right and y down.
// A print of proposals (elements found on a photograph whose anchors nobody has marked yet)
// is the same without "anchors"; only the readers that ask for it accept one.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Print.h"

namespace trel::files {

// Well-formed files hold at most this many elements, so that the element arrays of a compare,
// writeBackSize(count) doubles, stay countable in 32 bits.
inline constexpr std::size_t kMaxElements =
    std::numeric_limits<std::int32_t>::max() / kRecordSize - kAnchorCount;

// Whether a file without "anchors" is well formed.
enum class Anchors { Required, Optional };

struct PrintReadResult {
    std::optional<Print> print;  // set iff the file is well formed
    std::string error;           // otherwise one line: "FILE: element 4: axis2 must be ..."
    // The photograph the file names, empty when it names none. parsePrint gives it as written;
    // readPrintFile resolves a relative one against the print file's folder, so that it opens
    // from the current directory.
    std::string image = {};
    bool anchored = true;  // false iff the file had no "anchors" (Anchors::Optional); the
                           // print's anchors are then zero
    // The file's other top-level keys, by name, each with its value as text: a string as it
    // is, a number in its shortest form, null as ""; nullopt for a value that is none of these
    // (true, a list, an object), which a reader that knows the key refuses.
    std::vector<std::pair<std::string, std::optional<std::string>>> properties = {};
};

// A top-level key written beside "image", and its value, written as a JSON string.
using PrintProperty = std::pair<std::string, std::string>;

// Parses `text` as a print; `fileName` only labels the error line (through quotedPath).
PrintReadResult parsePrint(std::string_view text, std::string_view fileName,
                           Anchors anchors = Anchors::Required);

// Reads and parses the file at `path`; the error line names `path` as quotedPath shows it.
// Only a regular file of at most kMaxInputFileBytes is read (see readRegularFile): a FIFO, a
// device or a larger file is refused with its line before any byte is read.
PrintReadResult readPrintFile(const std::string& path, Anchors anchors = Anchors::Required);

// The print as JSON in the format above, one element per line, with "image" first when `image`
// is not empty (written as given: relative to the folder the file will be in), then each of
// `properties` with its value as a string, in the order given. Numbers are written in their
// shortest form that reads back to the same double.
// Without `anchored`, no "anchors" are written: a print of proposals.
// REQUIRES: every number is finite (JSON has no infinity or not-a-number); no property is
// named "image", "anchors" or "elements".
std::string formatPrint(const Print& print, std::string_view image = {}, bool anchored = true,
                        std::span<const PrintProperty> properties = {});

// Writes formatPrint(print, image, anchored, properties) to `path`. Returns nothing on
// success, else the error line; a print holding a number that is not finite is refused and
// nothing is written.
std::optional<std::string> writePrintFile(const std::string& path, const Print& print,
                                          std::string_view image = {}, bool anchored = true,
                                          std::span<const PrintProperty> properties = {});

}  // namespace trel::files
