#include "tool/FieldOptions.h"

namespace trel::tool {

void addFieldOptions(CLI::App& app, FieldOptions& fields) {
    const std::array<const char*, catalogue::kAllFields.size()> help = {
        "when: ISO 8601 date or date-time, as 2024-05-01 or 2024-05-01T14:30+02:00",
        "where: a location ID",
        "latitude, decimal degrees WGS84 (-90..90)",
        "longitude, decimal degrees WGS84 (-180..180)",
        "the flank shown: left, right, dorsal or ventral",
        "who took or measured it",
        "quality grade: 1, 2 or 3"};
    for (const catalogue::Field field : catalogue::kAllFields) {
        app.add_option("--" + std::string(catalogue::fieldName(field)),
                       fields[static_cast<std::size_t>(field)],
                       help[static_cast<std::size_t>(field)]);
    }
}

std::optional<std::vector<catalogue::Field>> readFieldOptions(const std::string& command,
                                                              const FieldOptions& fields,
                                                              catalogue::EncounterFields& into,
                                                              std::ostream& err) {
    std::vector<catalogue::Field> given;
    for (const catalogue::Field field : catalogue::kAllFields) {
        const std::optional<std::string>& text = fields[static_cast<std::size_t>(field)];
        if (!text) continue;
        const std::string option = "--" + std::string(catalogue::fieldName(field));
        const std::string_view value = catalogue::trimSpaces(*text);
        if (std::string why = catalogue::setFieldValue(into, field, value); !why.empty()) {
            err << command << ": " << option << ": " << catalogue::quotedValue(value) << " " << why
                << '\n';
            return std::nullopt;
        }
        given.push_back(field);
    }
    return given;
}

}  // namespace trel::tool
