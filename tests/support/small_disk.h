#pragma once

// A small file system mounted for a test and always unmounted again: a tmpfs for a full disk on
// demand, or an ext4 in a file with blocks reserved for root. Mounting needs root; where it is
// refused, Mounted() is false and Refusal() says why.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/cli_runner.h"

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

  protected:
    explicit SmallDisk(const std::filesystem::path& at) : at_(at) {}

    std::filesystem::path at_;
    bool mounted_ = false;
    std::string refusal_;
};

// An ext4 of megabytes MiB made in the file image and mounted through a loop device at `at`, with
// reservedPercent of its blocks kept for root (mkfs.ext4 -m).
class ReservedExt4Disk : public SmallDisk {
  public:
    ReservedExt4Disk(const std::filesystem::path& at, const std::filesystem::path& image,
                     int megabytes, int reservedPercent)
        : SmallDisk(at) {
        std::filesystem::create_directories(at_);
        std::string mkfs;
        for (const char* candidate : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
            if (std::filesystem::exists(candidate)) {
                mkfs = candidate;
                break;
            }
        }
        if (mkfs.empty()) {
            refusal_ = "mkfs.ext4 is not installed";
            return;
        }
        const RunResult made = RunProgram(mkfs, {"-q", "-F", "-m", std::to_string(reservedPercent),
                                                 image.string(), std::to_string(megabytes) + "M"});
        if (made.exitCode != 0) {
            refusal_ = "mkfs.ext4: " + made.err;
            return;
        }
        const RunResult mounted =
            RunProgram("/usr/bin/mount", {"-o", "loop", image.string(), at_.string()});
        mounted_ = mounted.exitCode == 0;
        refusal_ = mounted_ ? std::string() : "mount: " + mounted.err;
    }
};

}  // namespace quob::test
