#include "extract/ImageHeader.h"

#include <cstddef>

namespace trel::extract {
namespace {

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// The IHDR chunk must come first: length 13, type, width, height (big-endian).
HeaderRead pngHeader(std::string_view bytes) {
    if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR") return {{}, "not a PNG image"};
    ImageHeader header{ImageFormat::Png, bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
    // The last chunk: length 0, "IEND", its CRC; 12 bytes.
    header.whole = bytes.size() >= 33 + 12 && bytes.substr(bytes.size() - 8, 4) == "IEND";
    return {header, {}};
}

// Walks the markers to the first start-of-frame, whose segment holds the frame's size, and on
// to the first start-of-scan; an end-of-image marker after it makes the file whole. Within the
// scans a 0xff byte of data is always followed by 0x00 (or is a restart marker), so the first
// 0xff 0xd9 there is the end.
HeaderRead jpegHeader(std::string_view bytes) {
    std::optional<ImageHeader> header;
    std::size_t at = 2;
    while (true) {
        // Fill bytes (0xff repeated) may precede a marker.
        while (at + 1 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xff &&
               static_cast<unsigned char>(bytes[at + 1]) == 0xff) {
            ++at;
        }
        if (at + 4 > bytes.size()) break;
        if (static_cast<unsigned char>(bytes[at]) != 0xff) {
            return {{}, "not a JPEG image (a marker was expected)"};
        }
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        const std::size_t length = bigEndian(bytes, at + 2, 2);
        if (length < 2) return {{}, "not a JPEG image (a segment of length below 2)"};
        // SOF0 to SOF15, but DHT (c4), JPG (c8) and DAC (cc) share the range.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && !header) {
            if (length < 8 || at + 2 + length > bytes.size()) break;
            header = ImageHeader{ImageFormat::Jpeg, bigEndian(bytes, at + 7, 2),
                                 bigEndian(bytes, at + 5, 2)};
        }
        if (marker == 0xda || marker == 0xd9) {
            if (!header) return {{}, "not a JPEG image (image data before any frame header)"};
            header->whole =
                marker == 0xda && bytes.find("\xff\xd9", at + 2 + length) != std::string_view::npos;
            return {header, {}};
        }
        at += 2 + length;
    }
    if (!header) return {{}, "truncated JPEG image (no frame header)"};
    return {header, {}};  // cut short before its image data: not whole
}

}  // namespace

std::string ImageHeader::truncation() const {
    return format == ImageFormat::Png ? "truncated PNG image (no IEND chunk at the end)"
                                      : "truncated JPEG image (no end-of-image marker)";
}

HeaderRead readImageHeader(std::string_view bytes) {
    if (bytes.substr(0, kPngSignature.size()) == kPngSignature) return pngHeader(bytes);
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
        static_cast<unsigned char>(bytes[1]) == 0xd8 &&
        static_cast<unsigned char>(bytes[2]) == 0xff) {
        return jpegHeader(bytes);
    }
    return {{}, "not a PNG or JPEG image"};
}

}  // namespace trel::extract
