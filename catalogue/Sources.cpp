#include "catalogue/Sources.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "catalogue/Scope.h"
#include "files/Csv.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;

// The line for a folder that cannot be listed.
std::string cannotList(const std::string& folder, const std::error_code& ec) {
    return files::quotedPath(folder) + ": cannot list the folder: " + ec.message();
}

// Directory iteration has no set order, so sorting is what makes listings repeatable. The order is
// by bytes, not by number: "enc-10.json" comes before "enc-2.json".
void sortByPath(std::vector<SourceFile>& files) {
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) {
        return a.encounter.path < b.encounter.path;
    });
}

// Leaves the print, image and metadata unset; the manifest lister or the reader fills them in
// later.
SourceFile sourceFile(const fs::path& file, std::string individual, std::string path) {
    SourceFile source;
    source.file = file.string();
    source.encounter.individual = std::move(individual);
    source.encounter.path = std::move(path);
    return source;
}

}  // namespace

FolderEntries listEntries(const std::string& folder) {
    FolderEntries entries;
    for (fs::directory_iterator it(folder, entries.error), end; !entries.error && it != end;
         it.increment(entries.error)) {
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        const std::string name = it->path().filename().string();
        if (!isFolder && it->path().extension() == ".json") {
            entries.files.push_back(it->path().string());
        } else if (isFolder && name.front() != '.') {
            entries.folders.push_back(it->path().string());
        }
    }
    std::sort(entries.files.begin(), entries.files.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

Result<SourceListing> listFolder(const std::string& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        if (hasSqliteHeader(root)) {
            return {std::nullopt, files::quotedPath(root) +
                                      ": a catalogue file, not a folder of print files (catalogue "
                                      "export writes its print files into a folder)"};
        }
        return {std::nullopt, files::quotedPath(root) +
                                  (fs::exists(root, ec) ? ": not a folder" : ": no such folder")};
    }
    const FolderEntries top = listEntries(root);
    if (top.error) return {std::nullopt, cannotList(root, top.error)};

    SourceListing listing;
    for (const std::string& file : top.files) {
        const fs::path path(file);
        listing.files.push_back(sourceFile(path, path.stem().string(), path.filename().string()));
    }
    for (const std::string& folder : top.folders) {
        const std::string name = fs::path(folder).filename().string();
        const FolderEntries inner = listEntries(folder);
        if (inner.error) return {std::nullopt, cannotList(folder, inner.error)};
        for (const std::string& file : inner.files) {
            listing.files.push_back(
                sourceFile(file, name, name + "/" + fs::path(file).filename().string()));
        }
        for (const std::string& nested : inner.folders) {
            listing.notes.push_back(files::quotedPath(nested) +
                                    ": passed over: an individual's encounters sit "
                                    "directly in its folder");
        }
    }
    sortByPath(listing.files);
    std::sort(listing.notes.begin(), listing.notes.end());
    return {std::move(listing), {}};
}

Result<Manifest> readManifest(const std::string& manifestPath,
                              std::span<const std::string_view> required) {
    const std::string manifest = files::quotedPath(manifestPath);
    const files::FileText read = files::readRegularFile(manifestPath);
    if (!read.text) return {std::nullopt, manifest + ": cannot read the manifest: " + read.error};
    Result<std::vector<files::CsvRow>> rows = files::parseCsv(*read.text, manifest);
    if (!rows.value) return {std::nullopt, rows.error};
    std::string names;
    for (std::size_t i = 0; i < required.size(); ++i) {
        names += i == 0 ? "" : (i + 1 == required.size() ? " and " : ", ");
        names += "\"" + std::string(required[i]) + "\"";
    }
    if (rows.value->empty()) {
        return {std::nullopt, manifest +
                                  ": the manifest is empty; its first row names the "
                                  "columns, " +
                                  names + " among them"};
    }

    Manifest table;
    table.header = std::move(rows.value->front());
    for (std::size_t i = 0; i < table.header.size(); ++i) {
        if (table.header[i].empty()) {
            return {std::nullopt, manifest + ": column " + std::to_string(i + 1) + " has no name"};
        }
        if (!table.columns.emplace(table.header[i], i).second) {
            return {std::nullopt, manifest + ": column \"" + table.header[i] + "\" is named twice"};
        }
    }
    for (const std::string_view column : required) {
        if (!table.columns.contains(std::string(column))) {
            return {std::nullopt,
                    manifest + ": the header has no \"" + std::string(column) + "\" column"};
        }
    }
    for (std::size_t r = 1; r < rows.value->size(); ++r) {
        files::CsvRow& row = (*rows.value)[r];
        if (row.size() != table.header.size()) {
            return {std::nullopt, manifest + ": row " + std::to_string(r + 1) + " has " +
                                      std::to_string(row.size()) + " fields; the header has " +
                                      std::to_string(table.header.size())};
        }
        table.rows.push_back(std::move(row));
    }
    return {std::move(table), {}};
}

std::string Manifest::cell(std::size_t row, const std::string& column) const {
    const auto it = columns.find(column);
    return it != columns.end() ? rows[row][it->second] : std::string();
}

Result<EncounterFields> Manifest::fields(std::size_t row) const {
    std::vector<std::pair<std::string, std::string>> cells;
    for (const auto& [name, index] : columns) {
        if (fieldForColumn(name)) cells.emplace_back(name, rows[row][index]);
    }
    return fieldsFromColumns(cells);
}

std::string Manifest::rowName(const std::string& manifestPath, std::size_t row) {
    return files::quotedPath(manifestPath) + ": row " + std::to_string(row + 2);
}

Result<SourceListing> listManifest(const std::string& root, const std::string& manifestPath) {
    constexpr std::array<std::string_view, 2> kRequired = {"path", "individual"};
    Result<Manifest> manifest = readManifest(manifestPath, kRequired);
    if (!manifest.value) return {std::nullopt, manifest.error};
    const Manifest& table = *manifest.value;

    SourceListing listing;
    std::set<std::string> listed;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const files::CsvRow& row = table.rows[r];
        const std::string where = Manifest::rowName(manifestPath, r);
        SourceFile source = sourceFile(fs::path(root) / table.cell(r, "path"),
                                       table.cell(r, "individual"), table.cell(r, "path"));
        for (const auto& [name, index] : table.columns) {
            if (name == "path" || name == "individual" || fieldForColumn(name)) continue;
            if (row[index].empty()) continue;
            // An export's statement of its scope is passed over; anything else in a column of
            // that name is a person's, and dropping it unseen would lose it.
            if (name == kScopeColumn) {
                if (Scope::isStatement(row[index])) continue;
                return {std::nullopt, where + ": column scope holds " + quotedValue(row[index]) +
                                          ", not the scope an export states; rename the "
                                          "column to keep it as metadata"};
            }
            if (name == "image") {
                source.encounter.image = row[index];
            } else {
                source.encounter.metadata.emplace(name, row[index]);
            }
        }
        Result<EncounterFields> fields = table.fields(r);
        if (!fields.value) return {std::nullopt, where + ": " + fields.error};
        source.encounter.fields = std::move(*fields.value);
        // The print is not read yet: check what the row itself says.
        if (std::string problem = encounterProblem(source.encounter); !problem.empty()) {
            return {std::nullopt, where + ": " + problem};
        }
        listed.insert(source.encounter.path);
        listing.files.push_back(std::move(source));
    }

    // Print files that the manifest leaves out are not imported; say how many.
    Result<SourceListing> folder = listFolder(root);
    if (!folder.value) return {std::nullopt, folder.error};
    const auto unlisted = std::count_if(
        folder.value->files.begin(), folder.value->files.end(),
        [&](const SourceFile& file) { return !listed.contains(file.encounter.path); });
    if (unlisted != 0) {
        listing.notes.push_back(files::quotedPath(root) + ": " + std::to_string(unlisted) +
                                " print files are not in the manifest and are left out");
    }
    return {std::move(listing), {}};
}

