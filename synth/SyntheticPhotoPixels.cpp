#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "files/FileText.h"
#include "render/Ellipse.h"
#include "render/Pixels.h"
#include "synth/Pixels.h"

namespace trel::synth::pixels {
namespace {

constexpr double kPi = 3.141592653589793;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// splitmix64's finaliser: a well-mixed 64-bit hash, so that the texture at a pixel depends on
// the seed and the pixel alone.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// In [0, 1).
double hashed(std::uint64_t seed, std::int64_t x, std::int64_t y) {
    const std::uint64_t h =
        mix(seed ^ mix(static_cast<std::uint64_t>(x) ^ mix(static_cast<std::uint64_t>(y))));
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

// Value noise: random values on a grid of `cell` pixels, smoothly interpolated between them;
// in [0, 1). The grid's values are hashed once, not at every pixel.
class ValueNoise {
public:
    ValueNoise(std::uint64_t seed, int width, int height, double cell)
        : cell_(cell),
          columns_(static_cast<std::size_t>(width / cell) + 2),
          grid_(columns_ * (static_cast<std::size_t>(height / cell) + 2)) {
        for (std::size_t i = 0; i < grid_.size(); ++i) {
            grid_[i] = hashed(seed, static_cast<std::int64_t>(i % columns_),
                              static_cast<std::int64_t>(i / columns_));
        }
    }

    // REQUIRES: 0 <= x < width, 0 <= y < height.
    double at(int x, int y) const {
        const double gx = x / cell_, gy = y / cell_;
        const double fx = std::floor(gx), fy = std::floor(gy);
        const std::size_t i =
            static_cast<std::size_t>(fy) * columns_ + static_cast<std::size_t>(fx);
        auto smooth = [](double t) { return t * t * (3 - 2 * t); };
        const double tx = smooth(gx - fx), ty = smooth(gy - fy);
        const double top = grid_[i] * (1 - tx) + grid_[i + 1] * tx;
        const double bottom = grid_[i + columns_] * (1 - tx) + grid_[i + columns_ + 1] * tx;
        return top * (1 - ty) + bottom * ty;
    }

private:
    double cell_;
    std::size_t columns_;
    std::vector<double> grid_;
};

std::uint32_t channel(double v) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A mottled, sandy grey skin: two octaves of value noise, written straight into the surface's
// pixels. The lightness moves in steps, as patches, which keeps the PNG small.
void paintBackground(cairo_surface_t* surface, std::uint64_t seed) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const ValueNoise broadNoise(seed, width, height, 90.0),
        fineNoise(seed + 1, width, height, 14.0);
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const double broad = broadNoise.at(x, y) - 0.5;
            const double fine = fineNoise.at(x, y) - 0.5;
            const double light = 6 * std::round((40 * broad + 16 * fine) / 6);
            row[x] = 0xff000000u | channel(178 + light) << 16 | channel(170 + light) << 8 |
                     channel(152 + 0.9 * light);
        }
    }
    cairo_surface_mark_dirty(surface);
}

