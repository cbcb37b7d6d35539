#include "tool/SynthCommand.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "synth/SyntheticCatalogue.h"
#include "tool/PrintFile.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

struct SynthCommandOptions {
    std::string outputDir;
    SynthOptions synth;
};

// "ind-007.json": numbered from 0, padded to the widest number (at least `minDigits`).
std::string numberedName(const char* stem, std::size_t index, std::size_t count,
                         std::size_t minDigits) {
    const std::size_t digits =
        std::max(minDigits, std::to_string(count == 0 ? 0 : count - 1).size());
    std::string number = std::to_string(index);
    number.insert(0, digits - std::min(digits, number.size()), '0');
    return std::string(stem) + number + ".json";
}

int runSynth(const SynthCommandOptions& options, std::ostream& out, std::ostream& err) {
    const SynthOptions& o = options.synth;
    if (o.minElements > o.maxElements || o.minAxis > o.maxAxis) {
        err << "synth: --min-elements and --min-axis must not exceed their maximum\n";
        return kExitBadInput;
    }
    const fs::path root(options.outputDir);
    std::error_code ec;
    for (const char* sub : {"references", "probes"}) {
        fs::create_directories(root / sub, ec);
        if (ec) {
            err << (root / sub).string() << ": cannot create the folder: " << ec.message() << '\n';
            return kExitBadInput;
        }
    }

    const SyntheticCatalogue catalogue = synthesize(o);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < catalogue.individuals.size(); ++i) {
        names.push_back("references/" + numberedName("ind-", i, catalogue.individuals.size(), 3));
        if (auto error = writePrintFile((root / names.back()).string(), catalogue.individuals[i])) {
            err << *error << '\n';
            return kExitBadInput;
        }
    }
    nlohmann::ordered_json truth = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < catalogue.probes.size(); ++i) {
        const std::string name = "probes/" + numberedName("probe-", i, catalogue.probes.size(), 2);
        if (auto error = writePrintFile((root / name).string(), catalogue.probes[i])) {
            err << *error << '\n';
            return kExitBadInput;
        }
        truth.push_back({{"probe", name}, {"individual", names[catalogue.truth[i]]}});
    }
    std::ofstream truthFile(root / "truth.json", std::ios::binary | std::ios::trunc);
    truthFile << "[\n";
    for (std::size_t i = 0; i < truth.size(); ++i) {
        truthFile << "  " << truth[i].dump() << (i + 1 < truth.size() ? ",\n" : "\n");
    }
    truthFile << "]\n";
    truthFile.close();
    if (!truthFile) {
        err << (root / "truth.json").string() << ": cannot write the file\n";
        return kExitBadInput;
    }
    out << "wrote " << catalogue.individuals.size() << " references, " << catalogue.probes.size()
        << " probes and truth.json to " << root.string() << '\n';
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
    app->add_option("--seed", s.seed, "seed of the random numbers; the same seed, the same files")
        ->capture_default_str();
    app->add_option("--individuals", s.individuals, "individuals in the catalogue")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app->add_option("--probes", s.probes, "probes, each a random individual seen again")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000000));
    app->add_option("--min-elements", s.minElements, "fewest elements of an individual")
        ->capture_default_str()
        ->check(CLI::Range(1, 80));
    app->add_option("--max-elements", s.maxElements, "most elements of an individual")
        ->capture_default_str()
        ->check(CLI::Range(1, 80));
    app->add_option("--frame", s.frame, "individuals lie in the square [0, frame]^2")
        ->capture_default_str()
        ->check(CLI::Range(50.0, 1e6));
    app->add_option("--min-spacing", s.minSpacing, "least distance between two element centres")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--min-axis", s.minAxis, "shortest first axis of an element")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 1e6));
    app->add_option("--max-axis", s.maxAxis, "longest first axis of an element")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 1e6));
    app->add_option("--max-rotation", s.maxRotationDegrees, "largest rotation of a probe, degrees")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 180.0));
    app->add_option("--max-scale-change", s.maxScaleChange,
                    "a probe's scale lies in [1 - x, 1 + x]")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.9));
    app->add_option("--max-shear", s.maxShear, "largest shear of a probe")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));
    app->add_option("--max-shift", s.maxShift, "largest shift of a probe along x and along y")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--jitter", s.jitter,
                    "standard deviation of the noise on every probe coordinate")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--value-jitter", s.valueJitter, "standard deviation of the noise on values")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1e6));
    app->add_option("--missing", s.missing, "chance that an element is missing from a probe")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));
    app->add_option("--extra", s.extra, "extra elements in a probe, as a share of the individual's")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runSynth(*options, out, err);
            }};
}

}  // namespace trel::tool
