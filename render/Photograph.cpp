#include "render/Photograph.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace trel::render {
namespace {

namespace fs = std::filesystem;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

// The image's size and its format's first MIME type, or the error line.
struct ImageInfo {
    int width = 0, height = 0;
    std::string mimeType;
    std::string error;
};

ImageInfo imageInfo(const std::string& path) {
    ImageInfo info;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        info.error = fs::exists(path, ec) ? "not a regular file" : std::strerror(ENOENT);
        return info;
    }
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &info.width, &info.height);
    if (format == nullptr || info.width <= 0 || info.height <= 0) {
        info.error = "not an image that can be read";
        return info;
    }
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> types(
        gdk_pixbuf_format_get_mime_types(format), g_strfreev);
    info.mimeType = types && types.get()[0] != nullptr ? types.get()[0] : "image/png";
    return info;
}

}  // namespace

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

PhotographRead linkedPhotograph(const std::string& path, const std::string& fromFolder) {
    const ImageInfo info = imageInfo(path);
    if (!info.error.empty()) return {std::nullopt, info.error};
    return {Photo{relativeUrl(path, fromFolder), static_cast<double>(info.width),
                  static_cast<double>(info.height)},
            {}};
}

PhotographRead embeddedPhotograph(const std::string& path) {
    const ImageInfo info = imageInfo(path);
    if (!info.error.empty()) return {std::nullopt, info.error};
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (!file && !file.eof()) return {std::nullopt, "cannot be read"};
    const std::unique_ptr<gchar, GFreeDeleter> base64(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return {Photo{"data:" + info.mimeType + ";base64," + base64.get(),
                  static_cast<double>(info.width), static_cast<double>(info.height)},
            {}};
}

}  // namespace trel::render
