#include "jni/UacQuery.h"

namespace trel::jni {

std::int32_t readUacSetting(platform::Registry& registry) {
    // Cleared first: data shorter than four bytes reads as if padded with zeros.
    unsigned char data[kUacDataSize] = {};
    platform::Registry::Key key = nullptr;
    if (!registry.openLocalMachineKey(kUacPolicyKey, &key)) return 0;
    const bool read = registry.queryValue(key, kUacValueName, data, kUacDataSize);
    registry.closeKey(key);
    if (!read) return 0;

    const std::uint32_t bits = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                               std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
    return static_cast<std::int32_t>(bits);  // two's complement
}

}  // namespace trel::jni
