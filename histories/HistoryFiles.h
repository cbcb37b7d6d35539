// The files that population-model programs read, written from capture histories. Each begins
// with where it came from: the catalogue, the occasions, the scope, and what was left out.
// The names and field texts written are the catalogue's, which hold no control characters.
// Pure functions of their arguments; safe on any thread.
//
//   mark    Program MARK's .inp: one line per individual, its name in a comment, the history,
//           one frequency (or one per group: 1 in its group's column, 0 elsewhere) and ';'.
//             /* catalogue season.sqlite; occasions ...; where side=left */
//             /* Ash */ 0101 1;
//   rmark   the same as a tab-separated table for RMark or marked: columns ch, freq, the group
//           field when grouped, individual; after two comment lines. Read it in R with
//             read.table(f, header = TRUE, sep = "\t", skip = 2, quote = "",
//                        comment.char = "", colClasses = c(ch = "character"))
//           (read as a number, "011" loses its leading zero and so changes the history).
//   matrix  CSV, individual x occasion: the number of encounters on each occasion, then
//           first_seen, last_seen (ISO dates), sites (how many) and the group field when
//           grouped; after two comment lines (pandas: read_csv(f, skiprows=2); R: skip = 2).
//   secr    see histories/SecrFiles.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "histories/CaptureHistories.h"

namespace trel::histories {

enum class HistoryFormat { Mark, Rmark, Secr, Matrix };

// The format named `name` ("mark", "rmark", "secr", "matrix"), or nothing.
std::optional<HistoryFormat> historyFormatNamed(std::string_view name);

struct FileHeader {
    std::string catalogue;  // the catalogue as the user named it, such as "season.sqlite"
};

// "catalogue season.sqlite; occasions 1=2024-04-01..2024-05-15 ...; where side=left", the
// first comment line of every file; the second is summaryText.
std::string provenanceText(const Histories& histories, const FileHeader& header);

std::string markFile(const Histories& histories, const FileHeader& header);
std::string rmarkFile(const Histories& histories, const FileHeader& header);
std::string matrixFile(const Histories& histories, const FileHeader& header);

}  // namespace trel::histories
