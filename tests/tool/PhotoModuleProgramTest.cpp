// The program without its photo module beside it, or with a broken one there: each command that
// decodes or draws pixels says so in one line, exits with status 2 and writes nothing; every
// other command works as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Prints.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

namespace trel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = TREL_EXAMPLES_DIR;
const std::string kReference = (kExamples / "reference.json").string();
const std::string kProbe = (kExamples / "probe.json").string();
const std::string kPhoto = (kExamples / "probe.png").string();

struct ModuleCase {
    std::string name;
    bool present;         // a file of the module's name beside the program
    std::string content;  // what it holds
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenPhotoModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(BrokenPhotoModule, StopsThePixelCommandsWithOneLineAndLeavesTheOthers) {
    ScratchFolder folder;
    const fs::path bin = folder.path() / "bin";
    fs::create_directories(bin);
    ProgramSetup setup;
    setup.program = (bin / "trel-compare").string();
    setup.onlyModulesBeside = true;
    fs::copy_file(TREL_COMPARE_PROGRAM, setup.program);
    if (GetParam().present) std::ofstream(bin / "libtrel_photos.so") << GetParam().content;

    const std::string out = folder / "out";
    const std::vector<std::vector<std::string>> working = {
        {"--help"},
        {"compare", kReference, kProbe},
        {"synth", "-o", out, "--individuals", "3", "--probes", "1"},
    };
    for (const std::vector<std::string>& args : working) {
        const ProgramResult run = runProgram(args, folder.path().string(), setup);
        EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(run.err, "") << args[0];
    }
    fs::remove_all(out);

    const std::vector<std::vector<std::string>> stopped = {
        {"extract", kPhoto, "-o", out},
        {"annotate", kPhoto, "-o", out},
        {"photo", kReference, "-o", out + ".png"},
        {"render", kReference, kProbe, "-o", out + ".png"},
        {"synth", "-o", out, "--photos", "--individuals", "3", "--probes", "1"},
        {"review", (kExamples / "catalogue" / "truth.json").string(), "-o", out},
    };
    for (const std::vector<std::string>& args : stopped) {
        const ProgramResult run = runProgram(args, folder.path().string(), setup);
        EXPECT_TRUE(run.exited) << args[0];
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err.rfind(args[0] + ": cannot load the photo module: ", 0), 0u)
            << args[0] << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("libtrel_photos.so"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out)) << args[0];
        EXPECT_FALSE(fs::exists(out + ".png")) << args[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Program, BrokenPhotoModule,
                         testing::Values(ModuleCase{"Missing", false, ""},
                                         ModuleCase{"NotALibrary", true, "not a module\n"},
                                         ModuleCase{"Empty", true, ""}),
                         CaseName());

}  // namespace
}  // namespace trel::test
