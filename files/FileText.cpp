#include "files/FileText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trel::files {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string tooLarge(std::size_t maxBytes) {
    return "larger than " + std::to_string(maxBytes) + " bytes, the limit of an input file";
}

}  // namespace

FileText readRegularFile(const std::string& path, std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return {std::nullopt, std::strerror(errno)};
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return {std::nullopt, std::strerror(errno)};
    if (!S_ISREG(status.st_mode)) {
        return {std::nullopt, std::string("is ") + kindOf(status.st_mode) + ", not a regular file"};
    }
    if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        return {std::nullopt, tooLarge(maxBytes)};
    }

    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
        // One byte beyond the limit tells a file that grew past it from one that ends there.
        if (got == text.size()) text.resize(std::min(maxBytes + 1, text.size() + 4096));
        const ssize_t n = ::read(file.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {std::nullopt, std::strerror(errno)};
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > maxBytes) return {std::nullopt, tooLarge(maxBytes)};
    }
    text.resize(got);
    return {std::move(text), {}};
}

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return std::strerror(error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return std::strerror(errno);
    return std::nullopt;
}

}  // namespace trel::files
