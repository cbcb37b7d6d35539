// Capture histories: which individual was seen on which occasion, from the encounters of a
// catalogue, for the mark-recapture programs that estimate population size and survival from
// them. An encounter counts on the occasion that holds its calendar date (the date as the
// observer wrote it); several encounters of one individual on one occasion are one capture in
// a 0/1 history and a count in a matrix. Left out, and counted: encounters outside the scope,
// encounters without a date, encounters dated outside every occasion, and so the individuals
// seen in no occasion. Pure values and functions; safe on any thread.
//
//   Histories h = buildHistories(sightings, occasions, {scope, catalogue::Field::Site});
//   std::string inp = markFile(h, {"season.sqlite"});  // histories/HistoryFiles.h
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/EncounterFields.h"
#include "catalogue/Scope.h"
#include "histories/Occasions.h"

namespace trel::histories {

// One encounter of a named individual.
struct Sighting {
    std::string individual;
    catalogue::EncounterFields fields;
};

struct IndividualHistory {
    std::string name;
    std::vector<std::size_t> counts;  // encounters on each occasion; at least one is non-zero
    CalendarDate firstSeen;           // the earliest and latest of those encounters' dates
    CalendarDate lastSeen;
    std::set<std::string> sites;  // their sites, the empty one left out
    // The group field's text at the individual's first counted encounter ("" when no group
    // field is asked for, or it is empty there).
    std::string group;
    // (occasion index, site) of each counted encounter with a site, each pair once.
    std::set<std::pair<std::size_t, std::string>> detections;

    // "0101": one character per occasion, 1 iff the individual was seen on it.
    std::string history() const;
};

// Where a site lies: the mean position of its counted encounters that carry one.
struct SitePosition {
    double latitude = 0;
    double longitude = 0;
    std::size_t encounters = 0;  // encounters with a position; 0: the site has no position
};

struct Histories {
    std::vector<Occasion> occasions;
    std::vector<IndividualHistory> individuals;  // by name (byte order)
    std::optional<catalogue::Field> groupBy;
    std::vector<std::string> groups;  // the group values seen, in byte order ("" sorts first)
    std::map<std::string, SitePosition> sites;  // every non-empty site of a counted encounter
    std::string scope;                          // catalogue::Scope::text() of the scope used

    std::size_t counted = 0;             // encounters on an occasion
    std::size_t outOfScope = 0;          // encounters the scope leaves out
    std::size_t withoutDate = 0;         // encounters in scope without a date
    std::size_t outsideOccasions = 0;    // encounters in scope dated outside every occasion
    std::size_t countedWithoutSite = 0;  // counted encounters without a site (no detector)
    std::size_t individualsLeftOut = 0;  // individuals with encounters in scope, none counted
};

struct HistoryOptions {
    catalogue::Scope scope;
    // The field whose value at first capture puts an individual into a group. REQUIRES:
    // isGroupField.
    std::optional<catalogue::Field> groupBy;
};

// The fields that may group individuals: site, side, observer, quality.
bool isGroupField(catalogue::Field field);

// The field named by `--groups NAME`, or one line saying which fields may group.
Result<catalogue::Field> parseGroupField(std::string_view name);

// REQUIRES: `occasions` in time order and not overlapping (as occasionsFromRows and
// binOccasions give them).
Histories buildHistories(std::span<const Sighting> sightings, std::vector<Occasion> occasions,
                         const HistoryOptions& options);

// The earliest and latest calendar dates of the sightings in `scope`, for bins that start at
// the first date; nullopt when none in scope has a date.
std::optional<std::pair<CalendarDate, CalendarDate>> dateRange(std::span<const Sighting> sightings,
                                                               const catalogue::Scope& scope);

// The bins of `every` from `from` to `to`, each defaulting to the first and last date of the
// sightings in `scope`; refused with one line when neither is given and no sighting in scope
// has a date, or as binOccasions refuses.
Result<std::vector<Occasion>> binsOverSightings(Every every, std::optional<CalendarDate> from,
                                                std::optional<CalendarDate> to,
                                                std::span<const Sighting> sightings,
                                                const catalogue::Scope& scope);

// One line for the terminal and the files' headers: "12 individuals on 4 occasions from 31
// encounters; left out: 2 without a date, 1 outside the occasions, 1 individual seen on no
// occasion, 3 outside the scope".
std::string summaryText(const Histories& histories);

}  // namespace trel::histories
