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
//   "cat.sqlite: made by a newer trel-compare (schema 4; this one reads 3)"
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

// One thing a change did, as the change log lists it: the encounter and individual it touched,
// in words, and for a probe applied from a review its rank, score, pairs and margin.
struct ChangeItem {
    std::string individual;  // the individual's name when the change was made
    std::string encounter;   // the encounter's path, or "" when the item is the individual
    std::string detail;      // "added", "renamed from \"Ana\"", "new individual", ...
    std::optional<std::int64_t> rank;
    std::optional<double> score;
    std::optional<std::int64_t> pairs;
    std::optional<double> margin;
};

// Who makes a change, and what the log says of it. Every write takes one.
struct ChangeNote {
    std::string by;  // who; "" for the login name of this process
    std::string at;  // when, UTC as "2027-01-01T03:25:07Z"; "" for now
    // What the log calls the write, where one method serves several commands ("import",
    // "add", "apply" for add()); "" for the method's own word.
    std::string what;
    std::string summary;  // the one line the log shows; "" for the method's own
    // The items to log in place of those the method writes (one per encounter added, ...).
    std::vector<ChangeItem> items;
    // The folder the catalogue's relative paths start from, recorded with the change unless
    // the catalogue has one (an import's source).
    std::optional<std::string> importRoot;
};

// One item of the change log with its change, as `catalogue history` lists it.
struct HistoryRow {
    std::int64_t change = 0;
    std::string at, by, what, summary;
    ChangeItem item;
};

// One merge of several: `from`'s encounters move to `into`.
struct MergePair {
    std::string into, from;
};

// One field that `Catalogue::setFields` changed, as text (fieldText; "" for empty).
struct FieldChange {
    Field field = Field::Date;
    std::string before, after;
    bool operator==(const FieldChange&) const = default;
};

// What undo reverted.
struct UndoReport {
    std::int64_t change = 0;  // the change reverted, the latest
    // The change that is taken back or made again: `change` itself, or the one at the start
    // of its chain of undos; with its word and summary.
    std::int64_t base = 0;
    std::string what, summary;
    bool redo = false;  // true iff `base` is made again
};

