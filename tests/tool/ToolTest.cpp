// The trel-compare command line, run in-process: what compare prints against the library's own
// result, each option reaching its setting, and exit status 2 with one line for unusable input.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "files/PrintFile.h"
#include "match/CompareArrays.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

using files::readPrintFile;
using files::writePrintFile;
const std::string kExamples = TREL_EXAMPLES_DIR;
const std::string kFixtures = TREL_FIXTURES_DIR;
const std::string kReference = kExamples + "/reference.json";
const std::string kProbe = kExamples + "/probe.json";

using test::lines;
using test::runWith;
using test::ToolRun;

// The library's answer for two print files, straight through compareArrays.
struct Expected {
    double score;
    std::vector<std::int32_t> codes;
};

Expected compareFiles(const std::string& referencePath, const std::string& probePath,
                      const MatchSettings& settings) {
    const Print reference = *readPrintFile(referencePath).print;
    const Print probe = *readPrintFile(probePath).print;
    std::vector<double> referenceElements = writeBackBuffer(reference.view());
    std::vector<double> probeElements = writeBackBuffer(probe.view());
    std::vector<std::int32_t> codes(static_cast<std::size_t>(probe.count()) + kAnchorCount);
    const CompareResult result = compareArrays(
        settings, {reference.anchors.data(), reference.count(), referenceElements.data()},
        {probe.anchors.data(), probe.count(), probeElements.data()}, codes.data(),
        static_cast<std::int32_t>(codes.size()));
    codes.resize(static_cast<std::size_t>(result.pairCount));
    return {result.score, codes};
}

std::string fullPrecision(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// The last column of the pair table.
std::vector<std::int32_t> printedCodes(const std::vector<std::string>& out) {
    std::vector<std::int32_t> codes;
    for (std::size_t i = 3; i < out.size() && out[i].rfind("Elements:", 0) != 0; ++i) {
        codes.push_back(std::stoi(out[i].substr(out[i].find_last_of(' ') + 1)));
    }
    return codes;
}

TEST(Tool, CompareOnTheSamplesPrintsTheLibrarysScoreAndPairs) {
    const ToolRun run = runWith({"compare", kReference, kProbe});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Expected expected = compareFiles(kReference, kProbe, MatchSettings{});
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0].rfind("score: " + fullPrecision(expected.score) + " (about ", 0), 0u)
        << out[0];
    EXPECT_EQ(out[1], "pairs: " + std::to_string(expected.codes.size()));
    EXPECT_EQ(printedCodes(out), expected.codes);
    // The probe is the reference moved a little, one element short and one extra.
    EXPECT_LT(expected.score, 1.0);
    EXPECT_GE(expected.codes.size(), 3u + 8u);
}

// Element numbers: anchors as A0..A2, the others from 0 in file order, beside the code.
TEST(Tool, ComparePrintsElementNumbersAndCodes) {
    const ToolRun run = runWith({"compare", kReference, kReference});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), 2u + 1u + 13u + 2u) << run.out;
    EXPECT_EQ(out[0], "score: 0 (about 0.00)");
    EXPECT_EQ(out[1], "pairs: 13");
    EXPECT_EQ(out[2], "  probe  reference     code");
    EXPECT_EQ(out[3], "     A0         A0        0");
    EXPECT_EQ(out[5], "     A2         A2     2002");
    EXPECT_EQ(out[6], "      0          0     3003");
    EXPECT_EQ(out[15], "      9          9    12012");
    EXPECT_EQ(out[16].rfind("Elements: A0-A2 are the anchors", 0), 0u);
}

