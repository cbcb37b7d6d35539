#include "catalogue/Schema.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/EncounterFields.h"
#include "catalogue/PrintChecksum.h"
#include "catalogue/Sqlite.h"

namespace trel::catalogue::schema {
namespace {

using sqlite::Database;
using sqlite::Statement;

// Version 1. Individuals by name; encounters with their print as little-endian IEEE doubles
// (the anchor doubles, then the records of nine), checked for size by the schema and again on
// reading; metadata as one row per key. STRICT: a column holds only its declared type.
constexpr const char* kFirstLayout = R"sql(
CREATE TABLE individual (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
) STRICT;
CREATE TABLE encounter (
  id INTEGER PRIMARY KEY,
  individual_id INTEGER NOT NULL REFERENCES individual(id),
  path TEXT NOT NULL UNIQUE,
  image TEXT,
  element_count INTEGER NOT NULL CHECK (element_count >= 0),
  anchors BLOB NOT NULL CHECK (length(anchors) = 48),
  records BLOB NOT NULL CHECK (length(records) = 72 * element_count)
) STRICT;
CREATE INDEX encounter_by_individual ON encounter(individual_id);
CREATE TABLE metadata (
  encounter_id INTEGER NOT NULL REFERENCES encounter(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (encounter_id, key)
) STRICT, WITHOUT ROWID;
)sql";

// Version 2: each encounter's print checksum (PrintChecksum.h), computed for the encounters
// already there.
void addPrintChecksums(Database& db) {
    db.execute("ALTER TABLE encounter ADD COLUMN print_checksum INTEGER");
    Statement rows(db, "SELECT id, element_count, anchors, records FROM encounter");
    Statement update(db, "UPDATE encounter SET print_checksum = ?2 WHERE id = ?1");
    while (rows.step()) {
        update.reset();
        update.bind(1, rows.integer(0))
            .bind(2, printChecksum(rows.integer(1), rows.blob(2), rows.blob(3)))
            .run();
    }
}

// Version 3: the change log, alternate names and the catalogue's settings.
//   change        one row per write: when (UTC), who, what, a one-line summary; an undo names
//                 the change it reverts
//   change_item   what a change did, one row per encounter or individual it touched, with a
//                 probe's rank, score, pairs and margin for an apply
//   undo_*        the rows a change added (their keys) and those it removed or changed (as they
//                 were, the prints' bytes included), so that it can be reverted exactly
//   alternate_name  other names of an individual (kept after a merge), unique among all names
//   setting       one value per key, such as the folder the catalogue was imported from
constexpr const char* kChangeLog = R"sql(
CREATE TABLE change (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  by TEXT NOT NULL,
  what TEXT NOT NULL,
  summary TEXT NOT NULL,
  undoes INTEGER REFERENCES change(id)
) STRICT;
CREATE TABLE change_item (
  change_id INTEGER NOT NULL REFERENCES change(id),
  seq INTEGER NOT NULL,
  individual TEXT NOT NULL,
  encounter TEXT NOT NULL,
  detail TEXT NOT NULL,
  rank INTEGER,
  score REAL,
  pairs INTEGER,
  margin REAL,
  PRIMARY KEY (change_id, seq)
) STRICT, WITHOUT ROWID;
CREATE INDEX change_item_by_individual ON change_item(individual);
CREATE TABLE alternate_name (
  name TEXT PRIMARY KEY,
  individual_id INTEGER NOT NULL REFERENCES individual(id)
) STRICT, WITHOUT ROWID;
CREATE INDEX alternate_name_by_individual ON alternate_name(individual_id);
CREATE TABLE setting (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) STRICT, WITHOUT ROWID;
CREATE INDEX encounter_by_print ON encounter(print_checksum);
CREATE TABLE undo_individual (
  change_id INTEGER NOT NULL,
  added INTEGER NOT NULL,
  id INTEGER NOT NULL,
  name TEXT,
  PRIMARY KEY (change_id, added, id)
) STRICT, WITHOUT ROWID;
CREATE TABLE undo_encounter (
  change_id INTEGER NOT NULL,
  added INTEGER NOT NULL,
  id INTEGER NOT NULL,
  individual_id INTEGER,
  path TEXT,
  image TEXT,
  element_count INTEGER,
  anchors BLOB,
  records BLOB,
  print_checksum INTEGER,
  PRIMARY KEY (change_id, added, id)
) STRICT, WITHOUT ROWID;
CREATE TABLE undo_metadata (
  change_id INTEGER NOT NULL,
  added INTEGER NOT NULL,
  encounter_id INTEGER NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  PRIMARY KEY (change_id, added, encounter_id, key)
) STRICT, WITHOUT ROWID;
CREATE TABLE undo_alternate_name (
  change_id INTEGER NOT NULL,
  added INTEGER NOT NULL,
  name TEXT NOT NULL,
  individual_id INTEGER,
  PRIMARY KEY (change_id, added, name)
) STRICT, WITHOUT ROWID;
CREATE TABLE undo_setting (
  change_id INTEGER NOT NULL,
  added INTEGER NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  PRIMARY KEY (change_id, added, key)
) STRICT, WITHOUT ROWID;
)sql";

void addChangeLog(Database& db) {
    db.execute(kChangeLog);
}

// Version 4: the typed fields of an encounter (catalogue/EncounterFields.h) as columns, each
// NULL when empty, checked by the schema as the parser checks them; the date as written
// (ISO 8601, its first ten characters the calendar date). Metadata of a field's name (or its
// Darwin Core alias) whose value parses moves into the field; other metadata stays. The change
// log keeps the fields of the encounters a change removes or alters, so that undo restores them.
constexpr const char* kFieldColumns = R"sql(
ALTER TABLE encounter ADD COLUMN date TEXT
  CHECK (date IS NULL OR date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*');
ALTER TABLE encounter ADD COLUMN site TEXT CHECK (site IS NULL OR site <> '');
ALTER TABLE encounter ADD COLUMN latitude REAL CHECK (latitude BETWEEN -90 AND 90);
ALTER TABLE encounter ADD COLUMN longitude REAL CHECK (longitude BETWEEN -180 AND 180);
ALTER TABLE encounter ADD COLUMN side TEXT
  CHECK (side IN ('left', 'right', 'dorsal', 'ventral'));
ALTER TABLE encounter ADD COLUMN observer TEXT CHECK (observer IS NULL OR observer <> '');
ALTER TABLE encounter ADD COLUMN quality INTEGER CHECK (quality BETWEEN 1 AND 3);
ALTER TABLE undo_encounter ADD COLUMN date TEXT;
ALTER TABLE undo_encounter ADD COLUMN site TEXT;
ALTER TABLE undo_encounter ADD COLUMN latitude REAL;
ALTER TABLE undo_encounter ADD COLUMN longitude REAL;
ALTER TABLE undo_encounter ADD COLUMN side TEXT;
ALTER TABLE undo_encounter ADD COLUMN observer TEXT;
ALTER TABLE undo_encounter ADD COLUMN quality INTEGER;
)sql";

// Read by other programs without ours: one row per encounter with its individual's name and
// fields, and one per individual with the summary `catalogue list --individuals` shows.
constexpr const char* kFieldViews = R"sql(
CREATE VIEW encounters AS
  SELECT e.id AS id, i.name AS individual, e.path AS path, e.image AS image,
         e.date AS date, substr(e.date, 1, 10) AS day, e.site AS site,
         e.latitude AS latitude, e.longitude AS longitude, e.side AS side,
         e.observer AS observer, e.quality AS quality
  FROM encounter e JOIN individual i ON i.id = e.individual_id;
CREATE VIEW individuals AS
  SELECT i.name AS individual, count(e.id) AS encounters,
         min(substr(e.date, 1, 10)) AS first_date, max(substr(e.date, 1, 10)) AS last_date,
         count(DISTINCT e.site) AS sites,
         (SELECT group_concat(side, ',') FROM
            (SELECT DISTINCT side FROM encounter
             WHERE individual_id = i.id AND side IS NOT NULL ORDER BY side)) AS sides
  FROM individual i LEFT JOIN encounter e ON e.individual_id = i.id
  GROUP BY i.id;
)sql";

