#pragma once

// A small tmpfs mounted for a test and always unmounted again: a full disk on demand. Mounting
// needs root; where it is refused, Mounted() is false and Refusal() says why.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace quob::test {

class SmallDisk {
  public:
    // size as mount takes it: "256k", "1m".
    SmallDisk(const std::filesystem::path& at, const char* size) : at_(at) {
        std::filesystem::create_directories(at_);
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        refusal_ = mounted_ ? std::string() : std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Refusal() const { return refusal_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string refusal_;
};

}  // namespace quob::test
