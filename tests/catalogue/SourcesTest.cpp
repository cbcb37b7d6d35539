// Reading a folder of print files: on several threads, with the result of reading the files one
// by one, in the listing's order, unusable files and all; the progress on the calling thread.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/Probes.h"
#include "catalogue/Sources.h"
#include "files/PrintFile.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"

namespace trel::catalogue {
namespace {

bool sameEncounter(const Encounter& a, const Encounter& b) {
    if (a.path != b.path || a.individual != b.individual || a.image != b.image) return false;
    if (a.print.records.size() != b.print.records.size()) return false;
    for (std::size_t i = 0; i < a.print.records.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(a.print.records[i]) !=
            std::bit_cast<std::uint64_t>(b.print.records[i])) {
            return false;
        }
    }
    return a.print.anchors == b.print.anchors;
}

TEST(ReadSources, ManyFilesReadAsOneByOneInListingOrder) {
    const test::ScratchFolder folder;
    synth::SynthOptions options;
    options.individuals = 300;
    options.probes = 0;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ind-%03zu.json", i);
        if (i % 37 == 5) {
            std::ofstream(folder / name) << "{ not a print";  // unusable, in the middle
        } else {
            ASSERT_FALSE(files::writePrintFile(folder / name, synthetic.individuals[i]));
        }
    }
    const Result<SourceListing> listing = listFolder(folder.path().string());
    ASSERT_TRUE(listing.value) << listing.error;
    const std::vector<SourceFile>& files = listing.value->files;
    ASSERT_EQ(files.size(), synthetic.individuals.size());

    std::vector<std::size_t> seen;
    bool wrongThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    const ReadSources all = readSources(files, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, files.size());
        wrongThread = wrongThread || std::this_thread::get_id() != caller;
        seen.push_back(done);
    });
    EXPECT_FALSE(wrongThread);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), files.size());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);

    // One by one, each on its own.
    std::vector<Encounter> encounters;
    std::vector<std::string> errors;
    for (const SourceFile& file : files) {
        ReadSources one = readSources({file});
        for (Encounter& e : one.encounters) encounters.push_back(std::move(e));
        for (std::string& e : one.errors) errors.push_back(std::move(e));
    }
    ASSERT_EQ(all.encounters.size(), encounters.size());
    for (std::size_t i = 0; i < encounters.size(); ++i) {
        EXPECT_TRUE(sameEncounter(all.encounters[i], encounters[i])) << encounters[i].path;
    }
    EXPECT_EQ(all.errors, errors);
    EXPECT_EQ(errors.size(), 8u);
}

// The one listing of every folder of print files: print files (a link to nowhere included, so
// that it is reported when read) and subfolders, each in name order, hidden folders left out.
TEST(ListEntries, PrintFilesAndSubfoldersInNameOrder) {
    const test::ScratchFolder folder;
    for (const char* name : {"b.json", "a.json", "notes.txt"}) std::ofstream(folder / name) << "{}";
    for (const char* name : {"zed", "Ana 07", ".hidden", "dir.json"})
        std::filesystem::create_directory(folder.path() / name);
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.json");

    const FolderEntries entries = listEntries(folder.path().string());
    EXPECT_FALSE(entries.error);
    EXPECT_EQ(entries.files, (std::vector<std::string>{folder / "a.json", folder / "b.json",
                                                       folder / "dangling.json"}));
    EXPECT_EQ(entries.folders,
              (std::vector<std::string>{folder / "Ana 07", folder / "dir.json", folder / "zed"}));

    const FolderEntries missing = listEntries(folder / "no such");
    EXPECT_TRUE(missing.error);
    EXPECT_TRUE(missing.files.empty());
}

// A batch's probes: files as named, folders in name order; an unusable probe and a warning each
// give one line, in the order the probes come, and only usable probes are ranked.
TEST(ReadProbes, FilesAndFoldersWithTheirLinesInOrder) {
    const test::ScratchFolder folder;
    Print good = test::blankPrint();
    test::addElement(good, {10, 10, 20, 20, 10, 20, 20, 10});
    const Print noElements = test::blankPrint();
    std::filesystem::create_directory(folder.path() / "batch");
    ASSERT_FALSE(files::writePrintFile(folder / "batch/b.json", good));
    ASSERT_FALSE(files::writePrintFile(folder / "batch/a.json", noElements));
    std::ofstream(folder / "broken.json") << "{ not a print";
    ASSERT_FALSE(files::writePrintFile(folder / "single.json", good));

    const BatchProbes batch =
        readProbes({folder / "single.json", folder / "batch", folder / "broken.json"});
    std::vector<std::string> names;
    for (const Probe& probe : batch.probes) names.push_back(probe.name);
    EXPECT_EQ(names, (std::vector<std::string>{folder / "single.json", folder / "batch/a.json",
                                               folder / "batch/b.json"}));
    EXPECT_EQ(batch.unusable, 1u);
    ASSERT_EQ(batch.lines.size(), 2u);
    EXPECT_NE(batch.lines[0].find("a.json: warning: "), std::string::npos) << batch.lines[0];
    EXPECT_EQ(batch.lines[1].rfind(folder / "broken.json", 0), 0u) << batch.lines[1];
    EXPECT_EQ(batch.probes[2].print.records, good.records);

    // A folder with no print file stands for itself, and so fails with its own line.
    std::filesystem::create_directory(folder.path() / "empty");
    const BatchProbes none = readProbes({folder / "empty"});
    EXPECT_TRUE(none.probes.empty());
    EXPECT_EQ(none.unusable, 1u);

    // A folder of survey folders is not searched below: the line says how to name them.
    std::filesystem::create_directories(folder.path() / "surveys/april");
    ASSERT_FALSE(files::writePrintFile(folder / "surveys/april/p.json", good));
    const BatchProbes surveys = readProbes({folder / "surveys"});
    EXPECT_TRUE(surveys.probes.empty());
    ASSERT_EQ(surveys.lines.size(), 1u);
    EXPECT_EQ(surveys.lines[0], folder / "surveys" +
                                    ": holds no print file (*.json) itself, only folders; name "
                                    "them (" +
                                    folder / "surveys/*" + ") to take the probes in them");
}

}  // namespace
}  // namespace trel::catalogue
