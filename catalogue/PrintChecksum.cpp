#include "catalogue/PrintChecksum.h"

#include <array>

#include <libdeflate.h>

namespace trel::catalogue {

// libdeflate's CRC-32 is zlib's, bit for bit (files written with zlib's check as they did),
// and several times faster where the processor multiplies without carries: every load of a
// catalogue computes it over every print.
std::int64_t printChecksum(std::int64_t elementCount, std::span<const unsigned char> anchors,
                           std::span<const unsigned char> records) {
    std::array<unsigned char, 8> count{};
    const auto bits = static_cast<std::uint64_t>(elementCount);
    for (std::size_t b = 0; b < count.size(); ++b)
        count[b] = static_cast<unsigned char>(bits >> (8 * b));
    std::uint32_t crc = libdeflate_crc32(0, count.data(), count.size());
    crc = libdeflate_crc32(crc, anchors.data(), anchors.size());
    crc = libdeflate_crc32(crc, records.data(), records.size());
    return static_cast<std::int64_t>(crc);
}

}  // namespace trel::catalogue
