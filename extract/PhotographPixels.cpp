#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "extract/Pixels.h"

namespace trel::extract::pixels {

std::optional<GreyImage> decodeGrey(std::string_view bytes) {
    cv::Mat grey;
    try {
        const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1,
                          const_cast<char*>(bytes.data()));
        grey = cv::imdecode(raw, cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
        grey.release();
    }
    if (grey.empty() || grey.type() != CV_8UC1) return std::nullopt;
    GreyImage image;
    image.width = grey.cols, image.height = grey.rows;
    image.pixels.resize(static_cast<std::size_t>(grey.cols) * static_cast<std::size_t>(grey.rows));
    for (int y = 0; y < grey.rows; ++y) {
        std::memcpy(
            image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.cols),
            grey.ptr<std::uint8_t>(y), static_cast<std::size_t>(grey.cols));
    }
    return image;
}

}  // namespace trel::extract::pixels
