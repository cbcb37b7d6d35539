// Print files: the layout they read into, one error line per malformed class, any bytes without
// a crash, and bit-exact round trips through the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/PrintFile.h"
#include "tests/support/Prints.h"
#include "tests/support/Random.h"
#include "tests/support/ScratchFolder.h"

namespace trel::files {
namespace {

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(PrintFile, ReadsAnchorsAndElementsIntoTheNineDoubleLayout) {
    const PrintReadResult result = parsePrint(R"({
        "name": "ignored, as are other keys",
        "anchors": [[1, 2], [3.5, -4], [5e2, 6]],
        "elements": [
            {"value": 0.25, "axis2": [[15, 8], [15, 12]], "axis1": [[10, 11], [20, 12]]},
            {"axis1": [[-1, -2], [-3, -4]], "axis2": [[-5, -6], [-7, -8]], "value": -9, "x": 0}
        ]})",
                                              "p.json");
    ASSERT_TRUE(result.print) << result.error;
    const Print& print = *result.print;
    EXPECT_EQ(print.anchors, (std::array<double, 6>{1, 2, 3.5, -4, 500, 6}));
    EXPECT_EQ(print.count(), 2);
    EXPECT_EQ(print.records, (std::vector<double>{10, 11, 20, 12, 15, 8, 15, 12, 0.25,  //
                                                  -1, -2, -3, -4, -5, -6, -7, -8, -9}));
}

TEST(PrintFile, ReadsTheImageAsWrittenAndWithoutOneNone) {
    const PrintReadResult with = parsePrint(
        R"({"image": "photos/ana 07.jpg", "anchors": [[0, 0], [1, 0], [0, 1]], "elements": []})",
        "p.json");
    ASSERT_TRUE(with.print) << with.error;
    EXPECT_EQ(with.image, "photos/ana 07.jpg");
    const PrintReadResult without =
        parsePrint(R"({"anchors": [[0, 0], [1, 0], [0, 1]], "elements": []})", "p.json");
    ASSERT_TRUE(without.print) << without.error;
    EXPECT_EQ(without.image, "");
}

// Keys beside "image" (an encounter's date, site and side) reach the rooms that know them as
// text, whatever JSON type they were written as; a value that is no text says so.
TEST(PrintFile, HandsOverTheOtherTopLevelKeysAsText) {
    const PrintReadResult read = parsePrint(R"({
        "image": "a.jpg", "side": "left", "latitude": 46.5, "quality": 2, "site": null,
        "flags": [1], "seen": true, "date": "2025-06-03T10:15:00+02:00",
        "anchors": [[0, 0], [1, 0], [0, 1]], "elements": []})",
                                            "p.json");
    ASSERT_TRUE(read.print) << read.error;
    using Properties = std::vector<std::pair<std::string, std::optional<std::string>>>;
    EXPECT_EQ(read.properties, (Properties{{"date", "2025-06-03T10:15:00+02:00"},
                                           {"flags", std::nullopt},
                                           {"latitude", "46.5"},
                                           {"quality", "2"},
                                           {"seen", std::nullopt},
                                           {"side", "left"},
                                           {"site", ""}}));

    // Written as strings beside the image, they read back as they were.
    const std::vector<PrintProperty> written = {{"side", "right"}, {"site", "Bay \"7\""}};
    const std::string text = formatPrint(*read.print, "a.jpg", true, written);
    EXPECT_NE(
        text.find(
            "  \"image\": \"a.jpg\",\n  \"side\": \"right\",\n  \"site\": \"Bay \\\"7\\\"\",\n"),
        std::string::npos)
        << text;
    const PrintReadResult back = parsePrint(text, "p.json");
    ASSERT_TRUE(back.print) << back.error;
    EXPECT_EQ(back.properties, (Properties{{"side", "right"}, {"site", "Bay \"7\""}}));
}

TEST(PrintFile, ReadsAPrintWithoutElements) {
    const PrintReadResult result =
        parsePrint(R"({"anchors": [[0, 0], [1, 0], [0, 1]], "elements": []})", "p.json");
    ASSERT_TRUE(result.print) << result.error;
    EXPECT_EQ(result.print->count(), 0);
}

struct MalformedCase {
    std::string name;
    std::string text;
    std::string error;  // the whole line, or its start when the parser words the rest
    bool prefixOnly = false;
};

