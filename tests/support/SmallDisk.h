// A small file system that fills up: a tmpfs of a few KiB mounted on a fresh folder, for the
// tests of what a command leaves behind on a full disk. Mounting needs root (or CAP_SYS_ADMIN);
// where it is refused, available() is false and why() says so in one line for GTEST_SKIP.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/mount.h>

namespace trel::test {

class SmallDisk {
public:
    // REQUIRES: `folder` is a new or empty folder.
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
            0) {
            mounted_ = true;
        } else {
            why_ = "cannot mount a small tmpfs (" + std::string(std::strerror(errno)) +
                   "); needs root";
        }
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }

    // Remounts the file system read-only, as a write-protected card or share is. Returns
    // false iff that is refused.
    bool makeReadOnly() const {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return folder_; }

    // The names in the folder, hidden ones included, as one sorted line.
    std::string listing() const {
        std::string names;
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            all.push_back(entry.path().filename().string());
        }
        std::sort(all.begin(), all.end());
        for (const std::string& name : all) names += name + " ";
        return names;
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace trel::test
