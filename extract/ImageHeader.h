// What a photograph file says about itself before any pixel is decoded: its format (PNG or
// JPEG, the two that cameras, phones and browsers share), the size its header declares, and
// whether the file ends where its format says it ends. This is what lets the extraction refuse
// an image of enormous declared size in a tiny file, or a truncated one, before a decoder
// allocates or guesses. Pure functions over bytes; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trel::extract {

enum class ImageFormat { Png, Jpeg };

struct ImageHeader {
    ImageFormat format;
    std::uint32_t width = 0, height = 0;  // as declared; EXIF orientation may swap them
};

struct HeaderRead {
    std::optional<ImageHeader> header;  // set iff the bytes are a whole PNG or JPEG
    std::string error;                  // otherwise what is wrong, for people
};

// Reads the header of the PNG or JPEG in `bytes` and checks that the file is whole: a PNG's
// last chunk is IEND, a JPEG's last marker (trailing zero bytes aside) is EOI.
HeaderRead readImageHeader(std::string_view bytes);

}  // namespace trel::extract
