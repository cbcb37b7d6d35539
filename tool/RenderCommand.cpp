#include "tool/RenderCommand.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "match/ComparePrints.h"
#include "render/MatchSvg.h"
#include "tool/FileText.h"
#include "tool/PrintFile.h"
#include "tool/PrintPair.h"
#include "tool/QuotedPath.h"
#include "tool/SettingsOptions.h"

namespace trel::tool {
namespace {

struct RenderOptions {
    std::string referencePath;
    std::string probePath;
    std::string outputPath;
    MatchSettings settings;
};

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<PrintPair> prints =
        readPrintPair(options.referencePath, options.probePath, err);
    if (!prints) return kExitBadInput;
    const PrintFile& r = prints->reference;
    const PrintFile& p = prints->probe;
    const Comparison match =
        comparePrints(options.settings, {r.anchors.data(), r.count(), r.records.data()},
                      {p.anchors.data(), p.count(), p.records.data()});
    const std::string title =
        "reference " +
        quotedPath(std::filesystem::path(options.referencePath).filename().string()) + ", probe " +
        quotedPath(std::filesystem::path(options.probePath).filename().string());

    if (auto error = writeWholeFile(options.outputPath, matchSvg(match, title))) {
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
        "Draw a comparison as SVG: both prints aligned, the anchors, the pairs, the score");
    auto options = std::make_shared<RenderOptions>();
    app->add_option("REF", options->referencePath, "reference print (JSON)")->required();
    app->add_option("PROBE", options->probePath, "probe print (JSON)")->required();
    app->add_option("-o,--output", options->outputPath, "the SVG file to write")->required();
    addSettingsOptions(*app, options->settings);

    return {app, [options](std::ostream& out, std::ostream& err) {
                return runRender(*options, out, err);
            }};
}

}  // namespace trel::tool
