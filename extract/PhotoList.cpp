#include "extract/PhotoList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace trel::extract {
namespace {

namespace fs = std::filesystem;

bool photoName(const fs::path& name) {
    std::string extension = name.extension().string();
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

}  // namespace

PhotoListing listPhotographs(const std::vector<std::string>& arguments) {
    PhotoListing listing;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(argument, ec))) {
            listing.photos.push_back(argument);
            continue;
        }
        std::vector<std::string> found;
        for (fs::directory_iterator it(argument, ec), end; !ec && it != end; it.increment(ec)) {
            // Links are listed too, so that one leading out of the folder is refused aloud.
            if (photoName(it->path().filename()) && !it->is_directory(ec)) {
                found.push_back(it->path().string());
            }
        }
        if (ec) {
            listing.problems.push_back({argument, "cannot list the folder: " + ec.message()});
            continue;
        }
        if (found.empty())
            listing.problems.push_back({argument, "no PNG or JPEG photographs in it"});
        std::sort(found.begin(), found.end());
        listing.photos.insert(listing.photos.end(), found.begin(), found.end());
    }
    return listing;
}

}  // namespace trel::extract
