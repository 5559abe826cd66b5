#include "platform/fd_io.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/fd_io_system.h"
#include "platform/io_faults.h"
#include "platform/temp_base.h"

namespace quob {

namespace {

std::string JoinedTemporaryPattern(const std::string& folder, const char* name) {
    std::string pattern = folder.empty() ? std::string(".") : folder;
    if (pattern.back() != '/') {
        pattern += '/';
    }
    return pattern + name;
}

bool IsKernelCopyUnsupported(int errorNumber) {
    return errorNumber == ENOSYS || errorNumber == EXDEV || errorNumber == EINVAL ||
           errorNumber == EOPNOTSUPP || errorNumber == EBADF;
}

}  // namespace

int CloseDescriptor(int fd) {
    // After EINTR the descriptor is closed all the same (Linux): not a failure to report.
    return ::close(fd) == 0 || errno == EINTR ? 0 : -1;
}

UniqueFd OpenForReading(const std::string& path, bool followLinks) {
    const int flags = O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        ThrowErrno(errno, path);
    }
    return UniqueFd(fd);
}

UniqueFd OpenRegularFileForReading(const std::string& path, bool followLinks, std::uint64_t* size) {
    // Opening a FIFO without O_NONBLOCK would wait for a writer that may never come.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (fd.Get() < 0) {
        ThrowErrno(errno, path);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        ThrowErrno(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowErrno(EISDIR, path);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error(kErrorNotAFile, {.path = path});
    }
    if (size != nullptr) {
        *size = static_cast<std::uint64_t>(info.st_size);
    }
    return fd;
}

std::uint64_t FileSizeOf(int fd, const std::string& pathForMessages) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowErrno(errno, pathForMessages);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowErrno(EISDIR, pathForMessages);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

int StandardInputFd() {
    return STDIN_FILENO;
}

int StandardOutputFd() {
    WidenPipe(STDOUT_FILENO);
    return STDOUT_FILENO;
}

void WidenPipe(int fd) {
#ifdef F_SETPIPE_SZ
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // a smaller pipe only costs speed
    }
#else
    (void)fd;
#endif
}

OpenFileFacts FactsOf(int fd, const std::string& pathForMessages) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowErrno(errno, pathForMessages);
    }
    OpenFileFacts facts;
    facts.isFolder = S_ISDIR(info.st_mode);
    facts.isRegular = S_ISREG(info.st_mode);
    if (facts.isRegular) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        facts.size = static_cast<std::uint64_t>(info.st_size);
        facts.position = static_cast<std::uint64_t>(position < 0 ? 0 : position);
    }
    return facts;
}

std::size_t ReadSome(int fd, std::uint8_t* dst, std::size_t n, const std::string& pathForMessages) {
    for (;;) {
        const ssize_t got = ::read(fd, dst, n);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowErrno(errno, pathForMessages);
        }
    }
}

UniqueFd OpenStreamForWriting(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        ThrowErrno(errno, path);
    }
    WidenPipe(fd.Get());
    return fd;
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t n, const std::string& pathForMessages) {
    while (n > 0) {
        const int injected = InjectedFault(FaultyCall::Write);
        const ssize_t put = injected != 0 ? (errno = injected, -1) : ::write(fd, data, n);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno, pathForMessages);
        }
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

std::int64_t PositionForWritesAhead(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_APPEND) != 0) {
        return -1;
    }
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

void WriteAllAt(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t n,
                const std::string& pathForMessages) {
    while (n > 0) {
        const int injected = InjectedFault(FaultyCall::Write);
        const ssize_t put = injected != 0 ? (errno = injected, -1)
                                          : ::pwrite(fd, data, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno, pathForMessages);
        }
        data += put;
        offset += static_cast<std::uint64_t>(put);
        n -= static_cast<std::size_t>(put);
    }
}

void MoveWritePosition(int fd, std::uint64_t position, const std::string& pathForMessages) {
    if (::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        ThrowErrno(errno, pathForMessages);
    }
}

UniqueFd CreateAnonymousFile() {
    const std::string folder = TempFolderBase();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return UniqueFd(fd);
    }
    // File systems without O_TMPFILE: a unique name, removed at once.
    std::string pattern = JoinedTemporaryPattern(folder, ".quob-anonymous-XXXXXX");
    UniqueFd named(::mkostemp(pattern.data(), O_CLOEXEC));
    if (named.Get() < 0) {
        ThrowErrno(errno, folder);
    }
    ::unlink(pattern.c_str());
    return named;
}

