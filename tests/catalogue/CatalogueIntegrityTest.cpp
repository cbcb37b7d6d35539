// The catalogue file against damage and age: a print changed behind the store's back (a
// flipped bit, a file cut short, an edit with foreign keys off) is named and left out, never
// served as what was added; a file of the first schema is read as it is and upgraded when
// opened for writing; an interrupted write's journal is rolled back or explained.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/Catalogue.h"
#include "catalogue/PrintChecksum.h"
#include "catalogue/Sqlite.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisk.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;
using test::sameBits;
using test::ScratchFolder;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Twelve synthetic encounters, "e00.json" on, each its own individual.
std::vector<Encounter> sampleEncounters() {
    synth::SynthOptions options;
    options.individuals = 12;
    options.probes = 0;
    options.seed = 21;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    std::vector<Encounter> all;
    for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
        Encounter e;
        e.individual = "ind-" + std::to_string(i);
        e.path = (i < 10 ? "e0" : "e") + std::to_string(i) + ".json";
        e.print = synthetic.individuals[i];
        e.fields.side = i % 2 == 0 ? Side::Left : Side::Right;
        if (i % 3 == 0)
            setFieldValue(e.fields, Field::Date, "2024-05-0" + std::to_string(i % 9 + 1));
        e.metadata = {{"camera", "B" + std::to_string(i % 4)}};
        all.push_back(std::move(e));
    }
    return all;
}

void createWith(const std::string& file, const std::vector<Encounter>& encounters) {
    Result<Catalogue> created = Catalogue::open(file, OpenMode::Create);
    ASSERT_TRUE(created.value) << created.error;
    ASSERT_TRUE(created.value->add(encounters).value);
}

// The file as the second schema wrote it: no change log, version 2.
void makeSecondSchema(const std::string& file) {
    sqlite::Database db(file, sqlite::Access::ReadWrite);
    db.execute(
        "DROP INDEX encounter_by_print; DROP TABLE change_item; DROP TABLE change;"
        " DROP TABLE alternate_name; DROP TABLE setting; DROP TABLE undo_individual;"
        " DROP TABLE undo_encounter; DROP TABLE undo_metadata; DROP TABLE undo_alternate_name;"
        " DROP TABLE undo_setting; PRAGMA user_version = 2");
}

// The file as the first schema wrote it: no checksums, the fields as metadata, version 1.
void makeFirstSchema(const std::string& file) {
    makeSecondSchema(file);
    sqlite::Database db(file, sqlite::Access::ReadWrite);
    db.execute("DROP VIEW encounters; DROP VIEW individuals");
    for (const char* field :
         {"date", "site", "latitude", "longitude", "side", "observer", "quality"}) {
        // Fixed names of this test, not input.
        const std::string name = field;
        db.execute(("INSERT INTO metadata SELECT id, '" + name + "', CAST(" + name +
                    " AS TEXT) FROM encounter WHERE " + name + " IS NOT NULL;" +
                    "ALTER TABLE encounter DROP COLUMN " + name)
                       .c_str());
    }
    db.execute("ALTER TABLE encounter DROP COLUMN print_checksum");
    db.execute("PRAGMA user_version = 1");
}

std::int64_t userVersion(const std::string& file) {
    sqlite::Database db(file, sqlite::Access::ReadOnly);
    sqlite::Statement version(db, "PRAGMA user_version");
    return version.step() ? version.integer(0) : -1;
}

void expectSame(const std::vector<Encounter>& loaded, const std::vector<Encounter>& added) {
    ASSERT_EQ(loaded.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(loaded[i].path, added[i].path);
        EXPECT_EQ(loaded[i].individual, added[i].individual);
        EXPECT_EQ(loaded[i].metadata, added[i].metadata);
        EXPECT_EQ(loaded[i].fields, added[i].fields) << added[i].path;
        EXPECT_TRUE(sameBits(loaded[i].print, added[i].print)) << added[i].path;
    }
}

