#include "tool/SynthCommand.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "files/QuotedPath.h"
#include "synth/SyntheticCatalogue.h"
#include "synth/SyntheticFolder.h"
#include "tool/NumberOptions.h"
#include "tool/RealismOptions.h"

namespace trel::tool {

using files::quotedPath;

namespace {

namespace fs = std::filesystem;

struct SynthCommandOptions {
    std::string outputDir;
    synth::SynthOptions synth;
    bool photos = false;
    synth::PhotoRealism realism;
};

int runSynth(const SynthCommandOptions& options, std::ostream& out, std::ostream& err) {
    const synth::SynthOptions& o = options.synth;
    if (o.minElements > o.maxElements || o.minAxis > o.maxAxis) {
        err << "synth: --min-elements and --min-axis must not exceed their maximum\n";
        return kExitBadInput;
    }
    const synth::SyntheticCatalogue catalogue = synth::synthesize(o);
    if (const std::optional<std::string> failure = synth::writeSyntheticFolder(
            catalogue, options.outputDir, options.photos, o.seed, options.realism)) {
        err << *failure << '\n';
        return kExitBadInput;
    }
    out << "wrote " << catalogue.individuals.size() << " references, " << catalogue.probes.size()
        << " probes" << (options.photos ? ", their photographs" : "") << " and truth.json to "
        << quotedPath(options.outputDir) << '\n';
    return kExitSuccess;
}

}  // namespace

Command addSynthCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "synth",
        "Write a synthetic catalogue: random individuals, probes that are known individuals "
        "seen again (moved, jittered, elements missing and extra), and the truth");
    auto options = std::make_shared<SynthCommandOptions>();
    synth::SynthOptions& s = options->synth;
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
