// The tool's standard output: a stream buffer over a file descriptor that remembers why a write
// failed, and the check that ends a run whose output did not all go out. A full disk, a closed
// descriptor or a reader that went away must never pass for a run that printed its result.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <streambuf>

#include "tool/ExitStatus.h"

namespace trel::tool {

class DescriptorBuffer : public std::streambuf {
public:
    // `error`: an errno to fail with from the start (the descriptor is known to be unusable).
    explicit DescriptorBuffer(int fd, int error = 0);
    ~DescriptorBuffer() override;  // writes out what is left, if it can
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // The errno of the first write that failed, or 0.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // Writes out the buffered bytes. Returns true iff all of them went.
    bool drain();

    int fd_;
    int error_;
    std::array<char, 1 << 16> buffer_;
};

// Flushes `out`. Returns nothing iff everything written to it has gone out. Otherwise returns
// the status the run must end with, having written the one line that says why to `err`: none
// for a pipe whose reader has gone (that is how `trel-compare ... | head` ends), whose status
// is kExitBrokenPipe; "trel-compare: cannot write the output: <reason>" and 2 for the rest.
std::optional<int> outputFailure(std::ostream& out, std::ostream& err);

}  // namespace trel::tool
