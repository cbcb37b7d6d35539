#include <cerrno>
#include <exception>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "tool/ExitStatus.h"
#include "tool/Output.h"
#include "tool/Tool.h"

namespace {

// Opens /dev/null onto each of the descriptors 0 to 2 that the program was started without, so
// that no file the tool opens later takes its number: an output file on descriptor 2 would
// receive the error messages. Returns true iff standard output was closed.
bool reserveStandardDescriptors() {
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) outputClosed = true;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) ::close(opened);  // a lower one was free after all
    }
    return outputClosed;
}

}  // namespace

int main(int argc, char** argv) {
    const bool outputClosed = reserveStandardDescriptors();
    // Standard output that remembers why a write failed; a closed one fails from the start.
    trel::tool::DescriptorBuffer outputBuffer(STDOUT_FILENO, outputClosed ? EBADF : 0);
    std::ostream out(&outputBuffer);
    try {
        return trel::tool::runTool(argc, argv, out, std::cerr);
    } catch (const std::exception& e) {
        // Out of memory on a huge print: say so rather than abort.
        std::cerr << "trel-compare: " << e.what() << '\n';
        return trel::tool::kExitIncomplete;
    }
}
