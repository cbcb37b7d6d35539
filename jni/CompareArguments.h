// The sizes of a compareTwo call's arguments and the test that refuses a call whose arrays
// are too small for it or whose counts the library cannot serve. Pure: the export reads the
// lengths from the JVM and calls this before it touches any array's elements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trel::jni {

// The length of an array argument that is a null reference.
inline constexpr std::int64_t kNullArray = -1;

// Array lengths (in elements, or kNullArray) and counts, in the order of the Java parameters.
struct CompareArguments {
    std::int64_t refAnchors;
    std::int32_t refCount;
    std::int64_t refElements;
    std::int64_t probeAnchors;
    std::int32_t probeCount;
    std::int64_t probeElements;
    std::int64_t pairCodes;
};

// Returns nothing iff the call can be served without reading or writing outside any array;
// otherwise one line (no newline) naming the first argument, in parameter order, that stands
// in the way and what it needed.
std::optional<std::string> refusalReason(const CompareArguments& arguments);

}  // namespace trel::jni
