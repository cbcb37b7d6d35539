#include "histories/CatalogueHistories.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "catalogue/Catalogue.h"
#include "files/Csv.h"
#include "files/FileText.h"
#include "files/QuotedPath.h"
#include "histories/SecrFiles.h"

namespace trel::histories {

Result<std::vector<Sighting>> readSightings(const std::string& cataloguePath) {
    Result<catalogue::Catalogue> opened =
        catalogue::Catalogue::open(cataloguePath, catalogue::OpenMode::ReadOnly);
    if (!opened.value) return {std::nullopt, opened.error};
    Result<std::vector<catalogue::Encounter>> encounters = opened.value->encounters();
    if (!encounters.value) return {std::nullopt, encounters.error};
    std::vector<Sighting> sightings;
    sightings.reserve(encounters.value->size());
    for (catalogue::Encounter& e : *encounters.value) {
        sightings.push_back({std::move(e.individual), std::move(e.fields)});
    }
    return {std::move(sightings), {}};
}

Result<std::vector<Occasion>> readOccasionsFile(const std::string& path) {
    const std::string name = files::quotedPath(path);
    const files::FileText read = files::readRegularFile(path);
    if (!read.text) return {std::nullopt, name + ": cannot read the occasions: " + read.error};
    Result<std::vector<files::CsvRow>> rows = files::parseCsv(*read.text, name);
    if (!rows.value) return {std::nullopt, rows.error};
    return occasionsFromRows(*rows.value, name);
}

std::vector<std::string> secrFileNames(const std::string& output) {
    std::string stem = output;
    if (stem.size() > 4 && stem.ends_with(".txt")) stem.resize(stem.size() - 4);
    return {stem + ".captures.txt", stem + ".detectors.txt"};
}

namespace {

using OutputFiles = std::vector<std::pair<std::string, std::string>>;  // path, text

Result<OutputFiles> one(const std::string& path, std::string text) {
    return {OutputFiles{{path, std::move(text)}}, {}};
}

// The files of the format and their texts, or why they cannot be made.
Result<OutputFiles> formatFiles(const HistoriesRequest& request, const Histories& histories,
                                std::optional<UtmZone>& zone) {
    const FileHeader header{files::quotedPath(request.catalogue)};
    switch (request.format) {
        case HistoryFormat::Mark:
            return one(request.output, markFile(histories, header));
        case HistoryFormat::Rmark:
            return one(request.output, rmarkFile(histories, header));
        case HistoryFormat::Matrix:
            return one(request.output, matrixFile(histories, header));
        case HistoryFormat::Secr: {
            Result<SecrFiles> secr = secrFiles(histories, header);
            if (!secr.value) {
                return {std::nullopt, files::quotedPath(request.catalogue) + ": " + secr.error};
            }
            zone = secr.value->zone;
            const std::vector<std::string> names = secrFileNames(request.output);
            return {OutputFiles{{names[0], std::move(secr.value->captures)},
                                {names[1], std::move(secr.value->detectors)}},
                    {}};
        }
    }
    return {std::nullopt, "unknown format"};
}

}  // namespace

Result<HistoriesWritten> writeHistories(const HistoriesRequest& request) {
    Result<std::vector<Sighting>> sightings = readSightings(request.catalogue);
    if (!sightings.value) return {std::nullopt, sightings.error};

    Result<std::vector<Occasion>> occasions =
        request.occasionsFile
            ? readOccasionsFile(*request.occasionsFile)
            : binsOverSightings(request.every.value_or(Every{}), request.from, request.to,
                                *sightings.value, request.options.scope);
    if (!occasions.value) return {std::nullopt, occasions.error};

    HistoriesWritten written;
    written.histories =
        buildHistories(*sightings.value, std::move(*occasions.value), request.options);
    Result<OutputFiles> outputs = formatFiles(request, written.histories, written.zone);
    if (!outputs.value) return {std::nullopt, outputs.error};

    for (const auto& [path, text] : *outputs.value) {
        if (std::optional<std::string> error = files::writeWholeFile(path, text)) {
            // No half of a pair is left behind.
            for (const std::string& done : written.files) {
                std::error_code ignored;
                std::filesystem::remove(done, ignored);
            }
            return {std::nullopt, files::quotedPath(path) + ": cannot write: " + *error};
        }
        written.files.push_back(path);
    }
    return {std::move(written), {}};
}

}  // namespace trel::histories
