// trel-compare catalogue and batch identify, run in-process: import of both folder layouts
// and of a manifest, refused imports that leave the file as it was, an exact export/import
// round trip, identify from a catalogue file equal to identify from the folder and to a
// direct compare, ranking by individual, the new-individual decision and the probe warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/Catalogue.h"
#include "files/Csv.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "match/ComparePrints.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using catalogue::Encounter;
using files::CsvRow;
using files::parsePrint;
using files::PrintReadResult;
using files::readPrintFile;
using files::writePrintFile;
using test::lines;
using test::runWith;
using test::sameBits;
using test::ToolRun;

const fs::path kExamples = TREL_EXAMPLES_DIR;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePrint(const fs::path& path, const Print& print) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(writePrintFile(path.string(), print), std::nullopt);
}

Print readPrint(const fs::path& path) {
    PrintReadResult read = readPrintFile(path.string());
    EXPECT_TRUE(read.print) << read.error;
    return read.print ? *read.print : Print{};
}

// A print file at `to` like the one at `from` but for one anchor moved a little: a print the
// catalogue does not hold yet, since it takes each print once.
std::string writeFreshPrint(const fs::path& from, const fs::path& to) {
    Print print = readPrint(from);
    print.anchors[0] += 0.5;
    writePrint(to, print);
    return to.string();
}

std::vector<CsvRow> csvRows(const std::string& text) {
    files::Result<std::vector<CsvRow>> rows = files::parseCsv(text, "stdout");
    EXPECT_TRUE(rows.value) << rows.error;
    return rows.value.value_or(std::vector<CsvRow>{});
}

double parsedDouble(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

std::vector<Encounter> encountersOf(const std::string& file) {
    files::Result<catalogue::Catalogue> opened =
        catalogue::Catalogue::open(file, catalogue::OpenMode::ReadOnly);
    EXPECT_TRUE(opened.value) << opened.error;
    if (!opened.value) return {};
    return opened.value->encounters().value.value_or(std::vector<Encounter>{});
}

void expectSameEncounters(const std::vector<Encounter>& a, const std::vector<Encounter>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].path);
        EXPECT_EQ(a[i].path, b[i].path);
        EXPECT_EQ(a[i].individual, b[i].individual);
        EXPECT_EQ(a[i].image, b[i].image);
        EXPECT_EQ(a[i].metadata, b[i].metadata);
        EXPECT_EQ(a[i].fields, b[i].fields);
        EXPECT_TRUE(sameBits(a[i].print, b[i].print));
    }
}

// A photo-identification catalogue on disk, one subfolder per individual, with names that a
// spreadsheet and a shell both find awkward; and probes of those individuals seen again.
class CatalogueTool : public testing::Test {
protected:
    void SetUp() override {
        root_ = scratch_.path();
        synth::SynthOptions options;
        options.individuals = 5;
        options.probes = 15;
        options.seed = 7;
        const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
        for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
            writePrint(source() / names_[i] / "enc-0.json", synthetic.individuals[i]);
            encounterCount_[names_[i]] = 1;
        }
        // Ten probes become further encounters of their individuals; five stay probes.
        std::map<std::size_t, int> next;
        for (std::size_t p = 0; p < synthetic.probes.size(); ++p) {
            const std::size_t who = synthetic.truth[p];
            if (p < 10) {
                ++encounterCount_[names_[who]];
                const std::string name = "enc-" + std::to_string(++next[who]) + ".json";
                writePrint(source() / names_[who] / name, synthetic.probes[p]);
            } else {
                const fs::path probe = root_ / "probes" / ("probe " + std::to_string(p) + ".json");
                writePrint(probe, synthetic.probes[p]);
                probes_.push_back(probe.string());
                truth_.push_back(names_[who]);
            }
        }
    }

    fs::path source() const { return root_ / "source"; }
    std::string file(const std::string& name) const { return (root_ / name).string(); }

    std::string importInto(const std::string& catalogueFile) {
        const ToolRun run =
            runWith({"catalogue", "import", source().string(), "-o", catalogueFile});
        EXPECT_EQ(run.status, 0) << run.err;
        return catalogueFile;
    }

    // The catalogue imported with a side for each encounter: the first probe's own individual
    // seen from the right only, every other from the left; "" leaves `unsided`'s out.
    std::string importWithSides(const std::string& name, const std::string& unsided = "") {
        std::string manifest = files::csvRecord({"path", "individual", "side"});
        for (const Encounter& e : encountersOf(importInto(file(name + "-plain.sqlite")))) {
            const char* side = e.individual == truth_[0] ? "right" : "left";
            manifest += files::csvRecord({e.path, e.individual, e.path == unsided ? "" : side});
        }
        std::ofstream(file(name + ".csv")) << manifest;
        const std::string catalogueFile = file(name + ".sqlite");
        const ToolRun run = runWith({"catalogue", "import", source().string(), "-o", catalogueFile,
                                     "--manifest", file(name + ".csv")});
        EXPECT_EQ(run.status, 0) << run.err;
        return catalogueFile;
    }

    // A copy of probe `p` whose print file carries these fields.
    std::string probeWith(std::size_t p, const std::vector<files::PrintProperty>& fields,
                          const std::string& name) {
        const fs::path to = root_ / "scoped" / name;
        fs::create_directories(to.parent_path());
        EXPECT_EQ(writePrintFile(to.string(), readPrint(probes_[p]), "", true, fields),
                  std::nullopt);
        return to.string();
    }

    ToolRun identify(const std::string& catalogue, std::vector<std::string> options) {
        std::vector<std::string> args = {"identify"};
        args.insert(args.end(), probes_.begin(), probes_.end());
        args.push_back(catalogue);
        args.insert(args.end(), options.begin(), options.end());
        return runWith(args);
    }

    const test::ScratchFolder scratch_;
    fs::path root_;
    const std::vector<std::string> names_ = {"Ana 07", "Bob, \"the big one\"", "cara", "Dee;x",
                                             "eve"};
    std::vector<std::string> probes_, truth_;
    std::map<std::string, std::size_t> encounterCount_;
};

