#include "catalogue/References.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "catalogue/Sources.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

void indexIndividuals(References& references) {
    std::map<std::string, std::size_t> byName;
    for (const Encounter& e : references.encounters) byName.emplace(e.individual, 0);
    for (auto& [name, index] : byName) {
        index = references.individuals.size();
        references.individuals.push_back(name);
    }
    references.individualOf.reserve(references.encounters.size());
    for (const Encounter& e : references.encounters) {
        references.individualOf.push_back(byName.at(e.individual));
    }
}

}  // namespace

std::vector<PrintView> References::views() const {
    std::vector<PrintView> views;
    views.reserve(encounters.size());
    for (const Encounter& e : encounters) views.push_back(e.print.view());
    return views;
}

Result<LoadedReferences> loadReferences(
    const std::string& path, const std::function<void(std::size_t, std::size_t)>& progress,
    std::stop_token stop) {
    LoadedReferences loaded;
    References& references = loaded.references;
    std::error_code ec;
    if (hasSqliteHeader(path)) {
        Result<Catalogue> catalogue = Catalogue::open(path, OpenMode::ReadOnly);
        if (!catalogue.value) return {std::nullopt, catalogue.error};
        Result<std::vector<Encounter>> encounters = catalogue.value->encounters();
        if (!encounters.value) return {std::nullopt, encounters.error};
        references.encounters = std::move(*encounters.value);
        if (progress) progress(references.encounters.size(), references.encounters.size());
    } else {
        const bool folder = std::filesystem::is_directory(path, ec);
        if (!folder && !std::filesystem::exists(path, ec)) {
            return {std::nullopt, files::quotedPath(path) + ": no such folder or file"};
        }
        Result<SourceListing> listing = folder ? listFolder(path) : listPathList(path);
        if (!listing.value) return {std::nullopt, listing.error};
        ReadSources read = readSources(listing.value->files, progress, stop);
        loaded.stopped = stop.stop_requested() &&
                         read.encounters.size() + read.errors.size() < listing.value->files.size();
        if (folder) {
            // Shown as the files a user can open, not relative to the folder (an absolute
            // photograph path stays as it is: joining with one gives that one).
            for (Encounter& e : read.encounters) {
                e.path = (std::filesystem::path(path) / e.path).string();
                if (e.image) e.image = (std::filesystem::path(path) / *e.image).string();
            }
        }
        references.encounters = std::move(read.encounters);
        references.skipped = std::move(read.errors);
        references.notes = std::move(listing.value->notes);
    }
    indexIndividuals(references);
    return {std::move(loaded), {}};
}

}  // namespace trel::catalogue