// Whether add() takes a print that is already in the catalogue, bit for bit, under another
// path: a second encounter of one print is nearly always the same file added twice.
enum class SamePrint { Refuse, Allow };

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

    // Every write below is one transaction and one entry of the change log (`note`); a file
    // opened for writing is of kSchemaVersion, which keeps the log.
    //
    // Names: an individual is named by its name or any of its alternate names (surrounding
    // spaces ignored). A new name is trimmed and must not clash (Names.h) with any name or
    // alternate name in the catalogue; the refusal names the one it clashes with.

    // Adds the encounters, creating their individuals as needed, all in one transaction:
    // if any is refused (a path already in the catalogue or twice in `encounters`, a print
    // identical to one in the catalogue or given twice unless `samePrint` allows it, a new name
    // that clashes, a field breaking the rules above), none is added. An encounter's individual may
    // be named by an alternate name; it is stored under the individual's name. Returns the new ids,
    // in the order given.
    Result<std::vector<std::int64_t>> add(std::span<const Encounter> encounters,
                                          const ChangeNote& note = {},
                                          SamePrint samePrint = SamePrint::Refuse);

    // Removes the encounter at `path`, and its individual if that was its last encounter.
    // Returns the number of encounters removed (1); a path not in the catalogue is refused.
    Result<std::size_t> removeEncounter(const std::string& path, const ChangeNote& note = {});

    // Removes the individual and all its encounters. Returns the number of encounters
    // removed; a name not in the catalogue, or an alternate name, is refused.
    Result<std::size_t> removeIndividual(const std::string& name, const ChangeNote& note = {});

    // Gives the individual named `from` the name `to`. Returns the new name, trimmed.
    Result<std::string> rename(const std::string& from, const std::string& to,
                               const ChangeNote& note = {});

    // Moves every encounter and alternate name of `from` to `into`, keeps `from`'s name as an
    // alternate name of `into`, and removes `from`. Returns the number of encounters moved.
    Result<std::size_t> merge(const std::string& into, const std::string& from,
                              const ChangeNote& note = {});
    // The same for each pair in turn, all in one transaction and one change: any pair refused
    // and none is merged. A name merged by an earlier pair names the individual it went into.
    Result<std::size_t> merge(std::span<const MergePair> pairs, const ChangeNote& note = {});

    // Makes the encounter at `path` one of `individual`, which is created if no individual has
    // that name. An individual left without encounters is removed with its alternate names.
    // Returns the name of the individual it now belongs to.
    Result<std::string> move(const std::string& path, const std::string& individual,
                             const ChangeNote& note = {});

    // Sets each field of `fields` of the encounter at `path` to its value in `values` (an
    // empty value clears it); the other fields stay as they are. Returns the fields whose
    // value changed, in the order of kAllFields; none when each already had its value, and
    // then nothing is written, the log included. A path not in the catalogue, or a value
    // breaking the rules above, is refused.
    Result<std::vector<FieldChange>> setFields(const std::string& path,
                                               const EncounterFields& values,
                                               std::span<const Field> fields,
                                               const ChangeNote& note = {});

    // Reverts the latest change exactly, as a change of its own ("undo"); reverting an undo
    // makes its change again. Refused when the log is empty.
    Result<UndoReport> undo(const ChangeNote& note = {});

    // Lookups, which any mode may make.
    // The name of the individual `name` names (by its name or an alternate name), or nothing.
    Result<std::optional<std::string>> individualNamed(const std::string& name);
    // The name in the catalogue that `name` clashes with (Names.h), or nothing.
    Result<std::optional<std::string>> nameClash(const std::string& name);
    // The path of an encounter whose print is `print`, bit for bit, or nothing.
    Result<std::optional<std::string>> encounterWithPrint(const Print& print);
    // The name of the individual of the encounter at `path`, or nothing if there is none.
    Result<std::optional<std::string>> individualOfEncounter(const std::string& path);
    // Returns true iff an encounter has `path`.
    Result<bool> hasEncounter(const std::string& path);
    // Every alternate name, with the name of its individual.
    Result<std::map<std::string, std::string>> alternateNames();
    // The folder the catalogue was imported from, as an absolute path, if recorded.
    Result<std::optional<std::string>> importRoot();

    // The change log, oldest first, one row per item; with `individual`, the items that name
    // it, by its name or any of its alternate names, or by `individual` as given.
    Result<std::vector<HistoryRow>> history(const std::optional<std::string>& individual = {});

private:
    Catalogue(std::string path, std::unique_ptr<sqlite::Database> db, int version);

    // Runs `write` in one transaction as a change described by `note` (filled in with the
    // method's own `what` and `summary` where the note leaves them empty); `write` returns its
    // refusal ("" for none) and the items to log.
    template <class Write>
    std::string change(const ChangeNote& note, const std::string& what, Write&& write);

    std::string path_;
    std::unique_ptr<sqlite::Database> db_;
    int version_ = 0;
};

// Returns true iff the file at `path` begins as an SQLite file does ("SQLite format 3"), so
// that a catalogue argument can be told from a JSON list of print files. Opening it may
// still be refused (an SQLite file of another program).
bool hasSqliteHeader(const std::string& path);

// The column in which an export's manifest states the scope it was written with (Scope's
// text) on every row. It says what the export chose, not what the encounter is: import passes
// over it, and no metadata key takes its name.
inline constexpr const char* kScopeColumn = "scope";

// Returns what is wrong with `encounter` for the rules above ("" when nothing is), for
// callers that check a batch before they write it.
std::string encounterProblem(const Encounter& encounter);

// "date 2024-05-01 → 2024-05-02, side (empty) → left": the changes, as the log tells them.
std::string describeChanges(std::span<const FieldChange> changes);
// "date 2024-05-02, side (empty)": the fields' values after the changes.
std::string describeFields(std::span<const FieldChange> changes);

// The part of encounterProblem that concerns the print alone.
std::string printProblem(const Print& print);

}  // namespace trel::catalogue
