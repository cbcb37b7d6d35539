#include "synth/SyntheticFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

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

// "ind-007.json": numbered from 0, padded to the widest number (at least `minDigits`).
std::string numberedName(const char* stem, std::size_t index, std::size_t count,
                         std::size_t minDigits) {
    const std::size_t digits =
        std::max(minDigits, std::to_string(count == 0 ? 0 : count - 1).size());
    std::string number = std::to_string(index);
    number.insert(0, digits - std::min(digits, number.size()), '0');
    return std::string(stem) + number + ".json";
}

// What synth writes into its folder; everything else there is left alone.
constexpr const char* kParts[] = {"references", "probes", "truth.json"};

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

// Writes every file of the catalogue into `folder`, with photographs if `photos`. Returns the
// error line of the first file that could not be written, if any.
std::optional<std::string> writeCatalogue(const synth::SyntheticCatalogue& catalogue,
                                          const fs::path& folder, bool photos, std::uint64_t seed,
                                          const PhotoRealism& realism) {
    std::error_code ec;
    for (const char* sub : {"references", "probes"}) {
        if (!fs::create_directory(folder / sub, ec)) {
            return files::quotedPath((folder / sub).string()) +
                   ": cannot create the folder: " + ec.message();
        }
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < catalogue.individuals.size(); ++i) {
        names.push_back("references/" + numberedName("ind-", i, catalogue.individuals.size(), 3));
        if (auto error = writeSynthPrint(folder, names.back(), catalogue.individuals[i], photos,
                                         photoSeed(seed, i, false), realism)) {
            return error;
        }
    }
    std::string truth = "[\n";
    for (std::size_t i = 0; i < catalogue.probes.size(); ++i) {
        const std::string name = "probes/" + numberedName("probe-", i, catalogue.probes.size(), 2);
        if (auto error = writeSynthPrint(folder, name, catalogue.probes[i], photos,
                                         photoSeed(seed, i, true), realism)) {
            return error;
        }
        const nlohmann::ordered_json entry = {{"probe", name},
                                              {"individual", names[catalogue.truth[i]]}};
        truth += "  " + entry.dump() + (i + 1 < catalogue.probes.size() ? ",\n" : "\n");
    }
    truth += "]\n";
    const fs::path truthPath = folder / "truth.json";
    if (auto error = files::writeWholeFile(truthPath.string(), truth)) {
        return files::quotedPath(truthPath.string()) + ": " + *error;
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
        if (!ec) fs::rename(staging / part, root / part, ec);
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
    // A photograph too large to draw is refused before anything is written, not after half the
    // files.
    if (photos) {
        for (const std::vector<Print>* prints : {&catalogue.individuals, &catalogue.probes}) {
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
            writeCatalogue(catalogue, *staging, photos, seed, realism)) {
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
