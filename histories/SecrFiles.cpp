#include "histories/SecrFiles.h"

#include <cstdio>

namespace trel::histories {
namespace {

bool isPlainWord(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// A field of a whitespace-separated file as read.table reads it back.
std::string field(std::string_view text) {
    if (isPlainWord(text)) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Millimetres: finer than any position a photograph's GPS gives.
std::string metres(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

Result<SecrFiles> secrFiles(const Histories& histories, const FileHeader& header,
                            const std::string& session) {
    if (histories.sites.empty()) {
        return {std::nullopt, "secr: no counted encounter has a site, so there is no detector"};
    }
    std::vector<LatLon> positions;
    for (const auto& [site, position] : histories.sites) {
        if (position.encounters == 0) {
            return {std::nullopt, "secr: site " + catalogue::quotedValue(site) +
                                      " has no latitude and longitude on any counted encounter"};
        }
        positions.push_back({position.latitude, position.longitude});
    }
    const UtmZone zone = utmZoneOf(positions);
    auto projected = projectToUtm(zone, positions);
    if (!projected.value) return {std::nullopt, "secr: " + projected.error};

    std::string comments =
        "# " + provenanceText(histories, header) + "\n# " + summaryText(histories);
    if (histories.countedWithoutSite != 0) {
        const std::size_t n = histories.countedWithoutSite;
        comments += "; " + std::to_string(n) +
                    (n == 1 ? " encounter on an occasion has" : " encounters on an occasion have") +
                    " no site, so no detector";
    }
    comments += "\n# projection " + zone.name() + ", metres\n";

    SecrFiles files;
    files.zone = zone;
    files.captures = comments + "# Session ID Occasion Detector\n";
    for (const IndividualHistory& individual : histories.individuals) {
        for (const auto& [occasion, site] : individual.detections) {
            files.captures += field(session) + ' ' + field(individual.name) + ' ' +
                              std::to_string(occasion + 1) + ' ' + field(site) + '\n';
        }
    }
    files.detectors = comments + "# Detector X Y\n";
    std::size_t i = 0;
    for (const auto& entry : histories.sites) {
        const Metres& at = (*projected.value)[i++];
        files.detectors += field(entry.first) + ' ' + metres(at.x) + ' ' + metres(at.y) + '\n';
    }
    return {std::move(files), ""};
}

}  // namespace trel::histories
