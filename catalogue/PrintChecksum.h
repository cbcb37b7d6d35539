// The checksum each stored encounter keeps of its print, so that a print changed by anything
// but the catalogue (a flipped bit, a file cut short, an edit by other means) is found when it
// is loaded instead of being compared as if it were what was added.
#pragma once

#include <cstdint>
#include <span>

namespace trel::catalogue {

// CRC-32 (zlib's) over the element count as 8 little-endian bytes, then the anchor bytes, then
// the record bytes, exactly as the file stores them.
std::int64_t printChecksum(std::int64_t elementCount, std::span<const unsigned char> anchors,
                           std::span<const unsigned char> records);

}  // namespace trel::catalogue
