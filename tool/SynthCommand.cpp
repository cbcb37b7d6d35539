#include "tool/SynthCommand.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/QuotedPath.h"
#include "synth/SyntheticCatalogue.h"
#include "synth/SyntheticFolder.h"
#include "tool/NumberOptions.h"
#include "tool/PhotoModule.h"
#include "tool/RealismOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::quotedPath;

namespace {

namespace fs = std::filesystem;

struct SynthCommandOptions {
    std::string outputDir;
    synth::SynthOptions synth;
    bool photos = false;
    synth::PhotoRealism realism;
    std::string encounters;  // MIN-MAX or N
    std::vector<CLI::Option*> seasonOptions;
};

// Reads "MIN-MAX" or "N" into the encounters per individual. Returns true iff it is one.
bool parseEncounters(const std::string& text, synth::SynthOptions& o) {
    const std::size_t dash = text.find('-');
    const std::string low = text.substr(0, dash);
    const std::string high = dash == std::string::npos ? low : text.substr(dash + 1);
    const auto whole = [](const std::string& t, std::int32_t& value) {
        if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::stoi(t);
        return true;
    };
    return whole(low, o.minEncounters) && whole(high, o.maxEncounters) && o.minEncounters >= 1 &&
           o.minEncounters <= o.maxEncounters;
}

int runSynth(SynthCommandOptions& options, std::ostream& out, std::ostream& err) {
    synth::SynthOptions& o = options.synth;
    if (o.minElements > o.maxElements || o.minAxis > o.maxAxis) {
        err << "synth: --min-elements and --min-axis must not exceed their maximum\n";
        return kExitBadInput;
    }
    if (!options.encounters.empty() && !parseEncounters(options.encounters, o)) {
        err << "synth: --encounters must be MIN-MAX with 1 <= MIN <= MAX, such as 1-7, or N\n";
        return kExitBadInput;
    }
    const std::size_t newProbes = synth::newProbes(o);
    if (2 * static_cast<std::size_t>(o.repeatedNew) > newProbes) {
        err << "synth: --repeat-new " << o.repeatedNew << " needs " << 2 * o.repeatedNew
            << " probes of new animals; --new-fraction gives " << newProbes << '\n';
        return kExitBadInput;
    }
    for (const CLI::Option* given : options.seasonOptions) o.season |= given->count() != 0;
    if (options.photos && !photoModuleReady("synth", err)) return kExitBadInput;

    // Ctrl-C stops the writing cleanly: the folder is left as it was.
    WatchedRun watch(err);
    const synth::SyntheticCatalogue catalogue = synth::synthesize(o);
    watch.startStage(options.photos ? "drawing" : "writing");
    const std::optional<std::string> failure =
        synth::writeSyntheticFolder(catalogue, options.outputDir, options.photos, o.seed,
                                    options.realism, {watch.progress(), watch.token()});
    watch.finishStage();
    if (failure && watch.stopRequested()) {
        err << "interrupted; nothing written to " << quotedPath(options.outputDir) << '\n';
        return kExitInterrupted;
    }
    if (failure) {
        err << *failure << '\n';
        return kExitBadInput;
    }
    std::size_t encounters = 0;
    for (const std::vector<Print>& more : catalogue.sightings) encounters += 1 + more.size();
    out << "wrote ";
    if (catalogue.season) {
        out << encounters << " encounters of " << catalogue.individuals.size() << " individuals";
    } else {
        out << catalogue.individuals.size() << " references";
    }
    out << ", " << catalogue.probes.size() << " probes";
    if (catalogue.newAnimals != 0) {
        out << " (" << newProbes << " of " << catalogue.newAnimals << " new animals)";
    }
    out << (options.photos ? ", their photographs" : "")
        << (catalogue.season ? ", references.csv, probes.csv" : "") << " and truth.json to "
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
    // Any of these makes a season: one folder per individual, manifests of dates, sites and
    // sides.
    options->seasonOptions = {
        app->add_option("--encounters", options->encounters,
                        "MIN-MAX: encounters per individual, drawn uniformly (a season)"),
        app->add_option("--new-fraction", s.newFraction,
                        "share of the probes that show animals not in the catalogue, truth "
                        "null (a season)")
            ->check(aNumber())
            ->check(CLI::Range(0.0, 1.0)),
        app->add_option("--repeat-new", s.repeatedNew,
                        "of those new animals, how many are seen twice among the probes (a "
                        "season)")
            ->check(aNumber())
            ->check(CLI::Range(0, 1000000)),
    };

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runSynth(*options, out, err);
            }};
}

}  // namespace trel::tool
