#include "extract/Pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace trel::extract::pixels {
namespace {

// Enough blur to quiet sensor noise, too little to move a rim by a pixel.
constexpr double kNoiseSigma = 1.0;
// Components this much below the least area are specks of noise, not worth measuring.
constexpr double kSpeckShare = 0.25;

int windowSide(const SpotOptions& options, int width, int height) {
    if (options.window > 0) return std::max(3, options.window | 1);
    return std::max(15, (std::min(width, height) / 10) | 1);
}

// The median of the grey levels counted in `histogram`.
double median(const std::array<std::size_t, 256>& histogram, std::size_t total) {
    std::size_t seen = 0;
    for (std::size_t level = 0; level < histogram.size(); ++level) {
        seen += histogram[level];
        if (2 * seen >= total) return static_cast<double>(level);
    }
    return 255.0;
}

// A spot, or why the component is none; neither when it is part of a spot already kept (a
// spot's rim can break into components of its own that measure to the same spot).
struct Measured {
    std::optional<Spot> spot;
    std::optional<LeftOut> reason;
};

class Measurer {
public:
    Measurer(const cv::Mat& smooth, const cv::Mat& mask, const cv::Mat& labels,
             const SpotOptions& options)
        : smooth_(smooth),
          mask_(mask),
          labels_(labels),
          options_(options),
          claimed_(smooth.rows, smooth.cols, CV_8UC1, cv::Scalar(0)) {}

    // Measures component `label` (bounding box `box`) at half its depth.
    Measured measure(int label, const cv::Rect& box) {
        const int width = smooth_.cols, height = smooth_.rows;
        if (box.x == 0 || box.y == 0 || box.x + box.width == width ||
            box.y + box.height == height) {
            return {std::nullopt, LeftOut::OnBorder};
        }
        const int pad = std::max(4, std::max(box.width, box.height) / 2);
        const cv::Rect roi =
            cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) &
            cv::Rect(0, 0, width, height);

        // The darkest level of the component and the median of the ground around it.
        int coreX = -1, coreY = -1;
        double core = 256;
        std::array<std::size_t, 256> ground{};
        std::size_t groundCount = 0;
        for (int y = roi.y; y < roi.y + roi.height; ++y) {
            const std::uint8_t* s = smooth_.ptr<std::uint8_t>(y);
            const std::uint8_t* m = mask_.ptr<std::uint8_t>(y);
            const std::int32_t* l = labels_.ptr<std::int32_t>(y);
            for (int x = roi.x; x < roi.x + roi.width; ++x) {
                if (l[x] == label && s[x] < core) core = s[x], coreX = x, coreY = y;
                if (m[x] == 0) ++ground[s[x]], ++groundCount;
            }
        }
        if (coreX < 0 || groundCount == 0) return {std::nullopt, LeftOut::TooLarge};
        if (claimed_.at<std::uint8_t>(coreY, coreX) != 0) return {};
        const double background = median(ground, groundCount);
        const double level = (background + core) / 2;

        // The pixels at or below half depth that connect to the darkest one.
        cv::Mat below;
        cv::compare(smooth_(roi), level, below, cv::CMP_LE);
        // The fill runs over a blank image and is held back by the mask alone: 1 on the pixels
        // above half depth and on the frame, 2 where it reached.
        const cv::Mat blank(roi.height, roi.width, CV_8UC1, cv::Scalar(0));
        cv::Mat fillMask;
        cv::copyMakeBorder(~below / 255, fillMask, 1, 1, 1, 1, cv::BORDER_CONSTANT, 1);
        cv::Rect filled;
        cv::floodFill(blank, fillMask, cv::Point(coreX - roi.x, coreY - roi.y), 1, &filled,
                      cv::Scalar(), cv::Scalar(), 4 | cv::FLOODFILL_MASK_ONLY | (2 << 8));
        cv::Mat spotMask = fillMask(cv::Rect(1, 1, roi.width, roi.height)) == 2;

