#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "render/Pixels.h"

namespace trel::render::pixels {
namespace {

namespace fs = std::filesystem;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
struct ObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};

// A photograph file above this is embedded as a scaled copy even when it is not larger than
// kMaxEmbeddedSide: its bytes as base64 would near librsvg's limit.
constexpr std::uintmax_t kMaxEmbeddedFileBytes = std::uintmax_t{4} << 20;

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
    if (static_cast<long long>(fs::file_size(path, ec)) > kMaxPhotographBytes) {
        info.error = "larger than " + std::to_string(kMaxPhotographBytes) +
                     " bytes, the limit of a photograph";
        return info;
    }
    // The header alone: nothing is decoded yet.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &info.width, &info.height);
    if (format == nullptr || info.width <= 0 || info.height <= 0) {
        info.error = "not an image that can be read";
        return info;
    }
    if (static_cast<long long>(info.width) * info.height > kMaxPhotographPixels) {
        info.error = std::to_string(info.width) + " x " + std::to_string(info.height) +
                     " pixels, more than the " + std::to_string(kMaxPhotographPixels) +
                     " a photograph may have";
        return info;
    }
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> types(
        gdk_pixbuf_format_get_mime_types(format), g_strfreev);
    info.mimeType = types && types.get()[0] != nullptr ? types.get()[0] : "image/png";
    return info;
}

}  // namespace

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
    std::error_code ec;
    const bool large = std::max(info.width, info.height) > kMaxEmbeddedSide ||
                       fs::file_size(path, ec) > kMaxEmbeddedFileBytes;
    std::string bytes;
    std::string mimeType = info.mimeType;
    if (large) {
        // Decoded straight to the smaller size, then encoded again in memory.
        GError* rawError = nullptr;
        const std::unique_ptr<GdkPixbuf, ObjectDeleter> scaled(gdk_pixbuf_new_from_file_at_scale(
            path.c_str(), std::min(info.width, kMaxEmbeddedSide),
            std::min(info.height, kMaxEmbeddedSide), TRUE, &rawError));
        if (rawError != nullptr) g_error_free(rawError);
        if (!scaled) return {std::nullopt, "cannot be read"};
        const bool alpha = gdk_pixbuf_get_has_alpha(scaled.get()) != FALSE;
        gchar* buffer = nullptr;
        gsize size = 0;
        const gboolean saved =
            alpha
                ? gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "png", &rawError, nullptr)
                : gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "jpeg", &rawError,
                                            "quality", "90", nullptr);
        const std::unique_ptr<gchar, GFreeDeleter> owned(buffer);
        if (rawError != nullptr) g_error_free(rawError);
        if (!saved) return {std::nullopt, "cannot be scaled down"};
        bytes.assign(buffer, size);
        mimeType = alpha ? "image/png" : "image/jpeg";
    } else {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file && !file.eof()) return {std::nullopt, "cannot be read"};
    }
    const std::unique_ptr<gchar, GFreeDeleter> base64(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return {Photo{"data:" + mimeType + ";base64," + base64.get(), static_cast<double>(info.width),
                  static_cast<double>(info.height)},
            {}};
}

}  // namespace trel::render::pixels