TEST(CatalogueSchema, AFirstSchemaFileIsReadAsItIsAndUpgradedWhenOpenedForWriting) {
    const ScratchFolder scratch;
    const std::string file = scratch / "old.sqlite";
    std::vector<Encounter> added = sampleEncounters();
    createWith(file, added);
    makeFirstSchema(file);
    {
        // Metadata of a field's name that does not parse as the field stays metadata.
        sqlite::Database db(file, sqlite::Access::ReadWrite);
        db.execute(
            "INSERT INTO metadata SELECT id, 'quality', 'good' FROM encounter"
            " WHERE path = 'e01.json'");
    }
    added[1].metadata.emplace("quality", "good");
    const std::string before = bytesOf(file);
    {
        Result<Catalogue> readOnly = Catalogue::open(file, OpenMode::ReadOnly);
        ASSERT_TRUE(readOnly.value) << readOnly.error;
        EXPECT_EQ(readOnly.value->schemaVersion(), 1);
        const Result<std::vector<Encounter>> loaded = readOnly.value->encounters();
        ASSERT_TRUE(loaded.value) << loaded.error;
        expectSame(*loaded.value, added);
    }
    EXPECT_EQ(bytesOf(file), before) << "a read-only open writes nothing";

    {
        Result<Catalogue> writable = Catalogue::open(file, OpenMode::ReadWrite);
        ASSERT_TRUE(writable.value) << writable.error;
        EXPECT_EQ(writable.value->schemaVersion(), kSchemaVersion);
    }
    EXPECT_EQ(userVersion(file), kSchemaVersion);
    Result<Catalogue> upgraded = Catalogue::open(file, OpenMode::ReadOnly);
    ASSERT_TRUE(upgraded.value) << upgraded.error;
    const Result<CheckReport> check = upgraded.value->check();
    ASSERT_TRUE(check.value) << check.error;
    EXPECT_EQ(check.value->encounters, added.size());
    EXPECT_TRUE(check.value->problems.empty()) << check.value->problems.front();
    expectSame(upgraded.value->encounters().value.value_or(std::vector<Encounter>{}), added);
}

TEST(CatalogueSchema, AFreshFileAndAnUpgradedOneHaveOneLayout) {
    const ScratchFolder scratch;
    const std::string fresh = scratch / "fresh.sqlite", old = scratch / "old.sqlite";
    createWith(fresh, {});
    createWith(old, {});
    makeFirstSchema(old);
    ASSERT_TRUE(Catalogue::open(old, OpenMode::ReadWrite).value);
    auto layout = [](const std::string& file) {
        sqlite::Database db(file, sqlite::Access::ReadOnly);
        sqlite::Statement rows(db,
                               "SELECT m.name, p.name, p.type, p.\"notnull\" FROM sqlite_schema m,"
                               " pragma_table_info(m.name) p WHERE m.type = 'table'"
                               " ORDER BY m.name, p.cid");
        std::string text;
        while (rows.step()) {
            text += rows.text(0) + "." + rows.text(1) + " " + rows.text(2) +
                    (rows.integer(3) != 0 ? " not null" : "") + "\n";
        }
        return text;
    };
    EXPECT_EQ(layout(old), layout(fresh));
    EXPECT_NE(layout(fresh).find("encounter.print_checksum INTEGER"), std::string::npos);
    EXPECT_NE(layout(fresh).find("encounter.latitude REAL"), std::string::npos);
    auto views = [](const std::string& file) {
        sqlite::Database db(file, sqlite::Access::ReadOnly);
        sqlite::Statement rows(db,
                               "SELECT sql FROM sqlite_schema WHERE type = 'view' ORDER BY name");
        std::string text;
        while (rows.step()) text += rows.text(0) + "\n";
        return text;
    };
    EXPECT_EQ(views(old), views(fresh));
    EXPECT_NE(views(fresh).find("CREATE VIEW individuals"), std::string::npos);
}

// Damage done through SQL with the store's rules off, as another program or a bad sector might.
struct Damage {
    const char* name;
    const char* expected;  // the end of the damaged encounter's line
    void (*apply)(sqlite::Database& db, std::int64_t id);
};

std::vector<unsigned char> flippedRecords(sqlite::Database& db, std::int64_t id) {
    sqlite::Statement read(db, "SELECT records FROM encounter WHERE id = ?1");
    read.bind(1, id).step();
    const std::span<const unsigned char> bytes = read.blob(0);
    std::vector<unsigned char> records(bytes.begin(), bytes.end());
    records[records.size() / 2] ^= 0x10;
    return records;
}