        // Moments of the pixels, each pixel a unit square centred at (x + 0.5, y + 0.5).
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        std::array<std::size_t, 256> levels{};
        bool touchesEdge = false;
        for (int y = 0; y < roi.height; ++y) {
            const std::uint8_t* m = spotMask.ptr<std::uint8_t>(y);
            const std::uint8_t* s = smooth_.ptr<std::uint8_t>(roi.y + y);
            for (int x = 0; x < roi.width; ++x) {
                if (m[x] == 0) continue;
                if (x == 0 || y == 0 || x == roi.width - 1 || y == roi.height - 1) {
                    touchesEdge = true;
                }
                const double px = roi.x + x + 0.5, py = roi.y + y + 0.5;
                n += 1, sx += px, sy += py, sxx += px * px, syy += py * py, sxy += px * py;
                ++levels[s[roi.x + x]];
            }
        }
        if (touchesEdge) {
            const bool imageEdge = roi.x == 0 || roi.y == 0 || roi.x + roi.width == width ||
                                   roi.y + roi.height == height;
            return {std::nullopt, imageEdge ? LeftOut::OnBorder : LeftOut::TooLarge};
        }
        Spot spot;
        spot.area = n;
        spot.cx = sx / n, spot.cy = sy / n;
        // A unit square adds 1/12 to the variance along each axis.
        const double vxx = sxx / n - spot.cx * spot.cx + 1.0 / 12;
        const double vyy = syy / n - spot.cy * spot.cy + 1.0 / 12;
        const double vxy = sxy / n - spot.cx * spot.cy;
        const double mean = (vxx + vyy) / 2;
        const double spread = std::sqrt((vxx - vyy) * (vxx - vyy) / 4 + vxy * vxy);
        // A filled ellipse of semi-axes a, b has variances a^2/4 and b^2/4 along its axes, so
        // a full axis is 4 sqrt(variance).
        spot.major = 4 * std::sqrt(mean + spread);
        spot.minor = 4 * std::sqrt(std::max(0.0, mean - spread));
        spot.angle = 0.5 * std::atan2(2 * vxy, vxx - vyy);

        // The median, not the mean: the rim's pixels between ground and spot would pull it.
        double spotLevel = median(levels, static_cast<std::size_t>(n));
        double groundLevel = background;
        // The contrast is of the photograph's own levels, not of the inverted ones.
        if (options_.light) spotLevel = 255 - spotLevel, groundLevel = 255 - background;
        spot.contrast = groundLevel + spotLevel > 0
                            ? std::fabs(groundLevel - spotLevel) / (groundLevel + spotLevel)
                            : 0.0;

        const double imageArea = static_cast<double>(width) * height;
        if (n < options_.minArea) return {std::nullopt, LeftOut::TooSmall};
        if (n > options_.maxAreaShare * imageArea) return {std::nullopt, LeftOut::TooLarge};
        if (spot.contrast < options_.minContrast) return {std::nullopt, LeftOut::TooFaint};
        if (spot.minor <= 0 || spot.major / spot.minor > options_.maxElongation) {
            return {std::nullopt, LeftOut::TooElongated};
        }
        claimed_(roi).setTo(1, spotMask);
        return {spot, std::nullopt};
    }

private:
    const cv::Mat& smooth_;
    const cv::Mat& mask_;
    const cv::Mat& labels_;
    const SpotOptions& options_;
    cv::Mat claimed_;  // pixels of spots kept, so that no spot is found twice
};

}  // namespace

SpotReport findSpots(GreyView image, const Region& region, const SpotOptions& options) {
    const cv::Mat grey(image.height, image.width, CV_8UC1, const_cast<std::uint8_t*>(image.pixels),
                       image.stride);
    cv::Mat smooth;
    cv::GaussianBlur(options.light ? cv::Mat(~grey) : grey, smooth, cv::Size(0, 0), kNoiseSigma);
    cv::Mat mask;
    cv::adaptiveThreshold(smooth, mask, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          windowSide(options, image.width, image.height), options.thresholdOffset);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);

    SpotReport report;
    Measurer measurer(smooth, mask, labels, options);
    for (int label = 1; label < count; ++label) {
        const int area = stats.at<int>(label, cv::CC_STAT_AREA);
        auto leave = [&report](LeftOut why) { ++report.leftOut[static_cast<std::size_t>(why)]; };
        if (area < kSpeckShare * options.minArea) {
            leave(LeftOut::TooSmall);
            continue;
        }
        const Point2 centre{centroids.at<double>(label, 0) + 0.5,
                            centroids.at<double>(label, 1) + 0.5};
        if (!region.contains(centre)) {
            leave(LeftOut::OutsideRegion);
            continue;
        }
        const cv::Rect box(
            stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
            stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
        Measured measured = measurer.measure(label, box);
        if (measured.reason) {
            leave(*measured.reason);
        } else if (!measured.spot) {
            continue;
        } else if (!region.contains({measured.spot->cx, measured.spot->cy})) {
            leave(LeftOut::OutsideRegion);
        } else {
            report.spots.push_back(*measured.spot);
        }
    }
    return report;
}

}  // namespace trel::extract::pixels
