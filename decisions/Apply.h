// A review's decisions applied to a catalogue, all or nothing. Each `match` adds the probe's
// print as an encounter of the individual it names (by its name or an alternate name), each
// `new` makes a new individual, named by the decision's name or from the pattern; `unsure` and
// undecided probes are listed as pending. The probes marked new without a name are compared
// among themselves first (identify/WithinBatch.h: both ways, the worse score): those at or below
// `joinBelow`, directly or through one another, are one new animal seen several times and become
// one new individual with several encounters.
//
// Everything is checked before anything is written, and every fault is reported, one line
// each: a decisions file that cannot be read, an individual not in the catalogue, a probe
// whose print file cannot be read, a probe already in the catalogue (its encounter path, or
// its print bit for bit), two probes of one print, a new name that clashes. Any fault and the
// catalogue is not opened for writing: the file stays byte-identical. Otherwise the whole
// batch is one change of the catalogue's log, each encounter an item with the probe's rank,
// score, pairs and margin where the decisions carry them.
//
// A probe's print file named relatively is looked for from the current folder, then beside
// the decisions file; its photograph is kept as import keeps one, relative to the catalogue's
// import root. The encounter path is INDIVIDUAL/<the probe file's name>, or where that is taken
// (cameras number their files afresh each survey) the first free NAME-2.json, NAME-3.json, ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decisions/Decisions.h"
#include "decisions/NewNames.h"
#include "files/Rows.h"
#include "model/MatchSettings.h"

namespace trel::decisions {

struct ApplyOptions {
    std::string by;  // who applies, for the log; "" for the login name
    std::string newNamePattern = kDefaultNewNamePattern;
    std::optional<double> joinBelow;  // nothing: new probes are not compared
    bool dryRun = false;              // check and report, write nothing
    // The probes' fields from a probe manifest, as identify reads one (catalogue/Probes.h):
    // each probe's row and its print file may each give a field, and must agree where both do.
    std::optional<std::string> probeManifest;
    std::string at;  // for tests: the log's time, UTC; "" for now
    int year = 0;    // for tests: {year} of the pattern; 0 for this year
    MatchSettings settings;
};

// One probe of the decisions, as the summary lists it.
struct AppliedProbe {
    std::string probe;
    std::string decision;    // "match", "new", "pending"
    std::string individual;  // the one it was added to or made; "" when pending
    std::string encounter;   // its encounter path; "" when pending
    std::string note;        // "new individual", "with probe X", "unsure", "undecided", ...
};

// One pair of a duplicates review (DuplicatePairs.h), as the summary lists it.
struct AppliedPair {
    std::string encounterA, individualA, encounterB, individualB;
    std::string decision;  // "same", "different", "unsure", ""
    std::string note;      // "merged \"B\" into \"A\"", "kept apart", "pending", ...
};

struct ApplyReport {
    std::vector<std::string> faults;   // one line each; none iff the decisions were applied
    std::vector<AppliedProbe> probes;  // in the decisions' order
    std::size_t matched = 0;           // encounters added to individuals in the catalogue
    std::size_t created = 0;           // new individuals
    std::size_t newEncounters = 0;     // encounters of new individuals
    std::size_t joined = 0;            // new individuals of more than one probe
    std::size_t pending = 0;
    bool dryRun = false;
    // A duplicates review's: its pairs in the file's order, the merges and the pairs kept apart
    // (`pending` counts its unsure and undecided pairs).
    bool duplicates = false;
    std::vector<AppliedPair> pairs;
    std::size_t merged = 0;
    std::size_t keptApart = 0;
};

// Applies the decisions at `decisionsPath` to the catalogue at `cataloguePath`: a duplicates
// review (its first header field encounter_a) as DuplicatePairs.h says, else a review of probes.
ApplyReport applyDecisions(const std::string& cataloguePath, const std::string& decisionsPath,
                           const ApplyOptions& options);

// The summary's columns: probe, decision, individual, encounter, note.
const std::vector<files::Column<AppliedProbe>>& appliedColumns();

// The summary's columns for a duplicates review: encounter_a, individual_a, encounter_b,
// individual_b, decision, note.
const std::vector<files::Column<AppliedPair>>& appliedPairColumns();

// "3 matches, 2 new individuals, 1 pending"; for a duplicates review "2 merges, 1 kept apart,
// 1 pending".
std::string countsText(const ApplyReport& report);

// "applied: 3 matches, 2 new individuals (one of 2 encounters), 1 pending" ("would apply"
// for a dry run).
std::string summaryLine(const ApplyReport& report);

}  // namespace trel::decisions
