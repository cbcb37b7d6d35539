// The change log: every write is one entry with who and when; undo reverts the latest change so
// that an export afterwards is the export before it, byte for byte, and undoing the undo makes
// the change again; names are trimmed, unique and alternate names are accepted wherever an
// individual is named; a file of the schema before the log upgrades once and reads the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Export.h"
#include "catalogue/Sqlite.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::ScratchFolder;

const fs::path kFixtures = TREL_FIXTURES_DIR;

// Every file of an export, by its path in the folder, with its bytes.
std::map<std::string, std::string> exported(const std::string& catalogue, const fs::path& folder) {
    const Result<ExportCount> written = exportCatalogue(catalogue, folder.string());
    EXPECT_TRUE(written.value) << written.error;
    return test::filesUnder(folder);
}

std::vector<Encounter> season() {
    synth::SynthOptions options;
    options.individuals = 6;
    options.probes = 0;
    options.seed = 22;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    std::vector<Encounter> encounters;
    const char* names[] = {"Ana", "Ana", "Bo", "Bo", "Cy", "Dee"};
    for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
        Encounter e;
        e.individual = names[i];
        e.path = std::string(names[i]) + "/enc-" + std::to_string(i) + ".json";
        e.image = "photos/" + std::to_string(i) + ".png";
        e.fields = *fieldsFromColumns({{"side", i % 2 == 0 ? "left" : "right"},
                                       {"date", "2026-06-1" + std::to_string(i)}})
                        .value;
        e.print = synthetic.individuals[i];
        encounters.push_back(std::move(e));
    }
    return encounters;
}

ChangeNote by(const std::string& who) {
    ChangeNote note;
    note.by = who;
    return note;
}

Catalogue opened(const std::string& file, OpenMode mode = OpenMode::ReadWrite) {
    Result<Catalogue> catalogue = Catalogue::open(file, mode);
    EXPECT_TRUE(catalogue.value) << catalogue.error;
    return std::move(*catalogue.value);
}

