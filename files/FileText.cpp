#include "files/FileText.h"

#include <algorithm>
#include <atomic>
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

std::optional<std::string> writeAll(int fd, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        written += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> writeInPlace(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    std::optional<std::string> error = writeAll(fd, text);
    if (::close(fd) != 0 && !error) error = std::strerror(errno);
    return error;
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

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text,
                                          AtLink atLink) {
    struct stat status {};
    const bool exists = ::lstat(path.c_str(), &status) == 0;
    const bool link = exists && S_ISLNK(status.st_mode);
    if (exists && !S_ISREG(status.st_mode) && !(link && atLink == AtLink::Replace)) {
        return writeInPlace(path, text);
    }
    // Beside the file, so that the rename stays on one file system.
    static std::atomic<unsigned> written{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string temporary = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(written.fetch_add(1));
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    std::optional<std::string> error;
    // The file that is replaced keeps its permissions (a results file shared with a group, a
    // summary made read-only for others), not those a new file would get.
    if (exists && S_ISREG(status.st_mode) && ::fchmod(fd, status.st_mode & 0777) != 0) {
        error = std::strerror(errno);
    }
    if (!error) error = writeAll(fd, text);
    if (::close(fd) != 0 && !error) error = std::strerror(errno);
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = std::strerror(errno);
    if (error) ::unlink(temporary.c_str());
    return error;
}

}  // namespace trel::files
