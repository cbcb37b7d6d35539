// A photograph read for extraction: the file checked before it is decoded, then decoded to
// grey levels with OpenCV. Refused, each with one line: what is not a regular file, a symbolic
// link that leads out of its own folder, a file above kMaxPhotoBytes, anything but a whole PNG
// or JPEG, a declared size of zero or of more than kMaxPhotoPixels pixels (checked in the
// header, before any pixel is decoded), and what the decoder cannot read. EXIF orientation is
// applied, as browsers apply it, so that pixel coordinates mean the same on the annotation page.
// Plain functions over the file system; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extract/ImageHeader.h"
#include "extract/Spots.h"

namespace trel::extract {

// The same limits as the photographs under pictures (render/Photograph.h), so that a photograph
// one command takes every other takes too: a 100-megapixel camera's pixels, 100 MB of grey
// levels at most to hold, and files of up to 256 MiB.
inline constexpr std::uint64_t kMaxPhotoPixels = 100'000'000;
inline constexpr std::uint64_t kMaxPhotoBytes = std::uint64_t{256} << 20;

struct GreyImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height, row after row

    GreyView view() const {
        return {pixels.data(), width, height, static_cast<std::size_t>(width)};
    }
};

struct PhotographRead {
    std::optional<GreyImage> image;  // set iff the photograph could be read
    ImageFormat format = ImageFormat::Png;
    std::string error;  // otherwise what is wrong, without the path
};

PhotographRead readPhotograph(const std::string& path);

// Returns what is wrong with `path` as a photograph to open (not a regular file, a link out of
// its folder), without reading it; nothing when it may be opened.
std::optional<std::string> photographPathProblem(const std::string& path);

}  // namespace trel::extract
