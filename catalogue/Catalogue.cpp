#include "catalogue/Catalogue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sqlite3.h>
#include <unistd.h>

#include "catalogue/ChangeLog.h"
#include "catalogue/Names.h"
#include "catalogue/PrintChecksum.h"
#include "catalogue/Schema.h"
#include "catalogue/Sqlite.h"
#include "files/Counted.h"
#include "files/QuotedPath.h"
#include "model/PairCode.h"
#include "platform/LoginName.h"

namespace trel::catalogue {
namespace {

using sqlite::Database;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;

constexpr std::size_t kDoubleBytes = sizeof(double);
// The schema's 48 and 72 are six and nine doubles of 8 bytes, and the blobs hold raw IEEE bit
// patterns. A platform with any other double must fail to compile rather than write blobs that
// others misread.
static_assert(kDoubleBytes == 8 && std::numeric_limits<double>::is_iec559);

// One line, whatever bytes the path or SQLite's message held.
std::string errorLine(std::string_view path, std::string_view what) {
    std::string line = files::quotedPath(path);
    line.append(": ").append(what);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return line;
}

// Adds the quotes without escaping what is inside; control characters are replaced later, when the
// text passes through errorLine.
std::string inQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

// Returns the first fault found, or an empty string. The empty check must come first because
// front() needs at least one character.
std::string pathProblem(std::string_view path) {
    if (path.empty()) return "the path is empty";
    if (hasControlCharacter(path)) return "the path holds a control character";
    if (path.find('\\') != std::string_view::npos) return "the path must use '/', not '\\'";
    if (path.front() == '/') return "the path must be relative to the catalogue's folder";
    std::size_t start = 0;
    for (;;) {
        // At the last part find gives npos, and min turns that into the path's length, which ends
        // the loop. "Ana 07/enc-0.json" yields the parts 0 to 6 and 7 to 17. For "a/" the second
        // part starts at 2, the end of the text, is empty and is refused.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return "the path must not hold an empty, \".\" or \"..\" part";
        }
        if (end == path.size()) return {};
        start = end + 1;
    }
}

std::vector<unsigned char> littleEndianBytes(const double* values, std::size_t count) {
    std::vector<unsigned char> bytes(count * kDoubleBytes);
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (count != 0) std::memcpy(bytes.data(), values, bytes.size());
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const auto bits = std::bit_cast<std::uint64_t>(values[i]);
            for (std::size_t b = 0; b < kDoubleBytes; ++b) {
                // Lowest byte first: 1.0 has the bits 0x3FF0000000000000 and is stored as six zero
                // bytes, then 0xF0 and 0x3F. This matches what the memcpy branch produces, so
                // files can move between machines of either byte order.
                bytes[i * kDoubleBytes + b] = static_cast<unsigned char>(bits >> (8 * b));
            }
        }
    }
    return bytes;
}

// REQUIRES: bytes.size() == count * 8.
void readLittleEndian(std::span<const unsigned char> bytes, double* values, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count != 0) std::memcpy(values, bytes.data(), count * kDoubleBytes);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t bits = 0;
            for (std::size_t b = 0; b < kDoubleBytes; ++b) {
                // The byte is widened before the shift, since as a plain int it could not be
                // shifted by up to 56 bits.
                bits |= std::uint64_t{bytes[i * kDoubleBytes + b]} << (8 * b);
            }
            values[i] = std::bit_cast<double>(bits);
        }
    }
}

// Returns true iff no value is infinite or not a number, that is, none has an exponent of all
// ones. Worked on the bits without a branch, so that the loop runs in vector lanes: every
// number of every print is checked on each load.
bool allFinite(const double* values, std::size_t count) {
    constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
    constexpr std::uint64_t kExponentOne = 0x0010000000000000ULL;
    // An exponent of all ones, and only that, carries into the sign bit.
    std::uint64_t carries = 0;
    for (std::size_t i = 0; i < count; ++i) {
        carries |= (std::bit_cast<std::uint64_t>(values[i]) & kExponent) + kExponentOne;
    }
    return (carries >> 63) == 0;
}

// A query without a row counts as 0, the same as an id that was never set. Only the first column
// of the first row is read.
std::int64_t singleInteger(Database& db, const char* sql) {
    Statement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

std::int64_t objectCount(Database& db) {
    return singleInteger(db, "SELECT count(*) FROM sqlite_schema");
}

// What makes the open file something other than a catalogue this build reads, or "". An empty
// file (no schema, no ids) is given the schema when `mode` is Create; an older one is upgraded
// when `mode` writes. Sets `version` to the file's version as it is then.
std::string adoptOrRefuse(Database& db, OpenMode mode, int& version) {
    const std::int64_t applicationId = singleInteger(db, "PRAGMA application_id");
    version = schema::versionOf(db);
    if (applicationId == 0 && version == 0 && objectCount(db) == 0) {
        if (mode != OpenMode::Create) return "not a catalogue (an empty SQLite file)";
        Transaction transaction(db, Transaction::Kind::Write);
        // Looked at again under the write lock: another process may have made it meanwhile.
        if (objectCount(db) == 0) schema::create(db);
        transaction.commit();
        return adoptOrRefuse(db, OpenMode::ReadWrite, version);
    }
    if (applicationId != schema::kApplicationId) {
        return "not a catalogue (an SQLite file of another kind)";
    }
    if (version > schema::kCurrentVersion) {
        return "made by a newer trel-compare (schema " + std::to_string(version) +
               "; this one reads " + std::to_string(schema::kCurrentVersion) + ")";
    }
    if (version < 1) return "not a catalogue (no schema version)";
    if (version < schema::kCurrentVersion && mode != OpenMode::ReadOnly) {
        Transaction transaction(db, Transaction::Kind::Write);
        version = schema::versionOf(db);
        if (version < schema::kCurrentVersion) schema::upgrade(db, version);
        transaction.commit();
        version = schema::kCurrentVersion;
    }
    return {};
}

// Rolls back the hot journal of the file at `path` by reading it on a connection that may
// write, as SQLite does for any such connection. Returns false iff the file or its folder
// (where the journal is removed) may not be written.
bool rollBackJournal(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (::access(path.c_str(), W_OK) != 0 ||
        ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        return false;
    }
    try {
        Database db(path, sqlite::Access::ReadWrite);
        singleInteger(db, "SELECT count(*) FROM sqlite_schema");
        return true;
    } catch (const SqliteError&) {
        return false;
    }
}

sqlite::Access accessFor(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadOnly:
            return sqlite::Access::ReadOnly;
        case OpenMode::ReadWrite:
            return sqlite::Access::ReadWrite;
        case OpenMode::Create:
            break;
    }
    return sqlite::Access::ReadWriteCreate;
}

