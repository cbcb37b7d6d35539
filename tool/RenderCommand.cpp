#include "tool/RenderCommand.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/PrintPair.h"
#include "files/QuotedPath.h"
#include "match/ComparePrints.h"
#include "render/MatchSvg.h"
#include "render/Photograph.h"
#include "render/PngPicture.h"
#include "tool/NumberOptions.h"
#include "tool/PhotoModule.h"
#include "tool/SettingsOptions.h"
#include "tool/WatchedRun.h"

namespace trel::tool {

using files::PrintPair;
using files::quotedPath;
using files::readPrintPair;
using files::writeWholeFile;

namespace {

namespace fs = std::filesystem;

// Automatic has no name on the command line; it is what remains when --layout is not given.
enum class Layout { Automatic, Aligned, SideBySide };

struct RenderOptions {
    std::string referencePath;
    std::string probePath;
    std::string outputPath;
    Layout layout = Layout::Automatic;
    double width = 0;
    MatchSettings settings;
    unsigned threads = 0;
    double timeout = 0;
};

// The length is tested first because the subtraction would wrap for a text shorter than the
// suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The photograph at `path` for the picture: embedded in a PNG's SVG, linked from an SVG file.
std::optional<render::Photo> photoFor(const std::string& path, bool png,
                                      const std::string& outputPath, std::ostream& err) {
    if (path.empty()) return render::Photo{};
    const render::PhotographRead read =
        png ? render::embeddedPhotograph(path)
            : render::linkedPhotograph(path, fs::path(outputPath).parent_path().string());
    if (!read.photo) {
        err << quotedPath(path) << ": " << read.error << " (the print's photograph)\n";
        return std::nullopt;
    }
    return read.photo;
}

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    const bool png = endsWith(options.outputPath, ".png") || endsWith(options.outputPath, ".PNG");
    const std::optional<PrintPair> prints =
        readPrintPair(options.referencePath, options.probePath, err);
    if (!prints) return kExitBadInput;
    const bool photographs = !prints->referenceImage.empty() || !prints->probeImage.empty();
    if ((png || photographs) && !photoModuleReady("render", err)) return kExitBadInput;
    const PrintView probeView = prints->probe.view();
    WatchedRun watch(err);
    const Comparison match = comparePrints(options.settings, prints->reference.view(), probeView,
                                           watch.compareOptions(options.timeout, options.threads));
    if (std::optional<int> status = givenUp(match, watch, options.timeout, err)) return *status;

    // Side by side needs the probe's photograph to say more than the aligned picture does.
    const bool sideBySide = options.layout == Layout::SideBySide ||
                            (options.layout == Layout::Automatic && !prints->probeImage.empty() &&
                             !prints->referenceImage.empty());
    render::PictureOptions picture;
    picture.title = "reference " + quotedPath(fs::path(options.referencePath).filename().string()) +
                    ", probe " + quotedPath(fs::path(options.probePath).filename().string());
    picture.width = options.width;
    const std::optional<render::Photo> referencePhoto =
        photoFor(prints->referenceImage, png, options.outputPath, err);
    const std::optional<render::Photo> probePhoto =
        sideBySide ? photoFor(prints->probeImage, png, options.outputPath, err) : render::Photo{};
    if (!referencePhoto || !probePhoto) return kExitBadInput;
    picture.referencePhoto = *referencePhoto;
    picture.probePhoto = *probePhoto;
    const std::string svg = sideBySide ? render::sideBySideSvg(match, probeView, picture)
                                       : render::matchSvg(match, picture);

    if (watch.stopRequested()) {
        err << "interrupted; nothing written\n";
        return kExitInterrupted;
    }
    const std::optional<std::string> error = png ? render::writeSvgAsPng(svg, options.outputPath)
                                                 : writeWholeFile(options.outputPath, svg);
    if (error) {
        err << quotedPath(options.outputPath) << ": cannot write the picture: " << *error << '\n';
        return kExitBadInput;
    }
    out << "score " << match.score << ", " << match.pairs.size() << " pairs; wrote "
        << quotedPath(options.outputPath) << '\n';
    return kExitSuccess;
}

}  // namespace

Command addRenderCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "render",
        "Draw a comparison as SVG or PNG: both prints, on their photographs where they name "
        "one, every element numbered as the pair codes number it, the pairs, the score");
    auto options = std::make_shared<RenderOptions>();
    app->add_option("REF", options->referencePath, "reference print (JSON)")->required();
    app->add_option("PROBE", options->probePath, "probe print (JSON)")->required();
    app->add_option("-o,--output", options->outputPath,
                    "the picture to write: NAME.png is rasterised, the photographs included; any "
                    "other name is SVG, which links the photographs relative to its folder")
        ->required();
    const std::map<std::string, Layout> layouts = {{"aligned", Layout::Aligned},
                                                   {"side-by-side", Layout::SideBySide}};
    app->add_option("--layout", options->layout,
                    "aligned: the probe moved onto the reference (on the reference's "
                    "photograph); side-by-side: probe | reference, pair lines crossing. "
                    "Default: side-by-side when both prints name a photograph")
        ->transform(CLI::CheckedTransformer(layouts, CLI::ignore_case));
    app->add_option("--width", options->width,
                    "width of the picture in pixels; default the photographs' own pixels, "
                    "or 800 without photographs")
        ->check(aNumber())
        ->check(CLI::Range(16.0, static_cast<double>(render::kMaxPicturePixels)));
    app->add_option("--threads", options->threads,
                    "threads for the refinement of large prints (the result is the same); 0 uses "
                    "one per hardware thread")
        ->capture_default_str()
        ->check(aCount());
    addTimeoutOption(*app, options->timeout, "then it is given up and nothing is written");
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runRender(*options, out, err);
            }};
}

}  // namespace trel::tool
