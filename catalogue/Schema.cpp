#include "catalogue/Schema.h"

#include <array>
#include <string>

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

struct Step {
    int version;  // the version it makes of the one before
    void (*apply)(Database&);
};

// One step per version after the first, in order. A released step is never changed.
constexpr std::array<Step, kCurrentVersion - 1> kSteps = {{
    {2, addPrintChecksums},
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
