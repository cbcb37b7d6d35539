#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <string>

#include "files/FileText.h"
#include "render/Pixels.h"
#include "render/PngPicture.h"

namespace trel::render::pixels {
namespace {

struct ObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// librsvg's messages may span lines; ours are one.
std::string oneLine(const std::string& what) {
    std::string line = what;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

cairo_status_t appendBytes(void* png, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(png)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<std::string> writeSurfaceAsPng(cairo_surface_t* surface, const std::string& path) {
    std::string png;
    const cairo_status_t encoded = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    if (encoded != CAIRO_STATUS_SUCCESS) return oneLine(cairo_status_to_string(encoded));
    // Whole or not at all: a full disk leaves no truncated picture.
    return files::writeWholeFile(path, png);
}

std::optional<std::string> writeSvgAsPng(const std::string& svg, const std::string& path) {
    GError* rawError = nullptr;
    const std::unique_ptr<RsvgHandle, ObjectDeleter> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(svg.data()), svg.size(), &rawError));
    const std::unique_ptr<GError, ErrorDeleter> error(rawError);
    if (!handle) {
        return oneLine(std::string("librsvg cannot draw it: ") +
                       (error ? error->message : "not SVG"));
    }
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) ||
        !(width >= 1 && height >= 1 && width <= kMaxPicturePixels && height <= kMaxPicturePixels)) {
        return oneLine("the picture must be 1 to " + std::to_string(kMaxPicturePixels) +
                       " pixels wide and high");
    }
    const int w = static_cast<int>(std::ceil(width)), h = static_cast<int>(std::ceil(height));
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    const std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    const RsvgRectangle viewport{0, 0, width, height};
    GError* rawRenderError = nullptr;
    const bool drawn =
        rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &rawRenderError);
    const std::unique_ptr<GError, ErrorDeleter> renderError(rawRenderError);
    if (!drawn) {
        return oneLine(std::string("librsvg cannot draw it: ") +
                       (renderError ? renderError->message : "librsvg failed"));
    }
    return writeSurfaceAsPng(surface.get(), path);
}

}  // namespace trel::render::pixels
