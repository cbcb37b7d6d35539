// One worksheet of rows written as an .xlsx workbook through libxlsxwriter, for a listing
// opened in a spreadsheet. A text cell is text and is never guessed at: "0412" keeps its zero,
// "=1+2" is no formula, "TRUE" no truth value and "2024-05-01" no date. A number cell holds the
// double (to the 16 significant digits libxlsxwriter writes; CSV keeps every bit), shown with
// the decimals a table shows. The first row is the header: bold, frozen and filtered.
// libxlsxwriter writes a workbook only to a named file, so the sheet is written in a private
// temporary folder and its bytes are copied to the stream at finish. For one thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace trel::files {

class XlsxSheet {
public:
    // The rows a worksheet holds, the header included.
    static constexpr std::size_t kMaxRows = 1048576;
    // The longest text a cell holds, in bytes as libxlsxwriter counts them.
    static constexpr std::size_t kMaxText = 32767;

    XlsxSheet();
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    // A text cell; bold iff `heading`. REQUIRES: `text` is valid UTF-8 (xlsx holds nothing
    // else).
    void text(std::size_t row, std::size_t column, std::string_view text, bool heading = false);
    // A number cell shown with `decimals` digits after the point. REQUIRES: `value` is finite.
    void number(std::size_t row, std::size_t column, double value, int decimals);

    // Writes the workbook and copies it to `out`. Returns what went wrong, or "" iff every cell
    // was written; a sheet that went wrong writes nothing.
    std::string finish(std::ostream& out);

private:
    // True iff the cell at `row`, `column` can be written; otherwise the first fault is kept.
    bool fits(std::size_t row, std::size_t column, std::size_t width);
    void fail(std::string problem);
    lxw_format* decimalsFormat(int decimals);

    std::filesystem::path folder_;  // the private temporary folder; empty if none was made
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* heading_ = nullptr;
    std::map<int, lxw_format*> decimals_;
    std::vector<std::size_t> widths_;  // of each column's widest cell, in characters
    std::size_t lastRow_ = 0;
    std::string problem_;
};

}  // namespace trel::files
