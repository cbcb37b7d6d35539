#include "files/SiteFolder.h"

#include <system_error>

#include "files/QuotedPath.h"

namespace trel::files {

namespace fs = std::filesystem;

std::optional<std::string> prepareSiteFolder(const fs::path& folder, std::string_view marker,
                                             const std::vector<std::string>& parts,
                                             std::string_view what) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) {
        fs::create_directories(folder, ec);
        if (ec) return quotedPath(folder.string()) + ": cannot create the folder: " + ec.message();
        return std::nullopt;
    }
    if (!fs::is_directory(status)) return quotedPath(folder.string()) + ": not a folder";
    const bool empty = fs::is_empty(folder, ec);
    if (ec) return quotedPath(folder.string()) + ": " + ec.message();
    if (empty) return std::nullopt;
    // The marker must be the file an earlier site wrote, not a link planted to steer a write.
    if (!fs::is_regular_file(fs::symlink_status(folder / marker, ec))) {
        return quotedPath(folder.string()) + ": holds files that are not " + std::string(what) +
               "; give an empty or new folder";
    }
    // An earlier site: its parts go, so that nothing of another one is left behind.
    for (const std::string& part : parts) {
        fs::remove_all(folder / part, ec);
        if (ec) break;
    }
    if (ec) {
        return quotedPath(folder.string()) + ": cannot replace the earlier site: " + ec.message();
    }
    return std::nullopt;
}

std::string safeFileName(std::string name) {
    for (char& c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!kept) c = '_';
    }
    return name;
}

}  // namespace trel::files
