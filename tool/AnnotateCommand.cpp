#include "tool/AnnotateCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "annotate/AnnotationSite.h"
#include "files/PrintBundle.h"
#include "files/QuotedPath.h"
#include "tool/NumberOptions.h"
#include "tool/PhotoModule.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using files::quotedPath;

// Some photographs or entries were left out; the rest is written.
constexpr int kExitSomeLeftOut = 1;

struct AnnotateOptions {
    std::vector<std::string> photos;
    std::string site;
    std::string anchorNames = "anchor 1,anchor 2,anchor 3";
    annotate::SiteOptions siteOptions;
};

int runAnnotate(AnnotateOptions options, std::ostream& out, std::ostream& err) {
    if (!photoModuleReady("annotate", err)) return kExitBadInput;
    std::vector<std::string> names;
    std::stringstream list(options.anchorNames);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    if (names.size() != 3 ||
        std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); })) {
        err << "annotate: --anchor-names must name three landmarks, \"a,b,c\"\n";
        return kExitBadInput;
    }
    std::copy(names.begin(), names.end(), options.siteOptions.anchorNames.begin());
    const annotate::SiteReport report =
        annotate::writeAnnotationSite(options.site, options.photos, options.siteOptions);
    if (report.error) {
        err << *report.error << '\n';
        return kExitBadInput;
    }
    for (const std::string& line : report.refused) err << line << '\n';
    if (report.photos == 0) {
        err << "annotate: no photograph to annotate\n";
        return kExitBadInput;
    }
    out << "wrote " << quotedPath((fs::path(options.site) / "index.html").string()) << ": "
        << report.photos << " photographs, " << report.proposals << " elements proposed\n";
    return report.refused.empty() ? kExitSuccess : kExitSomeLeftOut;
}

struct SplitOptions {
    std::string bundle;
    std::string outputDir;
};

int runSplit(const SplitOptions& options, std::ostream& out, std::ostream& err) {
    const files::BundleRead read = files::readPrintBundle(options.bundle);
    if (read.error) {
        err << *read.error << '\n';
        return kExitBadInput;
    }
    const files::BundleWrite write = files::writeBundledPrints(read.prints, options.outputDir);
    for (const std::string& e : read.errors) err << e << '\n';
    for (const std::string& e : write.errors) err << e << '\n';
    const std::size_t written = write.written;
    const std::size_t leftOut = read.errors.size() + write.errors.size();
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
    app->add_option("--prints", options->siteOptions.printsFolder,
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
