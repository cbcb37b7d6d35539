// Rows of a listing written in the formats people and programs read:
//   table   aligned columns for a terminal: names as quotedPath shows them, numbers right-aligned
//   csv     RFC 4180, a header naming the columns; names as they are, numbers in the shortest
//           form that reads back to the same double ("inf", "nan")
//   tsv     the same fields, tab-separated, quoted the same way
//   jsonl   one JSON object per row, keyed by the column names; numbers that are not finite null
//   json    one JSON array of those objects, two spaces indented
//   xlsx    a workbook of one worksheet (files/XlsxSheet.h): names and words as text cells,
//           kept exactly as typed ("0412", "=1+2", "TRUE"); counts and scores as numbers, a
//           score that is not finite as the text "inf", "-inf" or "nan"; a name that is not
//           UTF-8, which xlsx cannot hold, as quotedPath shows it
// A listing declares its columns once, as a list of Column: name, alignment, the Cell a row
// gives and which formats show it; how a Cell looks is the format's business, so a format is
// added without touching any list of columns, and a column is added as one line of its list.
// Writers are not shared between threads. The table, the JSON array and the workbook are
// written at finish, the rest row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace trel::files {

enum class RowFormat { Table, Csv, Tsv, Jsonl, Json, Xlsx };

// Returns the format named `name` ("table", "csv", "tsv", "jsonl", "json", "xlsx"), or
// nothing.
std::optional<RowFormat> rowFormatNamed(std::string_view name);

enum class Align { Left, Right };

// One value of a row, typed so that each format can show it its own way.
struct Cell {
    enum class Kind {
        Name,     // a name or path from the outside: quoted in tables, as it is in files
        Word,     // the system's own word ("new", "match"): as it is everywhere
        Whole,    // a count or a rank
        Real,     // a score: `decimals` digits in tables, every bit in files, null in JSON if
                  // not finite
        Date,     // an ISO 8601 date or date-time as written: its calendar day (the part
                  // before any 'T') in tables, as written in files and JSON, text in workbooks
        Missing,  // no value: `text` in tables and files ("", "timed out"), null in JSON
        Flag,     // true in JSON; false leaves the key out; JSON only
        Codes,    // a list of whole numbers (pair codes); JSON only
    };
    Kind kind = Kind::Missing;
    std::string text;
    std::int64_t whole = 0;
    double real = 0;
    int decimals = 0;
    std::vector<std::int32_t> codes;

    static Cell name(std::string_view text) { return of(Kind::Name, text); }
    static Cell word(std::string_view text) { return of(Kind::Word, text); }
    static Cell date(std::string_view text) { return of(Kind::Date, text); }
    static Cell count(std::int64_t value) {
        Cell c = of(Kind::Whole);
        c.whole = value;
        return c;
    }
    static Cell number(double value, int decimals) {
        Cell c = of(Kind::Real);
        c.real = value;
        c.decimals = decimals;
        return c;
    }
    static Cell missing(std::string_view shown = {}) { return of(Kind::Missing, shown); }
    static Cell flag(bool set) {
        Cell c = of(Kind::Flag);
        c.whole = set ? 1 : 0;
        return c;
    }
    static Cell list(std::vector<std::int32_t> values) {
        Cell c = of(Kind::Codes);
        c.codes = std::move(values);
        return c;
    }

private:
    static Cell of(Kind kind, std::string_view text = {}) {
        Cell c;
        c.kind = kind;
        c.text = text;
        return c;
    }
};

// How JSON shows a name that is not valid UTF-8: quoted as tables show it, or with each bad
// byte replaced by U+FFFD. (The workbook always quotes it.)
enum class JsonNames { Quoted, Replaced };

// Which formats show a column.
enum class Shown {
    Everywhere,
    JsonOnly,       // a key of the JSON objects alone
    NotInTable,     // every format but the table, which says it its own way (a line above)
    TableIfFilled,  // everywhere, but the table leaves it out when no row has a value in it
};

// A column of a listing of `Row`s.
template <class Row>
struct Column {
    std::string name;
    Align align;
    Cell (*cell)(const Row& row);
    Shown shown = Shown::Everywhere;
};

// A column's heading, as the writer of cells knows it.
struct Heading {
    std::string name;
    Align align;
    Shown shown;
};

class XlsxSheet;

// Writes rows of cells, one Cell per heading, in one format.
class CellWriter {
public:
    CellWriter(std::ostream& out, RowFormat format, std::vector<Heading> headings,
               JsonNames names = JsonNames::Quoted);
    ~CellWriter();

    // The header: a line of CSV or TSV, the first line of the table or the workbook; nothing
    // in JSON.
    void header();
    void row(std::span<const Cell> cells);
    void finish();
    // Why the rows could not all be written in this format, or "" (only a workbook can fail
    // so: a cell too long, more rows than a worksheet holds, no room for its temporary file).
    // A failed workbook writes nothing to the stream.
    const std::string& failure() const { return failure_; }

    // One row as a JSON object; `omit` names columns left out (as a document that names them
    // once for many rows does).
    nlohmann::ordered_json object(std::span<const Cell> cells,
                                  std::initializer_list<std::string_view> omit = {}) const;

private:
    std::string text(const Cell& cell) const;  // the table's form, or the file's
    void sheetRow(std::span<const Cell> cells);

    std::ostream& out_;
    RowFormat format_;
    std::vector<Heading> headings_;
    JsonNames names_;
    std::vector<std::vector<std::string>> table_;  // the table's cells, header first
    nlohmann::ordered_json array_ = nlohmann::ordered_json::array();
    std::unique_ptr<XlsxSheet> sheet_;
    std::size_t sheetRow_ = 0;  // the next row of the sheet
    std::string failure_;
};

// A CellWriter over rows of `Row`, their cells taken through `columns`.
template <class Row>
class RowWriter {
public:
    RowWriter(std::ostream& out, RowFormat format, std::vector<Column<Row>> columns,
              JsonNames names = JsonNames::Quoted)
        : columns_(std::move(columns)), cells_(out, format, headings(columns_), names) {}

    void header() { cells_.header(); }
    void row(const Row& row) { cells_.row(cellsOf(row)); }
    void finish() { cells_.finish(); }
    const std::string& failure() const { return cells_.failure(); }
    nlohmann::ordered_json object(const Row& row,
                                  std::initializer_list<std::string_view> omit = {}) const {
        return cells_.object(cellsOf(row), omit);
    }

private:
    static std::vector<Heading> headings(const std::vector<Column<Row>>& columns) {
        std::vector<Heading> out;
        for (const Column<Row>& c : columns) out.push_back({c.name, c.align, c.shown});
        return out;
    }
    std::vector<Cell> cellsOf(const Row& row) const {
        std::vector<Cell> cells;
        cells.reserve(columns_.size());
        for (const Column<Row>& c : columns_) cells.push_back(c.cell(row));
        return cells;
    }

    std::vector<Column<Row>> columns_;
    CellWriter cells_;
};

}  // namespace trel::files
