#include "synth/SyntheticFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/Csv.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "synth/SyntheticPhoto.h"

namespace trel::synth {
namespace {

namespace fs = std::filesystem;

// Pixels between a photograph's edge and the nearest point of its print, room for the blotches'
// rims and the anchor marks.
constexpr double kPhotoMargin = 24.0;

// "ind-007": numbered from 0, padded to the widest number (at least `minDigits`).
std::string numbered(const char* stem, std::size_t index, std::size_t count,
                     std::size_t minDigits) {
    const std::size_t digits =
        std::max(minDigits, std::to_string(count == 0 ? 0 : count - 1).size());
    std::string number = std::to_string(index);
    number.insert(0, digits - std::min(digits, number.size()), '0');
    return std::string(stem) + number;
}

// "ind-007.json".
std::string numberedName(const char* stem, std::size_t index, std::size_t count,
                         std::size_t minDigits) {
    return numbered(stem, index, count, minDigits) + ".json";
}

// What synth writes into its folder; everything else there is left alone.
constexpr const char* kParts[] = {"references", "probes", "truth.json", "references.csv",
                                  "probes.csv"};

// A fresh hidden folder inside `root` for writing a catalogue before it replaces the old one.
// Returns nothing, with the error line in `error`, when it cannot be made.
std::optional<fs::path> makeStaging(const fs::path& root, std::string& error) {
    std::string pattern = (root / ".synth-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = files::quotedPath(root.string()) +
                ": cannot create a folder in it: " + std::strerror(errno);
        return std::nullopt;
    }
    return fs::path(pattern);
}

// Writes `print` as the file `name` (under `folder`); with photos, first its photograph beside
// it ("ind-007.png" for "ind-007.json", ".jpg" with a JPEG quality), the print moved into the
// picture's pixels and naming it. Returns the error line, if any.
std::optional<std::string> writeSynthPrint(const fs::path& folder, const std::string& name,
                                           const Print& print, bool photos, std::uint64_t photoSeed,
                                           const PhotoRealism& realism) {
    const fs::path file = folder / name;
    if (!photos) return files::writePrintFile(file.string(), print);
    const synth::PhotoFrame frame = synth::photoFrame(print, kPhotoMargin);
    const Print placed = synth::shifted(print, frame.shiftX, frame.shiftY);
    fs::path photo = file;
    photo.replace_extension(realism.jpegQuality > 0 ? ".jpg" : ".png");
    if (auto error = synth::writeSyntheticPhoto(photo.string(), placed, frame.width, frame.height,
                                                photoSeed, realism)) {
        return files::quotedPath(photo.string()) + ": " + *error;
    }
    return files::writePrintFile(file.string(), placed, photo.filename().string());
}

// A different texture for every photograph of a run, the same again for the same seed.
std::uint64_t photoSeed(std::uint64_t seed, std::size_t index, bool probe) {
    return seed * 0x9e3779b97f4a7c15ULL + 2 * index + (probe ? 1 : 0);
}

// The manifest columns of a sighting, after the path (and the individual).
const std::vector<std::string> kRecordColumns = {"date", "site",     "latitude", "longitude",
                                                 "side", "observer", "quality"};

// The manifest record of `first` and then the sighting's columns.
std::string manifestRecord(std::vector<std::string> first, const SightingRecord& record) {
    const SyntheticSite& site = kSyntheticSites[record.site];
    char latitude[32], longitude[32];
    std::snprintf(latitude, sizeof latitude, "%.4f", site.latitude);
    std::snprintf(longitude, sizeof longitude, "%.4f", site.longitude);
    first.insert(first.end(),
                 {record.date, site.name, latitude, longitude, record.left ? "left" : "right",
                  record.observer, record.quality > 0 ? std::to_string(record.quality) : ""});
    return files::csvRecord(first);
}

// A manifest's header: `first`, then the sighting's columns.
std::string manifestHeader(std::vector<std::string> first) {
    first.insert(first.end(), kRecordColumns.begin(), kRecordColumns.end());
    return files::csvRecord(first);
}

// Writes `text` as the file `name` under `folder`. Returns the error line, if any.
std::optional<std::string> writeText(const fs::path& folder, const char* name,
                                     const std::string& text) {
    const fs::path path = folder / name;
    if (auto error = files::writeWholeFile(path.string(), text)) {
        return files::quotedPath(path.string()) + ": " + *error;
    }
    return std::nullopt;
}

// Counts the print files written, for the progress callback, and says when to stop.
class Written {
public:
    Written(const FolderProgress& watch, std::size_t total) : watch_(watch), total_(total) {}
    // One more file written. Returns true iff the writing is to stop.
    bool another() {
        ++done_;
        if (watch_.progress) watch_.progress(done_, total_);
        return watch_.stop.stop_requested();
    }

private:
    const FolderProgress& watch_;
    std::size_t total_, done_ = 0;
};

// Writes the references into `folder`/references: flat, or for a season one folder per
// individual and the manifest in `manifest`. Sets `names` to each individual as the truth
// names it. Returns the error line of the first file that could not be written, or "stopped".
std::optional<std::string> writeReferences(const synth::SyntheticCatalogue& catalogue,
                                           const fs::path& folder, bool photos, std::uint64_t seed,
                                           const PhotoRealism& realism, Written& written,
                                           std::vector<std::string>& names, std::string& manifest) {
    std::size_t mostEncounters = 1, photo = 0;
    for (const std::vector<Print>& more : catalogue.sightings)
        mostEncounters = std::max(mostEncounters, 1 + more.size());
    manifest = manifestHeader({"path", "individual"});
    std::error_code ec;
    for (std::size_t i = 0; i < catalogue.individuals.size(); ++i) {
        const std::string individual = numbered("ind-", i, catalogue.individuals.size(), 3);
        if (!catalogue.season) {
            names.push_back("references/" + individual + ".json");
            if (auto error = writeSynthPrint(folder, names.back(), catalogue.individuals[i], photos,
                                             photoSeed(seed, photo++, false), realism)) {
                return error;
            }
            if (written.another()) return "stopped";
            continue;
        }
        names.push_back(individual);
        if (!fs::create_directory(folder / "references" / individual, ec)) {
            return files::quotedPath((folder / "references" / individual).string()) +
                   ": cannot create the folder: " + ec.message();
        }
        for (std::size_t k = 0; k <= catalogue.sightings[i].size(); ++k) {
            const std::string path = individual + "/" + numberedName("enc-", k, mostEncounters, 1);
            const Print& print = k == 0 ? catalogue.individuals[i] : catalogue.sightings[i][k - 1];
            if (auto error = writeSynthPrint(folder, "references/" + path, print, photos,
                                             photoSeed(seed, photo++, false), realism)) {
                return error;
            }
            manifest += manifestRecord({path, individual}, catalogue.encounterRecords[i][k]);
            if (written.another()) return "stopped";
        }
    }
    return std::nullopt;
}

// Writes every file of the catalogue into `folder`, with photographs if `photos`. Returns the
// error line of the first file that could not be written, if any, or "stopped".
std::optional<std::string> writeCatalogue(const synth::SyntheticCatalogue& catalogue,
                                          const fs::path& folder, bool photos, std::uint64_t seed,
                                          const PhotoRealism& realism,
                                          const FolderProgress& watch) {
    std::error_code ec;
    for (const char* sub : {"references", "probes"}) {
        if (!fs::create_directory(folder / sub, ec)) {
            return files::quotedPath((folder / sub).string()) +
                   ": cannot create the folder: " + ec.message();
        }
    }
    std::size_t total = catalogue.probes.size();
    for (const std::vector<Print>& more : catalogue.sightings) total += 1 + more.size();
    Written written(watch, total);
    std::vector<std::string> names;
    std::string manifest;
    if (auto error =
            writeReferences(catalogue, folder, photos, seed, realism, written, names, manifest)) {
        return error;
    }
    std::string probeManifest = manifestHeader({"path"});
    std::string truth = "[\n";
    for (std::size_t i = 0; i < catalogue.probes.size(); ++i) {
        const std::string file = numberedName("probe-", i, catalogue.probes.size(), 2);
        const std::string name = "probes/" + file;
        if (auto error = writeSynthPrint(folder, name, catalogue.probes[i], photos,
                                         photoSeed(seed, i, true), realism)) {
            return error;
        }
        nlohmann::ordered_json entry = {{"probe", name}, {"individual", nullptr}};
        if (!catalogue.isNew(i)) {
            entry["individual"] = names[catalogue.truth[i]];
        } else {
            const std::size_t animal = catalogue.truth[i] - catalogue.individuals.size();
            entry["animal"] = numbered("new-", animal, catalogue.newAnimals, 2);
        }
        truth += "  " + entry.dump() + (i + 1 < catalogue.probes.size() ? ",\n" : "\n");
        if (catalogue.season) probeManifest += manifestRecord({name}, catalogue.probeRecords[i]);
        if (written.another()) return "stopped";
    }
    truth += "]\n";
    if (auto error = writeText(folder, "truth.json", truth)) return error;
    if (catalogue.season) {
        if (auto error = writeText(folder, "references.csv", manifest)) return error;
        if (auto error = writeText(folder, "probes.csv", probeManifest)) return error;
    }
    return std::nullopt;
}

// Moves the parts written in `staging` into `root`, the ones they replace into `retired`.
// Returns the error line of a move that failed, if any.
std::optional<std::string> replaceParts(const fs::path& staging, const fs::path& root,
                                        const fs::path& retired) {
    std::error_code ec;
    if (!fs::create_directory(retired, ec)) {
        return files::quotedPath(retired.string()) + ": cannot create the folder: " + ec.message();
    }
    for (const char* part : kParts) {
        std::error_code absent;
        if (fs::symlink_status(root / part, absent).type() != fs::file_type::not_found) {
            fs::rename(root / part, retired / part, ec);
        }
        // A part this run does not write (a season's manifests) goes with the old ones.
        const bool written =
            fs::symlink_status(staging / part, absent).type() != fs::file_type::not_found;
        if (!ec && written) fs::rename(staging / part, root / part, ec);
        if (ec) {
            return files::quotedPath((root / part).string()) +
                   ": cannot replace it: " + ec.message() + "; the new catalogue is in " +
                   files::quotedPath(staging.string());
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeSyntheticFolder(const SyntheticCatalogue& catalogue,
                                                const std::string& folder, bool photos,
                                                std::uint64_t seed, const PhotoRealism& realism) {
    return writeSyntheticFolder(catalogue, folder, photos, seed, realism, {});
}

std::optional<std::string> writeSyntheticFolder(const SyntheticCatalogue& catalogue,
                                                const std::string& folder, bool photos,
                                                std::uint64_t seed, const PhotoRealism& realism,
                                                const FolderProgress& watch) {
    // A photograph too large to draw is refused before anything is written, not after half the
    // files.
    if (photos) {
        std::vector<const std::vector<Print>*> all = {&catalogue.individuals, &catalogue.probes};
        for (const std::vector<Print>& more : catalogue.sightings) all.push_back(&more);
        for (const std::vector<Print>* prints : all) {
            for (const Print& print : *prints) {
                const PhotoFrame frame = photoFrame(print, kPhotoMargin);
                if (frame.width > kMaxPhotoPixels || frame.height > kMaxPhotoPixels) {
                    return "synth: with --photos, every print must fit a photograph of " +
                           std::to_string(kMaxPhotoPixels) +
                           " pixels along a side; lower --frame, --max-shift or "
                           "--max-scale-change";
                }
            }
        }
    }
    const fs::path root(folder);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return files::quotedPath(root.string()) + ": cannot create the folder: " + ec.message();

    // Everything is written into a staging folder first and only then moved into place, so a
    // failed write leaves the folder as it was and a finished run leaves no file of an earlier
    // one behind.
    std::string error;
    const std::optional<fs::path> staging = makeStaging(root, error);
    if (!staging) return error;
    if (std::optional<std::string> failure =
            writeCatalogue(catalogue, *staging, photos, seed, realism, watch)) {
        fs::remove_all(*staging, ec);
        return failure;
    }
    // A failed move leaves the new catalogue in the staging folder, as its line says.
    if (std::optional<std::string> failure = replaceParts(*staging, root, *staging / "replaced")) {
        return failure;
    }
    fs::remove_all(*staging, ec);
    return std::nullopt;
}

}  // namespace trel::synth
