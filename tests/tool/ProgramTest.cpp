// The trel-compare program as a process: output that cannot be written is reported in one line
// and a non-zero status, a pipe whose reader has gone ends the run quietly, inputs that are no
// regular files are refused at once instead of blocking or flooding it, and synth leaves no
// half-written catalogue behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Prints.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREL_ADDRESS_SANITIZER 1
#endif
#endif

namespace trel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = TREL_EXAMPLES_DIR;
const std::string kReference = (kExamples / "reference.json").string();
const std::string kProbe = (kExamples / "probe.json").string();
const std::string kReferences = (kExamples / "catalogue" / "references").string();
const std::string kProbe00 = (kExamples / "catalogue" / "probes" / "probe-00.json").string();

struct OutputCase {
    std::string name;
    std::vector<std::string> args;  // "OUT" stands for a file in the scratch folder
    StandardOutput output;
    std::string error;  // the one line on stderr
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, GivesOneLineAndStatus2) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        if (a == "OUT") a = folder / "out";
    }
    ProgramSetup setup;
    setup.output = c.output;
    const ProgramResult run = runProgram(args, folder.path().string(), setup);
    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error + "\n");
}

const std::string kFull = "trel-compare: cannot write the output: No space left on device";
const std::string kClosed = "trel-compare: cannot write the output: Bad file descriptor";
const std::vector<std::string> kIdentify = {"identify", kProbe00, kReferences};
const std::vector<std::string> kIdentifyJson = {"identify", kProbe00, kReferences, "--json"};

INSTANTIATE_TEST_SUITE_P(
    Program, UnwritableOutput,
    testing::Values(
        OutputCase{
            "CompareFull", {"compare", kReference, kProbe}, StandardOutput::FullDevice, kFull},
        OutputCase{
            "CompareClosed", {"compare", kReference, kProbe}, StandardOutput::Closed, kClosed},
        // No summary line either: the ranking did not get out.
        OutputCase{"IdentifyFull", kIdentify, StandardOutput::FullDevice, kFull},
        OutputCase{"IdentifyClosed", kIdentify, StandardOutput::Closed, kClosed},
        OutputCase{"IdentifyJsonFull", kIdentifyJson, StandardOutput::FullDevice, kFull},
        OutputCase{"RenderFull",
                   {"render", kReference, kProbe, "-o", "OUT"},
                   StandardOutput::FullDevice,
                   kFull},
        OutputCase{"SynthClosed",
                   {"synth", "-o", "OUT", "--individuals", "2", "--probes", "1"},
                   StandardOutput::Closed,
                   kClosed},
        OutputCase{"HelpFull", {"--help"}, StandardOutput::FullDevice, kFull}),
    CaseName());

// `trel-compare ... | head -1`: the reader has gone. Under the default disposition SIGPIPE ends
// the run; with SIGPIPE ignored the run ends with the status a shell shows for that signal.
// Either way without a word.
TEST(Program, APipeWithoutReaderEndsTheRunQuietly) {
    ScratchFolder folder;
    const std::vector<std::string> args = {"identify", kProbe00, kReferences, "--top", "0"};
    ProgramSetup setup;
    setup.output = StandardOutput::PipeWithoutReader;
    const ProgramResult killed = runProgram(args, folder.path().string(), setup);
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGPIPE);
    EXPECT_EQ(killed.err, "");

    setup.ignoreSigpipe = true;
    const ProgramResult ignored = runProgram(args, folder.path().string(), setup);
    ASSERT_TRUE(ignored.exited) << "signal " << ignored.signal;
    EXPECT_EQ(ignored.status, 128 + SIGPIPE);
    EXPECT_EQ(ignored.err, "");
}

