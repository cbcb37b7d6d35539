#include "annotate/AnnotationSite.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "annotate/SiteAssets.h"
#include "extract/PhotoList.h"
#include "extract/Photograph.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "files/SiteFolder.h"

namespace trel::annotate {
namespace {

namespace fs = std::filesystem;
using files::quotedPath;
using nlohmann::ordered_json;

constexpr const char* kMarker = ".trel-annotate";
constexpr const char* kDataFile = "photos.js";

std::string jsonText(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Writes `text` to `path`; returns the error line, if any.
std::optional<std::string> writeFile(const fs::path& path, std::string_view text) {
    if (auto error = files::writeWholeFile(path.string(), text)) {
        return quotedPath(path.string()) + ": " + *error;
    }
    return std::nullopt;
}

// What an earlier site holds that a new one replaces. The work done on it stays in the
// browser.
std::vector<std::string> siteParts() {
    std::vector<std::string> parts = {"photos", kDataFile};
    for (const SiteAsset& asset : siteAssets()) parts.emplace_back(asset.name);
    return parts;
}

// A print made earlier for a photograph, opened for correction: with its anchors, or
// proposals alone.
struct GivenPrint {
    Print print;
    bool anchored = true;
};

ordered_json point(double x, double y) {
    return ordered_json::array({x, y});
}

ordered_json elementsOf(const Print& print) {
    ordered_json list = ordered_json::array();
    for (std::size_t r = 0; r + kRecordSize <= print.records.size(); r += kRecordSize) {
        const double* e = &print.records[r];
        list.push_back({{"axis1", {point(e[0], e[1]), point(e[2], e[3])}},
                        {"axis2", {point(e[4], e[5]), point(e[6], e[7])}},
                        {"value", e[kValueIndex]}});
    }
    return list;
}

}  // namespace

std::string siteId(const std::vector<std::string>& absolutePaths) {
    // 64-bit FNV-1a over the paths, each ended by a zero byte so that no two run together.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::string& path : absolutePaths) {
        for (const char c : path) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
        hash *= 0x100000001b3ULL;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

SiteReport writeAnnotationSite(const std::string& folderName,
                               const std::vector<std::string>& arguments,
                               const SiteOptions& options) {
    SiteReport report;
    const fs::path folder(folderName);
    if ((report.error =
             files::prepareSiteFolder(folder, kMarker, siteParts(), "an annotation site"))) {
        return report;
    }
    std::error_code ec;
    fs::create_directory(folder / "photos", ec);
    if (ec) {
        report.error = quotedPath((folder / "photos").string()) +
                       ": cannot create the folder: " + ec.message();
        return report;
    }
    if ((report.error = writeFile(folder / kMarker,
                                  "An annotation site written by trel-compare; "
                                  "trel-compare annotate may replace it.\n"))) {
        return report;
    }

    // Proposals everywhere in the photograph: the page keeps those near the anchors once
    // they are clicked.
    extract::ExtractOptions proposing = options.extract;
    proposing.anchors.reset();
    proposing.polygon.reset();

    ordered_json shown = ordered_json::array();
    std::vector<std::string> absolutePaths;
    std::set<std::string> printNames;
    const extract::PhotoListing listing = extract::listPhotographs(arguments);
    for (const extract::ListingProblem& p : listing.problems) {
        report.refused.push_back(quotedPath(p.argument) + ": " + p.what);
    }
    for (const std::string& path : listing.photos) {
        std::optional<GivenPrint> given;
        if (!options.printsFolder.empty()) {
            const fs::path file =
                fs::path(options.printsFolder) / (fs::path(path).stem().string() + ".json");
            if (fs::exists(file, ec)) {
                files::PrintReadResult earlier =
                    files::readPrintFile(file.string(), files::Anchors::Optional);
                if (!earlier.print) {
                    report.refused.push_back(earlier.error);
                    continue;
                }
                given = GivenPrint{std::move(*earlier.print), earlier.anchored};
            }
        }
        const extract::PhotographRead read = extract::readPhotograph(path);
        if (!read.image) {
            report.refused.push_back(quotedPath(path) + ": " + read.error);
            continue;
        }
        const fs::path source = fs::absolute(path).lexically_normal();
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04zu-", shown.size() + 1);
        const std::string copy = prefix + files::safeFileName(source.filename().string());
        fs::copy_file(path, folder / "photos" / copy, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            report.refused.push_back(quotedPath(path) +
                                     ": cannot copy it into the site: " + ec.message());
            continue;
        }
        ordered_json entry = {
            {"name", source.filename().string()}, {"print", source.stem().string() + ".json"},
            {"source", source.string()},          {"href", "photos/" + copy},
            {"width", read.image->width},         {"height", read.image->height}};
        if (given && given->anchored) {
            const auto& a = given->print.anchors;
            entry["anchors"] = {point(a[0], a[1]), point(a[2], a[3]), point(a[4], a[5])};
            entry["elements"] = elementsOf(given->print);
            entry["proposals"] = ordered_json::array();
        } else {
            entry["anchors"] = ordered_json::array();
            entry["elements"] = ordered_json::array();
            const Print proposals =
                given ? given->print : extract::extractPrint(read.image->view(), proposing).print;
            entry["proposals"] = elementsOf(proposals);
            report.proposals += static_cast<std::size_t>(proposals.count());
        }
        absolutePaths.push_back(source.string());
        shown.push_back(std::move(entry));
    }
    report.photos = shown.size();

    const ordered_json data = {{"id", siteId(absolutePaths)},
                               {"anchorNames", options.anchorNames},
                               {"margin", options.extract.anchorMargin},
                               {"clearance", extract::kAnchorClearance},
                               {"photos", std::move(shown)}};
    if ((report.error =
             writeFile(folder / kDataFile,
                       "// These photographs, their proposals and prints, for annotate.js.\n"
                       "window.TREL_ANNOTATE = " +
                           jsonText(data) + ";\n"))) {
        return report;
    }
    for (const SiteAsset& asset : siteAssets()) {
        if ((report.error = writeFile(folder / asset.name, asset.content))) return report;
    }
    return report;
}

}  // namespace trel::annotate
