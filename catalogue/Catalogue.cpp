#include "catalogue/Catalogue.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sqlite3.h>
#include <unistd.h>

#include "catalogue/PrintChecksum.h"
#include "catalogue/Schema.h"
#include "catalogue/Sqlite.h"
#include "files/QuotedPath.h"
#include "model/PairCode.h"

namespace trel::catalogue {
namespace {

using sqlite::Database;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;

constexpr std::size_t kDoubleBytes = sizeof(double);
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

std::string inQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

std::string pathProblem(std::string_view path) {
    if (path.empty()) return "the path is empty";
    if (hasControlCharacter(path)) return "the path holds a control character";
    if (path.find('\\') != std::string_view::npos) return "the path must use '/', not '\\'";
    if (path.front() == '/') return "the path must be relative to the catalogue's folder";
    std::size_t start = 0;
    for (;;) {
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
        if (count != 0) std::memcpy(bytes.data(), values, bytes.size());
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const auto bits = std::bit_cast<std::uint64_t>(values[i]);
            for (std::size_t b = 0; b < kDoubleBytes; ++b) {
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
                bits |= std::uint64_t{bytes[i * kDoubleBytes + b]} << (8 * b);
            }
            values[i] = std::bit_cast<double>(bits);
        }
    }
}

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

// The print in the columns from `first` on, or why it is damaged. A checksum is required iff
// the file's version keeps one.
std::optional<Print> readPrint(const Statement& row, int first, bool checksummed,
                               std::string& damage) {
    const std::int64_t count = row.integer(first);
    const std::span<const unsigned char> anchors = row.blob(first + 1);
    const std::span<const unsigned char> records = row.blob(first + 2);
    if (count < 0 || count > kMaxReferenceElements ||
        anchors.size() != kAnchorDoubles * kDoubleBytes ||
        records.size() != static_cast<std::size_t>(count) * kRecordSize * kDoubleBytes) {
        damage = "its print's size does not match its element count";
        return std::nullopt;
    }
    if (checksummed && (row.isNull(first + 3) ||
                        row.integer(first + 3) != printChecksum(count, anchors, records))) {
        damage = "its print does not match its checksum";
        return std::nullopt;
    }
    Print print;
    readLittleEndian(anchors, print.anchors.data(), kAnchorDoubles);
    print.records.resize(static_cast<std::size_t>(count) * kRecordSize);
    readLittleEndian(records, print.records.data(), print.records.size());
    if (std::string problem = printProblem(print); !problem.empty()) {
        damage = problem;
        return std::nullopt;
    }
    return print;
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

std::optional<std::string> textOrNull(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The typed fields' columns, after the four of the encounter and the four of its print.
constexpr const char* kFieldColumns =
    ", e.date, e.site, e.latitude, e.longitude, e.side, e.observer, e.quality";
constexpr int kFirstFieldColumn = 8;

EncounterFields readFields(const Statement& select) {
    EncounterFields fields;
    const int c = kFirstFieldColumn;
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
    for (const double v : print.anchors) {
        if (!std::isfinite(v)) return "the print holds a number that is not finite";
    }
    for (const double v : print.records) {
        if (!std::isfinite(v)) return "the print holds a number that is not finite";
    }
    return {};
}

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
        Statement select(*db_,
                         "SELECT i.name, count(e.id) FROM individual i"
                         " LEFT JOIN encounter e ON e.individual_id = i.id"
                         " GROUP BY i.id ORDER BY i.name");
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
        read.encounters.reserve(
            static_cast<std::size_t>(singleInteger(*db_, "SELECT count(*) FROM encounter")));
        std::unordered_map<std::int64_t, std::size_t> byId;
        const bool checksummed = version_ >= 2;
        const bool typed = version_ >= 3;
        // A left join, so that an encounter whose individual is missing is reported, not lost.
        const std::string sql = std::string("SELECT e.id, i.name, e.path, e.image, ") +
                                (checksummed ? kPrintColumns : kPrintColumnsV1) +
                                (typed ? kFieldColumns : "") +
                                " FROM encounter e LEFT JOIN individual i ON i.id = e.individual_id"
                                " ORDER BY e.path";
        Statement select(*db_, sql.c_str());
        while (select.step()) {
            Encounter e;
            e.id = select.integer(0);
            e.path = select.text(2);
            std::string damage;
            if (select.isNull(1)) {
                damage = "its individual is not in the catalogue";
            } else if (std::optional<Print> print = readPrint(select, 4, checksummed, damage)) {
                e.print = std::move(*print);
            }
            if (!damage.empty()) {
                read.damaged.push_back(
                    errorLine(path_, "encounter " + inQuotes(e.path) + " is damaged: " + damage));
                continue;
            }
            e.individual = select.text(1);
            if (!select.isNull(3)) e.image = select.text(3);
            if (typed) e.fields = readFields(select);
            byId.emplace(e.id, read.encounters.size());
            read.encounters.push_back(std::move(e));
        }
        Statement metadata(*db_, "SELECT encounter_id, key, value FROM metadata");
        while (metadata.step()) {
            // Foreign keys keep every row's encounter present; a damaged one is left out.
            const auto it = byId.find(metadata.integer(0));
            if (it != byId.end()) {
                read.encounters[it->second].metadata.emplace(metadata.text(1), metadata.text(2));
            }
        }
        // An older file read as it is: its fields are still metadata, read as the upgrade
        // will move them.
        if (!typed) {
            for (Encounter& e : read.encounters) takeFieldsFromMetadata(e.metadata, e.fields);
        }
        snapshot.commit();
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

Result<std::vector<std::int64_t>> Catalogue::add(std::span<const Encounter> encounters) {
    try {
        Transaction transaction(*db_, Transaction::Kind::Write);
        Statement findIndividual(*db_, "SELECT id FROM individual WHERE name = ?1");
        Statement insertIndividual(*db_, "INSERT INTO individual (name) VALUES (?1)");
        Statement findPath(*db_, "SELECT 1 FROM encounter WHERE path = ?1");
        Statement insertEncounter(*db_,
                                  "INSERT INTO encounter (individual_id, path, image,"
                                  " element_count, anchors, records, print_checksum,"
                                  " date, site, latitude, longitude, side, observer, quality)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7,"
                                  " ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
        Statement insertMetadata(*db_,
                                 "INSERT INTO metadata (encounter_id, key, value)"
                                 " VALUES (?1, ?2, ?3)");
        std::unordered_map<std::string, std::int64_t> individualIds;
        std::set<std::string_view> pathsAdded;
        std::vector<std::int64_t> ids;
        ids.reserve(encounters.size());
        for (const Encounter& encounter : encounters) {
            const std::string problem = encounterProblem(encounter);
            if (!problem.empty()) {
                return {std::nullopt,
                        errorLine(path_, "encounter " + inQuotes(encounter.path) + ": " + problem)};
            }
            if (!pathsAdded.insert(encounter.path).second) {
                return {std::nullopt, errorLine(path_, "encounter " + inQuotes(encounter.path) +
                                                           " is given twice")};
            }
            findPath.reset();
            if (findPath.bind(1, encounter.path).step()) {
                return {std::nullopt, errorLine(path_, "encounter " + inQuotes(encounter.path) +
                                                           " is already in the catalogue")};
            }

            auto known = individualIds.find(encounter.individual);
            if (known == individualIds.end()) {
                findIndividual.reset();
                std::int64_t id = 0;
                if (findIndividual.bind(1, encounter.individual).step()) {
                    id = findIndividual.integer(0);
                    findIndividual.reset();
                } else {
                    insertIndividual.reset();
                    insertIndividual.bind(1, encounter.individual).run();
                    id = db_->lastInsertRowid();
                }
                known = individualIds.emplace(encounter.individual, id).first;
            }

            const Print& print = encounter.print;
            const std::vector<unsigned char> anchors =
                littleEndianBytes(print.anchors.data(), print.anchors.size());
            const std::vector<unsigned char> records =
                littleEndianBytes(print.records.data(), print.records.size());
            const auto count = static_cast<std::int64_t>(print.count());
            insertEncounter.reset();
            insertEncounter.bind(1, known->second)
                .bind(2, encounter.path)
                .bindTextOrNull(3, encounter.image)
                .bind(4, count)
                .bindBlob(5, anchors)
                .bindBlob(6, records)
                .bind(7, printChecksum(count, anchors, records))
                .bindTextOrNull(8, textOrNull(fieldText(encounter.fields, Field::Date)))
                .bindTextOrNull(9, textOrNull(encounter.fields.site))
                .bindRealOrNull(10, encounter.fields.latitude)
                .bindRealOrNull(11, encounter.fields.longitude)
                .bindTextOrNull(12, textOrNull(fieldText(encounter.fields, Field::Side)))
                .bindTextOrNull(13, textOrNull(encounter.fields.observer))
                .bindIntegerOrNull(14, encounter.fields.quality)
                .run();
            const std::int64_t id = db_->lastInsertRowid();
            for (const auto& [key, value] : encounter.metadata) {
                insertMetadata.reset();
                insertMetadata.bind(1, id).bind(2, key).bind(3, value).run();
            }
            ids.push_back(id);
        }
        transaction.commit();
        return {std::move(ids), {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::size_t> Catalogue::removeEncounter(const std::string& path) {
    try {
        Transaction transaction(*db_, Transaction::Kind::Write);
        Statement find(*db_, "SELECT id, individual_id FROM encounter WHERE path = ?1");
        if (!find.bind(1, path).step()) {
            return {std::nullopt, errorLine(path_, "no encounter " + inQuotes(path))};
        }
        const std::int64_t id = find.integer(0);
        const std::int64_t individual = find.integer(1);
        find.reset();
        Statement(*db_, "DELETE FROM encounter WHERE id = ?1").bind(1, id).run();
        Statement(*db_,
                  "DELETE FROM individual WHERE id = ?1"
                  " AND NOT EXISTS (SELECT 1 FROM encounter WHERE individual_id = ?1)")
            .bind(1, individual)
            .run();
        transaction.commit();
        return {std::size_t{1}, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

Result<std::size_t> Catalogue::removeIndividual(const std::string& name) {
    try {
        Transaction transaction(*db_, Transaction::Kind::Write);
        Statement find(*db_, "SELECT id FROM individual WHERE name = ?1");
        if (!find.bind(1, name).step()) {
            return {std::nullopt, errorLine(path_, "no individual " + inQuotes(name))};
        }
        const std::int64_t id = find.integer(0);
        find.reset();
        Statement(*db_, "DELETE FROM encounter WHERE individual_id = ?1").bind(1, id).run();
        const auto removed = static_cast<std::size_t>(db_->changes());
        Statement(*db_, "DELETE FROM individual WHERE id = ?1").bind(1, id).run();
        transaction.commit();
        return {removed, {}};
    } catch (const SqliteError& e) {
        return {std::nullopt, errorLine(path_, describe(e))};
    }
}

}  // namespace trel::catalogue
