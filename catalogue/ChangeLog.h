// The change log inside a catalogue file (schema version 3): one `change` row per write, its
// items, and what reverts it. What reverts a change is recorded by triggers on the catalogue's
// tables, so that no write can forget it: a row the change added is kept by its key, a row it
// removed or altered as it was before the change, the prints' bytes as stored. Reverting a
// change deletes what it added and puts back what it removed, in one write that is itself a
// change, so that reverting that one again restores the first.
//
// The triggers are TEMP, installed on every connection that writes a file of version 3 or
// later; a write while no change is open fails, since its record would name no change. For the
// store's own use (Catalogue.cpp); one thread at a time, as the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Sqlite.h"

namespace trel::catalogue::changelog {

// Installs the triggers on `db`. REQUIRES: the file's version is 3 or later.
void installTriggers(sqlite::Database& db);

struct ChangeRow {
    std::int64_t id = 0;
    std::string at, by, what, summary;
    std::optional<std::int64_t> undoes;
};

// Opens a change: its row, and the triggers' target. REQUIRES: a write transaction is open.
// Returns its id.
std::int64_t begin(sqlite::Database& db, const ChangeRow& change);

// Adds the change's items, numbered after those it has.
void addItems(sqlite::Database& db, std::int64_t change, const std::vector<ChangeItem>& items);

// Closes the open change; the transaction may then commit.
void end(sqlite::Database& db);

// The latest change, if any.
std::optional<ChangeRow> latest(sqlite::Database& db);

// The items of `change`, in order.
std::vector<ChangeItem> itemsOf(sqlite::Database& db, std::int64_t change);

// Reverts the rows of `change`. REQUIRES: it is the latest change, so that every row it added
// is there as it left it; a change is open to record the revert.
void revert(sqlite::Database& db, std::int64_t change);

// The time now in UTC, as the log writes it: "2027-01-01T03:25:07Z".
std::string utcNow();

}  // namespace trel::catalogue::changelog
