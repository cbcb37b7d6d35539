// The catalogue store: what is added comes back bit for bit, a refused write leaves the file
// byte-identical, files that are not catalogues are refused with one line, and the rules on
// paths, names and prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Sqlite.h"
#include "files/Csv.h"
#include "model/PairCode.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/ScratchFolder.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

std::string readBytes(const std::string& path) {
    if (!fs::is_regular_file(path)) return "(not a file)";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool sameBits(const Print& a, const Print& b) {
    if (a.records.size() != b.records.size()) return false;
    for (std::size_t i = 0; i < a.anchors.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(a.anchors[i]) !=
            std::bit_cast<std::uint64_t>(b.anchors[i]))
            return false;
    }
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(a.records[i]) !=
            std::bit_cast<std::uint64_t>(b.records[i]))
            return false;
    }
    return true;
}

// Numbers whose last bits a text or float round trip would lose or change; `variant` makes
// prints that differ, since the catalogue holds each print once.
Print awkwardPrint(int variant = 0) {
    using limits = std::numeric_limits<double>;
    Print print;
    print.anchors = {-0.0, limits::denorm_min(), limits::max(), limits::lowest(), 0.1, 1e-300};
    print.records = {0.1 + 0.2,
                     -0.0,
                     3.141592653589793,
                     std::nextafter(1.0, 2.0),
                     limits::min(),
                     -limits::denorm_min(),
                     1e308,
                     -123456.789,
                     static_cast<double>(variant)};
    return print;
}

Encounter encounter(std::string individual, std::string path, Print print) {
    Encounter e;
    e.individual = std::move(individual);
    e.path = std::move(path);
    e.print = std::move(print);
    return e;
}

Catalogue created(const std::string& path) {
    Result<Catalogue> opened = Catalogue::open(path, OpenMode::Create);
    EXPECT_TRUE(opened.value) << opened.error;
    return std::move(*opened.value);
}

TEST(CatalogueStore, GivesBackEveryEncounterExactlyInPathOrder) {
    const ScratchFolder scratch;
    const std::string file = (scratch / "cat.sqlite");
    synth::SynthOptions options;
    options.individuals = 40;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);

    std::vector<Encounter> added;
    added.push_back(encounter("Ana 07", "Ana 07/enc-1.json", awkwardPrint()));
    added.back().image = "photos/ana, left.jpg";
    added.back().metadata = {{"camera", "B2"}, {"note", ""}};
    // Every field, the date with its offset and the coordinates at their full precision.
    added.back().fields = *fieldsFromColumns({{"date", "2024-05-01T23:10:05.25-03:00"},
                                              {"site", "Reef, north"},
                                              {"latitude", "-33.8567844"},
                                              {"longitude", "151.2152967"},
                                              {"side", "Left"},
                                              {"observer", "J. Smith"},
                                              {"quality", "2"}})
                               .value;
    added.push_back(encounter("Ana 07", "Ana 07/enc-0.json", Print{}));  // no elements
    for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
        added.push_back(encounter("ind-" + std::to_string(i), "flat/" + std::to_string(i) + ".json",
                                  synthetic.individuals[i]));
    }
    {
        Catalogue catalogue = created(file);
        const Result<std::vector<std::int64_t>> ids = catalogue.add(added);
        ASSERT_TRUE(ids.value) << ids.error;
        EXPECT_EQ(ids.value->size(), added.size());
    }

    // A new connection, read-only: nothing comes from a cache.
    Result<Catalogue> opened = Catalogue::open(file, OpenMode::ReadOnly);
    ASSERT_TRUE(opened.value) << opened.error;
    const Result<std::vector<Encounter>> loaded = opened.value->encounters();
    ASSERT_TRUE(loaded.value) << loaded.error;
    ASSERT_EQ(loaded.value->size(), added.size());
    std::vector<Encounter> expected = added;
    std::sort(expected.begin(), expected.end(),
              [](const Encounter& a, const Encounter& b) { return a.path < b.path; });
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Encounter& got = (*loaded.value)[i];
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(got.path, expected[i].path);
        EXPECT_EQ(got.individual, expected[i].individual);
        EXPECT_EQ(got.image, expected[i].image);
        EXPECT_EQ(got.metadata, expected[i].metadata);
        EXPECT_EQ(got.fields, expected[i].fields);
        EXPECT_TRUE(sameBits(got.print, expected[i].print));
    }

    const Result<std::vector<Individual>> individuals = opened.value->individuals();
    ASSERT_TRUE(individuals.value) << individuals.error;
    ASSERT_EQ(individuals.value->size(), 41u);
    EXPECT_EQ(individuals.value->front().name, "Ana 07");
    EXPECT_EQ(individuals.value->front().encounterCount, 2u);
    EXPECT_EQ(individuals.value->back().encounterCount, 1u);
}

