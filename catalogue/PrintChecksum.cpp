#include "catalogue/PrintChecksum.h"

#include <algorithm>
#include <array>
#include <limits>

#include <zlib.h>

namespace trel::catalogue {
namespace {

uLong addBytes(uLong crc, std::span<const unsigned char> bytes) {
    // zlib takes at most a uInt per call.
    while (!bytes.empty()) {
        const std::size_t part =
            std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
        crc = crc32(crc, bytes.data(), static_cast<uInt>(part));
        bytes = bytes.subspan(part);
    }
    return crc;
}

}  // namespace

std::int64_t printChecksum(std::int64_t elementCount, std::span<const unsigned char> anchors,
                           std::span<const unsigned char> records) {
    std::array<unsigned char, 8> count{};
    const auto bits = static_cast<std::uint64_t>(elementCount);
    for (std::size_t b = 0; b < count.size(); ++b)
        count[b] = static_cast<unsigned char>(bits >> (8 * b));
    uLong crc = crc32(0L, nullptr, 0);
    crc = addBytes(crc, count);
    crc = addBytes(crc, anchors);
    crc = addBytes(crc, records);
    return static_cast<std::int64_t>(crc);
}

}  // namespace trel::catalogue
