#include "tool/RankingOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "catalogue/Csv.h"
#include "tool/NumberText.h"
#include "tool/QuotedPath.h"

namespace trel::tool {
namespace {

using nlohmann::ordered_json;

// A comparison given up at the timeout has no score to write.
constexpr const char* kTimedOut = "timed out";

// JSON has no infinity or not-a-number: such a number is null.
ordered_json jsonNumber(double value) {
    return std::isfinite(value) ? ordered_json(value) : ordered_json();
}

}  // namespace

std::optional<OutputFormat> outputFormatNamed(const std::string& name) {
    if (name == "table") return OutputFormat::Table;
    if (name == "csv") return OutputFormat::Csv;
    if (name == "tsv") return OutputFormat::Tsv;
    if (name == "jsonl") return OutputFormat::Jsonl;
    if (name == "json") return OutputFormat::Json;
    return std::nullopt;
}

RankingOutput::RankingOutput(std::ostream& out, OutputFormat format, std::optional<double> newAbove)
    : out_(out), format_(format), newAbove_(newAbove) {}

std::vector<std::string> RankingOutput::header() const {
    std::vector<std::string> names = {"probe", "rank",  "individual", "encounter",
                                      "score", "pairs", "margin"};
    if (newAbove_) names.push_back("decision");
    return names;
}

void RankingOutput::begin(const std::string& catalogue, const catalogue::References& references) {
    switch (format_) {
        case OutputFormat::Csv:
        case OutputFormat::Tsv:
            out_ << catalogue::csvRecord(header(), format_ == OutputFormat::Csv ? ',' : '\t');
            break;
        case OutputFormat::Table:
            table_.push_back(header());
            break;
        case OutputFormat::Json:
            out_ << "{\n  \"catalogue\": " << ordered_json(utf8OrQuoted(catalogue)).dump()
                 << ",\n  \"references\": " << references.encounters.size()
                 << ",\n  \"individuals\": " << references.individuals.size()
                 << ",\n  \"skipped\": " << references.skipped.size() << ",\n  \"probes\": [";
            break;
        case OutputFormat::Jsonl:
            break;
    }
    out_.flush();
}

void RankingOutput::writeDelimited(const Row& row, char separator) {
    std::vector<std::string> fields = {
        row.probe,
        std::to_string(row.rank),
        *row.individual,
        row.encounter->path,
        row.entry->timedOut ? kTimedOut : shortestText(row.entry->score),
        std::to_string(row.entry->pairCount),
        row.margin ? shortestText(*row.margin) : ""};
    if (row.decision) fields.push_back(*row.decision);
    out_ << catalogue::csvRecord(fields, separator);
}

std::string RankingOutput::jsonRow(const Row& row, bool withProbe) const {
    ordered_json object;
    if (withProbe) object["probe"] = utf8OrQuoted(row.probe);
    object["rank"] = row.rank;
    object["individual"] = utf8OrQuoted(*row.individual);
    object["encounter"] = utf8OrQuoted(row.encounter->path);
    object["score"] = jsonNumber(row.entry->score);
    if (row.entry->timedOut) object["timedOut"] = true;
    object["pairs"] = row.entry->pairCount;
    object["margin"] = row.margin ? jsonNumber(*row.margin) : ordered_json();
    if (row.decision) object["decision"] = *row.decision;
    object["pairCodes"] = row.entry->pairCodes;
    return object.dump();
}

void RankingOutput::probe(const std::string& probe, const identify::ProbeRows& rows,
                          const catalogue::References& references) {
    std::optional<std::string> decision;
    if (newAbove_) {
        const double best = rows.rows.empty() ? std::nan("") : rows.rows.front().score;
        decision = identify::isNewIndividual(best, *newAbove_) ? "new" : "match";
    }
    if (format_ == OutputFormat::Json) {
        out_ << (probesWritten_ == 0 ? "\n    " : ",\n    ")
             << "{\"probe\": " << ordered_json(probe).dump();
        if (decision) out_ << ", \"decision\": " << ordered_json(*decision).dump();
        out_ << ", \"ranking\": [";
    }
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const identify::RankEntry& entry = rows.rows[i];
        const std::size_t r = entry.referenceIndex;
        const Row row{probe,
                      i + 1,
                      &references.encounters[r],
                      &references.individuals[references.individualOf[r]],
                      &entry,
                      i == 0 ? rows.margin : std::nullopt,
                      decision};
        switch (format_) {
            case OutputFormat::Csv:
                writeDelimited(row, ',');
                break;
            case OutputFormat::Tsv:
                writeDelimited(row, '\t');
                break;
            case OutputFormat::Jsonl:
                out_ << jsonRow(row, true) << '\n';
                break;
            case OutputFormat::Json:
                out_ << (i == 0 ? "\n      " : ",\n      ") << jsonRow(row, false);
                break;
            case OutputFormat::Table: {
                std::vector<std::string> cells = {
                    quotedPath(probe),
                    std::to_string(row.rank),
                    quotedPath(*row.individual),
                    quotedPath(row.encounter->path),
                    entry.timedOut ? kTimedOut : fixedText(entry.score, 4),
                    std::to_string(entry.pairCount),
                    row.margin ? fixedText(*row.margin, 1) : ""};
                if (decision) cells.push_back(*decision);
                table_.push_back(std::move(cells));
                break;
            }
        }
    }
    if (format_ == OutputFormat::Json) out_ << (rows.rows.empty() ? "]}" : "\n    ]}");
    ++probesWritten_;
    out_.flush();
}

void RankingOutput::finish() {
    if (format_ == OutputFormat::Json) {
        out_ << (probesWritten_ == 0 ? "]\n}\n" : "\n  ]\n}\n");
    } else if (format_ == OutputFormat::Table && !table_.empty()) {
        std::vector<std::size_t> widths(table_.front().size(), 0);
        for (const auto& cells : table_) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                widths[c] = std::max(widths[c], displayWidth(cells[c]));
            }
        }
        // Numbers right-aligned (rank, score, pairs, margin), names left-aligned.
        const auto rightAligned = [](std::size_t column) {
            return column == 1 || column == 4 || column == 5 || column == 6;
        };
        for (const auto& cells : table_) {
            std::string line;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::string fill(widths[c] - displayWidth(cells[c]), ' ');
                if (c != 0) line += "  ";
                line += rightAligned(c) ? fill + cells[c] : cells[c] + fill;
            }
            out_ << line << '\n';
        }
    }
    out_.flush();
}

}  // namespace trel::tool
