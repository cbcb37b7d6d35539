#include "catalogue/Export.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "catalogue/Csv.h"
#include "catalogue/Sources.h"
#include "tool/FileText.h"
#include "tool/PrintFile.h"
#include "tool/QuotedPath.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;

std::string manifestText(const std::vector<Encounter>& encounters) {
    std::set<std::string> keys;
    for (const Encounter& e : encounters) {
        for (const auto& entry : e.metadata) keys.insert(entry.first);
    }
    std::vector<std::string> header = {"path", "individual", "image"};
    header.insert(header.end(), keys.begin(), keys.end());
    std::string text = csvRecord(header);
    for (const Encounter& e : encounters) {
        std::vector<std::string> row = {e.path, e.individual, e.image.value_or("")};
        for (const std::string& key : keys) {
            const auto it = e.metadata.find(key);
            row.push_back(it != e.metadata.end() ? it->second : "");
        }
        text += csvRecord(row);
    }
    return text;
}

}  // namespace

Result<std::size_t> exportCatalogue(const std::string& cataloguePath, const std::string& folder) {
    Result<Catalogue> catalogue = Catalogue::open(cataloguePath, OpenMode::ReadOnly);
    if (!catalogue.value) return {std::nullopt, catalogue.error};
    Result<std::vector<Encounter>> encounters = catalogue.value->encounters();
    if (!encounters.value) return {std::nullopt, encounters.error};

    // Every path is checked before anything is written: a file edited by other means must
    // not steer a write outside the folder.
    for (const Encounter& e : *encounters.value) {
        if (std::string problem = encounterProblem(e); !problem.empty()) {
            return {std::nullopt, tool::quotedPath(cataloguePath) + ": encounter " +
                                      tool::quotedPath(e.path) + ": " + problem};
        }
        if (e.path == kManifestName) {
            return {std::nullopt, tool::quotedPath(cataloguePath) + ": encounter " +
                                      tool::quotedPath(e.path) + " would overwrite the manifest"};
        }
    }
    std::error_code ec;
    if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
        return {std::nullopt, tool::quotedPath(folder) +
                                  ": must be a new or empty folder; an export overwrites nothing"};
    }
    fs::create_directories(folder, ec);
    if (ec) {
        return {std::nullopt,
                tool::quotedPath(folder) + ": cannot make the folder: " + ec.message()};
    }

    for (const Encounter& e : *encounters.value) {
        const fs::path file = fs::path(folder) / e.path;
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            return {std::nullopt, tool::quotedPath(file.parent_path().string()) +
                                      ": cannot make the folder: " + ec.message()};
        }
        const std::string image = e.image ? imageFromEncounter(e.path, *e.image) : std::string();
        if (std::optional<std::string> error =
                tool::writePrintFile(file.string(), e.print, image)) {
            return {std::nullopt, *error};
        }
    }
    const std::string manifest = (fs::path(folder) / kManifestName).string();
    if (std::optional<std::string> error =
            tool::writeWholeFile(manifest, manifestText(*encounters.value))) {
        return {std::nullopt,
                tool::quotedPath(manifest) + ": cannot write the manifest: " + *error};
    }
    return {encounters.value->size(), {}};
}

}  // namespace trel::catalogue
