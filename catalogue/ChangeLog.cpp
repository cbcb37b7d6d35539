#include "catalogue/ChangeLog.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace trel::catalogue::changelog {
namespace {

using sqlite::Database;
using sqlite::Statement;

// A logged table: its key columns and the others. Parents come before children, the order in
// which rows are put back; children are taken away first.
struct Table {
    const char* name;
    std::vector<std::string_view> key;
    std::vector<std::string_view> rest;
};

const std::array<Table, 5>& loggedTables() {
    static const std::array<Table, 5> tables = {{
        {"individual", {"id"}, {"name"}},
        {"encounter",
         {"id"},
         {"individual_id", "path", "image", "element_count", "anchors", "records", "print_checksum",
          "date", "site", "latitude", "longitude", "side", "observer", "quality"}},
        {"metadata", {"encounter_id", "key"}, {"value"}},
        {"alternate_name", {"name"}, {"individual_id"}},
        {"setting", {"key"}, {"value"}},
    }};
    return tables;
}

// "p.a, p.b" for columns a, b and prefix "p.".
std::string joined(const std::vector<std::string_view>& columns, std::string_view prefix,
                   std::string_view separator = ", ") {
    std::string text;
    for (const std::string_view column : columns) {
        if (!text.empty()) text += separator;
        text.append(prefix).append(column);
    }
    return text;
}

std::vector<std::string_view> allColumns(const Table& t) {
    std::vector<std::string_view> all = t.key;
    all.insert(all.end(), t.rest.begin(), t.rest.end());
    return all;
}

// "x.a = y.a AND x.b = y.b" over the key.
std::string sameKey(const Table& t, std::string_view x, std::string_view y) {
    std::string text;
    for (const std::string_view column : t.key) {
        if (!text.empty()) text += " AND ";
        text.append(x).append(column).append(" = ").append(y).append(column);
    }
    return text;
}

constexpr const char* kOpenChange = "(SELECT id FROM temp.open_change)";

// The statements are built from the fixed table list above, never from input.
std::string triggersOf(const Table& t) {
    const std::string log = std::string("undo_") + t.name;
    const std::string keys = joined(t.key, "");
    const std::string all = joined(allColumns(t), "");
    // A row the change added is not put back as it was: it was not there before; nor is one it
    // altered already. Two lookups by the whole primary key, never a scan of the change's rows.
    const auto logged = [&](const char* added) {
        return "EXISTS (SELECT 1 FROM " + log + " u WHERE u.change_id = " + kOpenChange +
               " AND u.added = " + added + " AND " + sameKey(t, "u.", "OLD.") + ")";
    };
    const std::string notYet = "NOT " + logged("1") + " AND NOT " + logged("0");
    const std::string added = "INSERT OR IGNORE INTO " + log + " (change_id, added, " + keys +
                              ") VALUES (" + kOpenChange + ", 1, " + joined(t.key, "NEW.") + ");";
    const std::string removed = "INSERT INTO " + log + " (change_id, added, " + all + ") SELECT " +
                                kOpenChange + ", 0, " + joined(allColumns(t), "OLD.") + " WHERE " +
                                notYet + ";";
    std::string sql;
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS log_insert_" + std::string(t.name) +
           " AFTER INSERT ON main." + t.name + " BEGIN " + added + " END;\n";
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS log_delete_" + std::string(t.name) +
           " AFTER DELETE ON main." + t.name + " BEGIN " + removed + " END;\n";
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS log_update_" + std::string(t.name) +
           " AFTER UPDATE ON main." + t.name + " BEGIN " + removed + " " + added + " END;\n";
    return sql;
}

}  // namespace

void installTriggers(Database& db) {
    db.execute("CREATE TEMP TABLE IF NOT EXISTS open_change (id INTEGER NOT NULL)");
    for (const Table& t : loggedTables()) db.execute(triggersOf(t).c_str());
}