TEST(Tool, CompareWithoutPairsPrintsAnInfiniteScoreAndNoTable) {
    // A distance limit of 0 accepts no pair.
    const ToolRun run = runWith({"compare", kReference, kProbe, "--spread-factor", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "score: inf\npairs: 0\n");
}

struct OptionCase {
    std::string name;
    std::vector<std::string> args;
    MatchSettings settings;
};

MatchSettings with(void (*change)(MatchSettings&)) {
    MatchSettings s;
    change(s);
    return s;
}

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class Options : public testing::TestWithParam<OptionCase> {};

// Each option reaches its own setting: the tool prints what the library gives with that setting,
// and every value chosen here changes the result on the samples.
TEST_P(Options, ReachTheirSetting) {
    const OptionCase& c = GetParam();
    std::vector<std::string> args = {"compare", kReference, kProbe};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runWith(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Expected expected = compareFiles(kReference, kProbe, c.settings);
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0].rfind("score: " + fullPrecision(expected.score) + " ", 0), 0u) << out[0];
    EXPECT_EQ(printedCodes(out), expected.codes);
    EXPECT_NE(expected.score, compareFiles(kReference, kProbe, MatchSettings{}).score);
}

INSTANTIATE_TEST_SUITE_P(
    Tool, Options,
    testing::Values(
        OptionCase{"Mode", {"--mode", "0"}, with([](MatchSettings& s) { s.mode = 0; })},
        OptionCase{"SpreadFactor", {"--spread-factor", "1e-6"}, with([](MatchSettings& s) {
                       s.spreadFactor = 1e-6;
                   })},
        OptionCase{"RatioTestFactor", {"--ratio-test-factor", "1e5"}, with([](MatchSettings& s) {
                       s.ratioTestFactor = 1e5;
                   })},
        OptionCase{"MinAreaRatio", {"--min-area-ratio", "0.99"}, with([](MatchSettings& s) {
                       s.minAreaRatio = 0.99;
                   })},
        OptionCase{
            "MaxAngleDiff", {"--mode", "1", "--max-angle-diff", "2"}, with([](MatchSettings& s) {
                s.mode = 1;
                s.maxAngleDiff = 2;
            })},
        OptionCase{
            "MinAxisRatio", {"--mode", "1", "--min-axis-ratio", "0.97"}, with([](MatchSettings& s) {
                s.mode = 1;
                s.minAxisRatio = 0.97;
            })},
        OptionCase{
            "MaxValueDiff", {"--mode", "3", "--max-value-diff", "0.02"}, with([](MatchSettings& s) {
                s.mode = 3;
                s.maxValueDiff = 0.02;
            })}),
    test::CaseName());

struct BadInputCase {
    std::string name;
    std::string reference, probe;
    std::string error;  // the one line on stderr
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ExitsWithStatus2AndOneLine) {
    const BadInputCase& c = GetParam();
    const ToolRun run = runWith({"compare", c.reference, c.probe});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Tool, BadInput,
    testing::Values(
        BadInputCase{"BadAxis", kFixtures + "/bad-axis.json", kProbe,
                     kFixtures + "/bad-axis.json: element 2: axis2 must be two points [x, y]"},
        BadInputCase{"MissingValue", kFixtures + "/missing-value.json", kProbe,
                     kFixtures + "/missing-value.json: element 1: missing \"value\""},
        BadInputCase{
            "TextCoordinate", kReference, kFixtures + "/text-coordinate.json",
            kFixtures + "/text-coordinate.json: element 0: axis1 must be two points [x, y]"},
        BadInputCase{
            "TwoAnchors", kReference, kFixtures + "/two-anchors.json",
            kFixtures + "/two-anchors.json: anchors must be a list of three points [x, y]"},
        BadInputCase{"Truncated", kFixtures + "/truncated.json", kProbe,
                     kFixtures +
                         "/truncated.json: not valid JSON: parse error at line 5, column 1: "
                         "syntax error while parsing value - unexpected end of input; "
                         "expected '[', '{', or a literal"},
        BadInputCase{"MissingFile", kFixtures + "/no-such-file.json", kProbe,
                     kFixtures + "/no-such-file.json: No such file or directory"}),
    test::CaseName());

