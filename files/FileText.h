// Small files read and written whole. Reading is not stalled or flooded by what the path turns
// out to be (a FIFO would block the open until a writer comes, /dev/zero would never end);
// writing reports every failure, the final close included.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trel::files {

// The largest file the tool reads as a print or a catalogue list: 16 MiB, some 140,000
// elements as the tool writes them, far more than a comparison can take on.
inline constexpr std::size_t kMaxInputFileBytes = std::size_t{16} << 20;

struct FileText {
    std::optional<std::string> text;  // set iff the file was read whole
    std::string error;                // otherwise what is wrong, without the path
};

// Reads the file at `path` iff it is a regular file (links followed) of at most `maxBytes`
// bytes. The open does not block, and the type and the size are checked before any byte is
// read; a file that grows past the limit while it is read is refused too.
FileText readRegularFile(const std::string& path, std::size_t maxBytes = kMaxInputFileBytes);

// Creates or truncates the file at `path` and writes `text` into it. Returns nothing iff every
// byte was written and the file closed without error; otherwise what went wrong, without the
// path (a full disk may show only at the close).
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text);

}  // namespace trel::files
