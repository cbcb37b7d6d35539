// The capture histories of a catalogue file, written as one format's files: the whole job of
// `trel-compare histories`, from the file's encounters to the files on disk.
//
//   HistoriesRequest request{.catalogue = "season.sqlite", .every = Every{...}, ...};
//   Result<HistoriesWritten> written = writeHistories(request);
//
// Safe on any thread for different outputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "histories/CaptureHistories.h"
#include "histories/HistoryFiles.h"
#include "histories/Utm.h"

namespace trel::histories {

// Every encounter of the catalogue at `cataloguePath` as a sighting of its individual, or one
// line naming the file and the fault.
Result<std::vector<Sighting>> readSightings(const std::string& cataloguePath);

// The occasions of the CSV file at `path` (occasionsFromRows), or one line naming it.
Result<std::vector<Occasion>> readOccasionsFile(const std::string& path);

struct HistoriesRequest {
    std::string catalogue;  // the catalogue file
    // Exactly one of the two: occasions listed in a CSV file, or fixed bins from `from` to `to`
    // (each defaulting to the first and last date in scope).
    std::optional<std::string> occasionsFile;
    std::optional<Every> every;
    std::optional<CalendarDate> from;
    std::optional<CalendarDate> to;
    HistoryOptions options;  // the scope and the group field
    HistoryFormat format = HistoryFormat::Mark;
    // The file written; for secr, the stem of its two files (secrFileNames).
    std::string output;
};

struct HistoriesWritten {
    Histories histories;
    std::vector<std::string> files;  // the paths written, in order
    std::optional<UtmZone> zone;     // secr: the projection of the detectors
};

// secr's two files for `-o OUT`: OUT.captures.txt and OUT.detectors.txt ("study.txt" and
// "study" both give study.captures.txt and study.detectors.txt).
std::vector<std::string> secrFileNames(const std::string& output);

// Reads the catalogue, builds the histories and writes the format's files, each under a
// temporary name renamed into place when whole. Refused with one line (the catalogue, the
// occasions file, an output that cannot be written: the earlier file stays; for secr, a
// failure to write the second file takes the first out again, so that no half pair is left).
Result<HistoriesWritten> writeHistories(const HistoriesRequest& request);

}  // namespace trel::histories
