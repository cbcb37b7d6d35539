// Extraction measured on synthetic photographs that look taken (uneven light, blur, sensor
// noise, JPEG), in one run:
//   - recall: the share of the true elements that the extraction finds, a found element
//     counting when its centre lies within 2 pixels of the true one and each of its axes within
//     25 % of the true axis's length; spurious: the share of the extracted elements that lie
//     within 2 pixels of no true element;
//   - identification: each probe's extracted print (its anchors the true ones moved 1 to 2
//     pixels in a random direction, as a person clicking them would) against the catalogue of
//     the individuals' true prints, its top-1 rate beside that of the true probes;
//   - time per photograph of 4000 x 3000 pixels, read from its JPEG and extracted, on one core
//     (OpenCV's own threads off), the best of five.
// Two sets of probes: synth's own, and the harder ones of docs/commands.md (jitter 4, 40 %
// missing, 80 % extra elements, which also overlap more often), where the true probes' top-1
// rate is below 100 % and what the extraction keeps of it shows. The prints are synth's at
// three times its default scale, so that the shortest axes are some 5 pixels across, and the
// anchor margin wide enough to hold the frame's corners. The seed is none that the tests use.
// A plain program, not a Google Benchmark: each figure is a whole job.
// Usage: extract_bench [PROBES] [FOLDER] (default 300 per set, a fresh folder under /tmp).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "extract/Extraction.h"
#include "identify/Identify.h"
#include "render/Ellipse.h"
#include "synth/SyntheticCatalogue.h"
#include "synth/SyntheticPhoto.h"

namespace {

using namespace trel;
using namespace trel::synth;
using trel::identify::Identification;
using trel::identify::Identifier;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kScale = 3;
constexpr std::uint64_t kSeed = 424242;
constexpr double kCentreTolerance = 2.0;  // pixels
constexpr double kAxisTolerance = 0.25;   // of the true length
constexpr double kAnchorMargin = 1.2;     // mean sides past the anchor triangle

PhotoRealism fieldRealism() {
    PhotoRealism r;
    r.lighting = 0.35;
    r.blur = 1.2;
    r.noise = 4;
    r.jpegQuality = 85;
    return r;
}

struct ProbeSet {
    const char* name;
    double jitter, missing, extra;  // as synth's options, at its default scale
};

constexpr ProbeSet kSets[] = {{"synth's probes", 0.5, 0.15, 0.15},
                              {"harder probes", 4.0, 0.4, 0.8}};

SynthOptions benchOptions(std::int32_t individuals, std::int32_t probes,
                          const ProbeSet& set = kSets[0]) {
    SynthOptions o;
    o.jitter = set.jitter;
    o.missing = set.missing;
    o.extra = set.extra;
    o.seed = kSeed;
    o.individuals = individuals;
    o.probes = probes;
    o.frame *= kScale;
    o.minSpacing *= kScale;
    o.minAxis *= kScale;
    o.maxAxis *= kScale;
    o.maxShift *= kScale;
    o.jitter *= kScale;
    return o;
}

struct Axes {
    double cx, cy, longer, shorter;
};

// The axes of the ellipse that a record stands for, as the photograph shows it. A jittered
// probe's two axes are no longer square to each other, and then they are conjugate diameters of
// the ellipse drawn, not its axes: the spot on the photograph is that ellipse.
Axes axesOf(const double* r) {
    const render::Ellipse e = render::ellipseFromAxes(r);
    return {e.cx, e.cy, 2 * e.rx, 2 * e.ry};
}

// Spots narrower than this cannot be told from a crease: the harder probes' jitter squeezes
// some true ellipses into lines one or two pixels wide. Recall is also given without them.
constexpr double kNarrowest = 5.0;  // pixels, the short axis

struct Tally {
    std::size_t truth = 0, found = 0, extracted = 0, spurious = 0;
    std::size_t wideTruth = 0, wideFound = 0;  // spots at least kNarrowest across
};

double percent(std::size_t part, std::size_t whole) {
    return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Pairs each true element with the nearest extracted one within the centre tolerance (each
// extracted element used once, nearest pairs first).
void tally(const Print& truth, const Print& extracted, Tally& t) {
    std::vector<Axes> a, b;
    for (std::size_t r = 0; r < truth.records.size(); r += kRecordSize)
        a.push_back(axesOf(&truth.records[r]));
    for (std::size_t r = 0; r < extracted.records.size(); r += kRecordSize)
        b.push_back(axesOf(&extracted.records[r]));
    struct Near {
        double d;
        std::size_t i, j;
    };
    std::vector<Near> near;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            const double d = std::hypot(a[i].cx - b[j].cx, a[i].cy - b[j].cy);
            if (d <= kCentreTolerance) near.push_back({d, i, j});
        }
    std::sort(near.begin(), near.end(), [](const Near& x, const Near& y) { return x.d < y.d; });
    std::vector<bool> usedA(a.size()), usedB(b.size());
    std::size_t paired = 0;
    for (const Near& n : near) {
        if (usedA[n.i] || usedB[n.j]) continue;
        usedA[n.i] = usedB[n.j] = true;
        ++paired;
        const bool sized =
            std::fabs(b[n.j].longer - a[n.i].longer) <= kAxisTolerance * a[n.i].longer &&
            std::fabs(b[n.j].shorter - a[n.i].shorter) <= kAxisTolerance * a[n.i].shorter;
        if (sized) ++t.found;
        if (sized && a[n.i].shorter >= kNarrowest) ++t.wideFound;
    }
    t.truth += a.size();
    t.wideTruth += static_cast<std::size_t>(
        std::count_if(a.begin(), a.end(), [](const Axes& x) { return x.shorter >= kNarrowest; }));
    t.extracted += b.size();
    t.spurious += b.size() - paired;
}

double topOneRate(const std::vector<Print>& probes, const std::vector<PrintView>& catalogue,
                  const std::vector<std::size_t>& truth, Identifier& identifier) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const Identification id = identifier.identify(MatchSettings{}, probes[i].view(), catalogue);
        if (!id.ranking.empty() && id.ranking.front().referenceIndex == truth[i]) ++first;
    }
    return static_cast<double>(first) / static_cast<double>(probes.size());
}