std::int64_t begin(Database& db, const ChangeRow& change) {
    Statement insert(db,
                     "INSERT INTO change (at, by, what, summary, undoes)"
                     " VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, change.at).bind(2, change.by).bind(3, change.what).bind(4, change.summary);
    if (change.undoes) {
        insert.bind(5, *change.undoes);
    } else {
        insert.bindNull(5);
    }
    insert.run();
    const std::int64_t id = db.lastInsertRowid();
    db.execute("DELETE FROM temp.open_change");
    Statement(db, "INSERT INTO temp.open_change (id) VALUES (?1)").bind(1, id).run();
    return id;
}

void addItems(Database& db, std::int64_t change, const std::vector<ChangeItem>& items) {
    Statement count(db, "SELECT count(*) FROM change_item WHERE change_id = ?1");
    count.bind(1, change).step();
    std::int64_t seq = count.integer(0);
    count.reset();
    Statement insert(db,
                     "INSERT INTO change_item (change_id, seq, individual, encounter, detail,"
                     " rank, score, pairs, margin) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (const ChangeItem& item : items) {
        insert.reset();
        insert.bind(1, change).bind(2, ++seq).bind(3, item.individual).bind(4, item.encounter);
        insert.bind(5, item.detail);
        if (item.rank) insert.bind(6, *item.rank);
        if (item.score) insert.bindReal(7, *item.score);
        if (item.pairs) insert.bind(8, *item.pairs);
        if (item.margin) insert.bindReal(9, *item.margin);
        insert.run();
    }
}

void end(Database& db) {
    db.execute("DELETE FROM temp.open_change");
}

std::optional<ChangeRow> latest(Database& db) {
    Statement select(db,
                     "SELECT id, at, by, what, summary, undoes FROM change"
                     " ORDER BY id DESC LIMIT 1");
    if (!select.step()) return std::nullopt;
    ChangeRow row{select.integer(0), select.text(1), select.text(2),
                  select.text(3),    select.text(4), std::nullopt};
    if (!select.isNull(5)) row.undoes = select.integer(5);
    return row;
}

std::vector<ChangeItem> itemsOf(Database& db, std::int64_t change) {
    Statement select(db,
                     "SELECT individual, encounter, detail, rank, score, pairs, margin"
                     " FROM change_item WHERE change_id = ?1 ORDER BY seq");
    select.bind(1, change);
    std::vector<ChangeItem> items;
    while (select.step()) {
        ChangeItem item;
        item.individual = select.text(0);
        item.encounter = select.text(1);
        item.detail = select.text(2);
        if (!select.isNull(3)) item.rank = select.integer(3);
        if (!select.isNull(4)) item.score = select.real(4);
        if (!select.isNull(5)) item.pairs = select.integer(5);
        if (!select.isNull(6)) item.margin = select.real(6);
        items.push_back(std::move(item));
    }
    return items;
}

void revert(Database& db, std::int64_t change) {
    // Rows are put back before the rows that name them are; the keys are checked at commit.
    db.execute("PRAGMA defer_foreign_keys = ON");
    const auto& tables = loggedTables();
    // What the change added and did not alter from an earlier state, children first. A row it
    // altered is put back by an update below, never deleted, so that nothing cascades from it.
    for (auto t = tables.rbegin(); t != tables.rend(); ++t) {
        const std::string log = std::string("undo_") + t->name;
        const std::string sql =
            "DELETE FROM " + std::string(t->name) + " WHERE (" + joined(t->key, "") +
            ") IN (SELECT " + joined(t->key, "a.") + " FROM " + log +
            " a WHERE a.change_id = ?1 AND a.added = 1 AND NOT EXISTS (SELECT 1 FROM " + log +
            " r WHERE r.change_id = ?1 AND r.added = 0 AND " + sameKey(*t, "r.", "a.") + "))";
        Statement(db, sql.c_str()).bind(1, change).run();
    }
    // What it removed or altered, as it was, parents first.
    for (const Table& t : tables) {
        std::string assignments;
        for (const std::string_view column : t.rest) {
            if (!assignments.empty()) assignments += ", ";
            assignments.append(column).append(" = excluded.").append(column);
        }
        const std::string sql =
            "INSERT INTO " + std::string(t.name) + " (" + joined(allColumns(t), "") + ") SELECT " +
            joined(allColumns(t), "") + " FROM undo_" + t.name +
            " WHERE change_id = ?1 AND added = 0 ORDER BY " + joined(t.key, "") + " ON CONFLICT (" +
            joined(t.key, "") + ") DO UPDATE SET " + assignments;
        Statement(db, sql.c_str()).bind(1, change).run();
    }
}

std::string utcNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", int(date.year()),
        unsigned(date.month()), unsigned(date.day()), static_cast<long>(time.hours().count()),
        static_cast<long>(time.minutes().count()), static_cast<long>(time.seconds().count()));
    return text;
}

}  // namespace trel::catalogue::changelog