TEST_F(CatalogueTool, ImportsTheFolderLayoutsAndLists) {
    writePrint(source() / "loner.json", readPrint(source() / "cara" / "enc-0.json"));
    fs::create_directories(source() / "eve" / "older");
    const std::string catalogueFile = file("cat.sqlite");
    const ToolRun run = runWith({"catalogue", "import", source().string(), "-o", catalogueFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "imported 16 encounters into " + catalogueFile + "; 1 of them a print held twice\n");
    EXPECT_EQ(run.err, (source() / "eve" / "older").string() +
                           ": passed over: an individual's encounters sit directly in its "
                           "folder\n"
                           "loner.json: the same print as encounter cara/enc-0.json, imported all "
                           "the same\n");

    const ToolRun list = runWith({"catalogue", "list", catalogueFile, "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const nlohmann::json individuals = nlohmann::json::parse(list.out);
    ASSERT_EQ(individuals.size(), 6u);
    std::size_t total = 0;
    for (const nlohmann::json& i : individuals) total += i.at("encounters").get<std::size_t>();
    EXPECT_EQ(total, 16u);
    // By name in byte order; a flat file is an individual named by its stem.
    EXPECT_EQ(individuals[0].at("individual"), "Ana 07");
    EXPECT_EQ(individuals[1].at("individual"), "Bob, \"the big one\"");
    EXPECT_EQ(individuals[5].at("individual"), "loner");
    EXPECT_EQ(individuals[5].at("encounters"), 1);

    const std::vector<Encounter> encounters = encountersOf(catalogueFile);
    EXPECT_EQ(encounters[0].path, "Ana 07/enc-0.json");
    EXPECT_EQ(encounters[0].individual, "Ana 07");
    EXPECT_TRUE(sameBits(encounters[0].print, readPrint(source() / "Ana 07" / "enc-0.json")));

    const ToolRun table = runWith({"catalogue", "list", catalogueFile});
    EXPECT_EQ(lines(table.out).at(0), "individual          encounters");
    EXPECT_EQ(table.err, "6 individuals, 16 encounters\n");
}

// -o FILE holds what standard output would, replaces an earlier file only once complete, and
// keeps a link, replacing the file it names.
TEST_F(CatalogueTool, ListsIntoAFileThroughALinkAndLeavesNoTemporaryFile) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    const ToolRun shown = runWith({"catalogue", "list", catalogueFile, "--format", "tsv"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    fs::create_directories(root_ / "out");
    std::ofstream(root_ / "out" / "listing.tsv") << "earlier";
    fs::create_symlink("listing.tsv", root_ / "out" / "link.tsv");
    const ToolRun written = runWith(
        {"catalogue", "list", catalogueFile, "--format", "tsv", "-o", file("out/link.tsv")});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(written.err, shown.err);
    EXPECT_TRUE(fs::is_symlink(root_ / "out" / "link.tsv"));
    std::ifstream in(root_ / "out" / "listing.tsv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), shown.out);
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(root_ / "out"))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"link.tsv", "listing.tsv"}));
}

TEST_F(CatalogueTool, AManifestNamesIndividualsAndKeepsMetadata) {
    // The fields by their own names and by Darwin Core's; any other column is metadata.
    std::ofstream(file("manifest.csv"))
        << "\xEF\xBB\xBFpath,individual,side,image,eventDate,locationID,decimalLatitude,"
           "decimalLongitude,observer,quality,camera\r\n"
        << "Ana 07/enc-0.json,\"Ana, renamed\",Left,photos/a 0.jpg,2024-05-01T21:40-03:00,"
           "\"Reef, north\",-33.8567844,151.2152967,J. Smith,2,B2\r\n"
        << "cara/enc-0.json,cara,,,2024-05-02,,,,,,\r\n";
    const std::string catalogueFile = file("cat.sqlite");
    const ToolRun run = runWith({"catalogue", "import", source().string(), "-o", catalogueFile,
                                 "--manifest", file("manifest.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 2 encounters into " + catalogueFile + "\n");
    EXPECT_EQ(run.err,
              source().string() + ": 13 print files are not in the manifest and are left out\n");

    const std::vector<Encounter> encounters = encountersOf(catalogueFile);
    ASSERT_EQ(encounters.size(), 2u);
    EXPECT_EQ(encounters[0].individual, "Ana, renamed");
    EXPECT_EQ(encounters[0].image, "photos/a 0.jpg");
    EXPECT_EQ(encounters[0].metadata, (catalogue::Metadata{{"camera", "B2"}}));
    const catalogue::EncounterFields& ana = encounters[0].fields;
    ASSERT_TRUE(ana.date);
    EXPECT_EQ(ana.date->text, "2024-05-01T21:40-03:00");
    EXPECT_EQ(ana.date->day, std::chrono::year{2024} / 5 / 1);  // the day as written
    EXPECT_EQ(ana.site, "Reef, north");
    EXPECT_EQ(ana.latitude, -33.8567844);
    EXPECT_EQ(ana.longitude, 151.2152967);
    EXPECT_EQ(ana.side, catalogue::Side::Left);
    EXPECT_EQ(ana.observer, "J. Smith");
    EXPECT_EQ(ana.quality, 2);
    EXPECT_EQ(encounters[1].individual, "cara");
    EXPECT_EQ(encounters[1].image, std::nullopt);
    EXPECT_TRUE(encounters[1].metadata.empty());
    EXPECT_EQ(catalogue::fieldText(encounters[1].fields, catalogue::Field::Date), "2024-05-02");
    EXPECT_EQ(encounters[1].fields.side, std::nullopt);

    // Listed with their fields, and summed up per individual.
    const ToolRun listed =
        runWith({"catalogue", "list", catalogueFile, "--encounters", "--format", "csv"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "individual,encounter,date,site,latitude,longitude,side,observer,quality\n"
              "\"Ana, renamed\",Ana 07/enc-0.json,2024-05-01T21:40-03:00,\"Reef, north\","
              "-33.8567844,151.2152967,left,J. Smith,2\n"
              "cara,cara/enc-0.json,2024-05-02,,,,,,\n");
    ASSERT_EQ(runWith({"catalogue", "add", catalogueFile,
                       (source() / "eve" / "enc-0.json").string(), "--individual", "cara", "--as",
                       "cara/late.json", "--date", "2024-04-30", "--site", "B", "--side", "right"})
                  .status,
              0);
    ASSERT_EQ(
        runWith({"catalogue", "add", catalogueFile,
                 writeFreshPrint(source() / "eve" / "enc-0.json", file("fresh/left.json")),
                 "--individual", "cara", "--as", "cara/left.json", "--side", "left", "--site", "A"})
            .status,
        0);
    const ToolRun summary =
        runWith({"catalogue", "list", catalogueFile, "--individuals", "--format", "csv"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.out,
              "individual,encounters,first_date,last_date,sites,sides\n"
              "\"Ana, renamed\",1,2024-05-01,2024-05-01,1,left\n"
              "cara,3,2024-04-30,2024-05-02,2,\"left,right\"\n");
}

TEST_F(CatalogueTool, EmptyDatesAndPositionsComeFromThePhotographsExif) {
    if (std::system("command -v exiv2 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "the exiv2 command is missing (Debian package exiv2)";
    }
    // Two photographs drawn here and tagged with exiv2's own tool; a third without tags.
    for (const std::string name : {"a", "b", "c"}) {
        ASSERT_EQ(
            runWith({"photo", (kExamples / "reference.json").string(), "-o", file(name + ".jpg")})
                .status,
            0);
    }
    const std::string tag =
        "exiv2 -M'set Exif.Photo.DateTimeOriginal 2024:05:01 10:00:00' "
        "-M'set Exif.GPSInfo.GPSLatitude 33/1 51/1 2442/100' "
        "-M'set Exif.GPSInfo.GPSLatitudeRef S' -M'set Exif.GPSInfo.GPSLongitude 151/1 12/1 "
        "5507/100' -M'set Exif.GPSInfo.GPSLongitudeRef E' ";
    ASSERT_EQ(
        std::system(
            (tag + "-M'set Exif.Photo.OffsetTimeOriginal +02:00' '" + file("a.jpg") + "'").c_str()),
        0);
    ASSERT_EQ(std::system((tag + "'" + file("b.jpg") + "'").c_str()), 0);
    // The manifest's own date wins over the photograph's.
    std::ofstream(file("manifest.csv")) << "path,individual,image,date\n"
                                        << "cara/enc-0.json,cara," << file("a.jpg") << ",\n"
                                        << "eve/enc-0.json,eve," << file("b.jpg") << ",2024-06-01\n"
                                        << "Dee;x/enc-0.json,Dee;x," << file("c.jpg") << ",\n";
    const ToolRun run = runWith({"catalogue", "import", source().string(), "-o", file("cat.sqlite"),
                                 "--manifest", file("manifest.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 3 encounters into " + file("cat.sqlite") +
                           "; 5 fields from the photographs' EXIF\n");
    std::map<std::string, catalogue::EncounterFields> byPath;
    for (const Encounter& e : encountersOf(file("cat.sqlite"))) byPath[e.path] = e.fields;
    using catalogue::Field;
    using catalogue::fieldText;
    const catalogue::EncounterFields& a = byPath["cara/enc-0.json"];
    EXPECT_EQ(fieldText(a, Field::Date), "2024-05-01T10:00:00+02:00");
    ASSERT_TRUE(a.latitude && a.longitude);
    EXPECT_NEAR(*a.latitude, -(33 + 51 / 60.0 + 24.42 / 3600), 1e-12);
    EXPECT_NEAR(*a.longitude, 151 + 12 / 60.0 + 55.07 / 3600, 1e-12);
    const catalogue::EncounterFields& b = byPath["eve/enc-0.json"];
    EXPECT_EQ(fieldText(b, Field::Date), "2024-06-01");
    EXPECT_TRUE(b.latitude);
    EXPECT_EQ(byPath["Dee;x/enc-0.json"], catalogue::EncounterFields{});
}

TEST_F(CatalogueTool, AFieldThatDoesNotParseRefusesTheImportNamingFileColumnAndValue) {
    struct Case {
        std::string column, value, error;
    };
    const std::vector<Case> cases = {
        {"date", "2024-02-30", "column date: \"2024-02-30\" is not a date"},
        {"eventDate", "01/05/2024", "column eventDate: \"01/05/2024\" is not a date"},
        {"decimalLatitude", "91", "column decimalLatitude: \"91\""},
        {"side", "right, mostly", "column side: \"right, mostly\" is not a side"},
        {"quality", "4", "column quality: \"4\""},
        // An export's scope column is passed over; a person's words in it are not lost unseen.
        {"scope", "survey B", "column scope holds \"survey B\", not the scope an export states"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        std::ofstream(file("manifest.csv")) << "path,individual," << c.column << "\n"
                                            << "cara/enc-0.json,cara,\"" << c.value << "\"\n";
        const ToolRun run = runWith({"catalogue", "import", source().string(), "-o",
                                     file("bad.sqlite"), "--manifest", file("manifest.csv")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(file("manifest.csv") + ": row 2: " + c.error, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(file("bad.sqlite")));
    }
}

TEST_F(CatalogueTool, ARefusedImportLeavesTheFileByteIdentical) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    const std::string before = readBytes(catalogueFile);

    // Again: every path is already there.
    ToolRun run = runWith({"catalogue", "import", source().string(), "-o", catalogueFile});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, catalogueFile +
                           ": encounter \"Ana 07/enc-0.json\" is already in the "
                           "catalogue\n");
    EXPECT_EQ(readBytes(catalogueFile), before);

    // A new folder whose last print is broken: nothing of it goes in.
    const fs::path more = root_ / "more";
    writePrint(more / "new-animal" / "enc-0.json", readPrint(source() / "cara" / "enc-0.json"));
    fs::create_directories(more / "zed");
    std::ofstream(more / "zed" / "enc-0.json")
        << "{\"anchors\": [[0, 0], [1, 0]], \"elements\": []}";
    const std::string fault =
        (more / "zed" / "enc-0.json").string() + ": anchors must be a list of three points [x, y]";
    run = runWith({"catalogue", "import", more.string(), "-o", catalogueFile});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, fault + "\n");
    EXPECT_EQ(readBytes(catalogueFile), before);

    // Nor is a catalogue file left behind where there was none.
    run = runWith({"catalogue", "import", more.string(), "-o", file("new.sqlite")});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(file("new.sqlite")));

    // --skip-bad reports it, counts it and imports the rest.
    run = runWith({"catalogue", "import", more.string(), "-o", catalogueFile, "--skip-bad"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, fault +
                           "\nnew-animal/enc-0.json: the same print as encounter cara/enc-0.json, "
                           "imported all the same\n");
    EXPECT_EQ(run.out, "imported 1 encounter into " + catalogueFile +
                           "; 1 of them a print held twice; skipped 1 unusable print file\n");
    EXPECT_EQ(encountersOf(catalogueFile).size(), 16u);
}

TEST_F(CatalogueTool, ExportThenImportGivesTheSameCatalogue) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    ASSERT_EQ(runWith({"catalogue",
                       "add",
                       catalogueFile,
                       writeFreshPrint(source() / "eve" / "enc-0.json", file("fresh/enc-0.json")),
                       "--individual",
                       "Ana 07",
                       "--as",
                       "extra/eve as ana.json",
                       "--meta",
                       "side=left",
                       "--meta",
                       "note=a=b, \"c\"",
                       "--image",
                       "photos/x.jpg",
                       "--date",
                       "2024-05-01T23:59:59.5+14:00",
                       "--site",
                       "Reef, \"north\"",
                       "--latitude",
                       "0.1",
                       "--longitude",
                       "-179.99999999999997",
                       "--observer",
                       "=SUM(A1)",
                       "--quality",
                       "3"})
                  .status,
              0);
    ASSERT_EQ(runWith({"catalogue", "add", catalogueFile,
                       writeFreshPrint(source() / "Dee;x" / "enc-0.json", file("fresh/enc-1.json")),
                       "--individual", "eve", "--as", "extra/eve.json", "--date", "2024-06-01",
                       "--side", "dorsal"})
                  .status,
              0);
    const ToolRun refused =
        runWith({"catalogue", "add", catalogueFile,
                 writeFreshPrint(source() / "cara" / "enc-0.json", file("fresh/enc-2.json")),
                 "--individual", "eve", "--as", "extra/eve-2.json", "--quality", "high"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("catalogue add: --quality: \"high\"", 0), 0u) << refused.err;
    const ToolRun exported = runWith({"catalogue", "export", catalogueFile, "-o", file("out")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "exported 17 encounters to " + file("out") + "\n");

    // The folder layout alone, and with the manifest that also keeps names and metadata.
    const ToolRun plain = runWith({"catalogue", "import", file("out"), "-o", file("plain.sqlite")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<Encounter> plainEncounters = encountersOf(file("plain.sqlite"));
    ASSERT_EQ(plainEncounters.size(), 17u);
    const auto extra =
        std::find_if(plainEncounters.begin(), plainEncounters.end(),
                     [](const Encounter& e) { return e.path == "extra/eve as ana.json"; });
    ASSERT_NE(extra, plainEncounters.end());
    EXPECT_EQ(extra->individual, "extra");  // the folder names it here
    // The print files carry the typed fields, so that the folder alone keeps them too.
    const std::vector<Encounter> original = encountersOf(catalogueFile);
    ASSERT_EQ(original.size(), plainEncounters.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(plainEncounters[i].fields, original[i].fields) << original[i].path;
    }
    EXPECT_EQ(extra->fields.site, "Reef, \"north\"");
    const ToolRun again = runWith({"catalogue", "import", file("out"), "-o", file("again.sqlite"),
                                   "--manifest", file("out") + "/manifest.csv"});
    ASSERT_EQ(again.status, 0) << again.err;
    expectSameEncounters(encountersOf(file("again.sqlite")), encountersOf(catalogueFile));

    // Nothing is overwritten.
    const ToolRun onto = runWith({"catalogue", "export", catalogueFile, "-o", file("out")});
    EXPECT_EQ(onto.status, 2);
    EXPECT_EQ(onto.err,
              file("out") + ": must be a new or empty folder; an export overwrites nothing\n");
}

// One photograph filed twice counts its animal twice: imported all the same, since a folder
// may hold one file twice, but each is named, within the import and against the catalogue.
TEST_F(CatalogueTool, AnImportNamesEachPrintItHoldsTwice) {
    fs::copy_file(source() / "cara" / "enc-0.json", source() / "cara" / "copy.json");
    const std::string catalogueFile = file("cat.sqlite");
    const ToolRun first = runWith({"catalogue", "import", source().string(), "-o", catalogueFile});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out,
              "imported 16 encounters into " + catalogueFile + "; 1 of them a print held twice\n");
    EXPECT_EQ(first.err,
              "cara/enc-0.json: the same print as encounter cara/copy.json, imported "
              "all the same\n");

    fs::create_directories(root_ / "survey" / "eve");
    fs::copy_file(source() / "eve" / "enc-0.json", root_ / "survey" / "eve" / "again.json");
    writeFreshPrint(source() / "eve" / "enc-0.json", root_ / "survey" / "eve" / "new.json");
    const ToolRun second = runWith({"catalogue", "import", file("survey"), "-o", catalogueFile});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out,
              "imported 2 encounters into " + catalogueFile + "; 1 of them a print held twice\n");
    EXPECT_EQ(second.err,
              "eve/again.json: the same print as encounter eve/enc-0.json, imported "
              "all the same\n");
    EXPECT_EQ(encountersOf(catalogueFile).size(), 18u);
}

TEST_F(CatalogueTool, KeepsThePhotographAPrintFileNames) {
    Print withPhoto = *readPrintFile((source() / "cara" / "enc-0.json").string()).print;
    ASSERT_EQ(
        writePrintFile((source() / "cara" / "enc-0.json").string(), withPhoto, "photos/c 0.jpg"),
        std::nullopt);
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    const std::vector<Encounter> encounters = encountersOf(catalogueFile);
    const auto cara = std::find_if(encounters.begin(), encounters.end(),
                                   [](const Encounter& e) { return e.path == "cara/enc-0.json"; });
    ASSERT_NE(cara, encounters.end());
    EXPECT_EQ(cara->image, "cara/photos/c 0.jpg");  // relative to the import's folder

    // Written back relative to the print file, as it was.
    ASSERT_EQ(runWith({"catalogue", "export", catalogueFile, "-o", file("out")}).status, 0);
    const std::string exported = readBytes(root_ / "out" / "cara" / "enc-0.json");
    EXPECT_EQ(parsePrint(exported, "exported").image, "photos/c 0.jpg");
    EXPECT_EQ(exported, readBytes(source() / "cara" / "enc-0.json"));
}

// An export is the whole catalogue, photographs included, wherever it is taken: each one
// copied in, inside the folder whatever path the catalogue keeps, a missing one named as it was.
TEST_F(CatalogueTool, ExportCopiesEveryPhotographIntoTheFolder) {
    const auto photo = [&](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    photo(source() / "cara" / "photos" / "c 0.jpg", "cara's photograph");
    photo(root_ / "elsewhere" / "IMG 7.JPG", "a photograph beside the source");
    const fs::path absolute = photo(root_ / "camera" / "DSC_1.png", "a photograph elsewhere");
    std::ofstream(root_ / "manifest.csv")
        << "path,individual,image\n"
        << "cara/enc-0.json,cara,cara/photos/c 0.jpg\n"
        << "eve/enc-0.json,eve,../elsewhere/IMG 7.JPG\n"
        << "Dee;x/enc-0.json,Dee,\"" << absolute.string() << "\"\n"
        << "Ana 07/enc-0.json,Ana,gone.png\n";
    const std::string catalogueFile = file("cat.sqlite");
    ASSERT_EQ(runWith({"catalogue", "import", source().string(), "-o", catalogueFile, "--manifest",
                       file("manifest.csv")})
                  .status,
              0);

    const ToolRun exported = runWith({"catalogue", "export", catalogueFile, "-o", file("out")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "exported 4 encounters with 3 photographs to " + file("out") + "\n");
    EXPECT_EQ(
        exported.err,
        file("out") + ": 1 photograph not found; the export names it as the catalogue does\n");
    EXPECT_EQ(test::filesUnder(root_ / "out"),
              (std::map<std::string, std::string>{
                  {"cara/photos/c 0.jpg", "cara's photograph"},
                  {"eve/enc-0.JPG", "a photograph beside the source"},
                  {"Dee;x/enc-0.png", "a photograph elsewhere"},
                  {"cara/enc-0.json", readBytes(root_ / "out" / "cara" / "enc-0.json")},
                  {"eve/enc-0.json", readBytes(root_ / "out" / "eve" / "enc-0.json")},
                  {"Dee;x/enc-0.json", readBytes(root_ / "out" / "Dee;x" / "enc-0.json")},
                  {"Ana 07/enc-0.json", readBytes(root_ / "out" / "Ana 07" / "enc-0.json")},
                  {"manifest.csv", readBytes(root_ / "out" / "manifest.csv")}}));
    EXPECT_EQ(parsePrint(readBytes(root_ / "out" / "eve" / "enc-0.json"), "eve").image,
              "enc-0.JPG");
    std::map<std::string, std::string> images;
    const std::vector<CsvRow> manifest = csvRows(readBytes(root_ / "out" / "manifest.csv"));
    ASSERT_FALSE(manifest.empty());
    ASSERT_EQ(std::vector<std::string>(manifest[0].begin(), manifest[0].begin() + 3),
              (std::vector<std::string>{"path", "individual", "image"}));
    for (std::size_t i = 1; i < manifest.size(); ++i) images[manifest[i][0]] = manifest[i][2];
    EXPECT_EQ(images,
              (std::map<std::string, std::string>{{"cara/enc-0.json", "cara/photos/c 0.jpg"},
                                                  {"eve/enc-0.json", "eve/enc-0.JPG"},
                                                  {"Dee;x/enc-0.json", "Dee;x/enc-0.png"},
                                                  {"Ana 07/enc-0.json", "gone.png"}}));

    // Imported from the export and exported again: the same files.
    ASSERT_EQ(runWith({"catalogue", "import", file("out"), "-o", file("again.sqlite"), "--manifest",
                       file("out") + "/manifest.csv"})
                  .status,
              0);
    ASSERT_EQ(runWith({"catalogue", "export", file("again.sqlite"), "-o", file("again")}).status,
              0);
    EXPECT_EQ(test::filesUnder(root_ / "again"), test::filesUnder(root_ / "out"));
}

TEST_F(CatalogueTool, IdentifyFromTheCatalogueEqualsTheFolderAndADirectCompare) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    const std::vector<std::string> everyEncounter = {"--format", "csv", "--top", "0",
                                                     "--mode",   "3",   "--by",  "encounter"};
    const ToolRun fromFile = identify(catalogueFile, everyEncounter);
    const ToolRun fromFolder = identify(source().string(), everyEncounter);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromFolder.status, 0) << fromFolder.err;
    const std::vector<CsvRow> a = csvRows(fromFile.out), b = csvRows(fromFolder.out);
    ASSERT_EQ(a.size(), 1 + probes_.size() * 15);
    ASSERT_EQ(a.size(), b.size());

    MatchSettings settings;
    settings.mode = 3;
    for (std::size_t i = 1; i < a.size(); ++i) {
        SCOPED_TRACE(a[i][0] + " " + a[i][3]);
        // The same row, but for the encounter: relative to the import, or the file's path.
        CsvRow expected = a[i];
        expected[3] = (source() / a[i][3]).string();
        EXPECT_EQ(b[i], expected);

        const Comparison direct = comparePrints(settings, readPrint(source() / a[i][3]).view(),
                                                readPrint(a[i][0]).view());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsedDouble(a[i][4])),
                  std::bit_cast<std::uint64_t>(direct.score));
        EXPECT_EQ(a[i][5], std::to_string(direct.pairs.size()));
    }
    // Each probe's true individual comes first.
    for (std::size_t p = 0; p < probes_.size(); ++p) {
        EXPECT_EQ(a[1 + p * 15][2], truth_[p]);
    }
}

TEST_F(CatalogueTool, AScopeLeavesATrueMatchOutsideItUnrankedAndSaysSo) {
    const std::vector<Encounter> all = encountersOf(importInto(file("all.sqlite")));
    const std::string catalogueFile = importWithSides("sides");
    auto individualsRanked = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"identify", probes_[0], catalogueFile, "--top",    "0",
                                         "--format", "csv",      "--by",        "encounter"};
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        for (const CsvRow& row : csvRows(run.out)) names.push_back(row.at(2));
        return std::pair(names, run.err);
    };
    const auto [whole, wholeErr] = individualsRanked({});
    ASSERT_GE(whole.size(), 2u);
    EXPECT_EQ(whole[1], truth_[0]);  // after the header: ranked first
    const auto [left, leftErr] = individualsRanked({"--where", "side=left"});
    EXPECT_EQ(std::count(left.begin(), left.end(), truth_[0]), 0);
    EXPECT_EQ(left.size(), all.size() - encounterCount_[truth_[0]] + 1);
    EXPECT_NE(leftErr.find("; where side=left"), std::string::npos) << leftErr;
    EXPECT_EQ(wholeErr.find("where"), std::string::npos) << wholeErr;

    // The table says so in a line above the rows; the JSON document in a key.
    const ToolRun table = runWith({"identify", probes_[0], catalogueFile, "--where", "side=left"});
    EXPECT_EQ(lines(table.out).at(0), "where side=left");
    const ToolRun json =
        runWith({"identify", probes_[0], catalogueFile, "--where", "side=left", "--json"});
    EXPECT_EQ(nlohmann::json::parse(json.out).at("scope"), "where side=left");
    EXPECT_EQ(nlohmann::json::parse(runWith({"identify", probes_[0], catalogueFile, "--json"}).out)
                  .at("scope"),
              "all encounters");
    // So does an export, which writes the encounters in scope alone.
    const ToolRun exported =
        runWith({"catalogue", "export", catalogueFile, "-o", file("left"), "--where", "side=left"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "exported " + std::to_string(all.size() - encounterCount_[truth_[0]]) +
                                " encounters to " + file("left") + " (where side=left)\n");
    EXPECT_FALSE(fs::exists(root_ / "left" / truth_[0]));

    // The duplicate search and the evaluation take the same scope, and say so.
    const ToolRun duplicates = runWith({"duplicates", catalogueFile, "--below", "1e300", "--format",
                                        "csv", "--where", "side=left"});
    ASSERT_EQ(duplicates.status, 0) << duplicates.err;
    EXPECT_NE(duplicates.out.find("\n"), duplicates.out.size() - 1) << "some pairs are found";
    EXPECT_EQ(duplicates.out.find(truth_[0]), std::string::npos) << duplicates.out;
    EXPECT_NE(duplicates.err.find("; where side=left\n"), std::string::npos) << duplicates.err;
    const ToolRun evaluated = runWith(
        {"evaluate", catalogueFile, "--leave-one-out", "--where", "side=left", "-o", file("eval")});
    ASSERT_EQ(evaluated.status, 0) << evaluated.err;
    EXPECT_NE(evaluated.out.find("scope             where side=left\n"), std::string::npos);
    const auto summary = nlohmann::json::parse(readBytes(root_ / "eval" / "summary.json"));
    EXPECT_EQ(summary.at("scope"), "where side=left");
    for (const char* name : {"ranks.csv", "cmc.csv"}) {
        const std::vector<CsvRow> rows = csvRows(readBytes(root_ / "eval" / name));
        ASSERT_GE(rows.size(), 2u) << name;
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].back(), "where side=left");
    }
    // A truth naming an animal that is in the catalogue but outside the scope says so.
    nlohmann::json truth = nlohmann::json::object();
    for (std::size_t p = 0; p < probes_.size(); ++p)
        truth[fs::relative(probes_[p], root_).string()] = truth_[p];
    std::ofstream(root_ / "truth.json") << truth.dump();
    const ToolRun labelled =
        runWith({"evaluate", catalogueFile, "--probes", file("probes"), "--truth",
                 file("truth.json"), "--where", "side=left", "-o", file("eval-probes")});
    EXPECT_EQ(labelled.status, 2);
    EXPECT_NE(labelled.err.find(": individual " + files::quotedPath(truth_[0]) +
                                " has no encounter where side=left (null marks a new animal)\n"),
              std::string::npos)
        << labelled.err;

    const ToolRun none = runWith({"identify", probes_[0], catalogueFile, "--where", "side=dorsal"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err,
              catalogueFile + ": no encounter is where side=dorsal; nothing to compare against\n");
}

// Every file states the scope on every row (a spreadsheet's sheet or a script's filter keeps no
// line above), the same way with a scope or without; and our own readers still read them:
// review and apply identify's rows, review the duplicates', import the export's manifest.
TEST_F(CatalogueTool, EveryFileStatesItsScopeOnEveryRowAndOurReadersStillReadIt) {
    const std::string catalogueFile = importWithSides("sides");
    const std::vector<std::string> left = {"--where", "side=left"};
    for (const auto& [scope, where] : {std::pair{"all encounters", std::vector<std::string>{}},
                                       std::pair{"where side=left", left}}) {
        SCOPED_TRACE(scope);
        auto run = [&, &where = where](std::vector<std::string> args) {
            args.insert(args.end(), where.begin(), where.end());
            const ToolRun ran = runWith(args);
            EXPECT_EQ(ran.status, 0) << ran.err;
            return ran;
        };
        // identify: the candidate's side beside its scope.
        const std::string results = file("results.csv");
        run({"identify", probes_[0], catalogueFile, "--format", "csv", "--top", "0", "--new-above",
             "5", "-o", results});
        const std::vector<CsvRow> rows = csvRows(readBytes(results));
        ASSERT_GE(rows.size(), 2u);
        const CsvRow& header = rows[0];
        EXPECT_EQ(std::vector<std::string>(header.end() - 4, header.end()),
                  (std::vector<std::string>{"date", "site", "side", "scope"}));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].back(), scope);
            EXPECT_EQ(rows[i][header.size() - 2], rows[i][2] == truth_[0] ? "right" : "left");
        }
        for (const std::string& line :
             lines(run({"identify", probes_[0], catalogueFile, "--format", "jsonl"}).out)) {
            EXPECT_EQ(nlohmann::json::parse(line).at("scope"), scope) << line;
        }
        // The document states it once, not in each of its rows.
        const auto document =
            nlohmann::json::parse(run({"identify", probes_[0], catalogueFile, "--json"}).out);
        EXPECT_EQ(document.at("scope"), scope);
        for (const auto& candidate : document.at("probes").at(0).at("ranking")) {
            EXPECT_TRUE(candidate.contains("side") && !candidate.contains("scope")) << candidate;
        }
        const ToolRun reviewed =
            runWith({"review", results, "-o", file("site"), "--catalogue", catalogueFile});
        EXPECT_EQ(reviewed.status, 0) << reviewed.err;
        fs::remove_all(root_ / "site");
        const ToolRun applied =
            runWith({"catalogue", "apply", catalogueFile, results, "--dry-run"});
        EXPECT_EQ(applied.status, 0) << applied.err;

        // duplicates: every row of a file, the table's line above its rows.
        const std::string pairs = file("pairs.csv");
        run({"duplicates", catalogueFile, "--below", "1e300", "--format", "csv", "-o", pairs});
        const std::vector<CsvRow> found = csvRows(readBytes(pairs));
        ASSERT_GE(found.size(), 2u);
        EXPECT_EQ(found[0].back(), "scope");
        for (std::size_t i = 1; i < found.size(); ++i) EXPECT_EQ(found[i].back(), scope);
        for (const std::string& line : lines(
                 run({"duplicates", catalogueFile, "--below", "1e300", "--format", "jsonl"}).out)) {
            EXPECT_EQ(nlohmann::json::parse(line).at("scope"), scope) << line;
        }
        const std::string firstLine =
            lines(run({"duplicates", catalogueFile, "--below", "1e300"}).out).at(0);
        EXPECT_EQ(firstLine.starts_with("encounter_a"), where.empty()) << firstLine;
        const ToolRun pairsReviewed =
            runWith({"review", pairs, "-o", file("site"), "--catalogue", catalogueFile});
        EXPECT_EQ(pairsReviewed.status, 0) << pairsReviewed.err;
        fs::remove_all(root_ / "site");

        // export: the manifest states it, and imports again as it was, the scope passed over.
        const fs::path exported = root_ / "exported";
        run({"catalogue", "export", catalogueFile, "-o", exported.string()});
        const std::vector<CsvRow> manifest = csvRows(readBytes(exported / "manifest.csv"));
        ASSERT_GE(manifest.size(), 2u);
        EXPECT_EQ(manifest[0].back(), "scope");
        for (std::size_t i = 1; i < manifest.size(); ++i) EXPECT_EQ(manifest[i].back(), scope);
        const std::string again = file("again.sqlite");
        EXPECT_EQ(runWith({"catalogue", "import", exported.string(), "-o", again, "--manifest",
                           (exported / "manifest.csv").string()})
                      .status,
                  0);
        std::vector<Encounter> kept = encountersOf(catalogueFile);
        if (!where.empty()) {
            std::erase_if(kept, [&](const Encounter& e) { return e.individual == truth_[0]; });
        }
        std::vector<Encounter> back = encountersOf(again);
        // The photographs' paths start at another folder now.
        for (Encounter& e : back) e.image.reset();
        for (Encounter& e : kept) e.image.reset();
        expectSameEncounters(back, kept);
        fs::remove_all(exported);
        fs::remove(again);
    }
    // A metadata key cannot take the name of the scope's column, which import passes over.
    const ToolRun meta = runWith({"catalogue", "add", catalogueFile, probes_[1], "--individual",
                                  truth_[1], "--meta", "scope=all", "--as", "x/1.json"});
    EXPECT_EQ(meta.status, 2);
    EXPECT_NE(meta.err.find("\"scope\" is the column of an export's scope, not a metadata key"),
              std::string::npos)
        << meta.err;
}

// `--same side` compares a probe only with the encounters of its own side, which its print file
// names: a true match seen from the other side is not ranked, and is ranked without it.
TEST_F(CatalogueTool, SameSideRanksOnlyTheCandidatesOfTheProbesSide) {
    const std::string catalogueFile = importWithSides("sides");
    const std::string left = probeWith(0, {{"side", "left"}}, "left.json");
    const std::string right = probeWith(0, {{"side", "Right"}}, "right.json");
    auto ranked = [&](const std::string& probe, std::vector<std::string> options) {
        std::vector<std::string> args = {"identify", probe,       catalogueFile, "--top", "0",
                                         "--by",     "encounter", "--format",    "csv"};
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        for (const CsvRow& row : csvRows(run.out)) names.push_back(row.at(2));
        if (!names.empty()) names.erase(names.begin());  // the header
        return std::pair(names, run.err);
    };
    const std::size_t all = encountersOf(catalogueFile).size();
    const std::size_t own = encounterCount_[truth_[0]];
    const auto [whole, wholeErr] = ranked(left, {});
    ASSERT_EQ(whole.size(), all);
    EXPECT_EQ(whole[0], truth_[0]);
    const auto [leftSide, leftErr] = ranked(left, {"--same", "side"});
    EXPECT_EQ(leftSide.size(), all - own);
    EXPECT_EQ(std::count(leftSide.begin(), leftSide.end(), truth_[0]), 0);
    EXPECT_NE(leftErr.find(" against " + std::to_string(all) + " references "), std::string::npos)
        << leftErr;
    EXPECT_NE(leftErr.find("; same side\n"), std::string::npos) << leftErr;
    const auto [rightSide, rightErr] = ranked(right, {"--same", "side"});
    EXPECT_EQ(rightSide, std::vector<std::string>(own, truth_[0]));

    // The scope says so in the table's line and the JSON document's key.
    const ToolRun table = runWith({"identify", left, catalogueFile, "--same", "side"});
    EXPECT_EQ(lines(table.out).at(0), "same side");
    const ToolRun json = runWith(
        {"identify", left, catalogueFile, "--same", "side", "--where", "side=left", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("scope"), "where side=left; same side");

    // A probe without a side is refused with its line; the others are ranked, and the run says
    // it is incomplete.
    const ToolRun partly = runWith(
        {"identify", probes_[0], right, catalogueFile, "--same", "side", "--format", "csv"});
    EXPECT_EQ(partly.status, 1);
    EXPECT_EQ(lines(partly.err).at(0),
              probes_[0] + ": the probe has no side, which --same side compares; not ranked");
    EXPECT_NE(partly.err.find("; skipped 1 unusable probes"), std::string::npos) << partly.err;
    EXPECT_EQ(csvRows(partly.out).size(), 2u) << "the header, and the right side's individual";
    const std::string dorsal = probeWith(0, {{"side", "dorsal"}}, "dorsal.json");
    const ToolRun none = runWith({"identify", dorsal, catalogueFile, "--same", "side"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, dorsal +
                            ": no reference has the probe's side \"dorsal\", which --same "
                            "compares; not ranked\n");
    const ToolRun wrong = runWith({"identify", left, catalogueFile, "--same", "colour"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "identify: --same \"colour\": takes side or site\n");
}

// A probe manifest gives a folder of probes their fields from a spreadsheet.
TEST_F(CatalogueTool, AProbeManifestGivesTheProbesTheirSides) {
    const std::string catalogueFile = importWithSides("sides");
    std::string manifest = files::csvRecord({"path", "side", "notes"});
    manifest += files::csvRecord({fs::path(probes_[0]).filename().string(), "right", "seen twice"});
    manifest += files::csvRecord({fs::path(probes_[1]).filename().string(), "left", ""});
    const std::string manifestFile = (fs::path(probes_[0]).parent_path() / "probes.csv").string();
    std::ofstream(manifestFile) << manifest;
    const ToolRun run =
        runWith({"identify", "--probe-manifest", manifestFile, catalogueFile, "--same", "side",
                 "--top", "0", "--by", "encounter", "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::set<std::string>> individualsOf;
    for (const CsvRow& row : csvRows(run.out)) individualsOf[row.at(0)].insert(row.at(2));
    EXPECT_EQ(individualsOf[probes_[0]], std::set<std::string>{truth_[0]});
    EXPECT_EQ(individualsOf[probes_[1]].size(), names_.size() - 1);
    EXPECT_FALSE(individualsOf[probes_[1]].contains(truth_[0]));
}

// The duplicate search pairs only encounters of one side, and the evaluation compares each
// encounter only with those of its side; an encounter without a side is left out and counted.
TEST_F(CatalogueTool, SameSideScopesTheDuplicateSearchAndTheEvaluation) {
    const std::string catalogueFile = importWithSides("sides");
    auto duplicates = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"duplicates",  catalogueFile, "--below",  "1e300",
                                         "--min-pairs", "0",           "--format", "csv"};
        args.insert(args.end(), options.begin(), options.end());
        return runWith(args);
    };
    const ToolRun whole = duplicates({});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find(truth_[0]), std::string::npos) << "paired across the sides";
    const ToolRun same = duplicates({"--same", "side"});
    ASSERT_EQ(same.status, 0) << same.err;
    // The right side holds one individual: the pairs are those of the left side alone, each
    // row stating its own scope.
    const ToolRun leftOnly = duplicates({"--where", "side=left"});
    std::vector<CsvRow> sameRows = csvRows(same.out), leftRows = csvRows(leftOnly.out);
    ASSERT_EQ(sameRows.size(), leftRows.size());
    for (std::size_t i = 1; i < sameRows.size(); ++i) {
        EXPECT_EQ(sameRows[i].back(), "same side");
        EXPECT_EQ(leftRows[i].back(), "where side=left");
        sameRows[i].pop_back();
        leftRows[i].pop_back();
    }
    EXPECT_EQ(sameRows, leftRows);
    EXPECT_NE(same.err.find("; same side\n"), std::string::npos) << same.err;

    const std::string unsidedPath = encountersOf(catalogueFile).front().path;
    const std::string partly = importWithSides("partly", unsidedPath);
    const ToolRun left = runWith({"duplicates", partly, "--below", "1e300", "--min-pairs", "0",
                                  "--format", "csv", "--same", "side"});
    EXPECT_EQ(left.status, 1);
    EXPECT_EQ(left.out.find(unsidedPath), std::string::npos) << left.out;
    EXPECT_NE(left.err.find("; 1 encounters without the field --same compares left out"),
              std::string::npos)
        << left.err;

    // Leave-one-out: the left encounters rank as under --where side=left, and the right
    // individual's among themselves.
    auto evaluate = [&](const std::string& cat, const std::string& out,
                        std::vector<std::string> options) {
        std::vector<std::string> args = {"evaluate", cat, "--leave-one-out", "-o", file(out)};
        args.insert(args.end(), options.begin(), options.end());
        return runWith(args);
    };
    const ToolRun sameEval = evaluate(catalogueFile, "same", {"--same", "side"});
    ASSERT_EQ(sameEval.status, 0) << sameEval.err;
    EXPECT_NE(sameEval.out.find("scope             same side\n"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(readBytes(root_ / "same" / "summary.json")).at("scope"),
              "same side");
    ASSERT_EQ(evaluate(catalogueFile, "left", {"--where", "side=left"}).status, 0);
    std::map<std::string, CsvRow> sameRanks, leftRanks;
    for (const CsvRow& row : csvRows(readBytes(root_ / "same" / "ranks.csv"))) {
        sameRanks[row.at(0)] = row;
    }
    for (const CsvRow& row : csvRows(readBytes(root_ / "left" / "ranks.csv"))) {
        leftRanks[row.at(0)] = row;
    }
    const std::size_t own = encounterCount_[truth_[0]];
    ASSERT_GE(own, 2u) << "the right individual has encounters to find";
    EXPECT_EQ(sameRanks.size(), leftRanks.size() + own);
    for (const auto& [probe, row] : leftRanks) {
        if (probe == "probe") continue;  // the header
        ASSERT_TRUE(sameRanks.contains(probe)) << probe;
        EXPECT_EQ(sameRanks[probe].back(), "same side");
        EXPECT_EQ(row.back(), "where side=left");
        EXPECT_EQ(CsvRow(sameRanks[probe].begin(), sameRanks[probe].end() - 1),
                  CsvRow(row.begin(), row.end() - 1));
    }
    const ToolRun partlyEval = evaluate(partly, "partly", {"--same", "side"});
    EXPECT_EQ(partlyEval.status, 1);
    EXPECT_NE(partlyEval.err.find("1 encounters without a side left out (--same)\n"),
              std::string::npos)
        << partlyEval.err;
}

// A folder of print files that carry their fields is a catalogue `--where` can scope.
TEST_F(CatalogueTool, WhereScopesAFolderWhosePrintFilesCarryTheirFields) {
    for (const Encounter& e : encountersOf(importInto(file("cat.sqlite")))) {
        const fs::path to = root_ / "sided" / e.path;
        fs::create_directories(to.parent_path());
        const std::string side = e.individual == truth_[0] ? "right" : "left";
        ASSERT_EQ(writePrintFile(to.string(), e.print, "", true, {{{"side", side}}}), std::nullopt);
    }
    const ToolRun run = runWith({"identify", probes_[0], (root_ / "sided").string(), "--top", "0",
                                 "--format", "csv", "--where", "side=left"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> individuals;
    for (const CsvRow& row : csvRows(run.out)) individuals.insert(row.at(2));
    EXPECT_FALSE(individuals.contains(truth_[0]));
    EXPECT_TRUE(individuals.contains(names_[names_[0] == truth_[0] ? 1 : 0]));
    EXPECT_NE(run.err.find("; where side=left\n"), std::string::npos) << run.err;

    // A print file whose field does not parse is skipped with its line, as unusable.
    std::ofstream(root_ / "sided" / "odd.json")
        << R"({"side": "up", "anchors": [[0, 0], [1, 0], [0, 1]], "elements": []})";
    const ToolRun odd = runWith({"identify", probes_[0], (root_ / "sided").string()});
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(
        odd.err.find((root_ / "sided" / "odd.json").string() + ": key side: \"up\" is not a side"),
        std::string::npos)
        << odd.err;
}

// By individual unless asked otherwise: a catalogue of several encounters per individual ranked
// by encounter would show the best individual's other photographs as the runners-up.
TEST_F(CatalogueTool, ByIndividualRanksEachIndividualByItsBestEncounter) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    const std::vector<CsvRow> all = csvRows(
        identify(catalogueFile, {"--format", "csv", "--top", "0", "--by", "encounter"}).out);
    const ToolRun run =
        identify(catalogueFile, {"--format", "csv", "--top", "0", "--by", "individual"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(identify(catalogueFile, {"--format", "csv", "--top", "0"}).out, run.out)
        << "by individual by default";
    const std::vector<CsvRow> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 1 + probes_.size() * names_.size());

    for (std::size_t p = 0; p < probes_.size(); ++p) {
        // An individual's row is its first in the ranking of all encounters.
        std::vector<CsvRow> expected;
        std::set<std::string> seen;
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (all[i][0] == probes_[p] && seen.insert(all[i][2]).second)
                expected.push_back(all[i]);
        }
        ASSERT_EQ(expected.size(), names_.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const CsvRow& row = rows[1 + p * names_.size() + k];
            SCOPED_TRACE(row[0] + " " + row[1]);
            EXPECT_EQ(row[1], std::to_string(k + 1));
            EXPECT_EQ(row[2], expected[k][2]);
            EXPECT_EQ(row[3], expected[k][3]);
            EXPECT_EQ(row[4], expected[k][4]);
            EXPECT_EQ(row[5], expected[k][5]);
        }
        // The margin is the runner-up individual's best over the best.
        const CsvRow& first = rows[1 + p * names_.size()];
        const CsvRow& second = rows[2 + p * names_.size()];
        EXPECT_EQ(parsedDouble(first[6]), parsedDouble(second[4]) / parsedDouble(first[4]));
        EXPECT_EQ(second[6], "");
        // By encounter too, though the best individual's second photograph may come next.
        const auto firstByEncounter = std::find_if(all.begin(), all.end(), [&](const CsvRow& r) {
            return r[0] == probes_[p] && r[1] == "1";
        });
        ASSERT_NE(firstByEncounter, all.end());
        EXPECT_EQ((*firstByEncounter)[6], first[6]);
    }
}

TEST_F(CatalogueTool, NewAboveDecidesBetweenAMatchAndANewIndividual) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    probes_.push_back((kExamples / "unrelated.json").string());  // no animal of the catalogue
    const ToolRun run =
        identify(catalogueFile, {"--format", "tsv", "--top", "2", "--new-above", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    EXPECT_EQ(
        out[0],
        "probe\trank\tindividual\tencounter\tscore\tpairs\tmargin\tdecision\tdate\tsite\tside\t"
        "scope");
    ASSERT_EQ(out.size(), 1 + 2 * probes_.size());
    // The decision stands on each probe's first row, as the margin does.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const bool unrelated = i > 2 * (probes_.size() - 1);
        const bool first = i % 2 == 1;
        std::vector<std::string> fields;  // no name here holds a tab, so none is quoted
        std::stringstream row(out[i]);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        if (out[i].ends_with('\t')) fields.emplace_back();
        ASSERT_EQ(fields.size(), 12u) << out[i];
        EXPECT_EQ(fields[7], !first ? "" : unrelated ? "new" : "match") << out[i];
    }
}

TEST_F(CatalogueTool, WarnsOfAProbeWithoutElementsOrWithCollinearAnchorsAndRanksIt) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    Print empty = readPrint(probes_[0]);
    empty.records.clear();
    writePrint(root_ / "empty.json", empty);
    Print flat = readPrint(probes_[0]);
    flat.anchors = {0, 0, 400, 0, 200, 3};  // height 3 on a side of 400: 0.75 %
    writePrint(root_ / "flat.json", flat);
    const ToolRun run = runWith({"identify", file("empty.json"), file("flat.json"), catalogueFile,
                                 "--format", "csv", "--top", "1"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 3u) << run.err;
    EXPECT_EQ(err[0], file("empty.json") +
                          ": warning: the probe has no elements: only its "
                          "anchors can pair");
    EXPECT_EQ(err[1], file("flat.json") +
                          ": warning: the anchors are nearly collinear (the "
                          "triangle's height is 0.75% of its longest side): "
                          "the alignment is unreliable");
    EXPECT_EQ(csvRows(run.out).size(), 3u) << run.out;
}

// A print named as a user types it, relative to the current folder and with a folder of its
// own: its photograph is taken from beside it, once.
TEST_F(CatalogueTool, AddKeepsThePhotographOfAPrintNamedRelatively) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    Print print = readPrint(source() / "cara" / "enc-0.json");
    print.anchors[0] += 0.5;  // not the imported print bit for bit
    fs::create_directories(root_ / "batch");
    ASSERT_EQ(writePrintFile(file("batch/new.json"), print, "new.png"), std::nullopt);
    const fs::path was = fs::current_path();
    fs::current_path(root_);
    const ToolRun added =
        runWith({"catalogue", "add", catalogueFile, "batch/new.json", "--individual", "cara"});
    fs::current_path(was);
    ASSERT_EQ(added.status, 0) << added.err;
    const std::vector<Encounter> encounters = encountersOf(catalogueFile);
    const auto found = std::find_if(encounters.begin(), encounters.end(),
                                    [](const Encounter& e) { return e.path == "cara/new.json"; });
    ASSERT_NE(found, encounters.end());
    EXPECT_EQ(found->image, (root_ / "batch" / "new.png").lexically_normal().string());
}

// set corrects fields in place, list shows it, undo gives the listing back byte for byte; a
// value held already writes nothing, and a bad value or encounter is one line, nothing written.
TEST_F(CatalogueTool, SetCorrectsFieldsInPlaceAndUndoRestoresThem) {
    const std::string catalogueFile = importWithSides("sided");
    const auto listing = [&] {
        const ToolRun run =
            runWith({"catalogue", "list", catalogueFile, "--encounters", "--format", "csv"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    const std::string before = listing();
    const std::string side = truth_[0] == "cara" ? "right" : "left";

    const ToolRun set =
        runWith({"catalogue", "set", catalogueFile, "cara/enc-0.json", "--date", "2024-05-02",
                 "--site", "Reef, north", "--side", "", "--quality", "3", "--by", "kim"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out,
              "set cara/enc-0.json: date (empty) \u2192 2024-05-02, site (empty) \u2192 "
              "Reef, north, side " +
                  side + " \u2192 (empty), quality (empty) \u2192 3\n");
    const std::string after = listing();
    EXPECT_NE(after.find("cara,cara/enc-0.json,2024-05-02,\"Reef, north\",,,,,3\n"),
              std::string::npos)
        << after;
    const ToolRun history = runWith({"catalogue", "history", catalogueFile, "--format", "csv"});
    EXPECT_NE(history.out.find(",kim,set,cara,cara/enc-0.json,"), std::string::npos) << history.out;

    const std::string changed = test::bytesOf(catalogueFile);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } unchangedOrRefused[] = {
        {{"cara/enc-0.json", "--quality", " 3 ", "--side", ""},
         0,
         "cara/enc-0.json already has side (empty), quality 3; nothing changed\n",
         ""},
        {{"cara/enc-0.json", "--quality", "4"},
         2,
         "",
         "catalogue set: --quality: \"4\" is not a quality (1, 2 or 3)\n"},
        {{"cara/enc-0.json", "--date", "2024-02-30", "--site", "x"},
         2,
         "",
         "catalogue set: --date: \"2024-02-30\" is not a date (YYYY-MM-DD, or "
         "YYYY-MM-DDThh:mm[:ss] with an optional Z or +hh:mm)\n"},
        {{"nobody/enc-0.json", "--side", "left"},
         2,
         "",
         catalogueFile + ": no encounter \"nobody/enc-0.json\"\n"},
        {{"cara/enc-0.json"},
         2,
         "",
         "catalogue set: give at least one field to set (--date, --site, --latitude, "
         "--longitude, --side, --observer, --quality)\n"},
    };
    for (const auto& c : unchangedOrRefused) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::vector<std::string> args = {"catalogue", "set", catalogueFile};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(test::bytesOf(catalogueFile), changed);
    }

    const ToolRun undo = runWith({"catalogue", "undo", catalogueFile});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(listing(), before);
}

TEST_F(CatalogueTool, AddAndRemoveChangeOneEncounterOrIndividual) {
    const std::string catalogueFile = importInto(file("cat.sqlite"));
    const std::string print =
        writeFreshPrint(source() / "cara" / "enc-0.json", file("fresh/enc-0.json"));
    EXPECT_EQ(runWith({"catalogue", "add", catalogueFile, print, "--individual", "new one"}).out,
              "added new one/enc-0.json to new one\n");
    const ToolRun twice =
        runWith({"catalogue", "add", catalogueFile, print, "--individual", "new one"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err,
              catalogueFile + ": encounter \"new one/enc-0.json\" is already in the catalogue\n");
    const ToolRun badMeta =
        runWith({"catalogue", "add", catalogueFile, print, "--individual", "x", "--meta", "side"});
    EXPECT_EQ(badMeta.status, 2);
    EXPECT_EQ(badMeta.err, "catalogue add: --meta side: must be key=value\n");

    const std::size_t ana = encounterCount_["Ana 07"];
    EXPECT_EQ(runWith({"catalogue", "remove", catalogueFile, "--individual", "Ana 07"}).out,
              "removed " + std::to_string(ana) + (ana == 1 ? " encounter\n" : " encounters\n"));
    EXPECT_EQ(runWith({"catalogue", "remove", catalogueFile, "--encounter", "cara/enc-0.json"}).out,
              "removed 1 encounter\n");
    const ToolRun gone = runWith({"catalogue", "remove", catalogueFile, "--individual", "Ana 07"});
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err, catalogueFile + ": no individual \"Ana 07\"\n");
    EXPECT_EQ(encountersOf(catalogueFile).size(), 16 - ana - 1);

    // Neither of the two, or both: refused.
    const ToolRun neither = runWith({"catalogue", "remove", catalogueFile});
    EXPECT_EQ(neither.status, 2);
    EXPECT_EQ(neither.err, "catalogue remove: give --encounter PATH or --individual NAME\n");
    EXPECT_EQ(runWith({"catalogue", "remove", catalogueFile, "--individual", "eve", "--encounter",
                       "eve/enc-0.json"})
                  .status,
              2);
    // A file that is not a catalogue, in one line.
    const ToolRun notOne = runWith({"catalogue", "list", print});
    EXPECT_EQ(notOne.status, 2);
    EXPECT_EQ(notOne.err, print + ": not a catalogue (file is not a database)\n");
}

TEST(ShippedCatalogue, IsTheImportOfTheShippedReferences) {
    const test::ScratchFolder folder;
    const fs::path scratch = folder.path() / "catalogue.sqlite";
    const ToolRun run =
        runWith({"catalogue", "import", (kExamples / "catalogue" / "references").string(), "-o",
                 scratch.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameEncounters(encountersOf((kExamples / "catalogue" / "catalogue.sqlite").string()),
                         encountersOf(scratch.string()));
}

}  // namespace
}  // namespace trel::tool