// SQLite's message for a file that is not a database is its whole explanation.
std::string describe(const SqliteError& e) {
    if (e.code() == SQLITE_NOTADB) return "not a catalogue (" + std::string(e.what()) + ")";
    if (e.code() == SQLITE_BUSY) {
        return "another process is writing to it (an import, add or remove, or another program); "
               "waited " +
               std::to_string(sqlite::kBusyTimeoutMs / 1000) + " s for it to finish";
    }
    return e.what();
}

// The columns of a stored print: element_count, anchors, records, print_checksum.
constexpr const char* kPrintColumns = "e.element_count, e.anchors, e.records, e.print_checksum";
// A file of version 1 keeps no checksum.
constexpr const char* kPrintColumnsV1 = "e.element_count, e.anchors, e.records, NULL";

// Reads into `print` the print in the columns from `first` on, or sets `damage` to why it is
// damaged. A checksum is required iff the file's version keeps one.
void readPrint(const Statement& row, int first, bool checksummed, Print& print,
               std::string& damage) {
    const std::int64_t count = row.integer(first);
    const std::span<const unsigned char> anchors = row.blob(first + 1);
    const std::span<const unsigned char> records = row.blob(first + 2);
    if (count < 0 || count > kMaxReferenceElements ||
        anchors.size() != kAnchorDoubles * kDoubleBytes ||
        records.size() != static_cast<std::size_t>(count) * kRecordSize * kDoubleBytes) {
        damage = "its print's size does not match its element count";
        return;
    }
    if (checksummed && (row.isNull(first + 3) ||
                        row.integer(first + 3) != printChecksum(count, anchors, records))) {
        damage = "its print does not match its checksum";
        return;
    }
    readLittleEndian(anchors, print.anchors.data(), kAnchorDoubles);
    print.records.resize(static_cast<std::size_t>(count) * kRecordSize);
    readLittleEndian(records, print.records.data(), print.records.size());
    damage = printProblem(print);
}

// Puts the encounters in path order (byte order, as SQLite's ORDER BY gives it). A file is
// mostly in that order already, as an import adds in it: then nothing moves.
void putInPathOrder(std::vector<Encounter>& encounters) {
    const auto pathBefore = [](const Encounter& a, const Encounter& b) { return a.path < b.path; };
    if (!std::is_sorted(encounters.begin(), encounters.end(), pathBefore)) {
        std::sort(encounters.begin(), encounters.end(), pathBefore);
    }
}

// What is wrong with fields set by a caller rather than parsed from text.
std::string fieldsProblem(const EncounterFields& fields) {
    if (hasControlCharacter(fields.site) || hasControlCharacter(fields.observer)) {
        return "a site or observer holds a control character";
    }
    if (fields.latitude && !(*fields.latitude >= -90 && *fields.latitude <= 90)) {
        return "the latitude is not within -90..90";
    }
    if (fields.longitude && !(*fields.longitude >= -180 && *fields.longitude <= 180)) {
        return "the longitude is not within -180..180";
    }
    if (fields.quality && (*fields.quality < 1 || *fields.quality > 3)) {
        return "the quality is not 1, 2 or 3";
    }
    if (fields.date) {
        EncounterFields parsed;
        if (!setFieldValue(parsed, Field::Date, fields.date->text).empty() ||
            parsed.date != fields.date) {
            return "the date is not an ISO 8601 date or date-time";
        }
    }
    return "";
}

// Sets `field` of `to` to its value in `from`.
void copyField(EncounterFields& to, const EncounterFields& from, Field field) {
    switch (field) {
        case Field::Date:
            to.date = from.date;
            return;
        case Field::Site:
            to.site = from.site;
            return;
        case Field::Latitude:
            to.latitude = from.latitude;
            return;
        case Field::Longitude:
            to.longitude = from.longitude;
            return;
        case Field::Side:
            to.side = from.side;
            return;
        case Field::Observer:
            to.observer = from.observer;
            return;
        case Field::Quality:
            to.quality = from.quality;
            return;
    }
}

std::optional<std::string> textOrNull(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The typed fields' columns, after the four of the encounter and the four of its print.
constexpr const char* kFieldColumns =
    ", e.date, e.site, e.latitude, e.longitude, e.side, e.observer, e.quality";
constexpr int kFirstFieldColumn = 8;

EncounterFields readFields(const Statement& select, int c = kFirstFieldColumn) {
    EncounterFields fields;
    // The schema's checks keep these as the parser reads them; one that is not is left empty.
    if (!select.isNull(c)) setFieldValue(fields, Field::Date, select.text(c));
    if (!select.isNull(c + 1)) fields.site = select.text(c + 1);
    if (!select.isNull(c + 2)) fields.latitude = select.real(c + 2);
    if (!select.isNull(c + 3)) fields.longitude = select.real(c + 3);
    if (!select.isNull(c + 4)) setFieldValue(fields, Field::Side, select.text(c + 4));
    if (!select.isNull(c + 5)) fields.observer = select.text(c + 5);
    if (!select.isNull(c + 6)) setFieldValue(fields, Field::Quality, select.text(c + 6));
    return fields;
}

}  // namespace

namespace {

std::string shown(const std::string& text) {
    return text.empty() ? "(empty)" : text;
}

}  // namespace

std::string describeChanges(std::span<const FieldChange> changes) {
    std::string line;
    for (const FieldChange& c : changes) {
        if (!line.empty()) line += ", ";
        line +=
            std::string(fieldName(c.field)) + " " + shown(c.before) + " \u2192 " + shown(c.after);
    }
    return line;
}

