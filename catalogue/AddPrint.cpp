#include "catalogue/AddPrint.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "catalogue/Names.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;

fs::path absoluteNormal(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

}  // namespace

Result<std::string> importRootOf(Catalogue& catalogue) {
    Result<std::optional<std::string>> recorded = catalogue.importRoot();
    if (!recorded.value) return {std::nullopt, recorded.error};
    if (*recorded.value) return {**recorded.value, {}};
    return {absoluteNormal(fs::path(catalogue.path()).parent_path()).string(), {}};
}

std::string storedPhotographPath(const std::string& file, const std::string& root) {
    const fs::path photo = absoluteNormal(file);
    const fs::path relative = photo.lexically_relative(absoluteNormal(root));
    if (relative.empty() || *relative.begin() == "..") return photo.string();
    return relative.generic_string();
}

Result<Encounter> addPrintFile(const std::string& cataloguePath, const PrintToAdd& add,
                               const ChangeNote& note) {
    files::PrintReadResult read = files::readPrintFile(add.print);
    if (!read.print) return {std::nullopt, read.error};
    // The fields the options give and those of the print file's keys, which must agree.
    EncounterFields fields = add.fields;
    Result<EncounterFields> own = fieldsFromProperties(read.properties);
    if (!own.value) return {std::nullopt, files::quotedPath(add.print) + ": " + own.error};
    if (std::string conflict = fillFields(fields, *own.value, "the options", "the print file");
        !conflict.empty()) {
        return {std::nullopt, files::quotedPath(add.print) + ": " + conflict};
    }
    Result<Catalogue> opened = Catalogue::open(cataloguePath, OpenMode::ReadWrite);
    if (!opened.value) return {std::nullopt, opened.error};
    Result<std::string> root = importRootOf(*opened.value);
    if (!root.value) return {std::nullopt, root.error};

    // Filed under the individual's own name, whichever of its names was given.
    Result<std::optional<std::string>> known = opened.value->individualNamed(add.individual);
    if (!known.value) return {std::nullopt, known.error};
    Encounter encounter;
    encounter.individual = known.value->value_or(trimmedName(add.individual));
    encounter.path = !add.as.empty()
                         ? add.as
                         : encounter.individual + "/" + fs::path(add.print).filename().string();
    encounter.metadata = add.metadata;
    encounter.fields = std::move(fields);
    encounter.print = std::move(*read.print);
    // The photograph a print names starts at the print file's folder.
    if (add.image) {
        encounter.image = storedPhotographPath(*add.image, *root.value);
    } else if (!read.image.empty()) {
        // readPrintFile has resolved it against the print file's folder already.
        encounter.image = storedPhotographPath(read.image, *root.value);
    }
    ChangeNote recorded = note;
    if (!recorded.importRoot) recorded.importRoot = *root.value;
    Result<std::vector<std::int64_t>> added =
        opened.value->add(std::vector<Encounter>{encounter}, recorded);
    if (!added.value) return {std::nullopt, added.error};
    return {std::move(encounter), {}};
}

}  // namespace trel::catalogue
