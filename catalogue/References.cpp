#include "catalogue/References.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <system_error>
#include <utility>

#include "catalogue/Sources.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

void indexIndividuals(References& references) {
    const std::vector<Encounter>& encounters = references.encounters;
    references.individuals.clear();
    references.individualOf.assign(encounters.size(), 0);
    // The encounters in the order of their individuals' names; a catalogue's are often in it
    // already (one folder per individual), and then the sort is skipped.
    std::vector<std::size_t> byName(encounters.size());
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    const auto nameBefore = [&encounters](std::size_t a, std::size_t b) {
        return encounters[a].individual < encounters[b].individual;
    };
    if (!std::is_sorted(byName.begin(), byName.end(), nameBefore)) {
        std::sort(byName.begin(), byName.end(), nameBefore);
    }
    for (const std::size_t i : byName) {
        if (references.individuals.empty() ||
            references.individuals.back() != encounters[i].individual) {
            references.individuals.push_back(encounters[i].individual);
        }
        references.individualOf[i] = references.individuals.size() - 1;
    }
}

// Returns true iff the name ends as a catalogue file's does (.sqlite, .sqlite3, .db).
bool looksLikeCatalogueFile(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".sqlite" || extension == ".sqlite3" || extension == ".db";
}

}  // namespace

std::string contentFingerprint(const References& references) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 0x100000001b3ULL;
        }
    };
    // Each field ends with its length, so that no two lists of fields run together.
    auto field = [&add](const void* data, std::size_t size) {
        add(data, size);
        const auto length = static_cast<std::uint64_t>(size);
        add(&length, sizeof length);
    };
    for (const Encounter& e : references.encounters) {
        field(e.path.data(), e.path.size());
        field(e.individual.data(), e.individual.size());
        field(e.print.anchors.data(), sizeof e.print.anchors);
        field(e.print.records.data(), e.print.records.size() * sizeof(double));
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::size_t keepInScope(References& references, const Scope& scope) {
    if (scope.empty()) return 0;
    const std::size_t before = references.encounters.size();
    std::erase_if(references.encounters,
                  [&](const Encounter& e) { return !scope.matches(e.fields); });
    indexIndividuals(references);
    return before - references.encounters.size();
}

// views()[i] belongs to encounters[i], so an index into it also works for individualOf.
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
    if (looksLikeCatalogueFile(path) && !hasSqliteHeader(path) &&
        std::filesystem::is_regular_file(path, ec)) {
        // Named as a catalogue file, yet too short or not begun as one: not a list either.
        return {std::nullopt, files::quotedPath(path) +
                                  ": not a catalogue (it does not begin as an SQLite file does; " +
                                  std::to_string(std::filesystem::file_size(path, ec)) + " bytes)"};
    }
    if (hasSqliteHeader(path)) {
        Result<Catalogue> catalogue = Catalogue::open(path, OpenMode::ReadOnly);
        if (!catalogue.value) return {std::nullopt, catalogue.error};
        // A damaged encounter is skipped with its line, as an unusable print file is.
        Result<EncounterRead> read = catalogue.value->readEncounters();
        if (!read.value) return {std::nullopt, read.error};
        references.encounters = std::move(read.value->encounters);
        references.skipped = std::move(read.value->damaged);
        Result<std::map<std::string, std::string>> alternates = catalogue.value->alternateNames();
        if (!alternates.value) return {std::nullopt, alternates.error};
        references.alternateNames = std::move(*alternates.value);
        Result<std::optional<std::string>> root = catalogue.value->importRoot();
        if (!root.value) return {std::nullopt, root.error};
        references.imageRoot =
            root.value->value_or(std::filesystem::path(path).parent_path().string());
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