std::size_t FileRangeSource::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset >= size_) {
        return 0;
    }
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t got =
            ::pread(fd_, dst + done, wanted - done, static_cast<off_t>(offset_ + offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno, path_);
        }
        if (got == 0) {
            ThrowShorterThanExpected(path_);
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

namespace {

// How the kernel may still copy into fd, asked while that is a clone between files: pages moved
// into anything but a regular file; a clone only into an empty file written from its start, so
// once the file has bytes (or cannot be looked at), nothing.
KernelCopyWay WayInto(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return KernelCopyWay::kNone;
    }
    if (!S_ISREG(info.st_mode)) {
        return KernelCopyWay::kIntoStream;
    }
    return info.st_size == 0 && ::lseek(fd, 0, SEEK_CUR) == 0 ? KernelCopyWay::kBetweenFiles
                                                              : KernelCopyWay::kNone;
}

bool IsWholeFile(int fd, std::uint64_t offset, std::uint64_t length) {
    struct stat info {};
    return offset == 0 && length > 0 && ::fstat(fd, &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) == length;
}

// Clones inFd into outFd where the file system shares blocks between files (reflink): true when
// done, false where it cannot, so that the caller copies the bytes.
bool CloneWholeFile(int inFd, int outFd, std::uint64_t length, const std::string& inPath,
                    const std::string& outPath) {
    const int injected = InjectedFault(FaultyCall::KernelCopy);
    if (injected != 0 ? (errno = injected, -1) : ::ioctl(outFd, FICLONE, inFd) != 0) {
        if (IsKernelCopyUnsupported(errno)) {
            return false;
        }
        ThrowErrno(errno, outPath);
    }
    // The clone takes the file as it is now: if it changed since it was measured, the copy ends
    // as a read would have, after `length` bytes or short of them.
    struct stat cloned {};
    if (::fstat(outFd, &cloned) != 0) {
        ThrowErrno(errno, outPath);
    }
    if (static_cast<std::uint64_t>(cloned.st_size) < length) {
        ThrowShorterThanExpected(inPath);
    }
    if (static_cast<std::uint64_t>(cloned.st_size) > length &&
        ::ftruncate(outFd, static_cast<off_t>(length)) != 0) {
        ThrowErrno(errno, outPath);
    }
    // The clone leaves the file position where it was; the sink writes on from the end.
    MoveWritePosition(outFd, length, outPath);
    return true;
}

}  // namespace

std::uint64_t KernelCopy(int inFd, std::uint64_t inOffset, int outFd, std::uint64_t length,
                         const std::string& inPath, const std::string& outPath,
                         const CopyProgress& progress, KernelCopyWay& way) {
    if (way == KernelCopyWay::kBetweenFiles) {
        way = WayInto(outFd);
    }
    if (way == KernelCopyWay::kBetweenFiles) {
        // Where it cannot share blocks, the kernel's copy between files (copy_file_range) writes
        // the new file a page at a time: measured slower than reading and writing 1 MiB blocks,
        // which the caller then does. So only a whole file into a new one is handed to the
        // kernel, to be cloned.
        if (!IsWholeFile(inFd, inOffset, length)) {
            return 0;
        }
        if (!CloneWholeFile(inFd, outFd, length, inPath, outPath)) {
            way = KernelCopyWay::kNone;
            return 0;
        }
        if (progress) {
            progress(length);
        }
        return length;
    }
    std::uint64_t done = 0;
    // Into a pipe or a device sendfile moves the pages (to a pipe by reference).
    while (done < length && way == KernelCopyWay::kIntoStream) {
        off_t from = static_cast<off_t>(inOffset + done);
        const std::size_t chunk =
            static_cast<std::size_t>(std::min(length - done, kCopyProgressStep));
        const int injected = InjectedFault(FaultyCall::KernelCopy);
        const ssize_t copied =
            injected != 0 ? (errno = injected, -1) : ::sendfile(outFd, inFd, &from, chunk);
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (IsKernelCopyUnsupported(errno) && done == 0) {
                way = KernelCopyWay::kNone;
                break;
            }
            ThrowErrno(errno, outPath);
        }
        if (copied == 0) {
            ThrowShorterThanExpected(inPath);
        }
        done += static_cast<std::uint64_t>(copied);
        if (progress) {
            progress(done);
        }
    }
    return done;
}

void StartWriteback(int fd) {
    // The whole file: pages already on their way are passed over, so no range need be kept.
    static_cast<void>(::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE));
}

namespace {

unsigned ReadDefaultFileMode() {
    // Reading the umask through umask() would briefly change it for every thread of the process.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return 0666u & ~static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

unsigned DefaultFileMode() {
    static const unsigned mode = ReadDefaultFileMode();
    return mode;
}

std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

}  // namespace quob
