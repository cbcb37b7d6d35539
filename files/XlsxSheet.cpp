#include "files/XlsxSheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <xlsxwriter.h>

#include "files/NumberText.h"
#include "files/QuotedPath.h"

namespace trel::files {
namespace {

namespace fs = std::filesystem;

// A column is made as wide as its widest cell, within these bounds, in characters.
constexpr std::size_t kNarrowest = 6;
constexpr std::size_t kWidest = 60;

// Excel's number format for `decimals` digits after the point: "0", "0.0", "0.0000".
std::string numberFormat(int decimals) {
    return decimals <= 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

}  // namespace

XlsxSheet::XlsxSheet() {
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    std::string pattern = ((ec ? fs::path("/tmp") : temporary) / "trel-xlsx-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail("cannot create a temporary folder for the workbook: " +
             std::string(std::strerror(errno)));
        return;
    }
    folder_ = pattern;
    // libxlsxwriter's own temporary files go into the same folder, and go with it.
    std::string tmpdir = folder_.string();
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    book_ = workbook_new_opt((folder_ / "rows.xlsx").string().c_str(), &options);
    sheet_ = book_ != nullptr ? workbook_add_worksheet(book_, nullptr) : nullptr;
    if (sheet_ == nullptr) {
        fail("cannot start the workbook");
        return;
    }
    heading_ = workbook_add_format(book_);
    format_set_bold(heading_);
}

XlsxSheet::~XlsxSheet() {
    if (book_ != nullptr) workbook_close(book_);  // frees it; the file goes with the folder
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

void XlsxSheet::fail(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
}

bool XlsxSheet::fits(std::size_t row, std::size_t column, std::size_t width) {
    if (!problem_.empty()) return false;
    if (row >= kMaxRows) {
        fail("more rows than a worksheet holds (" + std::to_string(kMaxRows) + ")");
        return false;
    }
    if (widths_.size() <= column) widths_.resize(column + 1, 0);
    widths_[column] = std::max(widths_[column], width);
    lastRow_ = std::max(lastRow_, row);
    return true;
}

lxw_format* XlsxSheet::decimalsFormat(int decimals) {
    lxw_format*& format = decimals_[decimals];
    if (format == nullptr) {
        format = workbook_add_format(book_);
        format_set_num_format(format, numberFormat(decimals).c_str());
    }
    return format;
}

void XlsxSheet::text(std::size_t row, std::size_t column, std::string_view text, bool heading) {
    if (!fits(row, column, displayWidth(text))) return;
    if (text.size() > kMaxText) {
        fail("row " + std::to_string(row + 1) + ": a text of more than " +
             std::to_string(kMaxText) + " bytes, which no cell holds");
        return;
    }
    const std::string owned(text);  // libxlsxwriter wants it ended by a zero byte
    // Always a string cell: libxlsxwriter never reads a formula, a number or a date into it.
    const lxw_error error =
        worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                               owned.c_str(), heading ? heading_ : nullptr);
    if (error != LXW_NO_ERROR) fail("row " + std::to_string(row + 1) + ": " + lxw_strerror(error));
}

void XlsxSheet::number(std::size_t row, std::size_t column, double value, int decimals) {
    if (!fits(row, column, fixedText(value, decimals).size())) return;
    const lxw_error error =
        worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                               value, decimalsFormat(decimals));
    if (error != LXW_NO_ERROR) fail("row " + std::to_string(row + 1) + ": " + lxw_strerror(error));
}

std::string XlsxSheet::finish(std::ostream& out) {
    if (book_ == nullptr) return problem_;
    if (problem_.empty() && !widths_.empty()) {
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            const double width =
                static_cast<double>(std::clamp(widths_[c] + 2, kNarrowest, kWidest));
            worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 width, nullptr);
        }
        worksheet_freeze_panes(sheet_, 1, 0);
        worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(lastRow_),
                             static_cast<lxw_col_t>(widths_.size() - 1));
    }
    const lxw_error closed = workbook_close(book_);
    book_ = nullptr;
    if (!problem_.empty()) return problem_;
    if (closed != LXW_NO_ERROR) {
        fail(std::string("cannot write the workbook: ") + lxw_strerror(closed));
        return problem_;
    }
    std::ifstream in(folder_ / "rows.xlsx", std::ios::binary);
    char buffer[1 << 16];
    while (in && out) {
        in.read(buffer, sizeof buffer);
        out.write(buffer, in.gcount());
    }
    if (out && !in.eof()) fail("cannot read the workbook back from its temporary folder");
    return problem_;
}

}  // namespace trel::files
