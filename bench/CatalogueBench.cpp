// What the catalogue file and the batch buy, side by side in one run on one machine:
//   - loading 20,000 synthetic references from the catalogue file against from the folder of
//     their JSON print files (the same loader identify uses for each);
//   - a batch of 50 probes against them, as `trel-compare identify PROBES CAT --format csv`
//     runs it (loading, matching, writing), against the matching alone: the 50 identifications
//     on references already in memory, one kept Identifier.
// A plain program, not a Google Benchmark: each figure is seconds of a whole job, taken as the
// best of three runs, the batch and its matching taken in turns.
// Usage: catalogue_bench [REFERENCES [PROBES]] (default 20000 50).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue/Import.h"
#include "catalogue/References.h"
#include "files/PrintFile.h"
#include "identify/Identify.h"
#include "synth/SyntheticCatalogue.h"
#include "tool/Tool.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& job) {
    const Clock::time_point start = Clock::now();
    job();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double bestOf(int runs, const std::function<void()>& job) {
    double best = secondsOf(job);
    for (int i = 1; i < runs; ++i) best = std::min(best, secondsOf(job));
    return best;
}

void writeAll(const fs::path& folder, const std::vector<trel::Print>& prints,
              const std::string& stem) {
    fs::create_directories(folder);
    for (std::size_t i = 0; i < prints.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s-%05zu.json", stem.c_str(), i);
        if (auto error = trel::files::writePrintFile((folder / name).string(), prints[i])) {
            std::fprintf(stderr, "%s\n", error->c_str());
            std::exit(1);
        }
    }
}

trel::catalogue::References load(const std::string& path) {
    auto loaded = trel::catalogue::loadReferences(path);
    if (!loaded.value) {
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
        std::exit(1);
    }
    return std::move(loaded.value->references);
}

}  // namespace

int main(int argc, char** argv) {
    const int references = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int probes = argc > 2 ? std::atoi(argv[2]) : 50;
    const fs::path root =
        fs::temp_directory_path() / ("trel-catalogue-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);

    trel::synth::SynthOptions options;
    options.individuals = references;
    options.probes = probes;
    const trel::synth::SyntheticCatalogue synthetic = trel::synth::synthesize(options);
    writeAll(root / "references", synthetic.individuals, "ind");
    writeAll(root / "probes", synthetic.probes, "probe");
    const std::string folder = (root / "references").string();
    const std::string file = (root / "catalogue.sqlite").string();
    if (auto imported = trel::catalogue::importCatalogue(folder, file); !imported.value) {
        std::fprintf(stderr, "%s\n", imported.error.c_str());
        return 1;
    }

    // Warm: both read from the page cache, as a second run of the tool would.
    const double fromFolder = bestOf(3, [&] { load(folder); });
    const double fromFile = bestOf(3, [&] { load(file); });

    // The whole batch, as the tool runs it, output into memory.
    const std::vector<std::string> args = {"trel-compare", "identify", (root / "probes").string(),
                                           file,           "--format", "csv"};
    std::vector<const char*> argv2;
    for (const std::string& a : args) argv2.push_back(a.c_str());
    std::size_t rows = 0;
    const auto runBatch = [&] {
        std::ostringstream out, err;
        if (trel::tool::runTool(static_cast<int>(argv2.size()), argv2.data(), out, err) != 0) {
            std::fprintf(stderr, "%s", err.str().c_str());
            std::exit(1);
        }
        const std::string text = out.str();
        rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };

    // The matching alone: the same identifications on references already in memory.
    const trel::catalogue::References loaded = load(file);
    const std::vector<trel::PrintView> views = loaded.views();
    trel::identify::Identifier identifier;
    const auto runMatching = [&] {
        for (const trel::Print& probe : synthetic.probes) {
            identifier.identify(trel::MatchSettings{}, probe.view(), views);
        }
    };
    // Taken in turns, so that a busy spell of the machine weighs on both alike.
    double batch = secondsOf(runBatch), matching = secondsOf(runMatching);
    for (int i = 1; i < 3; ++i) {
        batch = std::min(batch, secondsOf(runBatch));
        matching = std::min(matching, secondsOf(runMatching));
    }
    fs::remove_all(root);

    std::printf("catalogue_bench: %d references, %d probes, %u threads\n", references, probes,
                identifier.threads());
    std::printf("  load from the folder of JSON files   %8.3f s\n", fromFolder);
    std::printf("  load from the catalogue file         %8.3f s   %.1fx faster\n", fromFile,
                fromFolder / fromFile);
    std::printf("  batch of %d probes (load, match, CSV) %7.3f s   %zu rows\n", probes, batch,
                rows);
    std::printf("  %d identifications, matching alone   %7.3f s   batch / matching %.3f\n", probes,
                matching, batch / matching);
    std::printf(
        "  %d runs from the folder, estimated   %8.3f s   (%d x the folder load + matching)\n",
        probes, probes * fromFolder + matching, probes);
    return 0;
}