// Wraps one element in a print with valid anchors and a valid element 0 before it.
std::string withElement1(const std::string& element) {
    return R"({"anchors": [[0, 0], [100, 0], [0, 100]], "elements": [)"
           R"({"axis1": [[10, 10], [20, 10]], "axis2": [[15, 8], [15, 12]], "value": 0.5}, )" +
           element + "]}";
}

const std::string kAnchors = R"("anchors": [[0, 0], [100, 0], [0, 100]])";

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, GivesOneLineNamingTheFileAndTheElement) {
    const MalformedCase& c = GetParam();
    const PrintReadResult result = parsePrint(c.text, "dir/p.json");
    EXPECT_FALSE(result.print);
    if (c.prefixOnly) {
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
    } else {
        EXPECT_EQ(result.error, c.error);
    }
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    PrintFile, Malformed,
    testing::Values(
        MalformedCase{"Empty", "", "dir/p.json: not valid JSON: parse error at line 1", true},
        MalformedCase{"Truncated", "{\"anchors\": [[0, 0],\n",
                      "dir/p.json: not valid JSON: parse error at line 2", true},
        MalformedCase{"TrailingGarbage", "{}\n\x01", "dir/p.json: not valid JSON: ", true},
        MalformedCase{"NumberBeyondDouble", withElement1(R"({"value": 1e400})"),
                      "dir/p.json: not valid JSON: number overflow", true},
        MalformedCase{"NotAnObject", "[1, 2]",
                      R"(dir/p.json: must be a JSON object with "anchors" and "elements")"},
        MalformedCase{"MissingAnchors", R"({"elements": []})", R"(dir/p.json: missing "anchors")"},
        MalformedCase{"TwoAnchors", R"({"anchors": [[0, 0], [1, 0]], "elements": []})",
                      "dir/p.json: anchors must be a list of three points [x, y]"},
        MalformedCase{"FourAnchors",
                      R"({"anchors": [[0, 0], [1, 0], [0, 1], [1, 1]], "elements": []})",
                      "dir/p.json: anchors must be a list of three points [x, y]"},
        MalformedCase{"AnchorOfOneNumber", R"({"anchors": [[0, 0], [1], [0, 1]], "elements": []})",
                      "dir/p.json: anchor 1 must be a point [x, y]"},
        MalformedCase{"AnchorOfText", R"({"anchors": [[0, 0], [1, 0], [0, "1"]], "elements": []})",
                      "dir/p.json: anchor 2 must be a point [x, y]"},
        MalformedCase{"MissingElements", "{" + kAnchors + "}", R"(dir/p.json: missing "elements")"},
        MalformedCase{"ImageNotAString",
                      R"({"image": ["a.jpg"], )" + kAnchors + R"(, "elements": []})",
                      "dir/p.json: image must be the path of a photograph (a non-empty string)"},
        MalformedCase{"ImageEmpty", R"({"image": "", )" + kAnchors + R"(, "elements": []})",
                      "dir/p.json: image must be the path of a photograph (a non-empty string)"},
        MalformedCase{"ImageWithNul",
                      R"({"image": "a\u0000.jpg", )" + kAnchors + R"(, "elements": []})",
                      "dir/p.json: image must not contain a NUL character"},
        MalformedCase{"ElementsNotAList", "{" + kAnchors + R"(, "elements": {}})",
                      "dir/p.json: elements must be a list"},
        MalformedCase{"ElementNotAnObject", withElement1("[1, 2]"),
                      R"(dir/p.json: element 1: must be an object with "axis1", "axis2" and )"
                      R"("value")"},
        MalformedCase{"MissingAxis1",
                      withElement1(R"({"axis2": [[15, 8], [15, 12]], "value": 0.5})"),
                      R"(dir/p.json: element 1: missing "axis1")"},
        MalformedCase{"MissingAxis2",
                      withElement1(R"({"axis1": [[15, 8], [15, 12]], "value": 0.5})"),
                      R"(dir/p.json: element 1: missing "axis2")"},
        MalformedCase{"MissingValue",
                      withElement1(R"({"axis1": [[0, 0], [1, 0]], )"
                                   R"("axis2": [[0, 0], [0, 1]]})"),
                      R"(dir/p.json: element 1: missing "value")"},
        MalformedCase{"AxisOfFourNumbers",
                      withElement1(R"({"axis1": [[0, 0], [1, 0]], )"
                                   R"("axis2": [0, 0, 0, 1], "value": 0})"),
                      "dir/p.json: element 1: axis2 must be two points [x, y]"},
        MalformedCase{"AxisOfOnePoint",
                      withElement1(R"({"axis1": [[0, 0]], )"
                                   R"("axis2": [[0, 0], [0, 1]], "value": 0})"),
                      "dir/p.json: element 1: axis1 must be two points [x, y]"},
        MalformedCase{"AxisPointOfThreeNumbers",
                      withElement1(R"({"axis1": [[0, 0], [1, 0]], )"
                                   R"("axis2": [[0, 0], [0, 1, 2]], "value": 0})"),
                      "dir/p.json: element 1: axis2 must be two points [x, y]"},
        MalformedCase{"AxisCoordinateAsText",
                      withElement1(R"({"axis1": [[0, 0], ["1", 0]], )"
                                   R"("axis2": [[0, 0], [0, 1]], "value": 0})"),
                      "dir/p.json: element 1: axis1 must be two points [x, y]"},
        MalformedCase{"AxisCoordinateNull",
                      withElement1(R"({"axis1": [[0, 0], [1, 0]], )"
                                   R"("axis2": [[0, null], [0, 1]], "value": 0})"),
                      "dir/p.json: element 1: axis2 must be two points [x, y]"},
        MalformedCase{"ValueAsText",
                      withElement1(R"({"axis1": [[0, 0], [1, 0]], )"
                                   R"("axis2": [[0, 0], [0, 1]], "value": "1"})"),
                      "dir/p.json: element 1: value must be a number"},
        MalformedCase{"ValueAsBoolean",
                      withElement1(R"({"axis1": [[0, 0], [1, 0]], )"
                                   R"("axis2": [[0, 0], [0, 1]], "value": true})"),
                      "dir/p.json: element 1: value must be a number"}),
    test::CaseName());