std::string describeFields(std::span<const FieldChange> changes) {
    std::string line;
    for (const FieldChange& c : changes) {
        if (!line.empty()) line += ", ";
        line += std::string(fieldName(c.field)) + " " + shown(c.after);
    }
    return line;
}

std::string encounterProblem(const Encounter& encounter) {
    if (encounter.individual.empty()) return "the individual's name is empty";
    if (hasControlCharacter(encounter.individual)) {
        return "the individual's name holds a control character";
    }
    if (std::string problem = pathProblem(encounter.path); !problem.empty()) return problem;
    if (encounter.image && (encounter.image->empty() || hasControlCharacter(*encounter.image))) {
        return "the image path is empty or holds a control character";
    }
    for (const auto& [key, value] : encounter.metadata) {
        if (key.empty() || hasControlCharacter(key)) {
            return "a metadata key is empty or holds a control character";
        }
        if (key == "path" || key == "individual" || key == "image" || fieldForColumn(key)) {
            return "\"" + key + "\" is the encounter's own field, not a metadata key";
        }
        if (key == kScopeColumn) {
            return "\"" + key + "\" is the column of an export's scope, not a metadata key";
        }
    }
    if (std::string problem = fieldsProblem(encounter.fields); !problem.empty()) return problem;
    return printProblem(encounter.print);
}

std::string printProblem(const Print& print) {
    if (print.records.size() % kRecordSize != 0) return "the print's records are cut short";
    if (print.count() > kMaxReferenceElements) {
        return "a reference print holds at most " + std::to_string(kMaxReferenceElements) +
               " elements, so that pair codes can name them";
    }
    if (!allFinite(print.anchors.data(), print.anchors.size()) ||
        !allFinite(print.records.data(), print.records.size())) {
        return "the print holds a number that is not finite";
    }
    return {};
}

// Compares the first 16 bytes: 15 characters and the zero. A missing file, a directory or a file
// shorter than that gives false, and so does an empty file, although open accepts one in Create
// mode.
bool hasSqliteHeader(const std::string& path) {
    static constexpr char kHeader[16] = "SQLite format 3";  // with its terminating zero
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    std::array<char, sizeof kHeader> start{};
    if (!in.read(start.data(), start.size())) return false;
    return std::memcmp(start.data(), kHeader, sizeof kHeader) == 0;
}

Catalogue::Catalogue(std::string path, std::unique_ptr<sqlite::Database> db, int version)
    : path_(std::move(path)), db_(std::move(db)), version_(version) {}

// These are defaulted here because the header only declares sqlite::Database, and destroying a
// unique_ptr to it needs the full type. A moved-from Catalogue holds a null db_, so no operation
// may be called on it until it is assigned again.
Catalogue::Catalogue(Catalogue&&) noexcept = default;
Catalogue& Catalogue::operator=(Catalogue&&) noexcept = default;
Catalogue::~Catalogue() = default;

Result<Catalogue> Catalogue::open(const std::string& path, OpenMode mode) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (mode != OpenMode::Create && !std::filesystem::exists(status)) {
        return {std::nullopt, errorLine(path, "no such catalogue file")};
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return {std::nullopt, errorLine(path, "not a catalogue (not a regular file)")};
    }
    for (bool rolledBack = false;; rolledBack = true) {
        try {
            auto db = std::make_unique<Database>(path, accessFor(mode));
            int version = 0;
            if (std::string refusal = adoptOrRefuse(*db, mode, version); !refusal.empty()) {
                return {std::nullopt, errorLine(path, refusal)};
            }
            // Every write of this connection is logged, with what reverts it.
            if (mode != OpenMode::ReadOnly) changelog::installTriggers(*db);
            return {Catalogue(path, std::move(db), version), {}};
        } catch (const SqliteError& e) {
            // A write cut short (Ctrl-C, kill, power, a full disk) leaves a hot journal, which
            // only a connection that may write can roll back; a read-only one is refused.
            const std::string journal = path + "-journal";
            if (rolledBack || mode != OpenMode::ReadOnly || e.code() != SQLITE_READONLY ||
                !std::filesystem::exists(journal, ec)) {
                return {std::nullopt, errorLine(path, describe(e))};
            }
            if (!rollBackJournal(path)) {
                return {std::nullopt,
                        errorLine(path, "an interrupted write left " + files::quotedPath(journal) +
                                            ", which only a write can roll back; run catalogue "
                                            "check --repair where the file may be written")};
            }
        }
    }
}

