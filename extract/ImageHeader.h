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
    // The file ends where its format says: a PNG's last chunk is IEND; a JPEG has an
    // end-of-image marker after its first scan (data a camera appends after it is no harm).
    bool whole = false;
    // What is missing when it is not whole, for people.
    std::string truncation() const;
};

struct HeaderRead {
    std::optional<ImageHeader> header;  // set iff the bytes begin as a PNG or JPEG does
    std::string error;                  // otherwise what is wrong, for people
};

// Reads the header of the PNG or JPEG in `bytes` and whether the file is whole.
HeaderRead readImageHeader(std::string_view bytes);

}  // namespace trel::extract
