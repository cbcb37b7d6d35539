#include "review/ReviewSite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/FileText.h"
#include "files/JsonNumber.h"
#include "files/QuotedPath.h"
#include "files/SiteFolder.h"
#include "match/ComparePrints.h"
#include "render/MatchSvg.h"
#include "render/Photograph.h"
#include "review/SiteAssets.h"

namespace trel::review {
namespace {

namespace fs = std::filesystem;
using files::jsonNumber;
using files::quotedPath;
using nlohmann::ordered_json;

// Finding this file is what permits prepareFolder to delete from a folder that is not empty.
constexpr const char* kMarker = ".trel-review";
constexpr const char* kBatchFile = "batch.js";

// "p0007-c03": the name of a candidate's pictures, in batch order.
std::string pictureStem(std::size_t probe, std::size_t candidate) {
    // Both arguments count from 0, the names from 1. The widths are minimums, so the 12345th probe
    // gives "p12345"; 48 bytes hold two 20-digit numbers with the letters around them.
    char name[48];
    std::snprintf(name, sizeof name, "p%04zu-c%02zu", probe + 1, candidate + 1);
    return name;
}

// JSON text of any bytes: what is not UTF-8 is replaced, never thrown on.
std::string jsonText(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string scoreText(double score) {
    if (std::isnan(score)) return "not a number";
    if (std::isinf(score)) return score > 0 ? "no pairs" : "-inf";
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", score);
    return text;
}

// There is no tolerance: a score that was rounded when the results were written counts as
// different. NaN is unequal even to itself and needs the second test, while equal infinities pass
// the first.
bool sameScore(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// What an earlier site holds that a new one replaces: no picture of another batch is left.
std::vector<std::string> siteParts() {
    std::vector<std::string> parts = {"pictures", "photos", kBatchFile};
    for (const SiteAsset& asset : siteAssets()) parts.emplace_back(asset.name);
    return parts;
}

std::optional<std::string> writeFile(const fs::path& path, std::string_view text) {
    // A link found where a part of the site goes is replaced, never written through.
    if (auto error = files::writeWholeFile(path.string(), text, files::AtLink::Replace)) {
        return quotedPath(path.string()) + ": " + *error;
    }
    return std::nullopt;
}

// The photographs the site shows, each copied once into photos/.
class PhotoShelf {
public:
    explicit PhotoShelf(fs::path folder) : folder_(std::move(folder)) {}

    // The photograph at `image` as a picture in pictures/ links it, copied on first use; none
    // ("" or one that cannot be shown, with a warning naming `whose`) is no photograph.
    render::Photo photo(const std::string& image, const std::string& whose,
                        std::vector<std::string>& warnings) {
        if (image.empty()) return render::Photo{};
        std::error_code ec;
        const std::string key = fs::weakly_canonical(image, ec).string();
        if (const auto known = shelved_.find(key); known != shelved_.end()) return known->second;

        render::PhotographRead read = render::linkedPhotograph(image, ".");
        std::optional<render::Photo> shown;
        if (!read.photo) {
            warnings.push_back(quotedPath(image) + ": " + read.error + " (the photograph of " +
                               whose + "); drawn without it");
        } else {
            // Numbered, so that two photographs of one name in different folders stay apart.
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%04zu-", shelved_.size() + 1);
            const std::string name =
                prefix + files::safeFileName(fs::path(image).filename().string());
            fs::copy_file(image, folder_ / "photos" / name, fs::copy_options::overwrite_existing,
                          ec);
            if (ec) {
                warnings.push_back(quotedPath(image) +
                                   ": cannot copy it into the site: " + ec.message() +
                                   " (the photograph of " + whose + "); drawn without it");
            } else {
                read.photo->href = "../photos/" + render::relativeUrl(name, "");
                shown = *read.photo;
            }
        }
        shelved_.emplace(key, shown.value_or(render::Photo{}));
        return shown.value_or(render::Photo{});
    }

private:
    fs::path folder_;
    std::map<std::string, render::Photo> shelved_;
};

// A photograph's path as the page links it, from the site's folder: the pictures link it from
// pictures/.
ordered_json pagePhoto(const render::Photo& photo) {
    constexpr std::string_view kFromPictures = "../";
    if (!photo.present() || !photo.href.starts_with(kFromPictures)) return ordered_json();
    return photo.href.substr(kFromPictures.size());
}

// The probe's elements that the comparison paired, anchors apart.
std::size_t pairedElements(const Comparison& match) {
    return static_cast<std::size_t>(
        std::count_if(match.pairs.begin(), match.pairs.end(),
                      [](const MatchPair& pair) { return pair.probeIndex >= kAnchorCount; }));
}

}  // namespace

std::optional<std::string> suggestedDecision(const ProbeReview& probe,
                                             const std::optional<double>& newAbove) {
    if (!newAbove) return probe.decision;
    // No candidate, or a best that is no number, is as far from a match as a score can be.
    if (probe.candidates.empty()) return "new";
    const double best = probe.candidates.front().score;
    return best <= *newAbove ? "match" : "new";
}

std::string batchId(const std::vector<ProbeReview>& batch) {
    // 64-bit FNV-1a over the fields, each ended by a zero byte so that no two lists run together.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    auto add = [&hash](const std::string& text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
        hash ^= 0;
        hash *= 0x100000001b3ULL;
    };
    for (const ProbeReview& probe : batch) {
        add(probe.probe);
        if (probe.individual) add("\x01" + *probe.individual);
        for (const Candidate& c : probe.candidates) {
            add(std::to_string(c.rank));
            add(c.encounter);
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

namespace {

// Every drawn candidate's comparison, by probe and candidate; none where nothing is drawn.
using Matches = std::vector<std::vector<std::optional<Comparison>>>;

// Runs the comparisons the site draws. Returns nothing iff a stop request cut them short.
std::optional<Matches> compareAll(const std::vector<ProbeReview>& batch,
                                  const MatchSettings& settings, const ReviewRun& run) {
    Matches matches(batch.size());
    for (std::size_t p = 0; p < batch.size(); ++p) {
        const ProbeReview& probe = batch[p];
        matches[p].resize(probe.candidates.size());
        for (std::size_t c = 0; c < probe.candidates.size(); ++c) {
            const Candidate& candidate = probe.candidates[c];
            if (!probe.print || !candidate.reference) continue;
            CompareOptions options;
            options.stop = run.stop;
            if (run.timeout.count() > 0) {
                options.deadline =
                    std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(run.timeout);
            }
            matches[p][c] = comparePrints(settings, candidate.reference->print.view(),
                                          probe.print->print.view(), options);
            if (run.stop.stop_requested()) return std::nullopt;
        }
    }
    return matches;
}

}  // namespace

SiteReport writeReviewSite(const std::string& folderName, const std::vector<ProbeReview>& batch,
                           const MatchSettings& settings, const ReviewRun& run,
                           const SiteOptions& site) {
    SiteReport report;
    const std::optional<Matches> matches = compareAll(batch, settings, run);
    if (!matches) {
        report.stopped = true;
        return report;
    }
    const fs::path folder(folderName);
    if ((report.error = files::prepareSiteFolder(folder, kMarker, siteParts(), "a review site"))) {
        return report;
    }
    if ((report.error = writeFile(folder / kMarker,
                                  "A review site written by trel-compare; "
                                  "trel-compare review may replace it.\n"))) {
        return report;
    }
    std::error_code ec;
    for (const char* sub : {"pictures", "photos"}) {
        fs::create_directory(folder / sub, ec);
        if (ec) {
            report.error =
                quotedPath((folder / sub).string()) + ": cannot create the folder: " + ec.message();
            return report;
        }
    }

    PhotoShelf shelf(folder);
    ordered_json probes = ordered_json::array();
    for (std::size_t p = 0; p < batch.size(); ++p) {
        const ProbeReview& probe = batch[p];
        const std::string probeName = quotedPath(probe.probe);
        const render::Photo probePhoto =
            probe.print ? shelf.photo(probe.print->image, probeName, report.warnings)
                        : render::Photo{};

        ordered_json candidates = ordered_json::array();
        for (std::size_t c = 0; c < probe.candidates.size(); ++c) {
            const Candidate& candidate = probe.candidates[c];
            ordered_json entry = {
                {"rank", candidate.rank},
                {"individual", files::utf8OrQuoted(candidate.individual)},
                {"encounter", files::utf8OrQuoted(candidate.encounter)},
                {"score", jsonNumber(candidate.score)},
                {"scoreText", scoreText(candidate.score)},
                {"pairs", candidate.pairs},
                {"margin", candidate.margin ? jsonNumber(*candidate.margin) : ordered_json()}};
            if (candidate.reverseScore) {
                entry["reverseScore"] = jsonNumber(*candidate.reverseScore);
                entry["reverseScoreText"] = scoreText(*candidate.reverseScore);
                entry["reversePairs"] = candidate.reversePairs;
            }
            ordered_json metadata = ordered_json::array();
            for (const auto& [name, value] : candidate.metadata) {
                metadata.push_back({files::utf8OrQuoted(name), files::utf8OrQuoted(value)});
            }
            entry["metadata"] = std::move(metadata);
            const std::optional<Comparison>& drawn = (*matches)[p][c];
            std::string problem = !probe.print ? "the probe cannot be shown: " + probe.problem
                                  : !candidate.reference ? candidate.problem
                                  : !drawn->finished
                                      ? "not drawn: the comparison took longer than --timeout"
                                      : "";
            if (probe.print && candidate.reference && !drawn->finished) {
                report.warnings.push_back(probeName + "'s candidate " +
                                          quotedPath(candidate.encounter) + ": " + problem);
            }
            if (problem.empty()) {
                const std::string whose =
                    probeName + "'s candidate " + quotedPath(candidate.encounter);
                const render::Photo referencePhoto = shelf.photo(
                    candidate.reference->image, quotedPath(candidate.encounter), report.warnings);
                const Comparison& match = *drawn;
                if (!sameScore(match.score, candidate.score)) {
                    report.warnings.push_back(
                        whose + ": drawn with score " + scoreText(match.score) +
                        ", the results say " + scoreText(candidate.score) +
                        " (were other settings used, or has a print changed?)");
                }
                render::PictureOptions picture;
                picture.title = "probe " + probeName + " | #" + std::to_string(candidate.rank) +
                                " " + quotedPath(candidate.individual) + " (" +
                                quotedPath(candidate.encounter) + ")";
                picture.caption = false;  // the page shows the same beside the picture
                picture.probePhoto = probePhoto;
                picture.referencePhoto = referencePhoto;
                const std::string stem = pictureStem(p, c);
                const std::string side = "pictures/" + stem + ".svg";
                const std::string aligned = "pictures/" + stem + "-aligned.svg";
                if ((report.error = writeFile(
                         folder / side,
                         render::sideBySideSvg(match, probe.print->print.view(), picture))) ||
                    (report.error =
                         writeFile(folder / aligned, render::matchSvg(match, picture)))) {
                    return report;
                }
                entry["picture"] = side;
                entry["aligned"] = aligned;
                entry["drawnScoreText"] = scoreText(match.score);
                entry["pairedElements"] = pairedElements(match);
                entry["photo"] = pagePhoto(referencePhoto);
                ++report.pictures;
            }
            entry["problem"] = problem.empty() ? ordered_json() : ordered_json(problem);
            candidates.push_back(std::move(entry));
        }
        // The other probes of the batch that this one looks like, for "looks like probe X".
        ordered_json lookAlikes = ordered_json::array();
        for (const files::ResultRow& alike : probe.lookAlikes) {
            lookAlikes.push_back({{"probe", files::utf8OrQuoted(*alike.looksLike)},
                                  {"score", jsonNumber(alike.score)},
                                  {"scoreText", scoreText(alike.score)},
                                  {"pairs", alike.pairs}});
        }
        const std::optional<std::string> suggested = suggestedDecision(probe, site.newAbove);
        // A name that is not UTF-8 is written as the tool shows it everywhere else, so that
        // decisions.csv names it as identify's own output does, not with U+FFFD.
        probes.push_back(
            {{"probe", files::utf8OrQuoted(probe.probe)},
             {"individual", probe.individual ? ordered_json(files::utf8OrQuoted(*probe.individual))
                                             : ordered_json()},
             {"problem", probe.print ? ordered_json() : ordered_json(probe.problem)},
             {"elements", probe.print ? ordered_json(probe.print->print.count()) : ordered_json()},
             {"photo", pagePhoto(probePhoto)},
             {"suggested",
              site.duplicates || !suggested ? ordered_json() : ordered_json(*suggested)},
             {"looksLike", std::move(lookAlikes)},
             {"candidates", std::move(candidates)}});
    }

    const ordered_json data = {
        {"id", batchId(batch)},
        {"kind", site.duplicates ? "duplicates" : "identify"},
        {"newAbove", site.newAbove ? jsonNumber(*site.newAbove) : ordered_json()},
        {"probes", std::move(probes)}};
    if ((report.error = writeFile(folder / kBatchFile,
                                  "// This batch's probes and candidates, for review.js.\n"
                                  "window.TREL_REVIEW = " +
                                      jsonText(data) + ";\n"))) {
        return report;
    }
    for (const SiteAsset& asset : siteAssets()) {
        if ((report.error = writeFile(folder / asset.name, asset.content))) return report;
    }
    return report;
}

}  // namespace trel::review
