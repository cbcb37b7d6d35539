#include "tool/RenderCommand.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "match/ComparePrints.h"
#include "render/MatchSvg.h"
#include "tool/PrintFile.h"
#include "tool/PrintPair.h"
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
    const Comparison match =
        comparePrints(options.settings, prints->reference.view(), prints->probe.view());
    const std::string title =
        "reference " + std::filesystem::path(options.referencePath).filename().string() +
        ", probe " + std::filesystem::path(options.probePath).filename().string();

    std::ofstream file(options.outputPath, std::ios::binary | std::ios::trunc);
    file << matchSvg(match, title);
    file.close();
    if (!file) {
        err << options.outputPath << ": cannot write the picture\n";
        return kExitBadInput;
    }
    out << "score " << match.score << ", " << match.pairs.size() << " pairs; wrote "
        << options.outputPath << '\n';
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
