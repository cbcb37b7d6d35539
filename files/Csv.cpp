#include "files/Csv.h"

#include <csv.h>

namespace trel::files {
namespace {

struct Collector {
    std::vector<CsvRow> rows;
    CsvRow row;
};

void onField(void* field, std::size_t size, void* data) {
    auto* collector = static_cast<Collector*>(data);
    collector->row.emplace_back(static_cast<const char*>(field), size);
}

void onRecordEnd(int /*terminator*/, void* data) {
    auto* collector = static_cast<Collector*>(data);
    collector->rows.push_back(std::move(collector->row));
    collector->row.clear();
}

// Spaces belong to the field, as RFC 4180 says; libcsv trims them unless told otherwise.
int noSpaces(unsigned char) {
    return 0;
}

// Owns one libcsv parser.
class Parser {
public:
    Parser() { ok_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) == 0; }
    ~Parser() {
        if (ok_) csv_free(&parser_);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    bool ok() const { return ok_; }
    csv_parser* get() { return &parser_; }

private:
    csv_parser parser_{};
    bool ok_ = false;
};

}  // namespace

std::string csvRecord(const std::vector<std::string>& fields, char separator) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) record += separator;
        const std::string& field = fields[i];
        if (field.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
            record += field;
            continue;
        }
        record += '"';
        for (const char c : field) {
            if (c == '"') record += '"';
            record += c;
        }
        record += '"';
    }
    record += '\n';
    return record;
}

Result<std::vector<CsvRow>> parseCsv(std::string_view text, std::string_view fileName) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Parser parser;
    if (!parser.ok()) return {std::nullopt, std::string(fileName) + ": out of memory"};
    csv_set_space_func(parser.get(), noSpaces);
    Collector collector;
    const std::size_t parsed =
        csv_parse(parser.get(), text.data(), text.size(), onField, onRecordEnd, &collector);
    if (parsed != text.size() || csv_fini(parser.get(), onField, onRecordEnd, &collector) != 0) {
        return {std::nullopt, std::string(fileName) + ": not valid CSV after record " +
                                  std::to_string(collector.rows.size()) + ": " +
                                  csv_strerror(csv_error(parser.get()))};
    }
    return {std::move(collector.rows), {}};
}

}  // namespace trel::files
