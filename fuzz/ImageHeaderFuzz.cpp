// Fuzzes the photograph header reader, which judges outside bytes before any decoder sees
// them. Checks that it gives either a header or one line saying what is wrong, never both, and
// that a header it gives is of the format the first bytes announce.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "extract/ImageHeader.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "image_header_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const trel::extract::HeaderRead read = trel::extract::readImageHeader(bytes);
    check(read.header.has_value() != !read.error.empty(), "a header or an error, not both");
    check(read.error.find('\n') == std::string::npos, "the error is one line");
    if (read.header) {
        const bool png = bytes.substr(0, 4) == "\x89PNG";
        check(png == (read.header->format == trel::extract::ImageFormat::Png),
              "the format the signature announces");
    }
    return 0;
}
