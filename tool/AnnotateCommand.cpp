#include "tool/AnnotateCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "annotate/AnnotationSite.h"
#include "extract/PhotoList.h"
#include "tool/NumberOptions.h"
#include "tool/PrintBundle.h"
#include "tool/PrintFile.h"
#include "tool/QuotedPath.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;

// Some photographs or entries were left out; the rest is written.
constexpr int kExitSomeLeftOut = 1;

struct AnnotateOptions {
    std::vector<std::string> photos;
    std::string site;
    std::string anchorNames = "anchor 1,anchor 2,anchor 3";
    std::string printsDir;
    annotate::SiteOptions siteOptions;
};

std::string line(const annotate::Problem& p) {
    return quotedPath(p.path) + ": " + p.what;
}

int runAnnotate(AnnotateOptions options, std::ostream& out, std::ostream& err) {
    std::vector<std::string> names;
    std::stringstream list(options.anchorNames);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    if (names.size() != 3 ||
        std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); })) {
        err << "annotate: --anchor-names must name three landmarks, \"a,b,c\"\n";
        return kExitBadInput;
    }
    std::copy(names.begin(), names.end(), options.siteOptions.anchorNames.begin());

    const extract::PhotoListing listing = extract::listPhotographs(options.photos);
    std::size_t leftOut = listing.problems.size();
    for (const extract::ListingProblem& p : listing.problems) {
        err << quotedPath(p.argument) << ": " << p.what << '\n';
    }
    std::vector<annotate::PhotoInput> photos;
    for (const std::string& photo : listing.photos) {
        annotate::PhotoInput input{photo, std::nullopt};
        if (!options.printsDir.empty()) {
            const fs::path print =
                fs::path(options.printsDir) / (fs::path(photo).stem().string() + ".json");
            std::error_code ec;
            if (fs::exists(print, ec)) {
                PrintReadResult read = readPrintFile(print.string(), Anchors::Optional);
                if (!read.print) {
                    err << read.error << '\n';
                    ++leftOut;
                    continue;
                }
                input.print = annotate::GivenPrint{std::move(*read.print), read.anchored};
            }
        }
        photos.push_back(std::move(input));
    }
    const annotate::SiteReport report =
        annotate::writeAnnotationSite(options.site, photos, options.siteOptions);
    if (report.error) {
        err << line(*report.error) << '\n';
        return kExitBadInput;
    }
    for (const annotate::Problem& p : report.refused) err << line(p) << '\n';
    leftOut += report.refused.size();
    if (report.photos == 0) {
        err << "annotate: no photograph to annotate\n";
        return kExitBadInput;
    }
    out << "wrote " << quotedPath((fs::path(options.site) / "index.html").string()) << ": "
        << report.photos << " photographs, " << report.proposals << " elements proposed\n";
    return leftOut == 0 ? kExitSuccess : kExitSomeLeftOut;
}

struct SplitOptions {
    std::string bundle;
    std::string outputDir;
};

// The photograph as the print file names it: relative to the print's folder, else absolute.
std::string imageFrom(const fs::path& outputDir, const std::string& image) {
    if (image.empty()) return image;
    const fs::path absolute = fs::absolute(image).lexically_normal();
    const fs::path relative = absolute.lexically_relative(fs::absolute(outputDir));
    return relative.empty() ? absolute.string() : relative.generic_string();
}

int runSplit(const SplitOptions& options, std::ostream& out, std::ostream& err) {
    const BundleRead read = readPrintBundle(options.bundle);
    if (read.error) {
        err << *read.error << '\n';
        return kExitBadInput;
    }
    for (const std::string& e : read.errors) err << e << '\n';
    std::error_code ec;
    fs::create_directories(options.outputDir, ec);
    if (ec || !fs::is_directory(options.outputDir, ec)) {
        err << quotedPath(options.outputDir) << ": cannot create the folder\n";
        return kExitBadInput;
    }
    std::size_t written = 0, leftOut = read.errors.size();
    for (const BundledPrint& p : read.prints) {
        const fs::path target = fs::path(options.outputDir) / p.name;
        // An existing print is somebody's work: it is never overwritten.
        if (fs::exists(fs::symlink_status(target, ec))) {
            err << quotedPath(target.string()) << ": already exists; left as it is\n";
            ++leftOut;
            continue;
        }
        if (auto error =
                writePrintFile(target.string(), p.print, imageFrom(options.outputDir, p.image))) {
            err << *error << '\n';
            ++leftOut;
            continue;
        }
        ++written;
    }
    out << "wrote " << written << " print files to " << quotedPath(options.outputDir) << '\n';
    if (written == 0 && leftOut > 0) return kExitBadInput;
    return leftOut == 0 ? kExitSuccess : kExitSomeLeftOut;
}

}  // namespace

Command addAnnotateCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "annotate",
        "Write an annotation site for photographs: click the anchors, accept or delete the "
        "proposed elements, draw missing ones, export the prints (see trel-compare split)");
    auto options = std::make_shared<AnnotateOptions>();
    app->add_option("PHOTO", options->photos, "photographs (PNG or JPEG), or folders of them")
        ->required();
    app->add_option("-o,--output", options->site,
                    "folder for the site (new, empty, or an earlier annotation site)")
        ->required();
    app->add_option("--anchor-names", options->anchorNames,
                    "the three landmarks, in the order they are clicked, \"a,b,c\"")
        ->capture_default_str();
    app->add_option("--prints", options->printsDir,
                    "folder of prints to correct, NAME.json for the photograph NAME.jpg");
    app->add_option("--margin", options->siteOptions.extract.anchorMargin,
                    "how far past the anchor triangle proposals are shown, in its mean side "
                    "lengths")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 100.0));
    app->add_flag("--light", options->siteOptions.extract.spots.light,
                  "propose light spots on a darker ground");
    return {app, [options](std::ostream& out, std::ostream& err) {
                return runAnnotate(*options, out, err);
            }};
}

Command addSplitCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "split", "Write each print of an exported prints.json as its own print file");
    auto options = std::make_shared<SplitOptions>();
    app->add_option("PRINTS", options->bundle, "the file the annotation page exported")->required();
    app->add_option("-o,--output", options->outputDir, "folder for the print files")->required();
    return {app, [options](std::ostream& out, std::ostream& err) {
                return runSplit(*options, out, err);
            }};
}

}  // namespace trel::tool
