#include "tool/RankingOutput.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

#include "catalogue/EncounterFields.h"
#include "files/QuotedPath.h"

namespace trel::tool {

using nlohmann::ordered_json;

namespace {
// The keys that the document states once, for all of its rows.
const std::initializer_list<std::string_view> kOnceInDocument = {files::result_column::kProbe,
                                                                 files::result_column::kScope};
}  // namespace

RankingOutput::RankingOutput(std::ostream& out, OutputFormat format, std::optional<double> newAbove,
                             bool withLooksLike)
    : out_(out),
      format_(format),
      newAbove_(newAbove),
      withLooksLike_(withLooksLike),
      rows_(out, format, files::resultColumns(newAbove.has_value(), withLooksLike)) {}

void RankingOutput::begin(const std::string& catalogue, const catalogue::References& references,
                          const std::string& scope) {
    scope_ = scope;
    if (format_ == OutputFormat::Json) {
        out_ << "{\n  \"catalogue\": " << ordered_json(files::utf8OrQuoted(catalogue)).dump()
             << ",\n  \"scope\": " << ordered_json(files::utf8OrQuoted(scope)).dump()
             << ",\n  \"references\": " << references.encounters.size()
             << ",\n  \"individuals\": " << references.individuals.size()
             << ",\n  \"skipped\": " << references.skipped.size() << ",\n  \"probes\": [";
    } else {
        if (format_ == OutputFormat::Table && scope != catalogue::kAllEncounters)
            out_ << scope << '\n';
        rows_.header();
    }
    out_.flush();
}

void RankingOutput::probe(const std::string& probe, const identify::ProbeRows& rows,
                          const catalogue::References& references,
                          std::span<const identify::LookAlike> lookAlikes,
                          std::span<const std::string> probeNames) {
    std::optional<std::string> decision;
    if (newAbove_) {
        const double best = rows.rows.empty() ? std::nan("") : rows.rows.front().score;
        decision = identify::isNewIndividual(best, *newAbove_) ? "new" : "match";
    }
    const bool document = format_ == OutputFormat::Json;
    if (document) {
        out_ << (probesWritten_ == 0 ? "\n    " : ",\n    ")
             << "{\"probe\": " << ordered_json(files::utf8OrQuoted(probe)).dump();
        if (decision) out_ << ", \"decision\": " << ordered_json(*decision).dump();
        out_ << ", \"ranking\": [";
    }
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const identify::RankEntry& entry = rows.rows[i];
        const std::size_t r = entry.referenceIndex;
        const catalogue::EncounterFields& fields = references.encounters[r].fields;
        const files::ResultRow row{probe,
                                   i + 1,
                                   references.individuals[references.individualOf[r]],
                                   references.encounters[r].path,
                                   entry.score,
                                   entry.timedOut,
                                   entry.pairCount,
                                   i == 0 ? rows.margin : std::nullopt,
                                   i == 0 ? decision : std::nullopt,
                                   entry.pairCodes,
                                   std::nullopt,
                                   catalogue::fieldText(fields, catalogue::Field::Date),
                                   fields.site,
                                   catalogue::fieldText(fields, catalogue::Field::Side),
                                   scope_};
        if (document) {
            out_ << (i == 0 ? "\n      " : ",\n      ")
                 << rows_.object(row, kOnceInDocument).dump();
        } else {
            rows_.row(row);
        }
    }
    if (document) out_ << (rows.rows.empty() ? "]" : "\n    ]");
    if (document && withLooksLike_) out_ << ", \"looksLike\": [";
    for (std::size_t i = 0; i < lookAlikes.size(); ++i) {
        files::ResultRow row;
        row.probe = probe;
        row.rank = i + 1;
        row.score = lookAlikes[i].score;
        row.pairs = lookAlikes[i].pairs;
        row.looksLike = probeNames[lookAlikes[i].probe];
        row.scope = scope_;
        if (document) {
            out_ << (i == 0 ? "\n      " : ",\n      ")
                 << rows_.object(row, kOnceInDocument).dump();
        } else {
            rows_.row(row);
        }
    }
    if (document && withLooksLike_) out_ << (lookAlikes.empty() ? "]" : "\n    ]");
    if (document) out_ << "}";
    ++probesWritten_;
    out_.flush();
}

void RankingOutput::finish() {
    if (format_ == OutputFormat::Json) {
        out_ << (probesWritten_ == 0 ? "]\n}\n" : "\n  ]\n}\n");
    } else {
        rows_.finish();
    }
    out_.flush();
}

}  // namespace trel::tool