Result<SourceListing> listPathList(const std::string& listPath) {
    const std::string list = files::quotedPath(listPath);
    const files::FileText read = files::readRegularFile(listPath);
    if (!read.text) return {std::nullopt, list + ": cannot read the catalogue list: " + read.error};
    const nlohmann::json paths = nlohmann::json::parse(*read.text, nullptr, false);
    if (paths.is_discarded() || !paths.is_array()) {
        return {std::nullopt, list + ": a catalogue list must be a JSON array of file paths"};
    }
    SourceListing listing;
    const fs::path folder = fs::path(listPath).parent_path();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].is_string()) {
            return {std::nullopt,
                    list + ": entry " + std::to_string(i) + " of the list is not a path"};
        }
        const std::string listed = paths[i].get<std::string>();
        const fs::path file(listed);
        const fs::path opened = file.is_absolute() ? file : folder / file;
        std::string individual = listed;
        if (individual.ends_with(".json")) individual.resize(individual.size() - 5);
        listing.files.push_back(sourceFile(opened, individual, opened.string()));
    }
    return {std::move(listing), {}};
}

namespace {

// One listed file, read: its encounter, or the line that says why it is unusable.
struct ReadFile {
    // Set exactly when the file was usable; `error` is then empty.
    std::optional<Encounter> encounter;
    std::string error;
};

ReadFile readSource(const SourceFile& source) {
    // Parsed here rather than by readPrintFile, which resolves the photograph's path against
    // the working directory: the encounter's is kept relative to the source.
    const files::FileText text = files::readRegularFile(source.file);
    files::PrintReadResult parsed;
    if (!text.text) {
        parsed.error = files::quotedPath(source.file) + ": " + text.error;
    } else {
        parsed = files::parsePrint(*text.text, source.file);
    }
    if (!parsed.print) return {std::nullopt, parsed.error};
    const std::string file = files::quotedPath(source.file);
    Result<EncounterFields> own = fieldsFromProperties(parsed.properties);
    if (!own.value) return {std::nullopt, file + ": " + own.error};
    Encounter encounter = source.encounter;
    // A manifest's row and the print file it names may each give a field: either may, and
    // where both do they must agree, so that neither silently wins.
    if (std::string conflict =
            fillFields(encounter.fields, *own.value, "the manifest", "the print file");
        !conflict.empty()) {
        return {std::nullopt, file + ": " + conflict};
    }
    encounter.print.anchors = parsed.print->anchors;
    encounter.print.records = std::move(parsed.print->records);
    if (!parsed.image.empty() && !encounter.image) {
        encounter.image = imageBesideEncounter(encounter.path, parsed.image);
    }
    if (std::string problem = printProblem(encounter.print); !problem.empty()) {
        return {std::nullopt, file + ": " + problem};
    }
    return {std::move(encounter), {}};
}

// Files per reading thread at the least, so that starting it (some tens of microseconds) costs
// little against the files it reads (some 100 microseconds each, a third of that the JSON
// tree's allocations).
constexpr std::size_t kFilesPerThread = 16;

}  // namespace

