// What the commands leave behind when a write fails, two of them race, or the user interrupts:
// a full disk (a small tmpfs, mounted where the tests may), an import that another import
// overtakes (an injected pause, not a sleep), outputs named by hostile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/Import.h"
#include "catalogue/Sqlite.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ToolRun.h"

namespace trel {
namespace {

namespace fs = std::filesystem;
using test::runWith;
using test::ScratchFolder;
using test::SmallDisk;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A flat folder of `count` synthetic print files, "ind-000.json" on.
void writeSource(const fs::path& folder, int count, std::uint64_t seed = 3) {
    synth::SynthOptions options;
    options.individuals = count;
    options.probes = 0;
    options.seed = seed;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    fs::create_directories(folder);
    for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ind-%03zu.json", i);
        ASSERT_FALSE(files::writePrintFile((folder / name).string(), synthetic.individuals[i]));
    }
}

std::size_t encounterCount(const std::string& file) {
    auto opened = catalogue::Catalogue::open(file, catalogue::OpenMode::ReadOnly);
    EXPECT_TRUE(opened.value) << opened.error;
    if (!opened.value) return 0;
    auto all = opened.value->encounters();
    EXPECT_TRUE(all.value) << all.error;
    return all.value ? all.value->size() : 0;
}

TEST(ImportFault, AFullDiskLeavesTheFolderAsItWasWithoutAJournal) {
    const ScratchFolder scratch;
    writeSource(scratch.path() / "source", 300);
    const SmallDisk disk(scratch.path() / "disk", 256 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.why();

    const std::string target = (disk.path() / "cat.sqlite").string();
    const test::ToolRun run =
        runWith({"catalogue", "import", (scratch.path() / "source").string(), "-o", target});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(test::lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    EXPECT_EQ(disk.listing(), "");

    // A catalogue put there afterwards is not rolled back by anything left over.
    writeSource(scratch.path() / "small", 3, 9);
    const test::ToolRun small =
        runWith({"catalogue", "import", (scratch.path() / "small").string(), "-o", target});
    ASSERT_EQ(small.status, 0) << small.err;
    writeSource(scratch.path() / "more", 2, 11);
    fs::rename(scratch.path() / "more" / "ind-000.json", scratch.path() / "more" / "extra.json");
    fs::remove(scratch.path() / "more" / "ind-001.json");
    ASSERT_EQ(
        runWith({"catalogue", "import", (scratch.path() / "more").string(), "-o", target}).status,
        0);
    EXPECT_EQ(encounterCount(target), 4u);
}

TEST(ExportFault, AFullDiskLeavesNoPartialExport) {
    const ScratchFolder scratch;
    writeSource(scratch / "source", 60);
    const std::string file = scratch / "cat.sqlite";
    ASSERT_EQ(runWith({"catalogue", "import", scratch / "source", "-o", file}).status, 0);
    const SmallDisk disk(scratch.path() / "disk", 32 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.why();
    for (const std::string& into : {(disk.path() / "export").string(), disk.path().string()}) {
        SCOPED_TRACE(into);
        const test::ToolRun run = runWith({"catalogue", "export", file, "-o", into});
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_EQ(test::lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(disk.listing(), "") << "a new folder goes; an empty one is emptied again";
    }
}

TEST(ImportFault, TheSecondOfTwoImportsCreatingOneFileSaysSoAndRemovesNothing) {
    const ScratchFolder scratch;
    writeSource(scratch / "first", 4, 5);
    writeSource(scratch / "second", 6, 6);
    const std::string target = scratch / "cat.sqlite";

    // The first import pauses with its file complete; the second runs to its end meanwhile.
    std::optional<catalogue::Result<catalogue::ImportReport>> winner;
    catalogue::ImportOptions paused;
    paused.beforePublish = [&] { winner = catalogue::importCatalogue(scratch / "second", target); };
    const catalogue::Result<catalogue::ImportReport> loser =
        catalogue::importCatalogue(scratch / "first", target, paused);

    ASSERT_TRUE(winner && winner->value) << (winner ? winner->error : "not run");
    ASSERT_FALSE(loser.value);
    EXPECT_EQ(loser.error, target +
                               ": another import created this catalogue meanwhile; nothing was "
                               "added (run the import again to add to it)");
    EXPECT_EQ(encounterCount(target), 6u);
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++names;
    EXPECT_EQ(names, 3u) << "first, second, cat.sqlite and nothing else";
}

TEST(ImportFault, AStopRequestedAfterTheWriteLeavesNoFile) {
    const ScratchFolder scratch;
    writeSource(scratch / "source", 4);
    const std::string target = scratch / "cat.sqlite";
    std::stop_source stop;
    catalogue::ImportOptions options;
    options.stop = stop.get_token();
    // Ctrl-C arrives once the file is written, before it takes its name.
    options.beforePublish = [&] { stop.request_stop(); };
    const catalogue::Result<catalogue::ImportReport> report =
        catalogue::importCatalogue(scratch / "source", target, options);
    ASSERT_TRUE(report.value) << report.error;
    EXPECT_TRUE(report.value->stopped);
    EXPECT_EQ(report.value->added, 0u);
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++names;
    EXPECT_EQ(names, 1u) << "only the source";
}

TEST(CatalogueCheck, NamesADamagedEncounterWhichIdentifySkipsAndCounts) {
    const ScratchFolder scratch;
    writeSource(scratch / "source", 5);
    writeSource(scratch / "probes", 1, 3);
    const std::string file = scratch / "cat.sqlite";
    ASSERT_EQ(runWith({"catalogue", "import", scratch / "source", "-o", file}).status, 0);
    EXPECT_EQ(runWith({"catalogue", "check", file}).out,
              file + ": 5 encounters checked, 0 damaged; the file is sound\n");
    {
        // One bit of one stored coordinate, flipped as a failing disk would.
        namespace sqlite = catalogue::sqlite;
        sqlite::Database db(file, sqlite::Access::ReadWrite);
        sqlite::Statement read(db, "SELECT anchors FROM encounter WHERE path = 'ind-002.json'");
        ASSERT_TRUE(read.step());
        std::vector<unsigned char> anchors(read.blob(0).begin(), read.blob(0).end());
        read.reset();
        anchors[41] ^= 1;
        sqlite::Statement(db, "UPDATE encounter SET anchors = ?1 WHERE path = 'ind-002.json'")
            .bindBlob(1, anchors)
            .run();
    }
    const std::string line =
        file + ": encounter \"ind-002.json\" is damaged: its print does not match its checksum\n";
    const test::ToolRun check = runWith({"catalogue", "check", file});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, line + file + ": 5 encounters checked, 1 damaged; 1 problem\n");

    const test::ToolRun identify = runWith(
        {"identify", (scratch.path() / "probes" / "ind-000.json").string(), file, "--top", "10"});
    EXPECT_EQ(identify.status, 1) << identify.err;
    EXPECT_NE(identify.err.find(line), std::string::npos) << identify.err;
    EXPECT_EQ(identify.out.find("ind-002"), std::string::npos) << identify.out;
}

// A print whose points lie well inside a small photograph, naming `image`.
void writeNamingPrint(const fs::path& file, const std::string& image, double far = 200) {
    Print print;
    print.anchors = {40, 40, far, 40, 40, 200};
    print.records = {60, 60, 80, 60, 70, 55, 70, 65, 1};
    fs::create_directories(file.parent_path());
    ASSERT_FALSE(files::writePrintFile(file.string(), print, image));
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PhotoFault, WritesNothingOverAFileOrOutsideThePrintsFolder) {
    const ScratchFolder scratch;
    const fs::path folder = scratch.path() / "prints";
    writeBytes(folder / "IMG_0001.jpg", "\xff\xd8\xff a real photograph");
    writeBytes(folder / "IMG_0002.tif", "II* a real photograph");
    writeBytes(folder / "taken.png", "an earlier photograph");
    writeBytes(scratch.path() / "victim.png", "outside the folder");
    const struct {
        std::string image;
        std::string problem;
        fs::path kept;
    } cases[] = {
        {"IMG_0002.tif", "is not a .png or .jpg name; a photograph is written as PNG or JPEG",
         folder / "IMG_0002.tif"},
        {"IMG_0001.jpg", "exists; give --force to replace it", folder / "IMG_0001.jpg"},
        {"../victim.png", "lies outside the print's folder; give -o PATH to write there",
         scratch.path() / "victim.png"},
        {(scratch.path() / "victim.png").string(),
         "lies outside the print's folder; give -o PATH to write there",
         scratch.path() / "victim.png"},
        {"taken.png", "exists; give --force to replace it", folder / "taken.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const std::string before = bytesOf(c.kept);
        writeNamingPrint(folder / "print.json", c.image);
        const test::ToolRun run = runWith({"photo", (folder / "print.json").string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(": " + c.problem + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(test::lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(bytesOf(c.kept), before);
    }

    // --force replaces a file the print names; -o writes where the command line says.
    writeNamingPrint(folder / "print.json", "taken.png");
    EXPECT_EQ(runWith({"photo", (folder / "print.json").string(), "--force"}).status, 0);
    EXPECT_EQ(bytesOf(folder / "taken.png").substr(1, 3), "PNG");
    const std::string elsewhere = (scratch.path() / "elsewhere.png").string();
    EXPECT_EQ(runWith({"photo", (folder / "print.json").string(), "-o", elsewhere}).status, 0);
    EXPECT_EQ(bytesOf(elsewhere).substr(1, 3), "PNG");
}

TEST(PhotoFault, ACoordinateBeyondAnyPictureIsRefusedUpFront) {
    const ScratchFolder scratch;
    for (const double far : {4294967296.0, 1e300, 20000.0}) {
        SCOPED_TRACE(far);
        writeNamingPrint(scratch.path() / "print.json", "photo.png", far);
        const test::ToolRun run = runWith({"photo", scratch / "print.json"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("larger than 16384 pixels along a side"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(scratch.path() / "photo.png"));
    }
}

TEST(PhotoFault, SynthRefusesPhotographsTooLargeToDrawBeforeWritingAnything) {
    const ScratchFolder scratch;
    const test::ToolRun run = runWith({"synth", "-o", scratch / "out", "--individuals", "2",
                                       "--probes", "0", "--photos", "--frame", "100000"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "synth: with --photos, every print must fit a photograph of 16384 pixels along a "
              "side; lower --frame, --max-shift or --max-scale-change\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "out" / "references"));
}

TEST(PhotoFault, AFullDiskLeavesNoTruncatedPicture) {
    const ScratchFolder scratch;
    const SmallDisk disk(scratch.path() / "disk", 16 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.why();
    writeNamingPrint(disk.path() / "print.json", "photo.png", 900);
    const test::ToolRun photo = runWith({"photo", (disk.path() / "print.json").string()});
    EXPECT_EQ(photo.status, 2) << photo.out;
    EXPECT_EQ(disk.listing(), "print.json ");

    writeNamingPrint(scratch.path() / "print.json", "photo.png", 900);
    const test::ToolRun render = runWith({"render", scratch / "print.json", scratch / "print.json",
                                          "-o", (disk.path() / "match.png").string()});
    EXPECT_EQ(render.status, 2) << render.out;
    EXPECT_EQ(disk.listing(), "print.json ");
}

TEST(WriteFault, AFullDiskKeepsTheEarlierFileWholeAndLeavesNoPart) {
    const ScratchFolder scratch;
    const SmallDisk disk(scratch.path() / "disk", 16 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.why();
    const std::string file = (disk.path() / "cmc.svg").string();
    ASSERT_FALSE(files::writeWholeFile(file, "<svg>the earlier run</svg>"));
    const std::optional<std::string> error =
        files::writeWholeFile(file, std::string(64 * 1024, 'x'));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "No space left on device");
    EXPECT_EQ(bytesOf(file), "<svg>the earlier run</svg>");
    EXPECT_EQ(disk.listing(), "cmc.svg ");
}

TEST(WriteFault, AFileWrittenAgainKeepsItsPermissions) {
    const ScratchFolder scratch;
    for (const fs::perms mode :
         {fs::perms(0640), fs::perms(0664), fs::perms(0600), fs::perms(0444)}) {
        const std::string file = (scratch.path() / "summary.json").string();
        fs::remove(file);
        ASSERT_FALSE(files::writeWholeFile(file, "the earlier run"));
        fs::permissions(file, mode);
        EXPECT_FALSE(files::writeWholeFile(file, "this run"));
        EXPECT_EQ(bytesOf(file), "this run");
        EXPECT_EQ(fs::status(file).permissions(), mode) << std::oct << static_cast<int>(mode);
    }
}

TEST(ReviewFault, ALinkedMarkerIsNoReviewSiteAndNothingIsWrittenThroughIt) {
    const ScratchFolder scratch;
    writeBytes(scratch.path() / "victim.txt", "keep me");
    fs::create_directories(scratch.path() / "site");
    fs::create_symlink(scratch.path() / "victim.txt", scratch.path() / "site" / ".trel-review");
    writeNamingPrint(scratch.path() / "probe.json", "");
    writeBytes(scratch.path() / "results.csv", "probe,rank,individual,encounter,score,pairs\n" +
                                                   (scratch / "probe.json") + ",1,a," +
                                                   (scratch / "probe.json") + ",0,3\n");
    const test::ToolRun run = runWith({"review", scratch / "results.csv", "-o", scratch / "site"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("holds files that are not a review site"), std::string::npos) << run.err;
    EXPECT_EQ(bytesOf(scratch.path() / "victim.txt"), "keep me");
}

TEST(ReviewFault, CopiesNoBytesOfAFileThatIsNoPrint) {
    const ScratchFolder scratch;
    writeBytes(scratch.path() / "secret.txt", "\"secret-token-12345\n");
    writeBytes(scratch.path() / "key.txt", "nullsecret-token-12345");
    writeBytes(scratch.path() / "results.csv",
               "probe,rank,individual,encounter,score,pairs\n" + (scratch / "secret.txt") +
                   ",1,a," + (scratch / "key.txt") + ",0,3\n" + (scratch / "key.txt") + ",1,a," +
                   (scratch / "secret.txt") + ",0,3\n");
    const test::ToolRun run = runWith({"review", scratch / "results.csv", "-o", scratch / "site"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string batch = bytesOf(scratch.path() / "site" / "batch.js");
    EXPECT_NE(batch.find("not valid JSON"), std::string::npos) << batch;
    EXPECT_EQ(batch.find("token"), std::string::npos) << batch;
    EXPECT_EQ(run.err.find("token"), std::string::npos) << run.err;
}

TEST(ReviewFault, APhotographAboveTheBudgetIsNotCopied) {
    const ScratchFolder scratch;
    // A PNG header declaring 30000 x 30000 pixels, and a sparse file of 300 MiB.
    writeBytes(
        scratch.path() / "huge.png",
        std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00"
                    "\x75\x30\x00\x00\x75\x30\x08\x02\x00\x00\x00\xe9\x45\x6f\xed\x00\x00\x00"
                    "\x08\x49\x44\x41\x54\x78\x9c\x03\x00\x00\x00\x00\x01\x48\x06\x89\xd2\x00"
                    "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                    65));
    { std::ofstream(scratch.path() / "sparse.png"); }
    fs::resize_file(scratch.path() / "sparse.png", std::uintmax_t{300} << 20);
    writeNamingPrint(scratch.path() / "probe.json", "huge.png");
    writeNamingPrint(scratch.path() / "reference.json", "sparse.png");
    writeBytes(scratch.path() / "results.csv", "probe,rank,individual,encounter,score,pairs\n" +
                                                   (scratch / "probe.json") + ",1,a," +
                                                   (scratch / "reference.json") + ",0,3\n");
    const test::ToolRun run = runWith({"review", scratch / "results.csv", "-o", scratch / "site"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("huge.png: 30000 x 30000 pixels, more than the 100000000 a photograph "
                           "may have"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("sparse.png: larger than 268435456 bytes, the limit of a photograph"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(scratch.path() / "site" / "photos"));
}

TEST(ReviewFault, AResultsPathWithANulIsRefused) {
    const ScratchFolder scratch;
    writeBytes(scratch.path() / "results.jsonl",
               R"({"probe": "probe.json\u0000.txt", "rank": 1, "individual": "a", )"
               R"("encounter": "e.json", "score": 0, "pairs": 3})"
               "\n");
    const test::ToolRun run =
        runWith({"review", scratch / "results.jsonl", "-o", scratch / "site"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("result 1: a probe or encounter path holds a NUL character"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(scratch.path() / "site"));
}

TEST(Messages, SayWhatIsWrongInTheQuotedFormOfEveryPath) {
    const ScratchFolder scratch;
    writeSource(scratch / "source", 3);
    const std::string file = scratch / "cat.sqlite";
    ASSERT_EQ(runWith({"catalogue", "import", scratch / "source", "-o", file}).status, 0);
    const std::string empty = scratch / "empty.sqlite";
    ASSERT_EQ(runWith({"catalogue", "import", scratch / "source", "-o", empty}).status, 0);
    for (const char* path : {"ind-000.json", "ind-001.json", "ind-002.json"}) {
        ASSERT_EQ(runWith({"catalogue", "remove", empty, "--encounter", path}).status, 0);
    }
    for (const auto& [name, size] : {std::pair{"zero.sqlite", std::size_t{0}},
                                     {"one.sqlite", std::size_t{1}},
                                     {"part.db", std::size_t{15}}}) {
        std::ofstream(scratch / name, std::ios::binary)
            << std::string("SQLite format 3").substr(0, size);
    }
    const std::string probe = scratch.path() / "source" / "ind-000.json";
    const std::string strange = scratch / "new\nfolder";
    fs::create_directories(strange);
    std::ofstream(strange + "/keep.txt") << "kept";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"identify", probe, scratch / "zero.sqlite"},
         scratch / "zero.sqlite" +
             ": not a catalogue (it does not begin as an SQLite file does; 0 bytes)\n"},
        {{"identify", probe, scratch / "one.sqlite"},
         scratch / "one.sqlite" +
             ": not a catalogue (it does not begin as an SQLite file does; 1 bytes)\n"},
        {{"duplicates", scratch / "part.db", "--below", "1"},
         scratch / "part.db" +
             ": not a catalogue (it does not begin as an SQLite file does; 15 bytes)\n"},
        {{"catalogue", "import", file, "-o", scratch / "other.sqlite"},
         file + ": a catalogue file, not a folder of print files (catalogue export writes its "
                "print files into a folder)\n"},
        {{"identify", probe, empty},
         empty + ": no encounters in the catalogue; nothing to compare against\n"},
        {{"duplicates", empty, "--below", "1"},
         empty + ": no encounters in the catalogue; nothing to compare against\n"},
        {{"catalogue", "export", file, "-o", strange},
         "\"" + scratch / "new\\nfolder" +
             "\": must be a new or empty folder; an export overwrites nothing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const test::ToolRun run = runWith(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
    }
}

TEST(Messages, ALockedCatalogueSaysAnotherProcessIsWritingAndHowLongItWaited) {
    const ScratchFolder scratch;
    writeSource(scratch / "source", 2);
    const std::string file = scratch / "cat.sqlite";
    ASSERT_EQ(runWith({"catalogue", "import", scratch / "source", "-o", file}).status, 0);
    catalogue::sqlite::Database holder(file, catalogue::sqlite::Access::ReadWrite);
    holder.execute("BEGIN IMMEDIATE");
    const test::ToolRun run = runWith({"catalogue", "remove", file, "--encounter", "ind-000.json"});
    holder.execute("ROLLBACK");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, file +
                           ": another process is writing to it (an import, add or remove, or "
                           "another program); waited 5 s for it to finish\n");
}

TEST(Messages, AProbeNameThatIsNotUtf8StaysMatchableInTheReview) {
    const ScratchFolder scratch;
    const std::string probe = scratch / "ind-\xe9t\xe9.json";
    writeNamingPrint(probe, "");
    writeBytes(scratch.path() / "results.csv", "probe,rank,individual,encounter,score,pairs\n" +
                                                   probe + ",1,a," + probe + ",0,3\n");
    const test::ToolRun run = runWith({"review", scratch / "results.csv", "-o", scratch / "site"});
    ASSERT_LE(run.status, 1) << run.err;
    const std::string batch = bytesOf(scratch.path() / "site" / "batch.js");
    EXPECT_NE(batch.find("ind-\\\\xe9t\\\\xe9.json"), std::string::npos) << batch;
    EXPECT_EQ(batch.find("\xef\xbf\xbd"), std::string::npos) << "no U+FFFD";
}

}  // namespace
}  // namespace trel
