// The rows of a batch identification in the formats people and programs read:
//   table  aligned columns for a terminal (the default)
//   csv    RFC 4180, header probe,rank,individual,encounter,score,pairs,margin[,decision]
//   tsv    the same columns, tab-separated, quoted the same way
//   jsonl  one JSON object per row, with the pair codes
//   json   one document: the catalogue, and each probe with its rows
// Scores are written in the shortest form that reads back to the same double ("inf" and
// "nan" in CSV and TSV, null in JSON; "timed out" for a comparison given up at the timeout,
// null and "timedOut": true in JSON); the margin stands on each probe's first row only.
// Every probe's rows are written whole and flushed (the table, whose widths depend on every
// row, at finish), so output cut short by an interrupt ends with a complete row.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/References.h"
#include "identify/Batch.h"

namespace trel::tool {

enum class OutputFormat { Table, Csv, Tsv, Jsonl, Json };

// Returns the format named `name` ("table", "csv", ...), or nothing.
std::optional<OutputFormat> outputFormatNamed(const std::string& name);

class RankingOutput {
public:
    // `newAbove` set adds the decision column: "new" when a probe's best score is above it.
    RankingOutput(std::ostream& out, OutputFormat format, std::optional<double> newAbove);

    // What the json document says of the catalogue; call once, before the first probe.
    void begin(const std::string& catalogue, const catalogue::References& references);
    // Writes one probe's rows. REQUIRES: `references` is the catalogue the rows rank.
    void probe(const std::string& probe, const identify::ProbeRows& rows,
               const catalogue::References& references);
    // Ends the output (prints the table, closes the json document).
    void finish();

private:
    struct Row {
        std::string probe;
        std::size_t rank;
        const catalogue::Encounter* encounter;
        const std::string* individual;
        const identify::RankEntry* entry;
        std::optional<double> margin;
        std::optional<std::string> decision;
    };
    std::vector<std::string> header() const;
    void writeDelimited(const Row& row, char separator);
    std::string jsonRow(const Row& row, bool withProbe) const;

    std::ostream& out_;
    OutputFormat format_;
    std::optional<double> newAbove_;
    std::size_t probesWritten_ = 0;
    std::vector<std::vector<std::string>> table_;  // the table's cells, header first
};

}  // namespace trel::tool
