#include "extract/Photograph.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace trel::extract {
namespace {

namespace fs = std::filesystem;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// The whole file, if it is a regular file of at most kMaxPhotoBytes; the open does not wait on
// a FIFO and the size is checked before a byte is read.
std::optional<std::string> readBytes(const std::string& path, std::string& error) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxPhotoBytes) {
        error = "larger than " + std::to_string(kMaxPhotoBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::string("cannot read it: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);  // a file that shrank while read is then judged by what it holds
    return bytes;
}

}  // namespace

std::optional<std::string> photographPathProblem(const std::string& path) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec || own.type() == fs::file_type::not_found) return "no such file";
    if (fs::is_symlink(own)) {
        // A link may lead to another name in its folder or below, never elsewhere: a folder of
        // photographs is what the user named, and a link out of it is a surprise.
        const fs::path target = fs::canonical(path, ec);
        if (ec) return "a symbolic link to nothing";
        const fs::path folder = fs::canonical(fs::absolute(path).parent_path(), ec);
        if (ec || !within(target, folder)) return "a symbolic link out of its folder";
    }
    if (!fs::is_regular_file(fs::status(path, ec))) return "not a regular file";
    return std::nullopt;
}

PhotographRead readPhotograph(const std::string& path) {
    PhotographRead read;
    if (auto problem = photographPathProblem(path)) {
        read.error = *problem;
        return read;
    }
    const std::optional<std::string> bytes = readBytes(path, read.error);
    if (!bytes) return read;
    const HeaderRead header = readImageHeader(*bytes);
    if (!header.header) {
        read.error = header.error;
        return read;
    }
    read.format = header.header->format;
    const std::uint64_t pixels =
        std::uint64_t{header.header->width} * std::uint64_t{header.header->height};
    if (pixels == 0) {
        read.error = "an image of no pixels (" + std::to_string(header.header->width) + " x " +
                     std::to_string(header.header->height) + ")";
        return read;
    }
    if (pixels > kMaxPhotoPixels) {
        read.error = "declares " + std::to_string(header.header->width) + " x " +
                     std::to_string(header.header->height) + " pixels, more than the " +
                     std::to_string(kMaxPhotoPixels / 1'000'000) + " million read";
        return read;
    }
    cv::Mat grey;
    try {
        const cv::Mat raw(1, static_cast<int>(bytes->size()), CV_8UC1,
                          const_cast<char*>(bytes->data()));
        grey = cv::imdecode(raw, cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
        grey.release();
    }
    if (grey.empty() || grey.type() != CV_8UC1) {
        read.error = "cannot decode the image";
        return read;
    }
    GreyImage image;
    image.width = grey.cols, image.height = grey.rows;
    image.pixels.resize(static_cast<std::size_t>(grey.cols) * static_cast<std::size_t>(grey.rows));
    for (int y = 0; y < grey.rows; ++y) {
        std::memcpy(
            image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.cols),
            grey.ptr<std::uint8_t>(y), static_cast<std::size_t>(grey.cols));
    }
    read.image = std::move(image);
    return read;
}

}  // namespace trel::extract