std::optional<std::string> textOrNull(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

void addEncounterFields(Database& db) {
    db.execute(kFieldColumns);
    std::map<std::int64_t, std::map<std::string, std::string>> named;
    {
        Statement rows(db, "SELECT encounter_id, key, value FROM metadata");
        while (rows.step()) {
            if (fieldForColumn(rows.text(1))) {
                named[rows.integer(0)].emplace(rows.text(1), rows.text(2));
            }
        }
    }
    Statement update(db,
                     "UPDATE encounter SET date = ?2, site = ?3, latitude = ?4, longitude = ?5,"
                     " side = ?6, observer = ?7, quality = ?8 WHERE id = ?1");
    Statement remove(db, "DELETE FROM metadata WHERE encounter_id = ?1 AND key = ?2");
    for (auto& [id, metadata] : named) {
        const std::map<std::string, std::string> before = metadata;
        EncounterFields fields;
        takeFieldsFromMetadata(metadata, fields);
        update.reset();
        update.bind(1, id)
            .bindTextOrNull(2, textOrNull(fieldText(fields, Field::Date)))
            .bindTextOrNull(3, textOrNull(fields.site))
            .bindRealOrNull(4, fields.latitude)
            .bindRealOrNull(5, fields.longitude)
            .bindTextOrNull(6, textOrNull(fieldText(fields, Field::Side)))
            .bindTextOrNull(7, textOrNull(fields.observer))
            .bindIntegerOrNull(8, fields.quality)
            .run();
        for (const auto& [key, value] : before) {
            if (metadata.contains(key)) continue;
            remove.reset();
            remove.bind(1, id).bind(2, key).run();
        }
    }
    db.execute(kFieldViews);
}

struct Step {
    int version;  // the version it makes of the one before
    void (*apply)(Database&);
};

// One step per version after the first, in order. A released step is never changed.
constexpr std::array<Step, kCurrentVersion - 1> kSteps = {{
    {2, addPrintChecksums},
    {3, addChangeLog},
    {4, addEncounterFields},
}};

static_assert([] {
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (kSteps[i].version != static_cast<int>(i) + 2) return false;
    }
    return true;
}());

void setVersion(Database& db, int version) {
    // A fixed number, not input: pragmas take no bound parameters.
    db.execute(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

}  // namespace

int versionOf(Database& db) {
    Statement version(db, "PRAGMA user_version");
    return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

void create(Database& db) {
    db.execute(kFirstLayout);
    db.execute(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    setVersion(db, 1);
    upgrade(db, 1);
}

void upgrade(Database& db, int version) {
    for (const Step& step : kSteps) {
        if (step.version <= version) continue;
        step.apply(db);
    }
    if (version != kCurrentVersion) setVersion(db, kCurrentVersion);
}

}  // namespace trel::catalogue::schema
