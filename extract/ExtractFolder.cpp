#include "extract/ExtractFolder.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "extract/PhotoList.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"

namespace trel::extract {
namespace {

namespace fs = std::filesystem;
using files::quotedPath;

// The photograph as the print file names it: relative to the print's folder, else absolute.
std::string imageFrom(const fs::path& folder, const std::string& photo) {
    const fs::path absolute = fs::absolute(photo).lexically_normal();
    const fs::path relative = absolute.lexically_relative(fs::absolute(folder));
    return relative.empty() ? absolute.string() : relative.generic_string();
}

}  // namespace

FolderRun extractIntoFolder(const std::vector<std::string>& arguments, const std::string& folder,
                            const ExtractOptions& options) {
    FolderRun run;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        run.error = quotedPath(folder) + ": cannot create the folder";
        return run;
    }
    const PhotoListing listing = listPhotographs(arguments);
    for (const ListingProblem& p : listing.problems) {
        run.refused.push_back(quotedPath(p.argument) + ": " + p.what);
    }
    std::set<std::string> names;
    for (const std::string& photo : listing.photos) {
        const std::string name = fs::path(photo).stem().string() + ".json";
        const fs::path target = fs::path(folder) / name;
        if (!names.insert(name).second) {
            run.refused.push_back(quotedPath(photo) +
                                  ": another photograph of the same name is written to " +
                                  quotedPath(target.string()) + "; extract it into another folder");
            continue;
        }
        const ExtractRead read = extractPhotograph(photo, options);
        if (!read.extraction) {
            run.refused.push_back(quotedPath(photo) + ": " + read.error);
            continue;
        }
        const Extraction& e = *read.extraction;
        if (auto error = files::writePrintFile(target.string(), e.print, imageFrom(folder, photo),
                                               e.anchored)) {
            run.refused.push_back(*error);
            continue;
        }
        WrittenPrint written{target.string(), e.print.count(), e.anchored, {}};
        std::copy(std::begin(e.leftOut), std::end(e.leftOut), written.leftOut);
        run.written.push_back(written);
    }
    return run;
}

}  // namespace trel::extract