Result<std::vector<Individual>> Catalogue::individuals() {
    try {
        // In the order of the index of names, each counted in the index of encounters by
        // individual: no sort of the whole list, no table row read.
        Statement select(*db_,
                         "SELECT i.name, (SELECT count(*) FROM encounter e"
                         " WHERE e.individual_id = i.id) FROM individual i ORDER BY i.name");
        std::vector<Individual> result;
        while (select.step()) {
            result.push_back({select.text(0), static_cast<std::size_t>(select.integer(1))});
        }
        return {std::move(result), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<EncounterRead> Catalogue::readEncounters() {
    try {
        // One snapshot for both reads, so that the metadata belongs to these encounters.
        Transaction snapshot(*db_, Transaction::Kind::Read);
        EncounterRead read;
        std::vector<Encounter>& encounters = read.encounters;
        encounters.reserve(
            static_cast<std::size_t>(singleInteger(*db_, "SELECT count(*) FROM encounter")));
        std::vector<std::pair<std::string, std::string>> damaged;  // path, line
        const bool checksummed = version_ >= 2;
        const bool typed = version_ >= 4;
        // In the table's own order, which saves a look-up in the index of paths per row; put in
        // path order below. A left join, so that an encounter whose individual is missing is
        // reported, not lost.
        const std::string sql = std::string("SELECT e.id, i.name, e.path, e.image, ") +
                                (checksummed ? kPrintColumns : kPrintColumnsV1) +
                                (typed ? kFieldColumns : "") +
                                " FROM encounter e LEFT JOIN individual i ON i.id = e.individual_id"
                                " ORDER BY e.id";
        Statement select(*db_, sql.c_str());
        while (select.step()) {
            Encounter& e = encounters.emplace_back();
            e.id = select.integer(0);
            e.path = select.text(2);
            std::string damage;
            if (select.isNull(1)) {
                damage = "its individual is not in the catalogue";
            } else {
                readPrint(select, 4, checksummed, e.print, damage);
            }
            if (!damage.empty()) {
                std::string line =
                    errorLine(path_, "encounter " + inQuotes(e.path) + " is damaged: " + damage);
                damaged.emplace_back(std::move(e.path), std::move(line));
                encounters.pop_back();
                continue;
            }
            e.individual = select.text(1);
            if (!select.isNull(3)) e.image = select.text(3);
            if (typed) e.fields = readFields(select);
        }
        Statement metadata(*db_, "SELECT encounter_id, key, value FROM metadata");
        const auto byId = [](const Encounter& e, std::int64_t id) { return e.id < id; };
        while (metadata.step()) {
            // Foreign keys keep every row's encounter present; a damaged one is left out.
            const std::int64_t id = metadata.integer(0);
            const auto it = std::lower_bound(encounters.begin(), encounters.end(), id, byId);
            if (it != encounters.end() && it->id == id) {
                it->metadata.emplace(metadata.text(1), metadata.text(2));
            }
        }
        // An older file read as it is: its fields are still metadata, read as the upgrade
        // will move them.
        if (!typed) {
            for (Encounter& e : encounters) takeFieldsFromMetadata(e.metadata, e.fields);
        }
        snapshot.commit();
        putInPathOrder(encounters);
        std::sort(damaged.begin(), damaged.end());
        for (auto& [path, line] : damaged) read.damaged.push_back(std::move(line));
        return {std::move(read), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::vector<Encounter>> Catalogue::encounters() {
    Result<EncounterRead> read = readEncounters();
    if (!read.value) return {std::nullopt, read.error};
    if (!read.value->damaged.empty()) {
        return {std::nullopt, read.value->damaged.front() + " (catalogue check lists them all)"};
    }
    return {std::move(read.value->encounters), {}};
}

Result<CheckReport> Catalogue::check() {
    try {
        CheckReport report;
        // SQLite's own look at every page and index, then ours at every encounter.
        Statement integrity(*db_, "PRAGMA integrity_check");
        while (integrity.step()) {
            const std::string line = integrity.text(0);
            if (line != "ok") report.problems.push_back(errorLine(path_, "SQLite: " + line));
        }
        Statement foreignKeys(*db_, "PRAGMA foreign_key_check");
        while (foreignKeys.step()) {
            report.problems.push_back(
                errorLine(path_, "a row of " + foreignKeys.text(0) + " names a missing " +
                                     foreignKeys.text(2) + " (row " +
                                     std::to_string(foreignKeys.integer(1)) + ")"));
        }
        Result<EncounterRead> read = readEncounters();
        if (!read.value) {
            report.problems.push_back(read.error);
            return {std::move(report), {}};
        }
        report.encounters = read.value->encounters.size() + read.value->damaged.size();
        report.damaged = read.value->damaged.size();
        for (std::string& line : read.value->damaged) report.problems.push_back(std::move(line));
        return {std::move(report), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

namespace {

// What a write did, for its change: its refusal ("" for none), the log's summary and items.
struct Written {
    std::string refusal = {};
    std::string summary = {};
    std::vector<ChangeItem> items = {};
    std::optional<std::int64_t> undoes = {};
    // Nothing to write: the transaction is rolled back, log entry included, and nothing is
    // refused.
    bool unchanged = false;
};

Written refused(std::string line) {
    Written written;
    written.refusal = std::move(line);
    return written;
}

ChangeItem item(std::string individual, std::string encounter, std::string detail) {
    ChangeItem made;
    made.individual = std::move(individual);
    made.encounter = std::move(encounter);
    made.detail = std::move(detail);
    return made;
}

// The individual `name` names, by its name or an alternate name, around spaces ignored.
std::optional<std::int64_t> individualId(Database& db, int version, const std::string& name) {
    const std::string trimmed = trimmedName(name);
    Statement byName(db, "SELECT id FROM individual WHERE name = ?1");
    if (byName.bind(1, trimmed).step()) return byName.integer(0);
    if (version < 3) return std::nullopt;
    Statement byAlternate(db, "SELECT individual_id FROM alternate_name WHERE name = ?1");
    if (byAlternate.bind(1, trimmed).step()) return byAlternate.integer(0);
    return std::nullopt;
}

std::string nameOf(Database& db, std::int64_t id) {
    Statement select(db, "SELECT name FROM individual WHERE id = ?1");
    return select.bind(1, id).step() ? select.text(0) : std::string();
}

// Every name and alternate name by its folded form (Names.h), with the individual's id.
std::map<std::string, std::pair<std::string, std::int64_t>> namesByFold(Database& db, int version) {
    std::map<std::string, std::pair<std::string, std::int64_t>> names;
    Statement individuals(db, "SELECT name, id FROM individual");
    while (individuals.step()) {
        names.emplace(foldedName(individuals.text(0)),
                      std::pair{individuals.text(0), individuals.integer(1)});
    }
    if (version >= 3) {
        Statement alternates(db, "SELECT name, individual_id FROM alternate_name");
        while (alternates.step()) {
            names.emplace(foldedName(alternates.text(0)),
                          std::pair{alternates.text(0), alternates.integer(1)});
        }
    }
    return names;
}

// Why `name` (trimmed) cannot be a new individual's name, or "".
std::string newNameProblem(Database& db, int version, const std::string& name) {
    if (std::string problem = nameProblem(name); !problem.empty()) return problem;
    const auto names = namesByFold(db, version);
    const auto clash = names.find(foldedName(name));
    if (clash == names.end()) return {};
    if (clash->second.first == name) return inQuotes(name) + " is already a name in the catalogue";
    return inQuotes(name) + " differs only by case or surrounding spaces from " +
           inQuotes(clash->second.first) + ", which is in the catalogue";
}

// "no individual "ana"", with the name it was perhaps meant to be.
std::string noIndividual(Database& db, int version, const std::string& name) {
    std::string line = "no individual " + inQuotes(trimmedName(name));
    const auto names = namesByFold(db, version);
    const auto near = names.find(foldedName(name));
    if (near != names.end()) line += " (did you mean " + inQuotes(near->second.first) + "?)";
    return line;
}

// Removes the individual if it has no encounters left, with its alternate names.
void removeIfEmpty(Database& db, std::int64_t individual) {
    Statement count(db, "SELECT count(*) FROM encounter WHERE individual_id = ?1");
    count.bind(1, individual).step();
    if (count.integer(0) != 0) return;
    count.reset();
    Statement(db, "DELETE FROM alternate_name WHERE individual_id = ?1").bind(1, individual).run();
    Statement(db, "DELETE FROM individual WHERE id = ?1").bind(1, individual).run();
}

std::int64_t insertIndividual(Database& db, const std::string& name) {
    Statement(db, "INSERT INTO individual (name) VALUES (?1)").bind(1, name).run();
    return db.lastInsertRowid();
}

}  // namespace

template <class Write>
std::string Catalogue::change(const ChangeNote& note, const std::string& what, Write&& write) {
    Transaction transaction(*db_, Transaction::Kind::Write);
    changelog::ChangeRow row;
    row.at = note.at.empty() ? changelog::utcNow() : note.at;
    row.by = trimmedName(note.by);
    if (row.by.empty()) row.by = platform::loginName();
    row.what = note.what.empty() ? what : note.what;
    const std::int64_t id = changelog::begin(*db_, row);
    Written written = write();
    if (!written.refusal.empty()) return written.refusal;  // rolled back, log entry included
    if (written.unchanged) return {};
    Statement summary(*db_, "UPDATE change SET summary = ?2, undoes = ?3 WHERE id = ?1");
    summary.bind(1, id).bind(2, note.summary.empty() ? written.summary : note.summary);
    if (written.undoes) {
        summary.bind(3, *written.undoes);
    } else {
        summary.bindNull(3);
    }
    summary.run();
    changelog::addItems(*db_, id, note.items.empty() ? written.items : note.items);
    if (note.importRoot) {
        Statement(*db_, "INSERT OR IGNORE INTO setting (key, value) VALUES ('import_root', ?1)")
            .bind(1, *note.importRoot)
            .run();
    }
    changelog::end(*db_);
    transaction.commit();
    return {};
}

Result<std::vector<std::int64_t>> Catalogue::add(std::span<const Encounter> encounters,
                                                 const ChangeNote& note, SamePrint samePrint) {
    try {
        std::vector<std::int64_t> ids;
        const std::string refusal = change(note, "add", [&]() -> Written {
            Statement findPath(*db_, "SELECT 1 FROM encounter WHERE path = ?1");
            Statement findPrint(*db_,
                                "SELECT path FROM encounter WHERE print_checksum = ?1"
                                " AND element_count = ?2 AND anchors = ?3 AND records = ?4");
            Statement insertEncounter(*db_,
                                      "INSERT INTO encounter (individual_id, path, image,"
                                      " element_count, anchors, records, print_checksum,"
                                      " date, site, latitude, longitude, side, observer, quality)"
                                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7,"
                                      " ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
            Statement insertMetadata(*db_,
                                     "INSERT INTO metadata (encounter_id, key, value)"
                                     " VALUES (?1, ?2, ?3)");
            // Names as typed, and as stored, by the individual they name.
            std::unordered_map<std::string, std::pair<std::int64_t, std::string>> individualIds;
            auto names = namesByFold(*db_, version_);
            std::set<std::string_view> pathsAdded;
            std::size_t newIndividuals = 0;
            Written written;
            ids.reserve(encounters.size());
            for (const Encounter& given : encounters) {
                const std::string name = trimmedName(given.individual);
                const std::string where = "encounter " + inQuotes(given.path) + ": ";
                Encounter encounter = given;
                encounter.individual = name;
                if (std::string problem = encounterProblem(encounter); !problem.empty()) {
                    return refused(errorLine(path_, where + problem));
                }
                if (!pathsAdded.insert(given.path).second) {
                    return refused(
                        errorLine(path_, "encounter " + inQuotes(given.path) + " is given twice"));
                }
                findPath.reset();
                if (findPath.bind(1, given.path).step()) {
                    return refused(errorLine(path_, "encounter " + inQuotes(given.path) +
                                                        " is already in the catalogue"));
                }

                const Print& print = given.print;
                const std::vector<unsigned char> anchors =
                    littleEndianBytes(print.anchors.data(), print.anchors.size());
                const std::vector<unsigned char> records =
                    littleEndianBytes(print.records.data(), print.records.size());
                const auto count = static_cast<std::int64_t>(print.count());
                const std::int64_t checksum = printChecksum(count, anchors, records);
                findPrint.reset();
                findPrint.bind(1, checksum)
                    .bind(2, count)
                    .bindBlob(3, anchors)
                    .bindBlob(4, records);
                if (samePrint == SamePrint::Refuse && findPrint.step()) {
                    return refused(errorLine(path_, where + "the same print as encounter " +
                                                        inQuotes(findPrint.text(0)) +
                                                        ", already in the catalogue"));
                }

                auto known = individualIds.find(name);
                bool isNew = false;
                if (known == individualIds.end()) {
                    std::pair<std::int64_t, std::string> individual;
                    if (std::optional<std::int64_t> id = individualId(*db_, version_, name)) {
                        individual = {*id, nameOf(*db_, *id)};
                    } else {
                        const auto clash = names.find(foldedName(name));
                        if (clash != names.end()) {
                            return refused(
                                errorLine(path_, where + inQuotes(name) +
                                                     " differs only by case or surrounding "
                                                     "spaces from " +
                                                     inQuotes(clash->second.first) +
                                                     ", which is in the catalogue"));
                        }
                        individual = {insertIndividual(*db_, name), name};
                        names.emplace(foldedName(name), std::pair{name, individual.first});
                        ++newIndividuals;
                        isNew = true;
                    }
                    known = individualIds.emplace(name, individual).first;
                }

                insertEncounter.reset();
                insertEncounter.bind(1, known->second.first)
                    .bind(2, given.path)
                    .bindTextOrNull(3, given.image)
                    .bind(4, count)
                    .bindBlob(5, anchors)
                    .bindBlob(6, records)
                    .bind(7, checksum)
                    .bindTextOrNull(8, textOrNull(fieldText(given.fields, Field::Date)))
                    .bindTextOrNull(9, textOrNull(given.fields.site))
                    .bindRealOrNull(10, given.fields.latitude)
                    .bindRealOrNull(11, given.fields.longitude)
                    .bindTextOrNull(12, textOrNull(fieldText(given.fields, Field::Side)))
                    .bindTextOrNull(13, textOrNull(given.fields.observer))
                    .bindIntegerOrNull(14, given.fields.quality)
                    .run();
                const std::int64_t id = db_->lastInsertRowid();
                for (const auto& [key, value] : given.metadata) {
                    insertMetadata.reset();
                    insertMetadata.bind(1, id).bind(2, key).bind(3, value).run();
                }
                ids.push_back(id);
                written.items.push_back(item(known->second.second, given.path,
                                             isNew ? "added as a new individual" : "added"));
            }
            written.summary = "added " + files::counted(ids.size(), "encounter") + ", " +
                              files::counted(newIndividuals, "new individual");
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {std::move(ids), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::size_t> Catalogue::removeEncounter(const std::string& path, const ChangeNote& note) {
    try {
        const std::string refusal = change(note, "remove", [&]() -> Written {
            Statement find(*db_, "SELECT id, individual_id FROM encounter WHERE path = ?1");
            if (!find.bind(1, path).step()) {
                return refused(errorLine(path_, "no encounter " + inQuotes(path)));
            }
            const std::int64_t id = find.integer(0);
            const std::int64_t individual = find.integer(1);
            find.reset();
            const std::string name = nameOf(*db_, individual);
            Statement(*db_, "DELETE FROM encounter WHERE id = ?1").bind(1, id).run();
            removeIfEmpty(*db_, individual);
            Written written;
            written.summary = "removed encounter " + inQuotes(path) + " of " + inQuotes(name);
            written.items.push_back(item(name, path, "removed"));
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {std::size_t{1}, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::size_t> Catalogue::removeIndividual(const std::string& name, const ChangeNote& note) {
    try {
        std::size_t removed = 0;
        const std::string refusal = change(note, "remove", [&]() -> Written {
            const std::optional<std::int64_t> id = individualId(*db_, version_, name);
            if (!id) return refused(errorLine(path_, noIndividual(*db_, version_, name)));
            const std::string stored = nameOf(*db_, *id);
            // Removing all of an animal takes its own name: an old name may mean only part.
            if (stored != trimmedName(name)) {
                return refused(errorLine(path_, inQuotes(trimmedName(name)) +
                                                    " is an alternate name of " + inQuotes(stored) +
                                                    "; name " + inQuotes(stored) +
                                                    " to remove it with all its encounters"));
            }
            Written written;
            Statement paths(*db_,
                            "SELECT path FROM encounter WHERE individual_id = ?1 ORDER BY path");
            paths.bind(1, *id);
            while (paths.step()) written.items.push_back(item(stored, paths.text(0), "removed"));
            paths.reset();
            Statement(*db_, "DELETE FROM encounter WHERE individual_id = ?1").bind(1, *id).run();
            removed = static_cast<std::size_t>(db_->changes());
            Statement(*db_, "DELETE FROM alternate_name WHERE individual_id = ?1")
                .bind(1, *id)
                .run();
            Statement(*db_, "DELETE FROM individual WHERE id = ?1").bind(1, *id).run();
            written.items.push_back(item(stored, "", "removed individual"));
            written.summary = "removed individual " + inQuotes(stored) + " with " +
                              files::counted(removed, "encounter");
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {removed, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::string> Catalogue::rename(const std::string& from, const std::string& to,
                                      const ChangeNote& note) {
    try {
        const std::string name = trimmedName(to);
        const std::string refusal = change(note, "rename", [&]() -> Written {
            const std::optional<std::int64_t> id = individualId(*db_, version_, from);
            if (!id) return refused(errorLine(path_, noIndividual(*db_, version_, from)));
            const std::string old = nameOf(*db_, *id);
            if (old == name)
                return refused(errorLine(path_, inQuotes(old) + " is already its name"));
            if (std::string problem = nameProblem(name); !problem.empty()) {
                return refused(errorLine(path_, problem));
            }
            // A change of case or spaces of its own name is a rename like any other.
            const auto names = namesByFold(*db_, version_);
            const auto clash = names.find(foldedName(name));
            if (clash != names.end() && clash->second.first != old) {
                return refused(errorLine(path_, newNameProblem(*db_, version_, name)));
            }
            Statement(*db_, "UPDATE individual SET name = ?2 WHERE id = ?1")
                .bind(1, *id)
                .bind(2, name)
                .run();
            Written written;
            written.summary = "renamed " + inQuotes(old) + " to " + inQuotes(name);
            written.items.push_back(item(name, "", "renamed from " + inQuotes(old)));
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {name, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::size_t> Catalogue::merge(const std::string& into, const std::string& from,
                                     const ChangeNote& note) {
    const MergePair pair{into, from};
    return merge(std::span<const MergePair>(&pair, 1), note);
}

Result<std::size_t> Catalogue::merge(std::span<const MergePair> pairs, const ChangeNote& note) {
    try {
        std::size_t moved = 0;
        const std::string refusal = change(note, "merge", [&]() -> Written {
            Written written;
            Statement paths(*db_,
                            "SELECT path FROM encounter WHERE individual_id = ?1 ORDER BY path");
            for (const MergePair& pair : pairs) {
                // Looked up at its turn, so that a name merged by an earlier pair names the
                // individual it was merged into.
                const std::optional<std::int64_t> a = individualId(*db_, version_, pair.into);
                if (!a) return refused(errorLine(path_, noIndividual(*db_, version_, pair.into)));
                const std::optional<std::int64_t> b = individualId(*db_, version_, pair.from);
                if (!b) return refused(errorLine(path_, noIndividual(*db_, version_, pair.from)));
                const std::string nameA = nameOf(*db_, *a);
                const std::string nameB = nameOf(*db_, *b);
                if (*a == *b) {
                    return refused(errorLine(path_, inQuotes(trimmedName(pair.into)) + " and " +
                                                        inQuotes(trimmedName(pair.from)) +
                                                        " name one individual, " +
                                                        inQuotes(nameA)));
                }
                paths.bind(1, *b);
                while (paths.step()) {
                    written.items.push_back(
                        item(nameA, paths.text(0), "merged from " + inQuotes(nameB)));
                }
                paths.reset();
                Statement(*db_, "UPDATE encounter SET individual_id = ?1 WHERE individual_id = ?2")
                    .bind(1, *a)
                    .bind(2, *b)
                    .run();
                const auto count = static_cast<std::size_t>(db_->changes());
                moved += count;
                Statement(*db_,
                          "UPDATE alternate_name SET individual_id = ?1 WHERE individual_id = ?2")
                    .bind(1, *a)
                    .bind(2, *b)
                    .run();
                Statement(*db_, "DELETE FROM individual WHERE id = ?1").bind(1, *b).run();
                Statement(*db_, "INSERT INTO alternate_name (name, individual_id) VALUES (?1, ?2)")
                    .bind(1, nameB)
                    .bind(2, *a)
                    .run();
                written.items.push_back(item(nameA, "", "alternate name " + inQuotes(nameB)));
                if (pairs.size() == 1) {
                    written.summary = "merged " + inQuotes(nameB) + " into " + inQuotes(nameA) +
                                      " (" + files::counted(count, "encounter") + ")";
                }
            }
            if (pairs.size() != 1) {
                written.summary = "merged " + files::counted(pairs.size(), "individual") + " (" +
                                  files::counted(moved, "encounter") + ")";
            }
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {moved, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::string> Catalogue::move(const std::string& path, const std::string& individual,
                                    const ChangeNote& note) {
    try {
        std::string target;
        const std::string refusal = change(note, "move", [&]() -> Written {
            Statement find(*db_, "SELECT id, individual_id FROM encounter WHERE path = ?1");
            if (!find.bind(1, path).step()) {
                return refused(errorLine(path_, "no encounter " + inQuotes(path)));
            }
            const std::int64_t encounter = find.integer(0);
            const std::int64_t old = find.integer(1);
            find.reset();
            const std::string oldName = nameOf(*db_, old);
            Written written;
            std::optional<std::int64_t> to = individualId(*db_, version_, individual);
            if (to) {
                target = nameOf(*db_, *to);
                if (*to == old) {
                    return refused(errorLine(path_, "encounter " + inQuotes(path) +
                                                        " is already one of " + inQuotes(target)));
                }
            } else {
                target = trimmedName(individual);
                if (std::string problem = newNameProblem(*db_, version_, target);
                    !problem.empty()) {
                    return refused(errorLine(path_, problem));
                }
                to = insertIndividual(*db_, target);
                written.items.push_back(item(target, "", "new individual"));
            }
            Statement(*db_, "UPDATE encounter SET individual_id = ?2 WHERE id = ?1")
                .bind(1, encounter)
                .bind(2, *to)
                .run();
            removeIfEmpty(*db_, old);
            written.items.push_back(item(target, path, "moved from " + inQuotes(oldName)));
            written.summary = "moved " + inQuotes(path) + " from " + inQuotes(oldName) + " to " +
                              inQuotes(target);
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {target, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::vector<FieldChange>> Catalogue::setFields(const std::string& path,
                                                      const EncounterFields& values,
                                                      std::span<const Field> fields,
                                                      const ChangeNote& note) {
    try {
        std::vector<FieldChange> changes;
        const std::string refusal = change(note, "set", [&]() -> Written {
            const std::string sql = std::string("SELECT e.id, i.name") + kFieldColumns +
                                    " FROM encounter e JOIN individual i"
                                    " ON i.id = e.individual_id WHERE e.path = ?1";
            Statement find(*db_, sql.c_str());
            if (!find.bind(1, path).step()) {
                return refused(errorLine(path_, "no encounter " + inQuotes(path)));
            }
            const std::int64_t id = find.integer(0);
            const std::string individual = find.text(1);
            const EncounterFields old = readFields(find, 2);
            find.reset();
            EncounterFields now = old;
            for (const Field field : fields) copyField(now, values, field);
            if (std::string problem = fieldsProblem(now); !problem.empty()) {
                return refused(errorLine(path_, "encounter " + inQuotes(path) + ": " + problem));
            }
            for (const Field field : kAllFields) {
                const std::string before = fieldText(old, field);
                const std::string after = fieldText(now, field);
                if (before != after) changes.push_back({field, before, after});
            }
            Written written;
            if (changes.empty()) {
                written.unchanged = true;
                return written;
            }
            Statement(*db_,
                      "UPDATE encounter SET date = ?2, site = ?3, latitude = ?4, longitude = ?5,"
                      " side = ?6, observer = ?7, quality = ?8 WHERE id = ?1")
                .bind(1, id)
                .bindTextOrNull(2, textOrNull(fieldText(now, Field::Date)))
                .bindTextOrNull(3, textOrNull(now.site))
                .bindRealOrNull(4, now.latitude)
                .bindRealOrNull(5, now.longitude)
                .bindTextOrNull(6, textOrNull(fieldText(now, Field::Side)))
                .bindTextOrNull(7, textOrNull(now.observer))
                .bindIntegerOrNull(8, now.quality)
                .run();
            const std::string described = describeChanges(changes);
            written.items.push_back(item(individual, path, described));
            written.summary = "set " + inQuotes(path) + ": " + described;
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {std::move(changes), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<UndoReport> Catalogue::undo(const ChangeNote& note) {
    try {
        UndoReport report;
        const std::string refusal = change(note, "undo", [&]() -> Written {
            // The latest change before this one, whose row the open change follows.
            Statement previous(*db_,
                               "SELECT id, what, summary, undoes FROM change"
                               " WHERE id < (SELECT id FROM temp.open_change)"
                               " ORDER BY id DESC LIMIT 1");
            if (!previous.step()) {
                return refused(errorLine(path_, "the change log is empty: nothing to undo"));
            }
            report.change = previous.integer(0);
            previous.reset();
            // The change at the start of the chain of undos, and whether this one makes it
            // again (an odd number of undos before) or takes it back.
            std::int64_t base = report.change;
            bool again = false;
            for (;;) {
                Statement undoes(*db_, "SELECT undoes FROM change WHERE id = ?1");
                if (!undoes.bind(1, base).step() || undoes.isNull(0)) break;
                base = undoes.integer(0);
                again = !again;
            }
            report.redo = again;
            changelog::revert(*db_, report.change);
            Statement original(*db_, "SELECT what, summary FROM change WHERE id = ?1");
            original.bind(1, base).step();
            report.base = base;
            report.what = original.text(0);
            report.summary = original.text(1);
            Written written;
            written.undoes = report.change;
            for (ChangeItem made : changelog::itemsOf(*db_, base)) {
                made.detail = (again ? "redone: " : "undone: ") + made.detail;
                written.items.push_back(std::move(made));
            }
            written.summary = std::string(again ? "redid" : "undid") + " change " +
                              std::to_string(base) + " (" + report.what + ": " + report.summary +
                              ")";
            return written;
        });
        if (!refusal.empty()) return {std::nullopt, refusal};
        return {std::move(report), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::optional<std::string>> Catalogue::individualNamed(const std::string& name) {
    try {
        const std::optional<std::int64_t> id = individualId(*db_, version_, name);
        if (!id) return {std::optional<std::string>{}, {}};
        return {nameOf(*db_, *id), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::optional<std::string>> Catalogue::nameClash(const std::string& name) {
    try {
        const auto names = namesByFold(*db_, version_);
        const auto clash = names.find(foldedName(name));
        if (clash == names.end()) return {std::optional<std::string>{}, {}};
        return {clash->second.first, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::optional<std::string>> Catalogue::encounterWithPrint(const Print& print) {
    try {
        const std::vector<unsigned char> anchors =
            littleEndianBytes(print.anchors.data(), print.anchors.size());
        const std::vector<unsigned char> records =
            littleEndianBytes(print.records.data(), print.records.size());
        const auto count = static_cast<std::int64_t>(print.count());
        // By the checksum's index where the file keeps one, then bit for bit.
        Statement find(*db_, version_ >= 3 ? "SELECT path FROM encounter WHERE print_checksum = ?4"
                                             " AND element_count = ?1 AND anchors = ?2"
                                             " AND records = ?3"
                                           : "SELECT path FROM encounter WHERE element_count = ?1"
                                             " AND anchors = ?2 AND records = ?3");
        find.bind(1, count).bindBlob(2, anchors).bindBlob(3, records);
        if (version_ >= 3) find.bind(4, printChecksum(count, anchors, records));
        if (!find.step()) return {std::optional<std::string>{}, {}};
        return {find.text(0), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::optional<std::string>> Catalogue::individualOfEncounter(const std::string& path) {
    try {
        Statement find(*db_,
                       "SELECT i.name FROM encounter e JOIN individual i ON i.id = e.individual_id"
                       " WHERE e.path = ?1");
        if (!find.bind(1, path).step()) return {std::optional<std::string>(), {}};
        return {find.text(0), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<bool> Catalogue::hasEncounter(const std::string& path) {
    try {
        Statement find(*db_, "SELECT 1 FROM encounter WHERE path = ?1");
        return {find.bind(1, path).step(), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::map<std::string, std::string>> Catalogue::alternateNames() {
    try {
        std::map<std::string, std::string> names;
        if (version_ < 3) return {std::move(names), {}};
        Statement select(*db_,
                         "SELECT a.name, i.name FROM alternate_name a"
                         " JOIN individual i ON i.id = a.individual_id");
        while (select.step()) names.emplace(select.text(0), select.text(1));
        return {std::move(names), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::optional<std::string>> Catalogue::importRoot() {
    try {
        if (version_ < 3) return {std::optional<std::string>{}, {}};
        Statement select(*db_, "SELECT value FROM setting WHERE key = 'import_root'");
        if (!select.step()) return {std::optional<std::string>{}, {}};
        return {select.text(0), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::vector<HistoryRow>> Catalogue::history(const std::optional<std::string>& individual) {
    try {
        if (version_ < 3) {
            return {std::nullopt,
                    errorLine(path_, "keeps no change log yet (schema " + std::to_string(version_) +
                                         "); the first write upgrades it and starts one")};
        }
        Transaction snapshot(*db_, Transaction::Kind::Read);
        std::set<std::string> names;
        if (individual) {
            names.insert(trimmedName(*individual));
            if (const std::optional<std::int64_t> id = individualId(*db_, version_, *individual)) {
                names.insert(nameOf(*db_, *id));
                Statement alternates(*db_,
                                     "SELECT name FROM alternate_name WHERE individual_id = ?1");
                alternates.bind(1, *id);
                while (alternates.step()) names.insert(alternates.text(0));
            }
        }
        Statement select(*db_,
                         "SELECT c.id, c.at, c.by, c.what, c.summary, i.individual, i.encounter,"
                         " i.detail, i.rank, i.score, i.pairs, i.margin"
                         " FROM change c JOIN change_item i ON i.change_id = c.id"
                         " ORDER BY c.id, i.seq");
        std::vector<HistoryRow> rows;
        while (select.step()) {
            HistoryRow row{select.integer(0), select.text(1),
                           select.text(2),    select.text(3),
                           select.text(4),    item(select.text(5), select.text(6), select.text(7))};
            if (individual && names.count(row.item.individual) == 0) continue;
            if (!select.isNull(8)) row.item.rank = select.integer(8);
            if (!select.isNull(9)) row.item.score = select.real(9);
            if (!select.isNull(10)) row.item.pairs = select.integer(10);
            if (!select.isNull(11)) row.item.margin = select.real(11);
            rows.push_back(std::move(row));
        }
        snapshot.commit();
        return {std::move(rows), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

}  // namespace trel::catalogue