const Damage kDamages[] = {
    {"a flipped bit", "its print does not match its checksum",
     [](sqlite::Database& db, std::int64_t id) {
         const std::vector<unsigned char> records = flippedRecords(db, id);
         sqlite::Statement(db, "UPDATE encounter SET records = ?2 WHERE id = ?1")
             .bind(1, id)
             .bindBlob(2, records)
             .run();
     }},
    {"a lost checksum", "its print does not match its checksum",
     [](sqlite::Database& db, std::int64_t id) {
         sqlite::Statement(db, "UPDATE encounter SET print_checksum = NULL WHERE id = ?1")
             .bind(1, id)
             .run();
     }},
    {"NaN with a matching checksum", "the print holds a number that is not finite",
     [](sqlite::Database& db, std::int64_t id) {
         sqlite::Statement read(db,
                                "SELECT element_count, anchors, records FROM encounter"
                                " WHERE id = ?1");
         read.bind(1, id).step();
         const std::int64_t count = read.integer(0);
         const std::span<const unsigned char> a = read.blob(1);
         std::vector<unsigned char> anchors(a.begin(), a.end());
         const std::span<const unsigned char> records = read.blob(2);
         const auto nan = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
         for (std::size_t b = 0; b < 8; ++b)
             anchors[b] = static_cast<unsigned char>(nan >> (8 * b));
         const std::int64_t checksum = printChecksum(count, anchors, records);
         read.reset();
         sqlite::Statement(db,
                           "UPDATE encounter SET anchors = ?2, print_checksum = ?3"
                           " WHERE id = ?1")
             .bind(1, id)
             .bindBlob(2, anchors)
             .bind(3, checksum)
             .run();
     }},
    {"a missing individual", "its individual is not in the catalogue",
     [](sqlite::Database& db, std::int64_t id) {
         db.execute("PRAGMA foreign_keys = OFF");
         sqlite::Statement(db,
                           "DELETE FROM individual WHERE id ="
                           " (SELECT individual_id FROM encounter WHERE id = ?1)")
             .bind(1, id)
             .run();
     }},
};

TEST(CatalogueIntegrity, ADamagedEncounterIsNamedAndLeftOutNeverServed) {
    const ScratchFolder scratch;
    const std::vector<Encounter> added = sampleEncounters();
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        const std::string file = scratch / "cat.sqlite";
        fs::remove(file);
        createWith(file, added);
        {
            sqlite::Database db(file, sqlite::Access::ReadWrite);
            sqlite::Statement id(db, "SELECT id FROM encounter WHERE path = 'e04.json'");
            ASSERT_TRUE(id.step());
            damage.apply(db, id.integer(0));
        }
        Result<Catalogue> opened = Catalogue::open(file, OpenMode::ReadOnly);
        ASSERT_TRUE(opened.value) << opened.error;
        const std::string line = file + ": encounter \"e04.json\" is damaged: " + damage.expected;

        const Result<EncounterRead> read = opened.value->readEncounters();
        ASSERT_TRUE(read.value) << read.error;
        EXPECT_EQ(read.value->damaged, std::vector<std::string>{line});
        std::vector<Encounter> intact = added;
        intact.erase(intact.begin() + 4);
        expectSame(read.value->encounters, intact);

        const Result<std::vector<Encounter>> strict = opened.value->encounters();
        EXPECT_FALSE(strict.value);
        EXPECT_EQ(strict.error, line + " (catalogue check lists them all)");

        const Result<CheckReport> check = opened.value->check();
        ASSERT_TRUE(check.value) << check.error;
        EXPECT_EQ(check.value->encounters, added.size());
        EXPECT_EQ(check.value->damaged, 1u);
        ASSERT_FALSE(check.value->problems.empty());
        EXPECT_EQ(check.value->problems.back(), line);
    }
}

TEST(CatalogueIntegrity, EncountersAndDamagedOnesComeInPathOrderWhateverOrderTheyWereAddedIn) {
    const ScratchFolder scratch;
    const std::vector<Encounter> inPathOrder = sampleEncounters();
    // Added one by one in a scrambled order, so that the file's own order is not the paths'.
    const std::string file = scratch / "cat.sqlite";
    {
        Result<Catalogue> created = Catalogue::open(file, OpenMode::Create);
        ASSERT_TRUE(created.value) << created.error;
        for (const std::size_t i : {5u, 0u, 11u, 3u, 8u, 1u, 10u, 2u, 7u, 4u, 9u, 6u}) {
            ASSERT_TRUE(created.value->add(std::span(&inPathOrder[i], 1)).value);
        }
        sqlite::Database db(file, sqlite::Access::ReadWrite);
        db.execute(
            "UPDATE encounter SET print_checksum = NULL WHERE path IN ('e11.json', 'e04.json')");
    }
    Result<Catalogue> opened = Catalogue::open(file, OpenMode::ReadOnly);
    ASSERT_TRUE(opened.value) << opened.error;
    const Result<EncounterRead> read = opened.value->readEncounters();
    ASSERT_TRUE(read.value) << read.error;
    const std::string damage = " is damaged: its print does not match its checksum";
    EXPECT_EQ(read.value->damaged,
              (std::vector<std::string>{file + ": encounter \"e04.json\"" + damage,
                                        file + ": encounter \"e11.json\"" + damage}));
    std::vector<Encounter> intact = inPathOrder;
    intact.erase(intact.begin() + 11);
    intact.erase(intact.begin() + 4);
    expectSame(read.value->encounters, intact);
}

