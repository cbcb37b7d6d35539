// The row writer: a listing's columns declared once and written as an aligned table, CSV, TSV,
// JSON lines and a JSON array; a column added to the list keeps the table aligned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/Results.h"
#include "files/Rows.h"
#include "tests/support/ScratchFolder.h"

namespace trel::files {
namespace {

struct Sighting {
    std::string name;
    std::string tag;
    std::int64_t count;
    double score;
    bool flagged;
};

using S = const Sighting&;

const Column<Sighting> kName{"name", Align::Left, [](S s) { return Cell::name(s.name); }};
const Column<Sighting> kTag{"tag", Align::Left, [](S s) { return Cell::word(s.tag); }};
const Column<Sighting> kCount{"count", Align::Right, [](S s) { return Cell::count(s.count); }};
const Column<Sighting> kScore{"score", Align::Right, [](S s) { return Cell::number(s.score, 2); }};
const Column<Sighting> kFlagged{"flagged", Align::Left, [](S s) { return Cell::flag(s.flagged); },
                                Shown::JsonOnly};

const std::vector<Sighting> kRows = {
    {"a", "x", 3, 0.5, false},
    {"long name", "yyyy", 12, 10.25, true},
    {"bad\xff, name", "", 0, std::numeric_limits<double>::infinity(), false},
};

std::string written(RowFormat format, const std::vector<Column<Sighting>>& columns,
                    JsonNames names = JsonNames::Quoted) {
    std::ostringstream out;
    RowWriter<Sighting> writer(out, format, columns, names);
    writer.header();
    for (const Sighting& s : kRows) writer.row(s);
    writer.finish();
    return out.str();
}

// Names left, numbers right, every cell filled to its column, the JSON-only column left out.
TEST(Rows, TableStaysAlignedWithAColumnAdded) {
    struct Case {
        const char* name;
        std::vector<Column<Sighting>> columns;
        const char* table;
    };
    const Case cases[] = {
        {"as declared",
         {kName, kCount, kScore, kFlagged},
         "name             count  score\n"
         "a                    3   0.50\n"
         "long name           12  10.25\n"
         "\"bad\\xff, name\"      0    inf\n"},
        {"a column inserted in the middle",
         {kName, kTag, kCount, kScore, kFlagged},
         "name             tag   count  score\n"
         "a                x         3   0.50\n"
         "long name        yyyy     12  10.25\n"
         "\"bad\\xff, name\"            0    inf\n"},
        {"a column added last",
         {kName, kCount, kScore, kFlagged, kTag},
         "name             count  score  tag \n"
         "a                    3   0.50  x   \n"
         "long name           12  10.25  yyyy\n"
         "\"bad\\xff, name\"      0    inf      \n"},
    };
    for (const Case& c : cases) {
        const std::string table = written(RowFormat::Table, c.columns);
        EXPECT_EQ(table, c.table) << c.name;
        // Every line as long as the header: no cell pushes the columns after it.
        std::istringstream lines(table);
        std::string header, line;
        std::getline(lines, header);
        while (std::getline(lines, line)) EXPECT_EQ(line.size(), header.size()) << c.name;
    }
}

TEST(Rows, FilesHoldTheNamesAsTheyAreAndEveryBitOfTheScores) {
    const std::vector<Column<Sighting>> columns = {kName, kCount, kScore, kFlagged};
    EXPECT_EQ(written(RowFormat::Csv, columns),
              "name,count,score\n"
              "a,3,0.5\n"
              "long name,12,10.25\n"
              "\"bad\xff, name\",0,inf\n");
    EXPECT_EQ(written(RowFormat::Tsv, columns),
              "name\tcount\tscore\n"
              "a\t3\t0.5\n"
              "long name\t12\t10.25\n"
              "bad\xff, name\t0\tinf\n");
    // A flag is a key only where it is set; a number that is not finite is null.
    EXPECT_EQ(written(RowFormat::Jsonl, columns),
              "{\"name\":\"a\",\"count\":3,\"score\":0.5}\n"
              "{\"name\":\"long name\",\"count\":12,\"score\":10.25,\"flagged\":true}\n"
              "{\"name\":\"\\\"bad\\\\xff, name\\\"\",\"count\":0,\"score\":null}\n");
    EXPECT_EQ(written(RowFormat::Jsonl, {kName}, JsonNames::Replaced),
              "{\"name\":\"a\"}\n{\"name\":\"long name\"}\n{\"name\":\"bad\xEF\xBF\xBD, name\"}\n");
    EXPECT_EQ(written(RowFormat::Json, {kName, kCount}),
              "[\n  {\n    \"name\": \"a\",\n    \"count\": 3\n  },\n"
              "  {\n    \"name\": \"long name\",\n    \"count\": 12\n  },\n"
              "  {\n    \"name\": \"\\\"bad\\\\xff, name\\\"\",\n    \"count\": 0\n  }\n]\n");
}

TEST(Rows, EmptyListingsStillNameTheirColumns) {
    const std::vector<Column<Sighting>> columns = {kName, kCount};
    for (const RowFormat format :
         {RowFormat::Table, RowFormat::Csv, RowFormat::Jsonl, RowFormat::Json}) {
        std::ostringstream out;
        RowWriter<Sighting> writer(out, format, columns);
        writer.header();
        writer.finish();
        const char* expected = format == RowFormat::Table  ? "name  count\n"
                               : format == RowFormat::Csv  ? "name,count\n"
                               : format == RowFormat::Json ? "[]\n"
                                                           : "";
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(Rows, FormatsByName) {
    EXPECT_EQ(rowFormatNamed("table"), RowFormat::Table);
    EXPECT_EQ(rowFormatNamed("csv"), RowFormat::Csv);
    EXPECT_EQ(rowFormatNamed("tsv"), RowFormat::Tsv);
    EXPECT_EQ(rowFormatNamed("jsonl"), RowFormat::Jsonl);
    EXPECT_EQ(rowFormatNamed("json"), RowFormat::Json);
    EXPECT_EQ(rowFormatNamed("xlsx"), RowFormat::Xlsx);
    EXPECT_EQ(rowFormatNamed("xml"), std::nullopt);
    EXPECT_EQ(rowFormatNamed("CSV"), std::nullopt);
}

// The workbook's cells are read back by openpyxl and LibreOffice (tests/scripts/
// xlsx_readback.py); here, that it is a file of its own and fails whole.
class Workbook : public testing::Test {
protected:
    // The workbook's temporary folder goes into the scratch folder, to be seen going again.
    void SetUp() override {
        if (const char* tmpdir = std::getenv("TMPDIR")) saved_ = tmpdir;
        ::setenv("TMPDIR", scratch_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    bool scratchIsEmpty() const { return std::filesystem::is_empty(scratch_.path()); }

private:
    test::ScratchFolder scratch_;
    std::optional<std::string> saved_;
};

TEST_F(Workbook, IsAZipWrittenAtFinishThatLeavesNoTemporaryFileBehind) {
    std::ostringstream out;
    RowWriter<Sighting> writer(out, RowFormat::Xlsx, {kName, kCount, kScore, kFlagged});
    writer.header();
    for (const Sighting& s : kRows) writer.row(s);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(scratchIsEmpty());
    writer.finish();
    EXPECT_EQ(writer.failure(), "");
    EXPECT_EQ(out.str().rfind("PK\x03\x04", 0), 0u);
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(Workbook, ACellTooLongFailsItWholeAndWritesNothing) {
    std::ostringstream out;
    RowWriter<Sighting> writer(out, RowFormat::Xlsx, {kName, kCount});
    writer.header();
    writer.row(kRows[0]);
    writer.row({std::string(40000, 'a'), "", 1, 0, false});
    writer.row(kRows[1]);
    writer.finish();
    EXPECT_EQ(writer.failure(), "row 3: a text of more than 32767 bytes, which no cell holds");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(scratchIsEmpty());
}

// identify's results: the decision only when asked for, the timeout and pair codes in JSON,
// the candidate's fields and the scope on every row; the table shows the date as its day, the
// fields only where a row has one, and no scope column.
TEST(Results, ColumnsOfTheResults) {
    ResultRow best{"p.json",
                   1,
                   "Ana",
                   "Ana/e.json",
                   0.25,
                   false,
                   12,
                   480.5,
                   "match",
                   {1002, 3004},
                   {},
                   "2024-05-01T23:10-03:00",
                   "North, reef",
                   "left",
                   "where side=left"};
    ResultRow late{"p.json", 2, "Bo", "Bo/e.json", std::nan(""), true, 0, {}, "match", {}};
    late.scope = best.scope;
    const auto written = [&](RowFormat format, bool decision, std::vector<const ResultRow*> rows) {
        std::ostringstream out;
        RowWriter<ResultRow> writer(out, format, resultColumns(decision));
        writer.header();
        for (const ResultRow* row : rows) writer.row(*row);
        writer.finish();
        return out.str();
    };
    EXPECT_EQ(written(RowFormat::Csv, true, {&best, &late}),
              "probe,rank,individual,encounter,score,pairs,margin,decision,date,site,side,scope\n"
              "p.json,1,Ana,Ana/e.json,0.25,12,480.5,match,2024-05-01T23:10-03:00,\"North, "
              "reef\",left,where side=left\n"
              "p.json,2,Bo,Bo/e.json,timed out,0,,match,,,,where side=left\n");
    EXPECT_EQ(written(RowFormat::Jsonl, false, {&best, &late}),
              "{\"probe\":\"p.json\",\"rank\":1,\"individual\":\"Ana\",\"encounter\":"
              "\"Ana/e.json\",\"score\":0.25,\"pairs\":12,\"margin\":480.5,\"date\":"
              "\"2024-05-01T23:10-03:00\",\"site\":\"North, reef\",\"side\":\"left\",\"scope\":"
              "\"where side=left\",\"pairCodes\":[1002,3004]}\n"
              "{\"probe\":\"p.json\",\"rank\":2,\"individual\":\"Bo\",\"encounter\":\"Bo/e.json\","
              "\"score\":null,\"timedOut\":true,\"pairs\":0,\"margin\":null,\"date\":null,"
              "\"site\":null,\"side\":null,\"scope\":\"where side=left\",\"pairCodes\":[]}\n");
    EXPECT_EQ(
        written(RowFormat::Table, false, {&best, &late}),
        "probe   rank  individual  encounter       score  pairs  margin  date        site  "
        "       side\n"
        "p.json     1  Ana         Ana/e.json     0.2500     12   480.5  2024-05-01  North, "
        "reef  left\n"
        "p.json     2  Bo          Bo/e.json   timed out      0                               "
        "        \n");
    EXPECT_EQ(written(RowFormat::Table, false, {&late}),
              "probe   rank  individual  encounter      score  pairs  margin\n"
              "p.json     2  Bo          Bo/e.json  timed out      0        \n");
}

}  // namespace
}  // namespace trel::files