TEST(CatalogueStore, RefusedWriteLeavesTheFileByteIdentical) {
    const ScratchFolder scratch;
    const std::string file = (scratch / "cat.sqlite");
    Catalogue catalogue = created(file);
    ASSERT_TRUE(catalogue.add(std::vector{encounter("a", "a.json", awkwardPrint())}).value);
    const std::string before = readBytes(file);

    struct Case {
        const char* name;
        std::vector<Encounter> batch;
        std::string error;
    };
    Print tooLarge;
    tooLarge.records.assign(kRecordSize * (kMaxReferenceElements + 1), 1.0);
    const std::vector<Case> cases = {
        {"path already present",
         {encounter("b", "b.json", awkwardPrint(1)), encounter("a", "a.json", awkwardPrint(2))},
         file + ": encounter \"a.json\" is already in the catalogue"},
        {"path twice in the batch",
         {encounter("b", "b.json", awkwardPrint(1)), encounter("c", "b.json", awkwardPrint(2))},
         file + ": encounter \"b.json\" is given twice"},
        {"breaks a rule late in the batch",
         {encounter("b", "b.json", awkwardPrint(1)), encounter("c", "c.json", tooLarge)},
         file + ": encounter \"c.json\": a reference print holds at most 997 elements, so that "
                "pair codes can name them"},
        {"the same print as one in the catalogue",
         {encounter("b", "b.json", awkwardPrint())},
         file + ": encounter \"b.json\": the same print as encounter \"a.json\", already in the "
                "catalogue"},
        {"one print twice in the batch",
         {encounter("b", "b.json", awkwardPrint(1)), encounter("c", "c.json", awkwardPrint(1))},
         file + ": encounter \"c.json\": the same print as encounter \"b.json\", already in the "
                "catalogue"},
        {"a new name that differs only by case",
         {encounter(" A ", "b.json", awkwardPrint(1))},
         file + ": encounter \"b.json\": \"A\" differs only by case or surrounding spaces from "
                "\"a\", which is in the catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<std::int64_t>> result = catalogue.add(c.batch);
        EXPECT_FALSE(result.value);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(readBytes(file), before);
    }
    EXPECT_EQ(catalogue.encounters().value->size(), 1u);
    EXPECT_FALSE(catalogue.removeEncounter("nothing.json").value);
    EXPECT_FALSE(catalogue.removeIndividual("nobody").value);
    EXPECT_EQ(readBytes(file), before);
}

TEST(CatalogueStore, RemovesEncountersAndIndividuals) {
    const ScratchFolder scratch;
    Catalogue catalogue = created((scratch / "cat.sqlite"));
    Encounter withMetadata = encounter("a", "a/0.json", awkwardPrint());
    withMetadata.metadata = {{"camera", "B2"}};
    ASSERT_TRUE(catalogue
                    .add(std::vector{withMetadata, encounter("a", "a/1.json", awkwardPrint(1)),
                                     encounter("b", "b/0.json", awkwardPrint(2)),
                                     encounter("b", "b/1.json", awkwardPrint(3))})
                    .value);

    EXPECT_EQ(catalogue.removeEncounter("a/0.json").value, 1u);
    EXPECT_EQ(catalogue.removeIndividual("b").value, 2u);
    std::vector<Individual> left = *catalogue.individuals().value;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "a");
    EXPECT_EQ(left[0].encounterCount, 1u);
    // The last encounter takes its individual along.
    EXPECT_EQ(catalogue.removeEncounter("a/1.json").value, 1u);
    EXPECT_TRUE(catalogue.individuals().value->empty());
    // The path is free again, and the metadata went with its encounter.
    ASSERT_TRUE(catalogue.add(std::vector{encounter("c", "a/0.json", awkwardPrint())}).value);
    EXPECT_TRUE(catalogue.encounters().value->at(0).metadata.empty());
}

