// The User Account Control setting as the Java side asks for it: the value "EnableLUA" of the
// system policy key below the local-machine root. Pure over the registry layer, so the
// algorithm is tested against a fake; any thread may call it.
#pragma once

#include <cstdint>

#include "platform/Registry.h"

namespace trel::jni {

inline constexpr char kUacPolicyKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
inline constexpr char kUacValueName[] = "EnableLUA";
// The query reads at most this many bytes; longer data counts as a failure.
inline constexpr std::uint32_t kUacDataSize = 255;

// Returns the first four bytes of the value's data as a little-endian signed 32-bit integer
// (whatever its registry type: a 32-bit number reads as itself, the text "1" as 49), or 0
// when the key or the value cannot be read. Closes the key on every path that opened it.
std::int32_t readUacSetting(platform::Registry& registry);

}  // namespace trel::jni
