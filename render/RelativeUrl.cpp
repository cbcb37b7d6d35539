#include <filesystem>
#include <system_error>

#include "render/Photograph.h"

namespace trel::render {

namespace fs = std::filesystem;

std::string relativeUrl(const std::string& path, const std::string& fromFolder) {
    std::error_code ec;
    const fs::path relative = fs::proximate(
        fs::absolute(path, ec), fs::absolute(fromFolder.empty() ? "." : fromFolder, ec), ec);
    std::string url;
    static const char* const kHex = "0123456789ABCDEF";
    for (const char c : relative.generic_string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (unreserved || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

}  // namespace trel::render
