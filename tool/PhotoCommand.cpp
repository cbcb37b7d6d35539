#include "tool/PhotoCommand.h"

#include <cstdint>
#include <memory>
#include <string>

#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "synth/SyntheticPhoto.h"
#include "tool/NumberOptions.h"

namespace trel::tool {

using files::PrintReadResult;
using files::quotedPath;
using files::readPrintFile;

namespace {

// Pixels between the picture's edge and the nearest point of the print, as synth keeps them.
constexpr double kMargin = 24.0;

struct PhotoOptions {
    std::string printPath;
    std::uint64_t seed = 1;
};

int runPhoto(const PhotoOptions& options, std::ostream& out, std::ostream& err) {
    const PrintReadResult read = readPrintFile(options.printPath);
    if (!read.print) {
        err << read.error << '\n';
        return kExitBadInput;
    }
    const std::string print = quotedPath(options.printPath);
    if (read.image.empty()) {
        err << print << ": names no photograph; add \"image\": \"NAME.png\" to it\n";
        return kExitBadInput;
    }
    // The print's coordinates are the photograph's pixels: nothing may be moved to fit.
    const synth::PhotoFrame frame = synth::photoFrame(*read.print, kMargin);
    if (frame.shiftX > 0 || frame.shiftY > 0) {
        err << print << ": a point lies less than " << kMargin
            << " pixels from the top or left edge of its picture; move the print first\n";
        return kExitBadInput;
    }
    if (auto error = synth::writeSyntheticPhoto(read.image, *read.print, frame.width, frame.height,
                                                options.seed)) {
        err << quotedPath(read.image) << ": " << *error << '\n';
        return kExitBadInput;
    }
    out << "wrote " << quotedPath(read.image) << " (" << frame.width << " x " << frame.height
        << " pixels)\n";
    return kExitSuccess;
}

}  // namespace

Command addPhotoCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "photo",
        "Draw the synthetic photograph a print file names (\"image\"): its elements as dark "
        "blotches on a mottled background, its anchors as small rings");
    auto options = std::make_shared<PhotoOptions>();
    app->add_option("PRINT", options->printPath, "the print (JSON), which names its photograph")
        ->required();
    app->add_option("--seed", options->seed, "seed of the texture; the same seed, the same pixels")
        ->capture_default_str()
        ->check(aCount());
    return {app, [options](std::ostream& out, std::ostream& err) {
                return runPhoto(*options, out, err);
            }};
}

}  // namespace trel::tool