// Every byte string parses to a print or to one error line naming the file, never a crash or an
// exception: random bytes, deep nesting, and a valid print cut short with bytes overwritten.
TEST(PrintFile, AnyBytesGiveAPrintOrOneErrorLine) {
    const std::string valid = withElement1(
        R"({"axis1": [[40, 40], [50, 40]], "axis2": [[45, 38], [45, 42]], "value": 1})");
    const unsigned seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::Random random(seed);
    const auto byte = [&random] { return static_cast<int>(random.below(256)); };
    std::vector<std::string> inputs = {std::string(100000, '['), std::string("\0\0\0", 3), valid};
    for (int i = 0; i < 500; ++i) {
        std::string text(static_cast<std::size_t>(byte()), '\0');
        for (char& c : text) c = static_cast<char>(byte());
        inputs.push_back(text);
        std::string mutated = valid.substr(0, random.below(valid.size() + 1));
        for (int k = 0; k < 3 && !mutated.empty(); ++k) {
            mutated[random.below(mutated.size())] = static_cast<char>(byte());
        }
        inputs.push_back(mutated);
    }
    for (const std::string& text : inputs) {
        const PrintReadResult result = parsePrint(text, "f.json");
        if (result.print) {
            EXPECT_EQ(result.print->records.size(),
                      9 * static_cast<std::size_t>(result.print->count()));
            EXPECT_TRUE(result.error.empty()) << result.error;
        } else {
            EXPECT_EQ(result.error.rfind("f.json: ", 0), 0u) << result.error;
            EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
        }
    }
}

TEST(PrintFile, FormatsOneElementPerLine) {
    Print print;
    print.anchors = {0, 0, 100.5, 0, 0, 1e-7};
    print.records = {10, 10, 20, 10, 15, 8, 15, 12, 0.1};
    EXPECT_EQ(formatPrint(print),
              "{\n"
              "  \"anchors\": [[0, 0], [100.5, 0], [0, 1e-07]],\n"
              "  \"elements\": [\n"
              "    {\"axis1\": [[10, 10], [20, 10]], \"axis2\": [[15, 8], [15, 12]], "
              "\"value\": 0.1}\n"
              "  ]\n"
              "}\n");
    print.records.clear();
    EXPECT_EQ(parsePrint(formatPrint(print), "p.json").print->count(), 0);
}

