#include "tool/PhotoCommand.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "synth/SyntheticPhoto.h"
#include "tool/NumberOptions.h"
#include "tool/PhotoModule.h"
#include "tool/RealismOptions.h"

namespace trel::tool {

using files::PrintReadResult;
using files::quotedPath;
using files::readPrintFile;

namespace {

namespace fs = std::filesystem;

// Pixels between the picture's edge and the nearest point of the print, as synth keeps them.
constexpr double kMargin = 24.0;

struct PhotoOptions {
    std::string printPath;
    std::string outputPath;  // given on the command line; else the print's "image"
    bool force = false;
    std::uint64_t seed = 1;
    synth::PhotoRealism realism;
};

// The name's extension in lower case: ".png", ".jpg".
std::string extensionOf(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool endsInJpeg(const fs::path& path) {
    const std::string extension = extensionOf(path);
    return extension == ".jpg" || extension == ".jpeg";
}

// The JPEG quality of a photograph named NAME.jpg when --jpeg-quality does not give one.
constexpr int kDefaultJpegQuality = 90;

// Returns true iff `path` lies inside `folder`, links followed as far as they exist.
bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path inside = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path root = fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, ec), ec);
    const fs::path relative = inside.lexically_relative(root);
    return !ec && !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Why the photograph may not be written at `target`, or "".
std::string targetProblem(const PhotoOptions& options, const fs::path& target) {
    if (extensionOf(target) != ".png" && !endsInJpeg(target)) {
        return "is not a .png or .jpg name; a photograph is written as PNG or JPEG";
    }
    if (options.realism.jpegQuality > 0 && !endsInJpeg(target)) {
        return "is not a .jpg name; --jpeg-quality writes JPEG";
    }
    std::error_code ec;
    const fs::path printFolder = fs::path(options.printPath).parent_path();
    // A name from inside a file writes only into that file's folder.
    if (options.outputPath.empty() && !isInside(target, printFolder)) {
        return "lies outside the print's folder; give -o PATH to write there";
    }
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (fs::equivalent(target, options.printPath, ec)) return "is the print file itself";
        if (!options.force) return "exists; give --force to replace it";
        if (!fs::is_regular_file(fs::symlink_status(target, ec))) {
            return "is not a regular file; nothing is written through it";
        }
    }
    return {};
}

int runPhoto(const PhotoOptions& options, std::ostream& out, std::ostream& err) {
    if (!photoModuleReady("photo", err)) return kExitBadInput;
    const PrintReadResult read = readPrintFile(options.printPath);
    if (!read.print) {
        err << read.error << '\n';
        return kExitBadInput;
    }
    const std::string print = quotedPath(options.printPath);
    if (read.image.empty() && options.outputPath.empty()) {
        err << print << ": names no photograph; add \"image\": \"NAME.png\" to it, or give -o\n";
        return kExitBadInput;
    }
    const std::string target = options.outputPath.empty() ? read.image : options.outputPath;
    if (const std::string problem = targetProblem(options, target); !problem.empty()) {
        err << quotedPath(target) << ": " << problem << '\n';
        return kExitBadInput;
    }
    // The print's coordinates are the photograph's pixels: nothing may be moved to fit.
    const synth::PhotoFrame frame = synth::photoFrame(*read.print, kMargin);
    if (frame.shiftX > 0 || frame.shiftY > 0) {
        err << print << ": a point lies less than " << kMargin
            << " pixels from the top or left edge of its picture; move the print first\n";
        return kExitBadInput;
    }
    if (frame.width > synth::kMaxPhotoPixels || frame.height > synth::kMaxPhotoPixels) {
        err << print << ": the photograph would be larger than " << synth::kMaxPhotoPixels
            << " pixels along a side; a point lies too far out\n";
        return kExitBadInput;
    }
    // The format follows the name.
    synth::PhotoRealism realism = options.realism;
    if (endsInJpeg(target) && realism.jpegQuality == 0) realism.jpegQuality = kDefaultJpegQuality;
    if (auto error = synth::writeSyntheticPhoto(target, *read.print, frame.width, frame.height,
                                                options.seed, realism)) {
        err << quotedPath(target) << ": " << *error << '\n';
        return kExitBadInput;
    }
    out << "wrote " << quotedPath(target) << " (" << frame.width << " x " << frame.height
        << " pixels)\n";
    return kExitSuccess;
}

}  // namespace

Command addPhotoCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "photo",
        "Draw the synthetic photograph a print file names (\"image\"): its elements as dark "
        "blotches on a mottled background, its anchors as small rings; JPEG for a .jpg name");
    auto options = std::make_shared<PhotoOptions>();
    app->add_option("PRINT", options->printPath, "the print (JSON), which names its photograph")
        ->required();
    app->add_option("-o,--output", options->outputPath,
                    "where to write it (PNG, or JPEG for a .jpg name), in place of the name the "
                    "print gives");
    app->add_flag("--force", options->force, "replace a file of that name");
    app->add_option("--seed", options->seed, "seed of the texture; the same seed, the same pixels")
        ->capture_default_str()
        ->check(aCount());
    addRealismOptions(*app, options->realism);
    return {app, [options](std::ostream& out, std::ostream& err) {
                return runPhoto(*options, out, err);
            }};
}

}  // namespace trel::tool