extract::ExtractOptions optionsWithAnchors(const Print& print, double dx[3], double dy[3]) {
    extract::ExtractOptions options;
    options.anchorMargin = kAnchorMargin;
    options.anchors = std::array<extract::Point2, 3>{};
    for (std::size_t i = 0; i < 3; ++i) {
        (*options.anchors)[i] = {print.anchors[2 * i] + dx[i], print.anchors[2 * i + 1] + dy[i]};
    }
    return options;
}

double secondsPerLargePhoto(const fs::path& folder) {
    SynthOptions o = benchOptions(1, 0);
    o.frame = 2900;
    o.minAxis = 40, o.maxAxis = 110, o.minSpacing = 160;
    o.minElements = o.maxElements = 60;
    const Print print = synthesize(o).individuals[0];
    const Print placed = shifted(print, 550, 50);
    const std::string path = (folder / "large.jpg").string();
    if (auto error = writeSyntheticPhoto(path, placed, 4000, 3000, 99, fieldRealism())) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error->c_str());
        std::exit(1);
    }
    double dx[3] = {0, 0, 0}, dy[3] = {0, 0, 0};
    const extract::ExtractOptions options = optionsWithAnchors(placed, dx, dy);
    double best = 1e9;
    std::size_t elements = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const extract::ExtractRead read = extract::extractPhotograph(path, options);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!read.extraction) {
            std::fprintf(stderr, "cannot extract %s: %s\n", path.c_str(), read.error.c_str());
            std::exit(1);
        }
        elements = static_cast<std::size_t>(read.extraction->print.count());
        best = std::min(best, seconds);
    }
    std::printf("4000 x 3000 JPEG: %zu of %d elements extracted\n", elements, placed.count());
    return best;
}

