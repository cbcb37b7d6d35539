// R reading the RMark table and the secr files with read.table, as their documentation says:
// names with spaces, quotes and '#' must come back whole, and histories keep their leading
// zeros. Skipped with one line where Rscript is not installed (scripts/stages/55-r.sh
// installs it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "histories/HistoryFiles.h"
#include "histories/SecrFiles.h"
#include "tests/histories/SmallStudy.h"
#include "tests/support/ScratchFolder.h"

namespace trel::histories {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReadByRTest, RReadsTheRmarkAndSecrFiles) {
    const std::string rscript = TREL_RSCRIPT;
    if (rscript.empty() || !fs::exists(rscript)) GTEST_SKIP() << "Rscript is not installed";

    const auto occasions = occasionsFromRows(study::occasionRows(), "occ.csv");
    ASSERT_TRUE(occasions.value) << occasions.error;
    const Histories histories = buildHistories(study::sightings(), *occasions.value, {});
    const auto secr = secrFiles(histories, {"season.sqlite"});
    ASSERT_TRUE(secr.value) << secr.error;

    const trel::test::ScratchFolder scratch;
    const fs::path& dir = scratch.path();
    write(dir / "histories.tsv", rmarkFile(histories, {"season.sqlite"}));
    write(dir / "captures.txt", secr.value->captures);
    write(dir / "detectors.txt", secr.value->detectors);
    // The paths are the build's and the temporary folder's (no single quote in them), quoted
    // for the shell.
    std::string command = "'" + rscript + "' '" + TREL_READ_HISTORIES_R + "'";
    for (const char* name : {"histories.tsv", "captures.txt", "detectors.txt", "read.txt"}) {
        command += " '" + (dir / name).string() + "'";
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // What R must have read, from the manifest's text.
    const study::Expected expected = study::expectedHistories(
        study::occasionRows(), [](const study::ManifestRow&) { return true; });
    std::string want;
    for (const auto& [name, counts] : expected.counts) {
        want += "rmark|" + study::history(counts) + "|1|" + name + "\n";
    }
    for (const auto& [name, occasion, site] : expected.detections) {
        want += "capture|1|" + name + "|" + std::to_string(occasion) + "|" + site + "\n";
    }
    std::istringstream detectors(secr.value->detectors);
    for (std::string line; std::getline(detectors, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::replace(line.begin(), line.end(), ' ', '|');
        want += "detector|" + line + "\n";
    }
    EXPECT_EQ(read(dir / "read.txt"), want);
}

}  // namespace
}  // namespace trel::histories
