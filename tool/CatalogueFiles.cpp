/*
 * Turns a catalogue path into a list of entries, and such a list into prints. listCatalogue
 * chooses between listFolder and listFile, which return either entries or one error for the whole
 * catalogue. loadCatalogue then reads the entries in the order given, and there a bad entry costs
 * its own error line while the rest go on.
 */
#include "tool/CatalogueFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tool/FileText.h"
#include "tool/PrintPair.h"
#include "tool/QuotedPath.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

CatalogueListing listFolder(const fs::path& folder) {
    std::error_code ec;
    std::vector<CatalogueEntry> entries;
    // With an error_code the iterator does not throw: a failure to open or advance sets ec and
    // ends the loop. The check after the loop then discards the partial list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        // Subfolders are not prints. Everything else named *.json is an entry, so that a
        // dangling link, a link loop or a FIFO is reported and counted when it is read.
        std::error_code typeError;
        // typeError is separate from ec, so a link whose target cannot be examined does not stop
        // the listing. is_directory then returns false and the entry is kept.
        if (file.extension() != ".json" || it->is_directory(typeError)) continue;
        entries.push_back({file.filename().string(), file.string()});
    }
    if (ec) {
        return {std::nullopt,
                quotedPath(folder.string()) + ": cannot list the folder: " + ec.message()};
    }
    // Directory order is unspecified, so sorting makes runs repeatable. The comparison is
    // bytewise: "B.json" comes before "a.json".
    std::sort(entries.begin(), entries.end(),
              [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.name < b.name; });
    return {std::move(entries), {}};
}

CatalogueListing listFile(const fs::path& listPath) {
    const std::string name = quotedPath(listPath.string());
    const FileText read = readRegularFile(listPath.string());
    if (!read.text) return {std::nullopt, name + ": cannot read the catalogue list: " + read.error};
    // The false turns parse exceptions off; malformed text yields a discarded value, tested next.
    const nlohmann::json list = nlohmann::json::parse(*read.text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        return {std::nullopt, name + ": a catalogue list must be a JSON array of file paths"};
    }
    std::vector<CatalogueEntry> entries;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) {
            return {std::nullopt,
                    name + ": entry " + std::to_string(i) + " of the list is not a path"};
        }
        const std::string listed = list[i].get<std::string>();
        const fs::path file(listed);
        // An entry "a/x.json" in the list "cats/list.json" is opened as "cats/a/x.json" but still
        // shown as "a/x.json".
        entries.push_back(
            {listed, (file.is_absolute() ? file : listPath.parent_path() / file).string()});
    }
    return {std::move(entries), {}};
}

}  // namespace

CatalogueListing listCatalogue(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return listFolder(path);
    if (!fs::exists(path, ec)) return {std::nullopt, quotedPath(path) + ": no such folder or file"};
    return listFile(path);
}

LoadedCatalogue loadCatalogue(const std::vector<CatalogueEntry>& entries) {
    LoadedCatalogue loaded;
    for (const CatalogueEntry& entry : entries) {
        PrintReadResult read = readPrintFile(entry.path);
        if (!read.print) {
            loaded.errors.push_back(read.error);
        } else if (auto tooLarge = referenceTooLarge(entry.path, read.print->count())) {
            loaded.errors.push_back(*tooLarge);
        } else {
            // Entry and print are added in the same branch, which keeps their indices in step when
            // others are skipped.
            loaded.entries.push_back(entry);
            loaded.prints.push_back(std::move(*read.print));
        }
    }
    return loaded;
}

}  // namespace trel::tool