// Extracts every probe of `set` from its photograph and reports the figures above.
bool measureSet(const ProbeSet& set, std::int32_t probes, const fs::path& folder,
                Identifier& identifier) {
    const SyntheticCatalogue synthetic = synthesize(benchOptions(probes, probes, set));
    std::vector<PrintView> catalogue;
    for (const Print& p : synthetic.individuals) catalogue.push_back(p.view());

    std::mt19937_64 random(kSeed + 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Tally t;
    std::vector<Print> trueProbes, extractedProbes;
    double extractSeconds = 0;
    for (std::size_t i = 0; i < synthetic.probes.size(); ++i) {
        const PhotoFrame frame = photoFrame(synthetic.probes[i], 24.0 * kScale);
        const Print placed = shifted(synthetic.probes[i], frame.shiftX, frame.shiftY);
        const std::string path = (folder / ("probe-" + std::to_string(i) + ".jpg")).string();
        if (auto error = writeSyntheticPhoto(path, placed, frame.width, frame.height, kSeed + 2 * i,
                                             fieldRealism())) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error->c_str());
            return false;
        }
        double dx[3], dy[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const double angle = 2 * 3.141592653589793 * unit(random), length = 1 + unit(random);
            dx[k] = length * std::cos(angle), dy[k] = length * std::sin(angle);
        }
        const auto start = Clock::now();
        const extract::ExtractRead read =
            extract::extractPhotograph(path, optionsWithAnchors(placed, dx, dy));
        extractSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!read.extraction) {
            std::fprintf(stderr, "cannot extract %s: %s\n", path.c_str(), read.error.c_str());
            return false;
        }
        tally(placed, read.extraction->print, t);
        trueProbes.push_back(placed);
        extractedProbes.push_back(read.extraction->print);
    }
    const double trueRate = topOneRate(trueProbes, catalogue, synthetic.truth, identifier);
    const double extractedRate =
        topOneRate(extractedProbes, catalogue, synthetic.truth, identifier);

    std::printf("%s: %d photographs against %d references (jitter %g, missing %g, extra %g)\n",
                set.name, probes, probes, set.jitter * kScale, set.missing, set.extra);
    std::printf("  recall: %.1f %% (%zu of %zu true elements)\n", percent(t.found, t.truth),
                t.found, t.truth);
    std::printf("  recall of the spots at least %g pixels across: %.1f %% (%zu of %zu)\n",
                kNarrowest, percent(t.wideFound, t.wideTruth), t.wideFound, t.wideTruth);
    std::printf("  spurious: %.1f %% (%zu of %zu extracted)\n", percent(t.spurious, t.extracted),
                t.spurious, t.extracted);
    std::printf("  top-1: true probes %.1f %%, extracted probes %.1f %%, kept %.1f %%\n",
                100 * trueRate, 100 * extractedRate, 100 * extractedRate / trueRate);
    std::printf("  time: %.3f s per photograph read and extracted\n", extractSeconds / probes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::int32_t probes = argc > 1 ? std::atoi(argv[1]) : 300;
    const fs::path folder =
        argc > 2 ? fs::path(argv[2])
                 : fs::temp_directory_path() / ("trel-extract-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    cv::setNumThreads(1);

    std::printf(
        "synth's prints x%g, seed %llu; photographs with lighting %.2f, blur %.1f, "
        "noise %.0f, JPEG %d\n",
        kScale, static_cast<unsigned long long>(kSeed), fieldRealism().lighting,
        fieldRealism().blur, fieldRealism().noise, fieldRealism().jpegQuality);
    Identifier identifier;
    for (const ProbeSet& set : kSets) {
        if (!measureSet(set, probes, folder, identifier)) return 1;
    }
    const double large = secondsPerLargePhoto(folder);
    std::printf("time: %.3f s at 4000 x 3000\n", large);
    fs::remove_all(folder);
    return 0;
}
