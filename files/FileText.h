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

// What writeWholeFile does with a symbolic link at the path it writes.
enum class AtLink {
    Follow,   // writes what it names (`-o /dev/stdout`), in place
    Replace,  // replaces the link itself with the file: nothing outside is written
};

// Writes `text` as the file at `path`. A new or regular file is written under a temporary name
// beside it and renamed over `path` only when every byte is written and closed without error,
// so that a failure (a full disk may show only at the close) leaves whatever was there before
// and no partial file; anything else there (a device, a FIFO, a link followed) is written in
// place. Returns nothing on success, otherwise what went wrong, without the path.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text,
                                          AtLink atLink = AtLink::Follow);

}  // namespace trel::files
