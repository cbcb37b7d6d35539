#include "tool/DuplicateOutput.h"

#include "catalogue/Scope.h"
#include "duplicates/Parts.h"

namespace trel::tool {

std::optional<DuplicateFormat> duplicateFormatNamed(const std::string& name) {
    const std::optional<files::RowFormat> format = files::rowFormatNamed(name);
    if (format == files::RowFormat::Json) return std::nullopt;  // pairs stream: JSON lines
    return format;
}

std::string writeDuplicates(std::ostream& out, DuplicateFormat format,
                            const std::vector<duplicates::DuplicateRow>& rows,
                            const std::string& scope) {
    // The names as they are in JSON too, each byte that is not UTF-8 replaced.
    files::RowWriter<duplicates::DuplicateRow> writer(out, format, duplicates::duplicateColumns(),
                                                      files::JsonNames::Replaced);
    if (format == DuplicateFormat::Table && scope != catalogue::kAllEncounters)
        out << scope << '\n';
    writer.header();
    for (const duplicates::DuplicateRow& row : rows) writer.row(row);
    writer.finish();
    return writer.failure();
}

}  // namespace trel::tool
