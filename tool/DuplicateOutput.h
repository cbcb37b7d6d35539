// The pairs of a duplicate search written in the formats of identify (duplicates/Parts.h
// reads the CSV back for the merge of a search's shards):
//   table  aligned columns for a terminal (the default)
//   csv    RFC 4180, header encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,
//          pairs_ab,pairs_ba,scope
//   tsv    the same columns, tab-separated, quoted the same way
//   jsonl  one JSON object per pair, with the same keys
//   xlsx   a workbook of the same columns (files/Rows.h), written to a file
// The scope searched (catalogue::Scope's text) is on every row; the table has no column for
// it and states it in a line above its rows instead, when it is not "all encounters".
// Scores are written in the shortest form that reads back to the same double ("inf" and "nan"
// in CSV and TSV, null in JSON), so a part read back and written again is unchanged.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "duplicates/DuplicateRows.h"
#include "files/Rows.h"

namespace trel::tool {

using DuplicateFormat = files::RowFormat;

// Returns the format named `name` ("table", "csv", "tsv", "jsonl", "xlsx"), or nothing.
std::optional<DuplicateFormat> duplicateFormatNamed(const std::string& name);

// Writes the pairs of a search of `scope`. Returns why they could not all be written (a
// workbook's fault), or "".
std::string writeDuplicates(std::ostream& out, DuplicateFormat format,
                            const std::vector<duplicates::DuplicateRow>& rows,
                            const std::string& scope);

}  // namespace trel::tool