// Each write, its log entry, its undo and its redo.
TEST(ChangeLog, UndoRevertsEachWriteExactlyAndUndoingTheUndoMakesItAgain) {
    Encounter extra = season().front();
    extra.path = "Eve/enc-9.json";
    extra.individual = "Eve";
    extra.print.anchors[0] += 1;
    const struct {
        const char* what;
        std::function<std::string(Catalogue&)> write;  // returns the error, if any
    } cases[] = {
        {"add", [&](Catalogue& c) { return c.add(std::vector{extra}, by("ann")).error; }},
        {"remove",
         [](Catalogue& c) { return c.removeEncounter("Bo/enc-2.json", by("ann")).error; }},
        {"remove",
         [](Catalogue& c) { return c.removeEncounter("Cy/enc-4.json", by("ann")).error; }},
        {"remove", [](Catalogue& c) { return c.removeIndividual("Ana", by("ann")).error; }},
        {"rename", [](Catalogue& c) { return c.rename("Bo", "Bodil", by("ann")).error; }},
        {"merge", [](Catalogue& c) { return c.merge("Ana", "Bo", by("ann")).error; }},
        {"move", [](Catalogue& c) { return c.move("Ana/enc-1.json", "Dee", by("ann")).error; }},
        {"move", [](Catalogue& c) { return c.move("Cy/enc-4.json", "Fay", by("ann")).error; }},
        {"set",
         [](Catalogue& c) {
             const EncounterFields values =
                 *fieldsFromColumns({{"site", "Reef"}, {"latitude", "-12.5"}}).value;
             const Field fields[] = {Field::Site, Field::Latitude, Field::Side};
             return c.setFields("Bo/enc-3.json", values, fields, by("ann")).error;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " case");
        const ScratchFolder scratch;
        const std::string file = scratch / "cat.sqlite";
        {
            Catalogue created = opened(file, OpenMode::Create);
            ASSERT_TRUE(created.add(season(), by("importer")).value);
            // A merge before, so that alternate names are among what is reverted.
            ASSERT_TRUE(created.merge("Dee", "Cy", by("importer")).value);
            ASSERT_TRUE(created.undo(by("importer")).value);
        }
        const auto before = exported(file, scratch.path() / "before");
        Catalogue catalogue = opened(file);
        ASSERT_EQ(c.write(catalogue), "");
        const auto after = exported(file, scratch.path() / "after");
        EXPECT_NE(after, before);

        const Result<std::vector<HistoryRow>> log = catalogue.history();
        ASSERT_TRUE(log.value) << log.error;
        EXPECT_EQ(log.value->back().what, c.what);
        EXPECT_EQ(log.value->back().by, "ann");
        EXPECT_TRUE(std::regex_match(
            log.value->back().at,
            std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
            << log.value->back().at;

        const Result<UndoReport> undone = catalogue.undo(by("bea"));
        ASSERT_TRUE(undone.value) << undone.error;
        EXPECT_FALSE(undone.value->redo);
        EXPECT_EQ(undone.value->what, c.what);
        EXPECT_EQ(exported(file, scratch.path() / "undone"), before);

        const Result<UndoReport> redone = catalogue.undo(by("bea"));
        ASSERT_TRUE(redone.value) << redone.error;
        EXPECT_TRUE(redone.value->redo);
        EXPECT_EQ(redone.value->base, undone.value->change);
        EXPECT_EQ(exported(file, scratch.path() / "redone"), after);
        ASSERT_TRUE(catalogue.undo(by("bea")).value);
        EXPECT_EQ(exported(file, scratch.path() / "undone again"), before);
        const std::vector<HistoryRow> all = *catalogue.history().value;
        EXPECT_EQ(all.back().what, "undo");
        EXPECT_EQ(all.back().by, "bea");
        EXPECT_EQ(all.back().item.detail.rfind("undone: ", 0), 0u) << all.back().item.detail;
    }
}

// Each field named is set or cleared, the others kept; a value already held writes nothing; a
// bad value or an unknown encounter is refused and leaves the file as it was.
TEST(ChangeLog, SetChangesTheFieldsNamedAndNothingElse) {
    const struct {
        const char* name;
        std::string path;
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<Field> fields;
        std::string error;  // "" when accepted
        std::vector<FieldChange> changes;
        const char* summary;  // the log's, when something changed
    } cases[] = {
        {"set two, clear one",
         "Ana/enc-0.json",
         {{"date", "2026-06-02"}, {"observer", "kim"}},
         {Field::Date, Field::Side, Field::Observer},
         "",
         {{Field::Date, "2026-06-10", "2026-06-02"},
          {Field::Side, "left", ""},
          {Field::Observer, "", "kim"}},
         "set \"Ana/enc-0.json\": date 2026-06-10 \u2192 2026-06-02, side left \u2192 (empty), "
         "observer (empty) \u2192 kim"},
        {"position and quality",
         "Bo/enc-3.json",
         {{"latitude", "-12.5"}, {"longitude", "130.25"}, {"quality", "2"}},
         {Field::Latitude, Field::Longitude, Field::Quality},
         "",
         {{Field::Latitude, "", "-12.5"},
          {Field::Longitude, "", "130.25"},
          {Field::Quality, "", "2"}},
         "set \"Bo/enc-3.json\": latitude (empty) \u2192 -12.5, longitude (empty) \u2192 130.25, "
         "quality (empty) \u2192 2"},
        {"the values it has",
         "Cy/enc-4.json",
         {{"side", "left"}},
         {Field::Side, Field::Site},
         "",
         {},
         nullptr},
        {"unknown encounter",
         "Cy/enc-9.json",
         {{"side", "left"}},
         {Field::Side},
         "no encounter \"Cy/enc-9.json\"",
         {},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        const std::string file = scratch / "cat.sqlite";
        ASSERT_TRUE(opened(file, OpenMode::Create).add(season(), by("importer")).value);
        const std::string before = bytesOf(file);
        const std::vector<Encounter> encountersBefore = *opened(file).encounters().value;
        Catalogue catalogue = opened(file);
        const Result<std::vector<FieldChange>> set =
            catalogue.setFields(c.path, *fieldsFromColumns(c.values).value, c.fields, by("ann"));
        const std::vector<HistoryRow> log = *catalogue.history().value;
        if (!c.error.empty()) {
            EXPECT_EQ(set.error, file + ": " + c.error);
            EXPECT_EQ(bytesOf(file), before);
            continue;
        }
        ASSERT_TRUE(set.value) << set.error;
        EXPECT_EQ(*set.value, c.changes);
        if (c.changes.empty()) {
            EXPECT_EQ(log.back().what, "add");
            EXPECT_EQ(bytesOf(file), before);
            continue;
        }
        EXPECT_EQ(log.back().what, "set");
        EXPECT_EQ(log.back().summary, c.summary);
        EXPECT_EQ(log.back().item.encounter, c.path);
        // Only the encounter named changes, and only in the fields named.
        const std::vector<Encounter> after = *catalogue.encounters().value;
        ASSERT_EQ(after.size(), encountersBefore.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EncounterFields expected = encountersBefore[i].fields;
            if (after[i].path == c.path) {
                for (const FieldChange& change : c.changes) {
                    ASSERT_EQ(setFieldValue(expected, change.field, change.after), "");
                }
            }
            EXPECT_EQ(after[i].fields, expected) << after[i].path;
            EXPECT_EQ(after[i].print.records, encountersBefore[i].print.records);
        }
    }
}

// A value the store's rules refuse, set by a caller rather than parsed, writes nothing.
TEST(ChangeLog, SetRefusesAFieldOutOfRange) {
    const ScratchFolder scratch;
    const std::string file = scratch / "cat.sqlite";
    ASSERT_TRUE(opened(file, OpenMode::Create).add(season(), by("importer")).value);
    const std::string before = bytesOf(file);
    EncounterFields values;
    values.latitude = 91;
    values.quality = 7;
    const Field fields[] = {Field::Latitude, Field::Quality};
    EXPECT_EQ(opened(file).setFields("Ana/enc-0.json", values, fields).error,
              file + ": encounter \"Ana/enc-0.json\": the latitude is not within -90..90");
    EXPECT_EQ(bytesOf(file), before);
}

TEST(ChangeLog, UndoOfAnImportLeavesAnEmptyCatalogueAndAnEmptyLogIsRefused) {
    const ScratchFolder scratch;
    const std::string file = scratch / "cat.sqlite";
    Catalogue catalogue = opened(file, OpenMode::Create);
    const Result<UndoReport> nothing = catalogue.undo();
    EXPECT_FALSE(nothing.value);
    EXPECT_EQ(nothing.error, file + ": the change log is empty: nothing to undo");
    ChangeNote import = by("ann");
    import.what = "import";
    import.importRoot = "/data/season";
    ASSERT_TRUE(catalogue.add(season(), import).value);
    EXPECT_EQ(*catalogue.importRoot().value, std::optional<std::string>("/data/season"));
    ASSERT_TRUE(catalogue.undo().value);
    EXPECT_TRUE(catalogue.encounters().value->empty());
    EXPECT_TRUE(catalogue.individuals().value->empty());
    EXPECT_EQ(*catalogue.importRoot().value, std::nullopt);
    ASSERT_TRUE(catalogue.undo().value);
    EXPECT_EQ(catalogue.encounters().value->size(), season().size());
}

TEST(ChangeLog, NamesAreTrimmedUniqueAndTheirAlternatesAccepted) {
    const ScratchFolder scratch;
    const std::string file = scratch / "cat.sqlite";
    Catalogue catalogue = opened(file, OpenMode::Create);
    ASSERT_TRUE(catalogue.add(season()).value);
    const std::string before = bytesOf(file);
    const struct {
        const char* what;
        std::function<std::string(Catalogue&)> write;
        std::string error;
    } refused[] = {
        {"an empty name", [](Catalogue& c) { return c.rename("Ana", "  ").error; },
         "the individual's name is empty"},
        {"a name taken", [](Catalogue& c) { return c.rename("Ana", " Bo").error; },
         "\"Bo\" is already a name in the catalogue"},
        {"a name taken but for case", [](Catalogue& c) { return c.rename("Ana", "bo").error; },
         "\"bo\" differs only by case or surrounding spaces from \"Bo\", which is in the "
         "catalogue"},
        {"its own name", [](Catalogue& c) { return c.rename(" Ana ", "Ana").error; },
         "\"Ana\" is already its name"},
        {"an unknown individual", [](Catalogue& c) { return c.rename("ana", "Anna").error; },
         "no individual \"ana\" (did you mean \"Ana\"?)"},
        {"a merge with itself", [](Catalogue& c) { return c.merge("Ana", " Ana").error; },
         "\"Ana\" and \"Ana\" name one individual, \"Ana\""},
        {"a move to its own", [](Catalogue& c) { return c.move("Ana/enc-0.json", "Ana").error; },
         "encounter \"Ana/enc-0.json\" is already one of \"Ana\""},
        {"a move to a clashing new name",
         [](Catalogue& c) { return c.move("Ana/enc-0.json", "DEE").error; },
         "\"DEE\" differs only by case or surrounding spaces from \"Dee\", which is in the "
         "catalogue"},
        {"a move of no encounter", [](Catalogue& c) { return c.move("x.json", "Ana").error; },
         "no encounter \"x.json\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(catalogue), file + ": " + c.error);
        EXPECT_EQ(bytesOf(file), before) << "a refused write leaves the file byte-identical";
    }

    // A change of case of its own name is a rename; after a merge the old name still names it.
    ASSERT_EQ(catalogue.rename("Ana", "ANA").value, std::optional<std::string>("ANA"));
    ASSERT_EQ(catalogue.merge("ANA", "Bo").value, std::optional<std::size_t>(2));
    EXPECT_EQ(catalogue.individualNamed(" Bo ").value,
              std::optional<std::optional<std::string>>("ANA"));
    EXPECT_EQ(catalogue.alternateNames().value->at("Bo"), "ANA");
    EXPECT_EQ(catalogue.rename("Cy", "bo").error,
              file +
                  ": \"bo\" differs only by case or surrounding spaces from \"Bo\", which is "
                  "in the catalogue");
    // The alternate name adds, moves to and finds the history of the individual it names.
    Encounter more = season().front();
    more.individual = "Bo";
    more.path = "later.json";
    more.print.anchors[1] += 1;
    ASSERT_TRUE(catalogue.add(std::vector{more}).value);
    const std::vector<Encounter> all = *catalogue.encounters().value;
    EXPECT_EQ(std::find_if(all.begin(), all.end(),
                           [](const Encounter& e) { return e.path == "later.json"; })
                  ->individual,
              "ANA");
    EXPECT_EQ(catalogue.removeIndividual("Bo").error,
              file +
                  ": \"Bo\" is an alternate name of \"ANA\"; name \"ANA\" to remove it with "
                  "all its encounters");
    ASSERT_TRUE(catalogue.move("Cy/enc-4.json", "Bo").value);
    const std::vector<HistoryRow> history = *catalogue.history(std::string("Bo")).value;
    ASSERT_FALSE(history.empty());
    for (const HistoryRow& row : history) {
        EXPECT_TRUE(row.item.individual == "ANA" || row.item.individual == "Bo" ||
                    row.item.individual == "Ana")
            << row.item.individual;
    }
    EXPECT_EQ(history.back().what, "move");
    // The last encounter moved away takes its individual with it.
    EXPECT_FALSE(*catalogue.individualNamed("Cy").value);
}

// A file as the schema before the log wrote it (made by that build): read as it is while opened
// read-only, upgraded once when first opened for writing, and read the same afterwards.
TEST(ChangeLog, AFileOfTheSchemaBeforeUpgradesOnceAndReadsTheSame) {
    const ScratchFolder scratch;
    const std::string file = scratch / "old.sqlite";
    fs::copy_file(kFixtures / "catalogue-v2.sqlite", file);
    const std::string original = bytesOf(file);
    std::map<std::string, std::string> before;
    {
        Catalogue old = opened(file, OpenMode::ReadOnly);
        EXPECT_EQ(old.schemaVersion(), 2);
        EXPECT_EQ(old.encounters().value->size(), 4u);
        EXPECT_EQ(old.history().error,
                  file +
                      ": keeps no change log yet (schema 2); the first write upgrades it and "
                      "starts one");
        EXPECT_TRUE(old.alternateNames().value->empty());
    }
    before = exported(file, scratch.path() / "before");
    EXPECT_EQ(bytesOf(file), original) << "reading an older file writes nothing";
    EXPECT_EQ(before.at("manifest.csv"),
              "path,individual,image,date,site,latitude,longitude,side,observer,quality,scope\n"
              "Ana/enc-1.json,Ana,ind-009.png,2026-05-01,,,,left,,,all encounters\n"
              "Ana/enc-2.json,Ana,ind-038.png,2026-06-11,,,,right,,,all encounters\n"
              "Bo/enc-1.json,Bo,ind-067.png,2026-07-02,,,,left,,,all encounters\n"
              "Bo/ind-101.json,Bo,,,,,,right,,,all encounters\n");

    {
        Catalogue upgraded = opened(file);
        EXPECT_EQ(upgraded.schemaVersion(), kSchemaVersion);
        EXPECT_TRUE(upgraded.history().value->empty()) << "the log starts at the upgrade";
    }
    const std::string once = bytesOf(file);
    EXPECT_NE(once, original);
    { opened(file); }
    EXPECT_EQ(bytesOf(file), once) << "upgraded once";
    EXPECT_EQ(exported(file, scratch.path() / "upgraded"), before);

    Catalogue catalogue = opened(file);
    ASSERT_TRUE(catalogue.merge("Ana", "Bo", by("ann")).value);
    ASSERT_TRUE(catalogue.undo(by("ann")).value);
    EXPECT_EQ(exported(file, scratch.path() / "undone"), before);
}

}  // namespace
}  // namespace trel::catalogue
