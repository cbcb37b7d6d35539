#include "catalogue/Export.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "catalogue/AddPrint.h"
#include "catalogue/Sources.h"
#include "files/Csv.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;

std::string manifestText(const std::vector<Encounter>& encounters, const std::string& scope) {
    std::set<std::string> keys;
    for (const Encounter& e : encounters) {
        for (const auto& entry : e.metadata) keys.insert(entry.first);
    }
    // The typed fields by their own names, as import reads them back unchanged.
    std::vector<std::string> header = {"path", "individual", "image"};
    for (const Field field : kAllFields) header.emplace_back(fieldName(field));
    header.emplace_back(kScopeColumn);
    header.insert(header.end(), keys.begin(), keys.end());
    std::string text = files::csvRecord(header);
    for (const Encounter& e : encounters) {
        std::vector<std::string> row = {e.path, e.individual, e.image.value_or("")};
        for (const Field field : kAllFields) row.push_back(fieldText(e.fields, field));
        row.push_back(scope);
        for (const std::string& key : keys) {
            const auto it = e.metadata.find(key);
            row.push_back(it != e.metadata.end() ? it->second : "");
        }
        text += files::csvRecord(row);
    }
    return text;
}

// Where the export puts the photograph `image` of encounter `e`, relative to the folder: the
// same relative path as the catalogue keeps it, or for one kept elsewhere (absolute, or leading
// out of the root) the encounter's own path with the photograph's extension.
fs::path exportedPhotograph(const Encounter& e, const fs::path& image) {
    bool inside = image.is_relative() && !image.empty();
    for (const fs::path& part : image) inside = inside && part != "." && part != ".." && part != "";
    if (inside) return image;
    return fs::path(e.path).replace_extension(image.extension());
}

// Copies the photograph of each encounter into `folder` and names the copy in the encounter.
// A photograph not found keeps its name and is counted. Returns the error line of a copy that
// failed, if any.
std::optional<std::string> copyPhotographs(std::vector<Encounter>& encounters,
                                           const std::string& root, const fs::path& folder,
                                           ExportCount& count) {
    std::set<fs::path> taken;  // every file the export writes, so that none is written twice
    for (const Encounter& e : encounters) taken.insert(fs::path(e.path).lexically_normal());
    taken.insert(kManifestName);
    for (Encounter& e : encounters) {
        if (!e.image) continue;
        const fs::path image(*e.image);
        const fs::path source = image.is_absolute() ? image : fs::path(root) / image;
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) {
            ++count.missing;
            continue;
        }
        const fs::path target = exportedPhotograph(e, image);
        // A name another file of the export has: the photograph stays where it is, named as
        // it was.
        if (!taken.insert(target).second) continue;
        fs::create_directories((folder / target).parent_path(), ec);
        if (!ec) fs::copy_file(source, folder / target, ec);
        if (ec) {
            return files::quotedPath(source.string()) + ": cannot copy the photograph to " +
                   files::quotedPath((folder / target).string()) + ": " + ec.message();
        }
        e.image = target.generic_string();
        ++count.photographs;
    }
    return std::nullopt;
}

}  // namespace

Result<ExportCount> exportCatalogue(const std::string& cataloguePath, const std::string& folder,
                                    const Scope& scope) {
    Result<Catalogue> catalogue = Catalogue::open(cataloguePath, OpenMode::ReadOnly);
    if (!catalogue.value) return {std::nullopt, catalogue.error};
    Result<std::vector<Encounter>> encounters = catalogue.value->encounters();
    if (!encounters.value) return {std::nullopt, encounters.error};
    const Result<std::string> root = importRootOf(*catalogue.value);
    if (!root.value) return {std::nullopt, root.error};
    std::erase_if(*encounters.value, [&](const Encounter& e) { return !scope.matches(e.fields); });

    // Every path is checked before anything is written: a file edited by other means must
    // not steer a write outside the folder.
    for (const Encounter& e : *encounters.value) {
        if (std::string problem = encounterProblem(e); !problem.empty()) {
            return {std::nullopt, files::quotedPath(cataloguePath) + ": encounter " +
                                      files::quotedPath(e.path) + ": " + problem};
        }
        if (e.path == kManifestName) {
            return {std::nullopt, files::quotedPath(cataloguePath) + ": encounter " +
                                      files::quotedPath(e.path) + " would overwrite the manifest"};
        }
    }
    std::error_code ec;
    if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
        return {std::nullopt, files::quotedPath(folder) +
                                  ": must be a new or empty folder; an export overwrites nothing"};
    }
    const bool existed = fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) {
        return {std::nullopt,
                files::quotedPath(folder) + ": cannot make the folder: " + ec.message()};
    }
    // The folder was new or empty: a failure halfway (a full disk) takes out what was written,
    // so that no partial export is left to be mistaken for the catalogue.
    struct Undo {
        const fs::path folder;
        const bool existed;
        bool done = false;
        ~Undo() {
            if (done) return;
            std::error_code ignored;
            if (!existed) {
                fs::remove_all(folder, ignored);
                return;
            }
            for (const auto& entry : fs::directory_iterator(folder, ignored)) {
                fs::remove_all(entry.path(), ignored);
            }
        }
    } undo{folder, existed};

    ExportCount count;
    if (std::optional<std::string> error =
            copyPhotographs(*encounters.value, *root.value, folder, count)) {
        return {std::nullopt, *error};
    }
    for (const Encounter& e : *encounters.value) {
        const fs::path file = fs::path(folder) / e.path;
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            return {std::nullopt, files::quotedPath(file.parent_path().string()) +
                                      ": cannot make the folder: " + ec.message()};
        }
        const std::string image = e.image ? imageFromEncounter(e.path, *e.image) : std::string();
        // The fields in the print file too, so that the folder imports with them even without
        // its manifest.
        std::vector<files::PrintProperty> fields;
        for (const Field field : kAllFields) {
            std::string text = fieldText(e.fields, field);
            if (!text.empty()) fields.emplace_back(std::string(fieldName(field)), std::move(text));
        }
        if (std::optional<std::string> error =
                files::writePrintFile(file.string(), e.print, image, true, fields)) {
            return {std::nullopt, *error};
        }
    }
    const std::string manifest = (fs::path(folder) / kManifestName).string();
    if (std::optional<std::string> error =
            files::writeWholeFile(manifest, manifestText(*encounters.value, scope.text()))) {
        return {std::nullopt,
                files::quotedPath(manifest) + ": cannot write the manifest: " + *error};
    }
    undo.done = true;
    count.encounters = encounters.value->size();
    return {count, {}};
}

}  // namespace trel::catalogue
