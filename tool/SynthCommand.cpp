#include "tool/SynthCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "synth/SyntheticCatalogue.h"
#include "synth/SyntheticPhoto.h"
#include "tool/FileText.h"
#include "tool/NumberOptions.h"
#include "tool/PrintFile.h"
#include "tool/QuotedPath.h"
#include "tool/RealismOptions.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

struct SynthCommandOptions {
    std::string outputDir;
    SynthOptions synth;
    bool photos = false;
    PhotoRealism realism;
};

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
        error =
            quotedPath(root.string()) + ": cannot create a folder in it: " + std::strerror(errno);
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
    if (!photos) return writePrintFile(file.string(), print);
    const PhotoFrame frame = photoFrame(print, kPhotoMargin);
    const Print placed = shifted(print, frame.shiftX, frame.shiftY);
    fs::path photo = file;
    photo.replace_extension(realism.jpegQuality > 0 ? ".jpg" : ".png");
    if (auto error = writeSyntheticPhoto(photo.string(), placed, frame.width, frame.height,
                                         photoSeed, realism)) {
        return quotedPath(photo.string()) + ": " + *error;
    }
    return writePrintFile(file.string(), placed, photo.filename().string());
}

// A different texture for every photograph of a run, the same again for the same seed.
std::uint64_t photoSeed(std::uint64_t seed, std::size_t index, bool probe) {
    return seed * 0x9e3779b97f4a7c15ULL + 2 * index + (probe ? 1 : 0);
}

// Writes every file of the catalogue into `folder`, with photographs if `photos`. Returns the
// error line of the first file that could not be written, if any.
std::optional<std::string> writeCatalogue(const SyntheticCatalogue& catalogue,
                                          const fs::path& folder, bool photos, std::uint64_t seed,
                                          const PhotoRealism& realism) {
    std::error_code ec;
    for (const char* sub : {"references", "probes"}) {
        if (!fs::create_directory(folder / sub, ec)) {
            return quotedPath((folder / sub).string()) +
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
    if (auto error = writeWholeFile(truthPath.string(), truth)) {
        return quotedPath(truthPath.string()) + ": " + *error;
    }
    return std::nullopt;
}

// Moves the parts written in `staging` into `root`, the ones they replace into `retired`.
// Returns the error line of a move that failed, if any.
std::optional<std::string> replaceParts(const fs::path& staging, const fs::path& root,
                                        const fs::path& retired) {
    std::error_code ec;
    if (!fs::create_directory(retired, ec)) {
        return quotedPath(retired.string()) + ": cannot create the folder: " + ec.message();
    }
    for (const char* part : kParts) {
        std::error_code absent;
        if (fs::symlink_status(root / part, absent).type() != fs::file_type::not_found) {
            fs::rename(root / part, retired / part, ec);
        }
        if (!ec) fs::rename(staging / part, root / part, ec);
        if (ec) {
            return quotedPath((root / part).string()) + ": cannot replace it: " + ec.message() +
                   "; the new catalogue is in " + quotedPath(staging.string());
        }
    }
    return std::nullopt;
}

int runSynth(const SynthCommandOptions& options, std::ostream& out, std::ostream& err) {
    const SynthOptions& o = options.synth;
    if (o.minElements > o.maxElements || o.minAxis > o.maxAxis) {
        err << "synth: --min-elements and --min-axis must not exceed their maximum\n";
        return kExitBadInput;
    }
    const fs::path root(options.outputDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        err << quotedPath(root.string()) << ": cannot create the folder: " << ec.message() << '\n';
        return kExitBadInput;
    }

    // Everything is written into a staging folder first and only then moved into place, so a
    // failed write leaves the folder as it was and a finished run leaves no file of an earlier
    // one behind.
    std::string error;
    const std::optional<fs::path> staging = makeStaging(root, error);
    if (!staging) {
        err << error << '\n';
        return kExitBadInput;
    }
    const SyntheticCatalogue catalogue = synthesize(o);
    if (const std::optional<std::string> failure =
            writeCatalogue(catalogue, *staging, options.photos, o.seed, options.realism)) {
        err << *failure << '\n';
        fs::remove_all(*staging, ec);
        return kExitBadInput;
    }
    // A failed move leaves the new catalogue in the staging folder, as its line says.
    if (const std::optional<std::string> failure =
            replaceParts(*staging, root, *staging / "replaced")) {
        err << *failure << '\n';
        return kExitBadInput;
    }
    fs::remove_all(*staging, ec);
    out << "wrote " << catalogue.individuals.size() << " references, " << catalogue.probes.size()
        << " probes" << (options.photos ? ", their photographs" : "") << " and truth.json to "
        << quotedPath(root.string()) << '\n';
    return kExitSuccess;
}

}  // namespace

Command addSynthCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "synth",
        "Write a synthetic catalogue: random individuals, probes that are known individuals "
        "seen again (moved, jittered, elements missing and extra), and the truth");
    auto options = std::make_shared<SynthCommandOptions>();
    SynthOptions& s = options->synth;
    app->add_option("-o,--output", options->outputDir,
                    "folder to write references/, probes/ and truth.json into")
        ->required();
    app->add_flag("--photos", options->photos,
                  "also draw each print as a synthetic photograph (PNG beside its file, named "
                  "by its \"image\"); the print is moved into the picture's pixels");
    addRealismOptions(*app, options->realism);
    app->add_option("--seed", s.seed, "seed of the random numbers; the same seed, the same files")
        ->capture_default_str()
        ->check(aCount());
    app->add_option("--individuals", s.individuals, "individuals in the catalogue")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(1, 1000000));
    app->add_option("--probes", s.probes, "probes, each a random individual seen again")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0, 1000000));
    app->add_option("--min-elements", s.minElements, "fewest elements of an individual")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(1, 80));
    app->add_option("--max-elements", s.maxElements, "most elements of an individual")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(1, 80));
    app->add_option("--frame", s.frame, "individuals lie in the square [0, frame]^2")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(50.0, 1e6));
    app->add_option("--min-spacing", s.minSpacing, "least distance between two element centres")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--min-axis", s.minAxis, "shortest first axis of an element")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.01, 1e6));
    app->add_option("--max-axis", s.maxAxis, "longest first axis of an element")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.01, 1e6));
    app->add_option("--max-rotation", s.maxRotationDegrees, "largest rotation of a probe, degrees")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 180.0));
    app->add_option("--max-scale-change", s.maxScaleChange,
                    "a probe's scale lies in [1 - x, 1 + x]")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 0.9));
    app->add_option("--max-shear", s.maxShear, "largest shear of a probe")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1.0));
    app->add_option("--max-shift", s.maxShift, "largest shift of a probe along x and along y")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--jitter", s.jitter,
                    "standard deviation of the noise on every probe coordinate")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--value-jitter", s.valueJitter, "standard deviation of the noise on values")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--missing", s.missing, "chance that an element is missing from a probe")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1.0));
    app->add_option("--extra", s.extra, "extra elements in a probe, as a share of the individual's")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1.0));

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runSynth(*options, out, err);
            }};
}

}  // namespace trel::tool
