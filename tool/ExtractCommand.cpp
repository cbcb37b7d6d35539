#include "tool/ExtractCommand.h"

#include <memory>
#include <string>
#include <vector>

#include "extract/ExtractFolder.h"
#include "files/QuotedPath.h"
#include "tool/NumberOptions.h"
#include "tool/PhotoModule.h"

namespace trel::tool {
namespace {

using files::quotedPath;

// Some photographs were refused; the prints of the others are written.
constexpr int kExitSomeRefused = 1;

struct ExtractCommandOptions {
    std::vector<std::string> photos;
    std::string outputDir;
    std::string anchors;
    std::string region;
    extract::ExtractOptions extract;
};

constexpr const char* kReasonNames[extract::kLeftOutReasons] = {
    "too small",     "too large",          "too elongated", "too faint",
    "on the border", "outside the region", "at an anchor"};

std::string leftOutText(const extract::WrittenPrint& e) {
    std::string text;
    for (std::size_t i = 0; i < extract::kLeftOutReasons; ++i) {
        if (e.leftOut[i] == 0) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(e.leftOut[i]) + " " + kReasonNames[i];
    }
    return text.empty() ? "" : "; left out " + text;
}

int runExtract(ExtractCommandOptions options, std::ostream& out, std::ostream& err) {
    if (!photoModuleReady("extract", err)) return kExitBadInput;
    std::string problem;
    if (!options.anchors.empty()) {
        const auto points = extract::parsePoints(options.anchors, 3, problem);
        if (!points || points->size() != 3) {
            err << "extract: --anchors: " << (points ? "needs exactly three points" : problem)
                << '\n';
            return kExitBadInput;
        }
        options.extract.anchors = {(*points)[0], (*points)[1], (*points)[2]};
    }
    if (!options.region.empty()) {
        options.extract.polygon = extract::parsePoints(options.region, 3, problem);
        if (!options.extract.polygon) {
            err << "extract: --region: " << problem << '\n';
            return kExitBadInput;
        }
    }
    const extract::FolderRun run =
        extract::extractIntoFolder(options.photos, options.outputDir, options.extract);
    if (run.error) {
        err << *run.error << '\n';
        return kExitBadInput;
    }
    for (const std::string& line : run.refused) err << line << '\n';
    for (const extract::WrittenPrint& p : run.written) {
        out << "wrote " << quotedPath(p.file) << ": " << p.elements << " elements"
            << (p.anchored ? "" : " proposed, no anchors yet") << leftOutText(p) << '\n';
    }
    if (run.written.empty()) {
        err << "extract: no print written\n";
        return kExitBadInput;
    }
    return run.refused.empty() ? kExitSuccess : kExitSomeRefused;
}

}  // namespace

Command addExtractCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "extract",
        "Find the dark (or light) spots of photographs and write a print per photograph, each "
        "spot an element (its long and short axes; its contrast as the value). With --anchors "
        "the prints are complete; without, they hold proposals for trel-compare annotate");
    auto options = std::make_shared<ExtractCommandOptions>();
    extract::ExtractOptions& e = options->extract;
    extract::SpotOptions& s = e.spots;
    app->add_option("PHOTO", options->photos, "photographs (PNG or JPEG), or folders of them")
        ->required();
    app->add_option("-o,--output", options->outputDir,
                    "folder for the prints, one NAME.json per photograph NAME.jpg")
        ->required();
    app->add_option("--anchors", options->anchors,
                    "the three anchors in the photographs' pixels, \"x,y x,y x,y\"");
    app->add_option("--region", options->region,
                    "keep spots inside this polygon, \"x,y x,y x,y ...\" (pixels); by default "
                    "the anchor triangle widened by --margin, or the whole photograph");
    app->add_option("--margin", e.anchorMargin,
                    "how far past the anchor triangle spots are kept, in its mean side lengths")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 100.0));
    app->add_flag("--light", s.light, "light spots on a darker ground");
    app->add_option("--window", s.window,
                    "side in pixels of the threshold's window, well above the largest spot "
                    "(default: a tenth of the shorter side, at least 15)")
        ->check(aNumber())
        ->check(CLI::Range(3, 100001));
    app->add_option("--offset", s.thresholdOffset,
                    "grey levels below the window's mean that start a spot")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 255.0));
    app->add_option("--min-area", s.minArea, "least area of a spot, pixels")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(1.0, 1e12));
    app->add_option("--max-area", s.maxAreaShare,
                    "largest area of a spot, as a share of the photograph")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1.0));
    app->add_option("--max-elongation", s.maxElongation,
                    "largest ratio of a spot's long axis to its short one")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(1.0, 1e6));
    app->add_option("--min-contrast", s.minContrast,
                    "least contrast of a spot against its surroundings, 0 to 1")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 1.0));
    return {app, [options](std::ostream& out, std::ostream& err) {
                return runExtract(*options, out, err);
            }};
}

}  // namespace trel::tool
