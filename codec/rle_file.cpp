// File-level routines. The result is written under a hidden temporary name beside the file and
// renamed over it only when complete, so a failure at any step leaves the file as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "codec/rle.h"
#include "codec/rle_stream.h"
#include "platform/error.h"

namespace quob {

namespace {

// Copies errno before the message is built, because the string work may allocate and change it.
// Callers therefore need errno to hold the failing call's code on entry, and set it themselves
// where no system call failed.
[[noreturn]] void ThrowFileError(const char* action, const std::string& path) {
    const int number = errno;
    throw Error(number, std::string("Не удалось ") + action + " файл «" + path + "».");
}

// Sole owner of a descriptor, which is why copying is deleted: two owners would close the same
// number twice. A negative value means nothing is held.
class OwnedFd {
  public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now, so that a failed close is seen.
    bool Close() {
        // The member is cleared before the close, so the destructor won't close the number again,
        // even if this close fails.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

class FileSource final : public ByteSource {
  public:
    // Keeps a reference to path, not a copy, so the string must outlive the source.
    FileSource(int fd, std::uint64_t size, const std::string& path)
        : fd_(fd), size_(size), path_(path) {}
    std::uint64_t Size() const override { return size_; }
    // Reads at an explicit offset and leaves the descriptor's own position alone, so passes can
    // repeat or jump. The result may be shorter than n, and 0 means end of file.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(offset));
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                ThrowFileError("прочитать", path_);
            }
        }
    }

  private:
    int fd_;
    std::uint64_t size_;
    const std::string& path_;
};

class FileSink final : public ByteSink {
  public:
    FileSink(int fd, const std::string& path) : fd_(fd), path_(path) {}
    void Write(const std::uint8_t* data, std::size_t n) override {
        // A write may take only part of the data, so the loop moves on by what was accepted: of
        // 100 bytes with 60 taken, the next call offers the last 40.
        while (n > 0) {
            const ssize_t done = ::write(fd_, data, n);
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ThrowFileError("записать", path_);
            }
            data += done;
            n -= static_cast<std::size_t>(done);
        }
    }

  private:
    int fd_;
    const std::string& path_;
};

// Plain carrier without a destructor: whoever receives it must hand fd to an OwnedFd at once.
struct OpenedInput {
    int fd = -1;
    struct stat status {};
};

// Opens a regular file (never through a symbolic link) for reading.
OpenedInput OpenInput(const std::string& path) {
    OpenedInput input;
    input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (input.fd < 0) {
        ThrowFileError("открыть", path);
    }
    if (::fstat(input.fd, &input.status) != 0) {
        // The close could overwrite the errno left by fstat, so it is saved and put back for the
        // message.
        const int number = errno;
        ::close(input.fd);
        errno = number;
        ThrowFileError("открыть", path);
    }
    if (!S_ISREG(input.status.st_mode)) {
        ::close(input.fd);
        // fstat succeeded here, so errno holds nothing useful and gets a code of its own.
        errno = EINVAL;
        ThrowFileError("открыть", path);
    }
    return input;
}

// "dir/a" gives "dir", "a" gives ".", and "/a" gives "/" rather than an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Runs transform(source, sink) from the file at path into a temporary file and puts that in
// its place. A read-only file counts as one that cannot be replaced, as it could not be deleted.
template <class Transform>
bool RewriteFile(const std::string& path, Transform&& transform) {
    // Declared outside the try so that the handler can see it; non-empty means there is a
    // temporary file to remove.
    std::string temporary;
    try {
        const OpenedInput opened = OpenInput(path);
        OwnedFd input(opened.fd);
        const auto size = static_cast<std::uint64_t>(opened.status.st_size);
        // Tests the write bits of owner, group and others together: 0444 & 0222 is 0, so the file
        // is skipped, while 0644 leaves 0200 and goes on.
        if (size == 0 || (opened.status.st_mode & 0222) == 0) {
            return false;
        }
        FileSource source(input.Get(), size, path);

        // Same folder as the target, since rename cannot cross file systems. mkstemp replaces the
        // X's in this very string.
        temporary = FolderOf(path) + "/.quob-rle-XXXXXX";
        OwnedFd output(::mkstemp(temporary.data()));
        if (output.Get() < 0) {
            // No file was created, so the name is cleared to keep the handler from unlinking it.
            temporary.clear();
            ThrowFileError("создать временный", path);
        }
        FileSink sink(output.Get(), temporary);
        const bool result = transform(source, sink);
        // mkstemp creates the file with owner-only access, so the original's permission bits are
        // copied: 0100644 & 07777 is 0644. Closing before the rename lets a late write error still
        // stop the replacement.
        if (::fchmod(output.Get(), opened.status.st_mode & 07777) != 0 || !output.Close()) {
            ThrowFileError("записать", temporary);
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            ThrowFileError("заменить", path);
        }
        return result;
    } catch (...) {
        if (!temporary.empty()) {
            ::unlink(temporary.c_str());
        }
        // Every exception ends here, so callers learn of a failure only through false.
        return false;
    }
}

}  // namespace

// Unlike the rewriting routines, this one throws on failure, and an empty file counts as one.
ByteBuffer LoadFile(const std::string& path) {
    const OpenedInput opened = OpenInput(path);
    OwnedFd input(opened.fd);
    const auto size = static_cast<std::uint64_t>(opened.status.st_size);
    if (size == 0) {
        throw Error(ENODATA, "Файл «" + path + "» пуст.");
    }
    ByteBuffer bytes(static_cast<std::size_t>(size));
    FileSource source(input.Get(), size, path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t got = source.ReadAt(done, bytes.data() + done, bytes.size() - done);
        // End of file before the size fstat reported means the file shrank meanwhile; pread sets
        // no errno for that, so one is supplied.
        if (got == 0) {
            errno = EIO;
            ThrowFileError("прочитать", path);
        }
        done += got;
    }
    return bytes;
}

// True means the file was replaced and its stream holds at least one segment. A failed, empty or
// read-only file gives false.
bool RleCompressFile(const std::string& path) {
    return RewriteFile(
        path, [](ByteSource& in, ByteSink& out) { return RleEncodeStream(in, out).hasRuns; });
}

bool RleDecompressFile(const std::string& path) {
    return RewriteFile(path, [](ByteSource& in, ByteSink& out) {
        // Checking first keeps a bad stream from costing a written temporary file.
        RleCheckStream(in);
        RleDecodeStream(in, out);
        return true;
    });
}

}  // namespace quob
