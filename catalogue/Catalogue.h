// A catalogue: the individuals of a study and their encounters, kept in one SQLite file.
// An encounter is one print of one individual seen once, with the path of the print file it
// came from (relative to the folder it was imported from, '/'-separated, such as
// "Ana 07/enc-0.json"), the path of its photograph if it has one, and free metadata (side,
// date, site, ...). The print's numbers are stored exactly: loading gives back the very bits
// that were added.
//
// Every write is one transaction: it happens whole or not at all, so a failed write (or a
// crash during one) leaves the file as it was. Failures are values: each operation returns a
// Result whose error is one line naming the file and the fault, such as
//   "cat.sqlite: not a catalogue (file is not a database)"
//   "cat.sqlite: made by a newer trel-compare (schema 3; this one reads 2)"
//   "cat.sqlite: encounter \"Ana 07/enc-0.json\" is already in the catalogue"
//
// Thread-safety: a Catalogue is one connection to the file; use it from one thread at a time
// (it may be moved to another). Any number of Catalogues, in this process or others, may read
// one file at once; a writer waits a few seconds for another writer's lock, then fails.
//
//   Result<Catalogue> opened = Catalogue::open("cat.sqlite", OpenMode::ReadOnly);
//   if (!opened.value) { std::cerr << opened.error << '\n'; return 2; }
//   Result<std::vector<Encounter>> all = opened.value->encounters();  // prints included
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/EncounterFields.h"
#include "catalogue/Schema.h"
#include "files/Result.h"
#include "model/Print.h"

namespace trel::catalogue {

// The schema this build writes; it reads every older one too (Schema.h).
inline constexpr int kSchemaVersion = schema::kCurrentVersion;

// Every operation of the catalogue answers with a value or one line of error.
using files::Result;

// Free key/value pairs of an encounter, such as {"camera": "B2", "weather": "rain"}.
// Keys are non-empty and never "path", "individual" or "image" (those are the encounter's own
// fields in a manifest), nor the name or alias of a typed field ("date", "eventDate", ...:
// those are in Encounter::fields); values may be anything, empty included.
using Metadata = std::map<std::string, std::string>;

struct Individual {
    std::string name;  // unique in the catalogue
    std::size_t encounterCount = 0;
};

struct Encounter {
    std::int64_t id = 0;     // the encounter's key in this file; ignored by add()
    std::string individual;  // the individual's name: non-empty, no control characters
    // Relative, '/'-separated, no empty, "." or ".." part and no control characters, so that
    // an export can write it under a folder and nowhere else. Unique in the catalogue.
    std::string path;
    std::optional<std::string> image;  // the photograph's path, as given (relative or absolute)
    Metadata metadata;
    Print print;             // finite numbers, at most kMaxReferenceElements elements
    EncounterFields fields;  // when, where, which side, by whom, how good
};

enum class OpenMode {
    ReadOnly,   // the file must be a catalogue; nothing is written, an older schema is read as is
    ReadWrite,  // the file must be a catalogue; an older schema is upgraded (Schema.h)
    Create,     // a catalogue, or a missing or empty file, which becomes an empty catalogue
};

// The encounters as loaded, with those that are damaged left out and named.
struct EncounterRead {
    std::vector<Encounter> encounters;  // by path
    // One line each: "FILE: encounter \"PATH\" is damaged: its print does not match its
    // checksum" (or holds a number that is not finite, or names a missing individual, ...).
    std::vector<std::string> damaged;
};

// What `catalogue check` found.
struct CheckReport {
    std::size_t encounters = 0;         // looked at, damaged ones included
    std::size_t damaged = 0;            // encounters that cannot be loaded
    std::vector<std::string> problems;  // one line each: SQLite's findings, then the damaged
};

// A catalogue file, open. Movable, not copyable; closed when destroyed.
class Catalogue {
public:
    // Opens the catalogue at `path`. Refused with one line when the file cannot be opened,
    // is not a catalogue (another kind of file, or an SQLite file of another program), or
    // holds a newer schema than kSchemaVersion.
    static Result<Catalogue> open(const std::string& path, OpenMode mode);

    Catalogue(Catalogue&&) noexcept;
    Catalogue& operator=(Catalogue&&) noexcept;
    ~Catalogue();

    const std::string& path() const { return path_; }

    // Every individual with its number of encounters, by name (byte order).
    Result<std::vector<Individual>> individuals();

    // The file's schema version: kSchemaVersion unless opened read-only.
    int schemaVersion() const { return version_; }

    // Every encounter with its print and metadata, by path (byte order), in one read. An
    // encounter whose print fails its checksum or the rules above, or whose individual is
    // missing, is left out and named in `damaged`.
    // Memory: the catalogue's records once, plus the names and metadata.
    Result<EncounterRead> readEncounters();

    // The same, refused with the first damaged encounter's line if there is any.
    Result<std::vector<Encounter>> encounters();

    // SQLite's integrity and foreign-key checks of the whole file, and every encounter loaded.
    // Fails only when the file cannot be read at all.
    Result<CheckReport> check();

    // Adds the encounters, creating their individuals as needed, all in one transaction:
    // if any is refused (a path already in the catalogue or twice in `encounters`, a field
    // breaking the rules above), none is added. Returns the new ids, in the order given.
    Result<std::vector<std::int64_t>> add(std::span<const Encounter> encounters);

    // Removes the encounter at `path`, and its individual if that was its last encounter.
    // Returns the number of encounters removed (1); a path not in the catalogue is refused.
    Result<std::size_t> removeEncounter(const std::string& path);

    // Removes the individual and all its encounters. Returns the number of encounters
    // removed; a name not in the catalogue is refused.
    Result<std::size_t> removeIndividual(const std::string& name);

private:
    Catalogue(std::string path, std::unique_ptr<sqlite::Database> db, int version);

    std::string path_;
    std::unique_ptr<sqlite::Database> db_;
    int version_ = 0;
};

// Returns true iff the file at `path` begins as an SQLite file does ("SQLite format 3"), so
// that a catalogue argument can be told from a JSON list of print files. Opening it may
// still be refused (an SQLite file of another program).
bool hasSqliteHeader(const std::string& path);

// Returns what is wrong with `encounter` for the rules above ("" when nothing is), for
// callers that check a batch before they write it.
std::string encounterProblem(const Encounter& encounter);

// The part of encounterProblem that concerns the print alone.
std::string printProblem(const Print& print);

}  // namespace trel::catalogue
