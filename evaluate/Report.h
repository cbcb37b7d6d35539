// The files and the table of an evaluation:
//   summary.json  {"catalogue", "mode", "individuals", "encounters", "probes", "new_probes",
//                  "top1", "top5", "top10", "threshold", "false_acceptance",
//                  "false_rejection"}; rates between 0 and 1, null where there is nothing to
//                  count (no probe of a known animal, no score)
//   ranks.csv     probe,individual,rank,score,best_wrong_individual,best_wrong_score,scope, one
//                  row per probe in probe order; individual, rank and score empty for a new
//                  animal
//   cmc.csv       k,rate,scope for k = 1 to the catalogue's individual count
// The scope of the candidates stands in summary.json and on every row of the CSV files, so that
// a file read on its own still says it.
// Scores in the shortest form that reads back to the same double ("inf", "nan" in CSV, null in
// JSON); CSV quoted as RFC 4180 has it. Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "evaluate/ProbeOutcome.h"
#include "evaluate/Summary.h"

namespace trel::evaluate {

struct ProbeResult {
    std::string probe;  // as the user knows it: a file path, or an encounter's path
    ProbeOutcome outcome;
    std::optional<std::size_t> individual;  // its true individual; none for a new animal
};

struct ReportContext {
    std::string catalogue;  // as given on the command line
    std::string mode;       // "probes" or "leave-one-out"
    std::size_t encounters = 0;
    std::vector<std::string> individuals;  // names, by number
    std::string scope = "all encounters";  // the candidates' scope (catalogue::Scope::text)
};

std::string summaryJson(const Summary& summary, const ReportContext& context);
std::string ranksCsv(std::span<const ProbeResult> results, const ReportContext& context);
std::string cmcCsv(const Summary& summary, const ReportContext& context);

// The summary for a terminal, a few aligned lines:
//   probes            3 (0 of new animals)
//   top-1        100.0%
//   ...
std::string summaryTable(const Summary& summary);

}  // namespace trel::evaluate