// Files that would block the open (a FIFO without a writer) or never end (/dev/zero), as every
// kind of input: each is refused at once with its line; in a catalogue it is skipped and
// counted.
struct InputCase {
    std::string name;
    std::vector<std::string> args;  // FIFO and BIG stand for such files in the scratch folder
    int status;
    std::string errorStart;  // of the first line on stderr
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class NotARegularFile : public testing::TestWithParam<InputCase> {};

TEST_P(NotARegularFile, IsRefusedWithoutWaitingOrReading) {
    const InputCase& c = GetParam();
    ScratchFolder folder;
    const std::string fifo = folder / "fifo.json", big = folder / "big.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::ofstream{big}.close();
    // Sparse: a file larger than the input limit that costs no disk.
    fs::resize_file(big, (std::uintmax_t{16} << 20) + 1);
    std::ofstream(folder / "list-of-fifo.json") << "[\"" << kReference << "\", \"fifo.json\"]";
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        if (a == "FIFO") a = fifo;
        if (a == "BIG") a = big;
        if (a == "LIST") a = folder / "list-of-fifo.json";
    }
    ProgramSetup setup;
    setup.deadline = std::chrono::milliseconds(10000);
    const ProgramResult run = runProgram(args, folder.path().string(), setup);
    ASSERT_FALSE(run.hung) << "blocked on " << c.name;
    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string start = c.errorStart;
    for (const auto& [token, path] : {std::pair{"FIFO", fifo}, {"BIG", big}}) {
        if (start.rfind(token, 0) == 0) start = path + start.substr(std::string(token).size());
    }
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
}

const std::string kFifoRefused = "FIFO: is a FIFO, not a regular file\n";

INSTANTIATE_TEST_SUITE_P(
    Program, NotARegularFile,
    testing::Values(
        InputCase{"FifoProbe", {"compare", kReference, "FIFO"}, 2, kFifoRefused},
        InputCase{"FifoReference", {"compare", "FIFO", kProbe}, 2, kFifoRefused},
        InputCase{"FifoIdentifyProbe", {"identify", "FIFO", kReferences}, 2, kFifoRefused},
        InputCase{"FifoCatalogueList",
                  {"identify", kProbe, "FIFO"},
                  2,
                  "FIFO: cannot read the catalogue list: is a FIFO, not a regular file\n"},
        InputCase{"FifoListEntry", {"identify", kProbe, "LIST"}, 1, kFifoRefused},
        InputCase{
            "FifoRenderProbe", {"render", kReference, "FIFO", "-o", "/dev/null"}, 2, kFifoRefused},
        InputCase{"DeviceProbe",
                  {"compare", kReference, "/dev/zero"},
                  2,
                  "/dev/zero: is a character device, not a regular file\n"},
        InputCase{"HugeProbe",
                  {"compare", kReference, "BIG"},
                  2,
                  "BIG: larger than 16777216 bytes, the limit of an input file\n"}),
    CaseName());

// A write that fails halfway (here: the file size limit) leaves the folder as the last
// successful run left it, and no staging folder behind.
TEST(Program, SynthThatCannotFinishLeavesTheFolderAsItWas) {
    ScratchFolder folder;
    const std::string out = folder / "catalogue";
    const auto contents = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
            files.emplace_back(e.path().string(), e.is_regular_file() ? fileText(e.path()) : "");
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    ASSERT_EQ(runProgram({"synth", "-o", out, "--individuals", "5"}, folder.path().string()).status,
              0);
    const auto before = contents();

    const std::vector<std::string> bigger = {
        "synth", "-o", out, "--individuals", "5", "--min-elements", "70", "--max-elements", "80"};
    ProgramSetup setup;
    setup.fileSizeLimit = 4096;  // a print of 70 elements takes some 8 kB
    const ProgramResult run = runProgram(bigger, folder.path().string(), setup);
    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("File too large\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(contents(), before);
}

// `ulimit -v 1000000` and a thousand threads of 8 MB stacks: starting them fails part-way. The
// run ends at once with one line and status 2, where it once waited for ever on the threads
// already started. AddressSanitizer reserves terabytes of address space and cannot run under
// such a limit at all.
TEST(Program, ThreadsThatCannotStartEndTheRunWithOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(TREL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
#endif
    ScratchFolder folder;
    ProgramSetup setup;
    setup.addressSpaceLimit = rlim_t{1000000} * 1024;
    setup.deadline = std::chrono::milliseconds(20000);
    const ProgramResult run = runProgram({"identify", kProbe00, kReferences, "--threads", "1000"},
                                         folder.path().string(), setup);
    ASSERT_FALSE(run.hung) << "deadlocked";
    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "identify: cannot start 1000 threads: Resource temporarily unavailable\n");
}

}  // namespace
}  // namespace trel::test
