#include "tool/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "files/QuotedPath.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using files::quotedPath;

// Creates a new file beside `path` under a hidden name of its own, with the permissions a file
// made by the tool has (0666 less the umask). Returns the descriptor and sets `name`, or -1
// with errno set.
int createBeside(const fs::path& path, std::string& name) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".%012llx",
                      static_cast<unsigned long long>(random() & 0xffffffffffffULL));
        name = (path.parent_path() / ("." + path.filename().string() + suffix)).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(std::string_view command, const std::string& path,
                                             files::RowFormat format, std::ostream& standard,
                                             std::ostream& err) {
    if (path.empty()) {
        if (format == files::RowFormat::Xlsx) {
            err << command
                << ": --format xlsx writes a workbook, which needs a file: give -o FILE.xlsx\n";
            return nullptr;
        }
        return std::unique_ptr<OutputFile>(new OutputFile(standard, {}, {}, {}, -1));
    }
    // A link is followed, so that the file it names is replaced and the link kept.
    std::error_code ec;
    fs::path target(path);
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a FIFO (-o /dev/stdout) is written in place; a folder fails to open.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            err << quotedPath(path) << ": cannot write it: " << std::strerror(errno) << '\n';
            return nullptr;
        }
        return std::unique_ptr<OutputFile>(new OutputFile(standard, path, path, {}, fd));
    }
    if (fs::exists(status)) {
        target = fs::canonical(target, ec);
        if (ec) target = path;
    }
    std::string temporary;
    const int fd = createBeside(target, temporary);
    if (fd < 0) {
        err << quotedPath(path) << ": cannot write a file beside it: " << std::strerror(errno)
            << '\n';
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(
        new OutputFile(standard, path, target.string(), std::move(temporary), fd));
}

OutputFile::OutputFile(std::ostream& standard, std::string path, std::string target,
                       std::string temporary, int fd)
    : standard_(standard),
      path_(std::move(path)),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      fd_(fd) {
    if (fd_ < 0) return;
    buffer_ = std::make_unique<DescriptorBuffer>(fd_);
    file_ = std::make_unique<std::ostream>(buffer_.get());
}

OutputFile::~OutputFile() {
    if (fd_ < 0) return;
    file_.reset();
    buffer_.reset();
    ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::commit(std::ostream& err, const std::string& failure) {
    if (!failure.empty()) {
        err << quotedPath(path_) << ": " << failure << '\n';
        return false;
    }
    if (fd_ < 0) return static_cast<bool>(standard_.flush());
    file_->flush();
    int error = buffer_->error();
    if (error == 0 && !*file_) error = EIO;
    // A full disk or a quota may show only at the sync or the close.
    if (error == 0 && ::fsync(fd_) != 0 && errno != EINVAL) error = errno;
    file_.reset();
    buffer_.reset();
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (temporary_.empty()) {
        if (error == 0) return true;
        err << quotedPath(path_) << ": cannot write it: " << std::strerror(error) << '\n';
        return false;
    }
    if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error == 0) return true;
    ::unlink(temporary_.c_str());
    err << quotedPath(path_) << ": cannot write it: " << std::strerror(error) << '\n';
    return false;
}

}  // namespace trel::tool