// A pair code holds the reference index below 1000: 997 elements and the anchors fit, 998 not.
TEST(Tool, RefusesAReferenceTooLargeForPairCodes) {
    const test::ScratchFolder folder;
    const std::string probe = folder / "one-element.json";
    const std::string reference = folder / "large-reference.json";
    Print print;
    print.anchors = {0, 0, 10000, 0, 0, 10000};
    print.records = {10, 10, 20, 10, 15, 8, 15, 12, 0};
    ASSERT_FALSE(writePrintFile(probe, print));
    for (int i = 1; i < 997; ++i) {
        const double x = 10 + 300 * (i % 32), y = 10 + 300 * (i / 32);
        print.records.insert(print.records.end(), {x, y, x + 10, y, x + 5, y - 2, x + 5, y + 2, 0});
    }
    ASSERT_EQ(print.count(), 997);
    ASSERT_FALSE(writePrintFile(reference, print));
    EXPECT_EQ(runWith({"compare", reference, probe}).status, 0);

    print.records.insert(print.records.end(), {5000, 9000, 5010, 9000, 5005, 8998, 5005, 9002, 0});
    ASSERT_FALSE(writePrintFile(reference, print));
    const ToolRun run = runWith({"compare", reference, probe});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, reference +
                           ": a reference print holds at most 997 elements, so that pair codes can "
                           "name them\n");
    std::remove(probe.c_str());
    std::remove(reference.c_str());
}

TEST(Tool, CompareOnLargePrintsPrintsTheSameOnAnyThreadCount) {
    // A true pair of 60 elements: some 50 pairs and 20,000 triples, which the refinement spreads
    // over the threads it is given. The output is the library's, whatever their number.
    synth::SynthOptions options;
    options.seed = 31;
    options.individuals = 1;
    options.probes = 1;
    options.minElements = options.maxElements = 60;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    const test::ScratchFolder folder;
    const std::string reference = folder / "large-individual.json";
    const std::string probe = folder / "large-probe.json";
    ASSERT_FALSE(writePrintFile(reference, synthetic.individuals[0]));
    ASSERT_FALSE(writePrintFile(probe, synthetic.probes[0]));
    const Expected expected = compareFiles(reference, probe, MatchSettings{});
    const ToolRun one = runWith({"compare", reference, probe, "--threads", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(lines(one.out)[0].rfind("score: " + fullPrecision(expected.score) + " ", 0), 0u);
    EXPECT_EQ(printedCodes(lines(one.out)), expected.codes);
    EXPECT_GT(expected.codes.size(), 40u);
    for (const char* threads : {"2", "5", "0"}) {
        const ToolRun many = runWith({"compare", reference, probe, "--threads", threads});
        EXPECT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(many.out, one.out) << threads << " threads";
    }
    std::remove(probe.c_str());
    std::remove(reference.c_str());
}

TEST(Tool, BadCommandLinesExitWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"compare"},
        {"compare", kReference},
        {"compare", kReference, kProbe, kProbe},
        {"compare", kReference, kProbe, "--mode", "two"},
        {"compare", kReference, kProbe, "--spread-factor", "x"},
        {"compare", kReference, kProbe, "--no-such-option", "1"},
    };
    for (const auto& args : cases) {
        const ToolRun run = runWith(args);
        std::string line;
        for (const std::string& a : args) line += a + " ";
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.out, "") << line;
        EXPECT_NE(run.err, "") << line;
    }
}

TEST(Tool, HelpExitsWith0AndListsTheCommandAndItsOptions) {
    const ToolRun top = runWith({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("compare"), std::string::npos) << top.out;
    const ToolRun compare = runWith({"compare", "--help"});
    EXPECT_EQ(compare.status, 0);
    for (const char* option :
         {"--mode", "--spread-factor", "--ratio-test-factor", "--min-area-ratio",
          "--max-angle-diff", "--min-axis-ratio", "--max-value-diff"}) {
        EXPECT_NE(compare.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace trel::tool
