// Comma- and tab-separated values as RFC 4180 has them: a field holding the separator, a
// double quote, a carriage return or a line feed is written in double quotes, each quote in it
// doubled; every other field as it is. Reading is libcsv's strict parser: quoted fields may
// hold separators and line breaks, an unmatched quote is an error, and spaces are kept.
// Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/Result.h"

namespace trel::files {

using CsvRow = std::vector<std::string>;

// One record: the fields, quoted where they must be, joined by `separator`, and a line feed.
std::string csvRecord(const std::vector<std::string>& fields, char separator = ',');

// Every record of `text` (a leading UTF-8 byte order mark, as spreadsheets write, is skipped;
// blank lines are no records). The error names `fileName` and the fault.
Result<std::vector<CsvRow>> parseCsv(std::string_view text, std::string_view fileName);

}  // namespace trel::files
