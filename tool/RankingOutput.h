// The rows of a batch identification in the formats people and programs read: table, csv, tsv,
// jsonl and xlsx as files/Results.h lays them out, and json, one document: the catalogue, and
// each probe with its rows (its "ranking", and with the look-alikes its "looksLike" too). Every
// probe's rows are written whole and flushed (the table and the workbook at finish), so output
// cut short by an interrupt ends with a complete row.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "catalogue/References.h"
#include "catalogue/Scope.h"
#include "files/Results.h"
#include "files/Rows.h"
#include "identify/Batch.h"
#include "identify/WithinBatch.h"

namespace trel::tool {

using OutputFormat = files::RowFormat;

// Returns the format named `name` ("table", "csv", ...), or nothing.
inline std::optional<OutputFormat> outputFormatNamed(const std::string& name) {
    return files::rowFormatNamed(name);
}

class RankingOutput {
public:
    // `newAbove` set adds the decision column: "new" when a probe's best score is above it,
    // else "match", on the probe's first row (and in json beside the probe's name);
    // `withLooksLike` the looks_like column of the batch's other probes that a probe resembles.
    RankingOutput(std::ostream& out, OutputFormat format, std::optional<double> newAbove,
                  bool withLooksLike = false);

    // What the json document says of the catalogue and the scope of the candidates
    // (catalogue::Scope::text; the table shows it in a line above the rows when it is not the
    // whole catalogue, the other formats in every row); call once, before the first probe.
    void begin(const std::string& catalogue, const catalogue::References& references,
               const std::string& scope = catalogue::kAllEncounters);
    // Writes one probe's rows, then a row for each of its look-alikes, the other probes of the
    // batch named by `probeNames`. REQUIRES: `references` is the catalogue the rows rank;
    // `probeNames` covers every look-alike.
    void probe(const std::string& probe, const identify::ProbeRows& rows,
               const catalogue::References& references,
               std::span<const identify::LookAlike> lookAlikes = {},
               std::span<const std::string> probeNames = {});
    // Ends the output (prints the table, closes the json document).
    void finish();
    // Why the rows could not all be written (a workbook's fault), or "".
    const std::string& failure() const { return rows_.failure(); }

private:
    std::ostream& out_;
    OutputFormat format_;
    std::optional<double> newAbove_;
    bool withLooksLike_;
    std::size_t probesWritten_ = 0;
    std::string scope_ = catalogue::kAllEncounters;  // stated on every row, or once in the document
    files::RowWriter<files::ResultRow> rows_;
};

}  // namespace trel::tool
