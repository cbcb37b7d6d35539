#include "extract/Photograph.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/FileText.h"
#include "photos/PhotoModule.h"

namespace trel::extract {
namespace {

namespace fs = std::filesystem;

bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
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
    // The open does not wait on a FIFO, and the size is checked before a byte is read.
    const files::FileText file = files::readRegularFile(path, kMaxPhotoBytes);
    if (!file.text) {
        read.error = file.error;
        return read;
    }
    const std::optional<std::string>& bytes = file.text;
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
    // Only now, so that a file of enormous declared size is refused for that whatever follows.
    if (!header.header->whole) {
        read.error = header.header->truncation();
        return read;
    }
    const photos::Loaded& module = photos::photoModule();
    if (module.table == nullptr) {
        read.error = module.error;
        return read;
    }
    read.image = module.table->decodeGrey(*bytes);
    if (!read.image) read.error = "cannot decode the image";
    return read;
}

}  // namespace trel::extract
