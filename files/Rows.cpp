#include "files/Rows.h"

#include <algorithm>
#include <cmath>

#include "files/Csv.h"
#include "files/JsonNumber.h"
#include "files/NumberText.h"
#include "files/QuotedPath.h"
#include "files/XlsxSheet.h"

namespace trel::files {

using nlohmann::ordered_json;

std::optional<RowFormat> rowFormatNamed(std::string_view name) {
    if (name == "table") return RowFormat::Table;
    if (name == "csv") return RowFormat::Csv;
    if (name == "tsv") return RowFormat::Tsv;
    if (name == "jsonl") return RowFormat::Jsonl;
    if (name == "json") return RowFormat::Json;
    if (name == "xlsx") return RowFormat::Xlsx;
    return std::nullopt;
}

namespace {

// Returns true iff `format` writes the column of `heading` (JSON writes every column).
bool writes(RowFormat format, const Heading& heading) {
    switch (heading.shown) {
        case Shown::JsonOnly:
            return format == RowFormat::Jsonl || format == RowFormat::Json;
        case Shown::NotInTable:
            return format != RowFormat::Table;
        case Shown::Everywhere:
        case Shown::TableIfFilled:
            break;
    }
    return true;
}

}  // namespace

CellWriter::CellWriter(std::ostream& out, RowFormat format, std::vector<Heading> headings,
                       JsonNames names)
    : out_(out), format_(format), headings_(std::move(headings)), names_(names) {
    if (format_ == RowFormat::Xlsx) sheet_ = std::make_unique<XlsxSheet>();
}

CellWriter::~CellWriter() = default;

void CellWriter::sheetRow(std::span<const Cell> cells) {
    std::size_t column = 0;
    for (std::size_t c = 0; c < headings_.size(); ++c) {
        if (!writes(format_, headings_[c])) continue;
        const Cell& cell = cells[c];
        switch (cell.kind) {
            case Cell::Kind::Name:
                sheet_->text(sheetRow_, column, utf8OrQuoted(cell.text));
                break;
            case Cell::Kind::Word:
            case Cell::Kind::Date:
            case Cell::Kind::Missing:
                if (!cell.text.empty()) sheet_->text(sheetRow_, column, cell.text);
                break;
            case Cell::Kind::Whole:
                sheet_->number(sheetRow_, column, static_cast<double>(cell.whole), 0);
                break;
            case Cell::Kind::Real:
                // A spreadsheet has no infinity and no NaN; the words say what the value is.
                if (std::isfinite(cell.real)) {
                    sheet_->number(sheetRow_, column, cell.real, cell.decimals);
                } else {
                    sheet_->text(sheetRow_, column, shortestText(cell.real));
                }
                break;
            case Cell::Kind::Flag:
            case Cell::Kind::Codes:
                break;
        }
        ++column;
    }
    ++sheetRow_;
}

std::string CellWriter::text(const Cell& cell) const {
    const bool table = format_ == RowFormat::Table;
    switch (cell.kind) {
        case Cell::Kind::Name:
            return table ? quotedPath(cell.text) : cell.text;
        case Cell::Kind::Date:
            return table ? cell.text.substr(0, cell.text.find('T')) : cell.text;
        case Cell::Kind::Word:
        case Cell::Kind::Missing:
            return cell.text;
        case Cell::Kind::Whole:
            return std::to_string(cell.whole);
        case Cell::Kind::Real:
            return table ? fixedText(cell.real, cell.decimals) : shortestText(cell.real);
        case Cell::Kind::Flag:
        case Cell::Kind::Codes:
            break;
    }
    return {};
}

void CellWriter::header() {
    std::vector<std::string> names;
    for (const Heading& h : headings_) {
        if (writes(format_, h)) names.push_back(h.name);
    }
    switch (format_) {
        case RowFormat::Table:
            table_.push_back(std::move(names));
            break;
        case RowFormat::Csv:
        case RowFormat::Tsv:
            out_ << csvRecord(names, format_ == RowFormat::Csv ? ',' : '\t');
            break;
        case RowFormat::Xlsx:
            for (std::size_t c = 0; c < names.size(); ++c) sheet_->text(0, c, names[c], true);
            sheetRow_ = 1;
            break;
        case RowFormat::Jsonl:
        case RowFormat::Json:
            break;
    }
}

void CellWriter::row(std::span<const Cell> cells) {
    switch (format_) {
        case RowFormat::Jsonl:
            out_ << object(cells).dump(-1, ' ', false, ordered_json::error_handler_t::replace)
                 << '\n';
            return;
        case RowFormat::Json:
            array_.push_back(object(cells));
            return;
        case RowFormat::Xlsx:
            sheetRow(cells);
            return;
        case RowFormat::Table:
        case RowFormat::Csv:
        case RowFormat::Tsv:
            break;
    }
    std::vector<std::string> fields;
    for (std::size_t c = 0; c < headings_.size(); ++c) {
        if (writes(format_, headings_[c])) fields.push_back(text(cells[c]));
    }
    if (format_ == RowFormat::Table) {
        table_.push_back(std::move(fields));
    } else {
        out_ << csvRecord(fields, format_ == RowFormat::Csv ? ',' : '\t');
    }
}

void CellWriter::finish() {
    if (format_ == RowFormat::Xlsx) {
        if (sheet_) failure_ = sheet_->finish(out_);
        sheet_.reset();  // the workbook is written once; its temporary folder goes now
        return;
    }
    if (format_ == RowFormat::Json) {
        out_ << array_.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
        return;
    }
    if (format_ != RowFormat::Table || table_.empty()) return;
    // The table's columns, those that no row fills left out where they may be.
    std::vector<Heading> shown;
    for (const Heading& h : headings_) {
        if (writes(format_, h)) shown.push_back(h);
    }
    std::vector<bool> kept(shown.size(), true);
    for (std::size_t c = 0; c < shown.size(); ++c) {
        kept[c] = shown[c].shown != Shown::TableIfFilled ||
                  std::any_of(table_.begin() + 1, table_.end(),
                              [c](const std::vector<std::string>& row) { return !row[c].empty(); });
    }
    std::vector<std::size_t> widths(shown.size(), 0);
    for (const auto& cells : table_) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            widths[c] = std::max(widths[c], displayWidth(cells[c]));
        }
    }
    // Every cell filled to its column's width, the last one too, two spaces between columns.
    for (const auto& cells : table_) {
        std::string line;
        bool first = true;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!kept[c]) continue;
            const std::string fill(widths[c] - displayWidth(cells[c]), ' ');
            if (!first) line += "  ";
            first = false;
            line += shown[c].align == Align::Right ? fill + cells[c] : cells[c] + fill;
        }
        out_ << line << '\n';
    }
    table_.clear();
}

ordered_json CellWriter::object(std::span<const Cell> cells,
                                std::initializer_list<std::string_view> omit) const {
    ordered_json object = ordered_json::object();
    for (std::size_t c = 0; c < headings_.size(); ++c) {
        const std::string& key = headings_[c].name;
        if (std::find(omit.begin(), omit.end(), key) != omit.end()) continue;
        const Cell& cell = cells[c];
        switch (cell.kind) {
            case Cell::Kind::Name:
                object[key] = names_ == JsonNames::Quoted ? utf8OrQuoted(cell.text) : cell.text;
                break;
            case Cell::Kind::Word:
            case Cell::Kind::Date:
                object[key] = cell.text;
                break;
            case Cell::Kind::Whole:
                object[key] = cell.whole;
                break;
            case Cell::Kind::Real:
                object[key] = jsonNumber(cell.real);
                break;
            case Cell::Kind::Missing:
                object[key] = nullptr;
                break;
            case Cell::Kind::Flag:
                if (cell.whole != 0) object[key] = true;
                break;
            case Cell::Kind::Codes:
                object[key] = cell.codes;
                break;
        }
    }
    return object;
}

}  // namespace trel::files
