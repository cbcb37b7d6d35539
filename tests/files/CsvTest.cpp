// CSV records as a spreadsheet writes and reads them: only what must be quoted is quoted, a byte
// order mark and CRLF line ends are read, an unmatched quote is an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Csv.h"

namespace trel::files {
namespace {

TEST(Csv, QuotesOnlyWhatMustBeQuotedAndReadsItBack) {
    const std::vector<std::string> fields = {
        "plain", "with, comma", "say \"hi\"", " spaced ", "two\nlines", "", "tab\there"};
    EXPECT_EQ(csvRecord(fields),
              "plain,\"with, comma\",\"say \"\"hi\"\"\", spaced ,\"two\nlines\",,tab\there\n");
    EXPECT_EQ(
        csvRecord(fields, '\t'),
        "plain\twith, comma\t\"say \"\"hi\"\"\"\t spaced \t\"two\nlines\"\t\t\"tab\there\"\n");
    const Result<std::vector<CsvRow>> back =
        parseCsv(csvRecord(fields) + csvRecord({"a", "b"}), "x.csv");
    ASSERT_TRUE(back.value) << back.error;
    EXPECT_EQ(*back.value, (std::vector<CsvRow>{fields, {"a", "b"}}));
    // A spreadsheet's byte order mark and line ends.
    const Result<std::vector<CsvRow>> excel =
        parseCsv("\xEF\xBB\xBFpath,id\r\na.json,x\r\n", "m.csv");
    ASSERT_TRUE(excel.value) << excel.error;
    EXPECT_EQ(*excel.value, (std::vector<CsvRow>{{"path", "id"}, {"a.json", "x"}}));
    // An unmatched quote is an error, not a silently different field.
    const Result<std::vector<CsvRow>> broken = parseCsv("path,id\n\"a.json,x\n", "m.csv");
    EXPECT_FALSE(broken.value);
    EXPECT_EQ(broken.error.rfind("m.csv: not valid CSV after record 1: ", 0), 0u) << broken.error;
}

}  // namespace
}  // namespace trel::files
