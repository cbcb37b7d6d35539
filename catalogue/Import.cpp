#include "catalogue/Import.h"

#include <filesystem>
#include <system_error>

#include "catalogue/Sources.h"
#include "files/QuotedPath.h"

namespace trel::catalogue {

Result<ImportReport> importCatalogue(const std::string& source, const std::string& cataloguePath,
                                     const ImportOptions& options) {
    Result<SourceListing> listing =
        options.manifest ? listManifest(source, *options.manifest) : listFolder(source);
    if (!listing.value) return {std::nullopt, listing.error};
    ReadSources read = readSources(listing.value->files);
    if (!read.errors.empty() && !options.skipBad) return {std::nullopt, read.errors.front()};
    if (read.encounters.empty()) {
        return {std::nullopt, files::quotedPath(source) + ": no usable print files to import"};
    }

    std::error_code ec;
    const bool existed = std::filesystem::exists(cataloguePath, ec);
    Result<Catalogue> catalogue = Catalogue::open(cataloguePath, OpenMode::Create);
    if (!catalogue.value) return {std::nullopt, catalogue.error};
    Result<std::vector<std::int64_t>> added = catalogue.value->add(read.encounters);
    if (!added.value) {
        catalogue.value.reset();  // closed before its file goes
        if (!existed) std::filesystem::remove(cataloguePath, ec);
        return {std::nullopt, added.error};
    }
    ImportReport report;
    report.added = added.value->size();
    report.skipped = std::move(read.errors);
    report.notes = std::move(listing.value->notes);
    return {std::move(report), {}};
}

}  // namespace trel::catalogue