ReadSources readSources(const std::vector<SourceFile>& files,
                        const std::function<void(std::size_t, std::size_t)>& progress,
                        std::stop_token stop) {
    // The files are read on several threads, each taking the next unread one; the calling
    // thread reads too, and reports the progress of all of them between its own files.
    const std::size_t total = files.size();
    // One slot per file, in listing order. Each index is claimed by a single thread, so the slots
    // need no lock, and they are read only after the threads have joined.
    std::vector<std::optional<ReadFile>> slots(total);
    std::atomic<std::size_t> next{0}, done{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    std::size_t reported = 0;  // by the calling thread
    // The loop each thread runs. A stop request is checked before a file is claimed, never after,
    // so a claimed file is always finished. As claims go up in order, a stopped run has read an
    // unbroken stretch from the start of the list.
    auto work = [&](bool reporting) {
        while (!stop.stop_requested()) {
            const std::size_t i = next.fetch_add(1);
            if (i >= total) break;
            // An exception leaving a reader thread would end the program. The first one is kept
            // and rethrown on the calling thread after the join; later ones are dropped.
            try {
                slots[i] = readSource(files[i]);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next.store(total);  // no more files for anyone
            }
            const std::size_t now = done.fetch_add(1) + 1;
            // Only the calling thread reports, so the callback need not be thread-safe. It may
            // skip numbers, since other threads finish files in between.
            if (reporting && progress && now != reported) {
                progress(now, total);
                reported = now;
            }
        }
    };
    {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        // The calling thread counts among the wanted ones, hence the loop from 1. With 8 hardware
        // threads, 40 files give min(8, 40 / 16) = 2, so one extra thread starts; below 32 files
        // none does.
        const std::size_t wanted = std::min<std::size_t>(hardware, total / kFilesPerThread);
        std::vector<std::jthread> readers;
        readers.reserve(wanted);
        for (std::size_t t = 1; t < wanted; ++t) {
            try {
                readers.emplace_back(work, false);
            } catch (const std::system_error&) {
                break;  // the threads started, this one among them, read the rest
            }
        }
        work(true);
    }  // the readers join here
    if (failure) std::rethrow_exception(failure);
    // Other threads may finish after the calling thread's last report; this delivers the final
    // count unless it was already given.
    if (progress && done.load() != reported) progress(done.load(), total);

    ReadSources read;
    read.encounters.reserve(total);
    for (std::optional<ReadFile>& slot : slots) {
        // An empty slot is a file not reached before a stop request. It counts as neither read nor
        // unusable.
        if (!slot) continue;
        if (slot->encounter) {
            read.encounters.push_back(std::move(*slot->encounter));
        } else {
            read.errors.push_back(std::move(slot->error));
        }
    }
    return read;
}

std::string imageBesideEncounter(const std::string& encounterPath, const std::string& image) {
    const fs::path written(image);
    if (written.is_absolute()) return image;
    // Normalising folds the dots as text, without touching the disk: "../photos/a.jpg" named in
    // "Ana 07/enc-0.json" becomes "photos/a.jpg".
    return (fs::path(encounterPath).parent_path() / written).lexically_normal().string();
}

std::string imageFromEncounter(const std::string& encounterPath, const std::string& image) {
    const fs::path stored(image);
    const fs::path folder = fs::path(encounterPath).parent_path();
    // An encounter at the top level has no folder part, so its image path already starts from the
    // right place.
    if (stored.is_absolute() || folder.empty()) return image;
    return stored.lexically_relative(folder).string();
}

}  // namespace trel::catalogue
