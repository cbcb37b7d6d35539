// Where encounters come from when they are not in a catalogue file yet: a folder of print
// files, a manifest naming them, or a JSON list of paths. Listing finds the files and what
// each one is; reading parses them into encounters. Plain functions over the file system;
// safe on any thread.
//
// A folder holds its individuals in either layout, or both at once:
//   flat             ROOT/ind-001.json              individual "ind-001" (the file's stem)
//   one per animal   ROOT/Ana 07/enc-0.json         individual "Ana 07" (the folder's name)
// Only entries ending in ".json" count (any but a folder, so that a link to nowhere is
// reported when it is read); folders whose names start with '.' are passed over, and
// a folder inside an individual's folder is reported in a note, never silently skipped. The
// encounter path is the file's path relative to ROOT ("ind-001.json", "Ana 07/enc-0.json").
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/Catalogue.h"

namespace trel::catalogue {

struct FolderEntries {
    std::vector<std::string> files;    // the print files, as the folder joined with the name
    std::vector<std::string> folders;  // the subfolders whose names do not start with '.'
    std::error_code error;             // set iff the folder could not be listed
};

// One look into `folder`, not below it: its print files (entries ending in ".json" that are
// not folders, so that a link to nowhere or a FIFO is reported when it is read rather than
// passed over) and its subfolders, each in byte order of the names. Every folder of print
// files is listed through this: a catalogue's, its individuals', a batch's probes.
FolderEntries listEntries(const std::string& folder);

struct SourceFile {
    std::string file;     // as opened
    Encounter encounter;  // everything but the print, which reading fills in
};

struct SourceListing {
    std::vector<SourceFile> files;   // in byte order of the encounter paths
    std::vector<std::string> notes;  // one line for each folder or file passed over
};

// Lists the folder at `root` in the layouts above.
Result<SourceListing> listFolder(const std::string& root);

// A manifest: CSV whose first row names its columns, each once.
struct Manifest {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // after the header, each as long as it
    std::map<std::string, std::size_t> columns;  // position by name

    // The cell of `column` in rows[row]; "" when there is no such column.
    std::string cell(std::size_t row, const std::string& column) const;

    // The typed fields of rows[row], from the columns that name one (fieldsFromColumns).
    Result<EncounterFields> fields(std::size_t row) const;

    // "MANIFEST: row N", rows[row] as the file numbers its lines (the header is row 1).
    static std::string rowName(const std::string& manifestPath, std::size_t row);
};

// Reads the manifest at `manifestPath`, whose header must name the `required` columns.
// Refused with one line naming the manifest, and the row where a row is at fault.
Result<Manifest> readManifest(const std::string& manifestPath,
                              std::span<const std::string_view> required);

// Lists the encounters a manifest names. The manifest is CSV with a header row holding the
// columns "path" (relative to `root`, '/'-separated) and "individual"; an "image" column
// gives the photograph's path, a "scope" column (kScopeColumn) is passed over where it states
// a scope as an export writes it (a row with other words in it is refused, not dropped), and
// every further column is metadata (an empty cell is no value). Print files under `root` that
// the manifest does not name are counted in a note.
Result<SourceListing> listManifest(const std::string& root, const std::string& manifestPath);

// Lists a JSON array of print file paths, in its order; relative paths start at the list's
// folder. Each entry is its own individual, named by the path as listed without ".json";
// the encounter path is the file's path as opened.
Result<SourceListing> listPathList(const std::string& listPath);

struct ReadSources {
    std::vector<Encounter> encounters;  // the usable ones, in listing order
    std::vector<std::string> errors;    // one line per unusable file, in listing order
};

// A print file may name its photograph, relative to the file's folder; an encounter keeps it
// relative to the folder its path starts from (or absolute), as a manifest's "image" column
// gives it. These two turn one into the other: "Ana 07/enc-0.json" with "photos/a.jpg" in the
// file is "Ana 07/photos/a.jpg" in the encounter.
std::string imageBesideEncounter(const std::string& encounterPath, const std::string& image);
std::string imageFromEncounter(const std::string& encounterPath, const std::string& image);

// Reads every listed file into its encounter (with the photograph the file names, unless the
// listing gave one, and the typed fields its keys give where the listing left them empty:
// fieldsFromProperties). A file is unusable, with its line, when it cannot be read or parsed,
// a field's value does not parse or differs from the listing's, or its print breaks the
// store's rules (printProblem), such as a print of more elements than a reference may hold. Many
// files are read on several threads; the results keep the listing's order. `progress`, if set, is
// called on the calling thread with the count read so far, as it grows, and once at the end; a stop
// request ends the reading early (the result then holds the files read so far, in listing order).
ReadSources readSources(
    const std::vector<SourceFile>& files,
    const std::function<void(std::size_t done, std::size_t total)>& progress = {},
    std::stop_token stop = {});

}  // namespace trel::catalogue