TEST(CatalogueIntegrity, NoFlippedBitOrShortenedFileGivesAChangedPrintAsSuccess) {
    const ScratchFolder scratch;
    const std::vector<Encounter> added = sampleEncounters();
    const std::string pristine = scratch / "pristine.sqlite", file = scratch / "cat.sqlite";
    createWith(pristine, added);
    const std::string bytes = bytesOf(pristine);

    std::mt19937_64 random(5);
    std::vector<std::string> damaged = {bytes.substr(0, bytes.size() - 1)};
    for (int flip = 0; flip < 60; ++flip) {
        std::string copy = bytes;
        // Past the 100-byte header, whose damage SQLite itself refuses.
        const std::size_t at = 100 + random() % (copy.size() - 100);
        copy[at] = static_cast<char>(copy[at] ^ (1 << (random() % 8)));
        damaged.push_back(std::move(copy));
    }
    std::size_t named = 0, refused = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        writeBytes(file, damaged[i]);
        Result<Catalogue> opened = Catalogue::open(file, OpenMode::ReadOnly);
        const Result<EncounterRead> read =
            opened.value ? opened.value->readEncounters() : Result<EncounterRead>{};
        if (!read.value) {
            ++refused;
            continue;
        }
        if (!read.value->damaged.empty()) ++named;
        // Whatever is served is what was added: the same print under the same path.
        for (const Encounter& e : read.value->encounters) {
            const auto same = std::find_if(added.begin(), added.end(),
                                           [&](const Encounter& a) { return a.path == e.path; });
            if (same == added.end()) continue;  // a flipped path: not the print's bytes
            EXPECT_TRUE(sameBits(e.print, same->print)) << e.path;
        }
    }
    // The flips land in prints, in SQLite's structure and in unused space alike; those in
    // prints are named.
    EXPECT_GT(named, 0u) << refused << " refused";
}

// A child that starts a large write and dies halfway, leaving its journal hot.
void crashMidWrite(const std::string& file) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite::Database db(file, sqlite::Access::ReadWrite);
        db.execute("PRAGMA cache_size = 1");
        db.execute("BEGIN IMMEDIATE");
        db.execute("DELETE FROM metadata");
        db.execute("DELETE FROM encounter");
        db.execute("UPDATE individual SET name = name || hex(randomblob(3000))");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(file + "-journal"));
}

TEST(CatalogueIntegrity, AnInterruptedWriteIsRolledBackByAReadOnlyOpenWherePossible) {
    const ScratchFolder scratch;
    const std::string file = scratch / "cat.sqlite";
    const std::vector<Encounter> added = sampleEncounters();
    createWith(file, added);
    crashMidWrite(file);
    Result<Catalogue> opened = Catalogue::open(file, OpenMode::ReadOnly);
    ASSERT_TRUE(opened.value) << opened.error;
    expectSame(opened.value->encounters().value.value_or(std::vector<Encounter>{}), added);
    EXPECT_FALSE(fs::exists(file + "-journal"));
}

TEST(CatalogueIntegrity, AnInterruptedWriteOnAReadOnlyDiskIsExplainedInOneLine) {
    const ScratchFolder scratch;
    const test::SmallDisk disk(scratch.path() / "disk", 1 << 20);
    if (!disk.available()) GTEST_SKIP() << disk.why();
    const std::string file = (disk.path() / "cat.sqlite").string();
    createWith(file, sampleEncounters());
    crashMidWrite(file);
    if (!disk.makeReadOnly()) GTEST_SKIP() << "cannot remount the tmpfs read-only";
    const Result<Catalogue> opened = Catalogue::open(file, OpenMode::ReadOnly);
    ASSERT_FALSE(opened.value);
    EXPECT_EQ(opened.error, file + ": an interrupted write left " + file +
                                "-journal, which only a write can roll back; run catalogue "
                                "check --repair where the file may be written");
}

}  // namespace
}  // namespace trel::catalogue