bool finitePoints(const double* values, int count) {
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// A dark blotch filling the element's ellipse, solid inside and fading out just past its rim.
void drawBlotch(cairo_t* cr, const render::Ellipse& e, double darkness) {
    // Below half a pixel an element has no area to draw; cairo refuses a singular scale.
    const double rx = std::max(e.rx, 0.5), ry = std::max(e.ry, 0.5);
    cairo_save(cr);
    cairo_translate(cr, e.cx, e.cy);
    cairo_rotate(cr, e.degrees * kPi / 180.0);
    cairo_scale(cr, rx, ry);
    const Pattern fade(cairo_pattern_create_radial(0, 0, 0, 0, 0, 1.15));
    cairo_pattern_add_color_stop_rgba(fade.get(), 0.0, 0.16, 0.12, 0.10, darkness);
    cairo_pattern_add_color_stop_rgba(fade.get(), 0.8, 0.18, 0.14, 0.11, darkness);
    cairo_pattern_add_color_stop_rgba(fade.get(), 1.15, 0.20, 0.16, 0.12, 0.0);
    cairo_set_source(cr, fade.get());
    cairo_arc(cr, 0, 0, 1.15, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A small pale ring with a dark dot, like a marker placed on the animal.
void drawAnchor(cairo_t* cr, double x, double y) {
    cairo_set_source_rgba(cr, 0.97, 0.96, 0.90, 0.95);
    cairo_set_line_width(cr, 2.0);
    cairo_arc(cr, x, y, 5.0, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.10, 0.08, 0.06, 0.95);
    cairo_arc(cr, x, y, 1.6, 0, 2 * kPi);
    cairo_fill(cr);
}

// Light falling off along a direction the seed picks and towards the rim: 1 at the brightest
// place, 1 - strength at the darkest.
void lightUnevenly(cv::Mat& bgr, double strength, std::uint64_t seed) {
    const double theta = 2 * kPi * hashed(seed + 5, 0, 0);
    const double ux = std::cos(theta), uy = std::sin(theta);
    const double cx = bgr.cols / 2.0, cy = bgr.rows / 2.0, half = std::hypot(cx, cy);
    for (int y = 0; y < bgr.rows; ++y) {
        auto* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            const double dx = (x + 0.5 - cx) / half, dy = (y + 0.5 - cy) / half;
            const double slope = (dx * ux + dy * uy + 1) / 2;  // 0 to 1 across the picture
            const double rim = dx * dx + dy * dy;              // 0 at the centre, 1 at a corner
            const double light = 1 - strength * std::clamp(0.7 * slope + 0.3 * rim, 0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<std::uint8_t>(row[x][c] * light);
        }
    }
}

// The drawn picture as a camera would have taken it, written as PNG or JPEG.
std::optional<std::string> writeRealistic(const std::string& path, cairo_surface_t* surface,
                                          const PhotoRealism& realism, std::uint64_t seed) {
    cairo_surface_flush(surface);
    // Cairo's RGB24 is one 32-bit word per pixel, blue in the lowest byte: BGRx in memory.
    const cv::Mat drawn(cairo_image_surface_get_height(surface),
                        cairo_image_surface_get_width(surface), CV_8UC4,
                        cairo_image_surface_get_data(surface),
                        static_cast<std::size_t>(cairo_image_surface_get_stride(surface)));
    cv::Mat bgr;
    cv::cvtColor(drawn, bgr, cv::COLOR_BGRA2BGR);
    if (realism.lighting > 0) lightUnevenly(bgr, realism.lighting, seed);
    if (realism.blur > 0) cv::GaussianBlur(bgr, bgr, cv::Size(0, 0), realism.blur);
    if (realism.noise > 0) {
        cv::Mat noisy;
        bgr.convertTo(noisy, CV_32FC3);
        cv::Mat noise(bgr.size(), CV_32FC3);
        cv::RNG random(seed * 0x9e3779b97f4a7c15ULL + 7);
        random.fill(noise, cv::RNG::NORMAL, 0.0, realism.noise);
        noisy += noise;
        noisy.convertTo(bgr, CV_8UC3);
    }
    std::vector<int> parameters;
    const char* extension = ".png";
    if (realism.jpegQuality > 0) {
        extension = ".jpg";
        parameters = {cv::IMWRITE_JPEG_QUALITY, realism.jpegQuality};
    }
    std::vector<unsigned char> bytes;
    try {
        if (!cv::imencode(extension, bgr, bytes, parameters)) return "cannot encode the picture";
    } catch (const cv::Exception& e) {
        return std::string("cannot encode the picture: ") + e.what();
    }
    return files::writeWholeFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::optional<std::string> writeSyntheticPhoto(const std::string& path, const Print& print,
                                               int width, int height, std::uint64_t seed,
                                               const PhotoRealism& realism) {
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return cairo_status_to_string(cairo_surface_status(surface.get()));
    }
    paintBackground(surface.get(), seed);

    const Context cr(cairo_create(surface.get()));
    for (std::size_t r = 0; r + kRecordSize <= print.records.size(); r += kRecordSize) {
        const double* record = &print.records[r];
        if (!finitePoints(record, 8)) continue;
        // Some blotches a little fainter than others, as real markings are.
        const double darkness = 0.78 + 0.17 * hashed(seed + 3, static_cast<std::int64_t>(r), 0);
        drawBlotch(cr.get(), render::ellipseFromAxes(record), darkness);
    }
    for (std::size_t i = 0; i < kAnchorCount; ++i) {
        if (finitePoints(&print.anchors[2 * i], 2)) {
            drawAnchor(cr.get(), print.anchors[2 * i], print.anchors[2 * i + 1]);
        }
    }
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        return cairo_status_to_string(cairo_status(cr.get()));
    }
    if (realism.any()) return writeRealistic(path, surface.get(), realism, seed);
    return render::pixels::writeSurfaceAsPng(surface.get(), path);
}

}  // namespace trel::synth::pixels