// What the writer writes reads back to the same doubles, bit for bit: the shortest form of each
// number, negative zero, subnormals and both ends of the range included.
TEST(PrintFile, WrittenNumbersReadBackBitForBit) {
    const unsigned seed = 7;
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::Random random(seed);
    const auto unit = [&random] { return random.uniform(-1, 1); };
    const auto exponent = [&random] { return static_cast<int>(random.below(621)) - 320; };
    const std::vector<double> special = {-0.0,
                                         0.0,
                                         0.1,
                                         1e20,
                                         1.2345678901234567e19,
                                         -9007199254740993.0,
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::lowest(),
                                         std::numeric_limits<double>::min()};
    Print print;
    print.anchors = {-0.0, 1e-300, 3, 4, 5, 6};
    print.records = special;
    while (print.records.size() < 9 * 200) {
        const double mantissa = unit();
        print.records.push_back(mantissa * std::pow(10.0, exponent()));
    }
    const PrintReadResult back = parsePrint(formatPrint(print), "p.json");
    ASSERT_TRUE(back.print) << back.error;
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(bits(back.print->anchors[i]), bits(print.anchors[i])) << "anchor double " << i;
    }
    ASSERT_EQ(back.print->records.size(), print.records.size());
    for (std::size_t i = 0; i < print.records.size(); ++i) {
        EXPECT_EQ(bits(back.print->records[i]), bits(print.records[i]))
            << "record double " << i << ": " << print.records[i];
    }
}

class PrintFileOnDisk : public testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch_ / name; }

    const test::ScratchFolder scratch_;
};

TEST_F(PrintFileOnDisk, WritesAndReadsBack) {
    Print print;
    print.anchors = {0, 0, 100, 0, 0, 100};
    print.records = {10, 10, 20, 10, 15, 8, 15, 12, 0.5, 40, 40, 50, 40, 45, 38, 45, 42, 0.75};
    const std::string file = path("trel-written.json");
    const std::optional<std::string> error = writePrintFile(file, print);
    ASSERT_FALSE(error) << *error;
    const PrintReadResult back = readPrintFile(file);
    ASSERT_TRUE(back.print) << back.error;
    EXPECT_EQ(back.print->anchors, print.anchors);
    EXPECT_EQ(back.print->records, print.records);
    std::remove(file.c_str());
}

// The image is written as given and read back relative to the print file's folder, so that it
// opens from wherever the reader runs; an absolute path stays as it is.
TEST_F(PrintFileOnDisk, ResolvesTheImageAgainstThePrintFilesFolder) {
    Print print;
    print.anchors = {0, 0, 100, 0, 0, 100};
    print.records = {10, 10, 20, 10, 15, 8, 15, 12, 0.5};
    struct Case {
        std::string written, read;
    };
    const std::string dir = scratch_.path().string() + "/";
    const std::string file = path("trel-with-image.json");
    for (const Case& c : {Case{"photo \"1\".png", dir + "photo \"1\".png"},
                          Case{"photos/../ana/07.jpg", dir + "ana/07.jpg"},
                          Case{"/data/photos/07.jpg", "/data/photos/07.jpg"}}) {
        const std::optional<std::string> error = writePrintFile(file, print, c.written);
        ASSERT_FALSE(error) << *error;
        const PrintReadResult back = readPrintFile(file);
        ASSERT_TRUE(back.print) << back.error;
        EXPECT_EQ(back.image, c.read);
        EXPECT_EQ(back.print->records, print.records);
    }
    std::remove(file.c_str());
}

TEST_F(PrintFileOnDisk, RefusesToWriteNumbersJsonCannotHold) {
    Print print;
    print.anchors = {0, 0, 100, 0, 0, 100};
    print.records = {10, 10, 20, 10, 15, 8, 15, 12, 0.5, 40, 40, 50, 40, 45, 38, 45, 42, 0.75};
    print.records[9 + 3] = std::numeric_limits<double>::quiet_NaN();
    const std::string file = path("trel-refused.json");
    std::remove(file.c_str());
    EXPECT_EQ(writePrintFile(file, print),
              file + ": element 1: JSON cannot hold a number that is not finite");
    print.records[9 + 3] = 0;
    print.anchors[5] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(writePrintFile(file, print), file + ": anchors must be finite numbers");
    EXPECT_FALSE(readPrintFile(file).print) << "nothing is written";
}

TEST_F(PrintFileOnDisk, FileThatCannotBeReadGivesOneLine) {
    const std::string missing = path("trel-no-such-file.json");
    EXPECT_EQ(readPrintFile(missing).error, missing + ": No such file or directory");
    EXPECT_EQ(readPrintFile(testing::TempDir()).error,
              testing::TempDir() + ": is a folder, not a regular file");
    EXPECT_EQ(writePrintFile(path("no-such-dir/p.json"), Print{}),
              path("no-such-dir/p.json") + ": No such file or directory");
}

}  // namespace
}  // namespace trel::files