TEST(CatalogueStore, RefusesFilesThatAreNotCataloguesInOneLine) {
    const ScratchFolder scratch;
    const std::string text = (scratch / "notes.txt");
    std::ofstream(text) << "these are notes, not a catalogue\n";
    const std::string other = (scratch / "other.sqlite");
    {
        sqlite::Database db(other, sqlite::Access::ReadWriteCreate);
        db.execute("CREATE TABLE t (x INTEGER)");
    }
    const std::string newer = (scratch / "newer.sqlite");
    {
        created(newer);
        sqlite::Database db(newer, sqlite::Access::ReadWrite);
        db.execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion + 1)).c_str());
    }
    const std::string empty = (scratch / "empty.sqlite");
    std::ofstream{empty};

    struct Case {
        std::string path;
        OpenMode mode;
        std::string error;
    };
    const std::vector<Case> cases = {
        {text, OpenMode::ReadOnly, text + ": not a catalogue (file is not a database)"},
        {text, OpenMode::Create, text + ": not a catalogue (file is not a database)"},
        {other, OpenMode::ReadWrite, other + ": not a catalogue (an SQLite file of another kind)"},
        {other, OpenMode::Create, other + ": not a catalogue (an SQLite file of another kind)"},
        {newer, OpenMode::ReadOnly,
         newer + ": made by a newer trel-compare (schema " + std::to_string(kSchemaVersion + 1) +
             "; this one reads " + std::to_string(kSchemaVersion) + ")"},
        {empty, OpenMode::ReadOnly, empty + ": not a catalogue (an empty SQLite file)"},
        {(scratch / "missing.sqlite"), OpenMode::ReadOnly,
         (scratch / "missing.sqlite") + ": no such catalogue file"},
        {(scratch / ""), OpenMode::Create,
         (scratch / "") + ": not a catalogue (not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = readBytes(c.path);
        const Result<Catalogue> opened = Catalogue::open(c.path, c.mode);
        EXPECT_FALSE(opened.value);
        EXPECT_EQ(opened.error, c.error);
        EXPECT_EQ(readBytes(c.path), before);
    }
    // An empty file is where a new catalogue may start.
    EXPECT_TRUE(Catalogue::open(empty, OpenMode::Create).value);
    EXPECT_TRUE(hasSqliteHeader(empty));
    EXPECT_FALSE(hasSqliteHeader(text));
    EXPECT_FALSE(hasSqliteHeader((scratch / "")));
}

TEST(CatalogueStore, EncounterRules) {
    using limits = std::numeric_limits<double>;
    Print nonFinite = awkwardPrint();
    nonFinite.records[4] = limits::quiet_NaN();
    Print infiniteAnchor = awkwardPrint();
    infiniteAnchor.anchors[5] = limits::infinity();
    Print cut = awkwardPrint();
    cut.records.pop_back();

    struct Case {
        Encounter encounter;
        std::string problem;
    };
    auto withMetadata = [](std::string key) {
        Encounter e = encounter("a", "a.json", Print{});
        e.metadata[key] = "x";
        return e;
    };
    auto withFields = [](auto set) {
        Encounter e = encounter("a", "a.json", Print{});
        set(e.fields);
        return e;
    };
    const std::string badPath = "the path must not hold an empty, \".\" or \"..\" part";
    const std::vector<Case> cases = {
        {encounter("a", "Ana 07/enc-0.json", Print{}), ""},
        {encounter("a", "deep/er/still.json", awkwardPrint()), ""},
        {encounter("", "a.json", Print{}), "the individual's name is empty"},
        {encounter("a\nb", "a.json", Print{}), "the individual's name holds a control character"},
        {encounter("a", "", Print{}), "the path is empty"},
        {encounter("a", "/etc/passwd", Print{}),
         "the path must be relative to the catalogue's folder"},
        {encounter("a", "../up.json", Print{}), badPath},
        {encounter("a", "a/../../up.json", Print{}), badPath},
        {encounter("a", "a//b.json", Print{}), badPath},
        {encounter("a", "./a.json", Print{}), badPath},
        {encounter("a", "a/", Print{}), badPath},
        {encounter("a", "a\\b.json", Print{}), "the path must use '/', not '\\'"},
        {encounter("a", "a\tb.json", Print{}), "the path holds a control character"},
        {withMetadata("image"), "\"image\" is the encounter's own field, not a metadata key"},
        {withMetadata(""), "a metadata key is empty or holds a control character"},
        {withMetadata("eventDate"),
         "\"eventDate\" is the encounter's own field, not a metadata key"},
        {withFields([](EncounterFields& f) { f.latitude = 91; }),
         "the latitude is not within -90..90"},
        {withFields([](EncounterFields& f) { f.quality = 0; }), "the quality is not 1, 2 or 3"},
        {withFields([](EncounterFields& f) { f.site = "A\nB"; }),
         "a site or observer holds a control character"},
        {withFields([](EncounterFields& f) {
             f.date = EncounterDate{"May 1", {}};
         }),
         "the date is not an ISO 8601 date or date-time"},
        {encounter("a", "a.json", nonFinite), "the print holds a number that is not finite"},
        {encounter("a", "a.json", infiniteAnchor), "the print holds a number that is not finite"},
        {encounter("a", "a.json", cut), "the print's records are cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encounter.path);
        EXPECT_EQ(encounterProblem(c.encounter), c.problem);
    }
}
}  // namespace
}  // namespace trel::catalogue
