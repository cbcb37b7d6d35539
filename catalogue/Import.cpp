#include "catalogue/Import.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "catalogue/AddPrint.h"
#include "catalogue/PhotoFields.h"
#include "catalogue/Sources.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {
namespace {

namespace fs = std::filesystem;

// A new catalogue under a temporary name in the folder of `target`: removed with its journal
// unless published.
class NewCatalogueFile {
public:
    explicit NewCatalogueFile(const std::string& target) : target_(target) {
        // Unique to this process and this import; one left by a killed process of the same
        // id is stale.
        static std::atomic<unsigned> imports{0};
        const fs::path path(target);
        temporary_ = (path.parent_path() /
                      ("." + path.filename().string() + ".import-" + std::to_string(::getpid()) +
                       "-" + std::to_string(imports.fetch_add(1))))
                         .string();
        removeTemporary();
    }
    ~NewCatalogueFile() {
        if (!published_) removeTemporary();
    }
    NewCatalogueFile(const NewCatalogueFile&) = delete;
    NewCatalogueFile& operator=(const NewCatalogueFile&) = delete;

    const std::string& temporary() const { return temporary_; }

    // Gives the complete file its name iff no file has that name: a hard link fails rather
    // than replace anything. Returns "" or what went wrong.
    std::string publish() {
        if (::link(temporary_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            if (error == EEXIST) {
                return "another import created this catalogue meanwhile; nothing was added "
                       "(run the import again to add to it)";
            }
            if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) {
                return std::string("cannot create it: ") + std::strerror(error);
            }
            // A file system without hard links: renamed, after one more look for the name.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(target_, ec))) {
                return "another import created this catalogue meanwhile; nothing was added";
            }
            fs::rename(temporary_, target_, ec);
            if (ec) return "cannot create it: " + ec.message();
            published_ = true;
            return {};
        }
        published_ = true;
        std::error_code ec;
        fs::remove(temporary_, ec);
        return {};
    }

private:
    void removeTemporary() const {
        std::error_code ec;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            fs::remove(temporary_ + suffix, ec);
        }
    }

    std::string target_;
    std::string temporary_;
    bool published_ = false;
};

// The line of an encounter whose print is that of `other`.
std::string samePrintLine(const Encounter& e, const std::string& other) {
    return files::quotedPath(e.path) + ": the same print as encounter " + files::quotedPath(other) +
           ", imported all the same";
}

// The encounters of `read` whose print an earlier one of them has, each named in `report`.
void findRepeatedPrints(const std::vector<Encounter>& read, ImportReport& report) {
    std::map<std::pair<std::array<double, kAnchorDoubles>, std::vector<double>>, std::string> first;
    for (const Encounter& e : read) {
        const auto [at, added] =
            first.try_emplace(std::pair(e.print.anchors, e.print.records), e.path);
        if (!added) report.samePrints.push_back(samePrintLine(e, at->second));
    }
}

std::string errorLine(const std::string& path, const std::string& what) {
    return files::quotedPath(path) + ": " + what;
}

// Lines of a failure in the temporary file name the catalogue the user gave.
std::string renamed(std::string line, const std::string& from, const std::string& to) {
    const std::string quotedFrom = files::quotedPath(from);
    if (line.rfind(quotedFrom, 0) == 0) line.replace(0, quotedFrom.size(), files::quotedPath(to));
    return line;
}

}  // namespace

Result<ImportReport> importCatalogue(const std::string& source, const std::string& cataloguePath,
                                     const ImportOptions& options) {
    Result<SourceListing> listing =
        options.manifest ? listManifest(source, *options.manifest) : listFolder(source);
    if (!listing.value) return {std::nullopt, listing.error};
    ReadSources read = readSources(listing.value->files, options.progress, options.stop);
    ImportReport report;
    report.notes = std::move(listing.value->notes);
    if (options.stop.stop_requested()) {
        report.stopped = true;
        return {std::move(report), {}};
    }
    if (!read.errors.empty() && !options.skipBad) return {std::nullopt, read.errors.front()};
    if (read.encounters.empty()) {
        return {std::nullopt, files::quotedPath(source) + ": no usable print files to import"};
    }
    report.added = read.encounters.size();
    report.skipped = std::move(read.errors);
    for (Encounter& e : read.encounters) {
        if (!e.image || (e.fields.date && e.fields.latitude)) continue;
        const fs::path image(*e.image);
        const fs::path photo = image.is_absolute() ? image : fs::path(source) / image;
        report.fieldsFromPhotos += fillFromPhoto(e.fields, readPhotoFields(photo.string()));
    }

    ChangeNote note;
    note.by = options.by;
    note.what = "import";
    note.summary = "imported " + std::to_string(read.encounters.size()) + " encounters from " +
                   files::quotedPath(source);
    std::error_code ec;
    note.importRoot = fs::absolute(source, ec).lexically_normal().string();
    if (fs::exists(fs::symlink_status(cataloguePath, ec))) {
        // One transaction: refused or failed, the file is as it was.
        Result<Catalogue> catalogue = Catalogue::open(cataloguePath, OpenMode::Create);
        if (!catalogue.value) return {std::nullopt, catalogue.error};
        // The photographs of a second source are kept, as every other, relative to the folder
        // the catalogue was first imported from.
        Result<std::optional<std::string>> root = catalogue.value->importRoot();
        if (!root.value) return {std::nullopt, root.error};
        if (*root.value && **root.value != *note.importRoot) {
            for (Encounter& e : read.encounters) {
                if (e.image && !fs::path(*e.image).is_absolute()) {
                    e.image =
                        storedPhotographPath((fs::path(source) / *e.image).string(), **root.value);
                }
            }
        }
        for (const Encounter& e : read.encounters) {
            Result<std::optional<std::string>> held = catalogue.value->encounterWithPrint(e.print);
            if (!held.value) return {std::nullopt, held.error};
            if (*held.value) report.samePrints.push_back(samePrintLine(e, **held.value));
        }
        findRepeatedPrints(read.encounters, report);
        Result<std::vector<std::int64_t>> added =
            catalogue.value->add(read.encounters, note, SamePrint::Allow);
        if (!added.value) return {std::nullopt, added.error};
        return {std::move(report), {}};
    }
    findRepeatedPrints(read.encounters, report);

    NewCatalogueFile file(cataloguePath);
    {
        Result<Catalogue> catalogue = Catalogue::open(file.temporary(), OpenMode::Create);
        if (!catalogue.value) {
            return {std::nullopt, renamed(catalogue.error, file.temporary(), cataloguePath)};
        }
        Result<std::vector<std::int64_t>> added =
            catalogue.value->add(read.encounters, note, SamePrint::Allow);
        if (!added.value) {
            return {std::nullopt, renamed(added.error, file.temporary(), cataloguePath)};
        }
    }  // closed before it takes its name
    if (options.beforePublish) options.beforePublish();
    // The progress callback is where a stop request is raised: one last look before the name.
    if (options.progress) options.progress(report.added, report.added);
    if (options.stop.stop_requested()) {
        report.added = 0;
        report.stopped = true;
        return {std::move(report), {}};
    }
    if (std::string problem = file.publish(); !problem.empty()) {
        return {std::nullopt, errorLine(cataloguePath, problem)};
    }
    return {std::move(report), {}};
}

}  // namespace trel::catalogue
