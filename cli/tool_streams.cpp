#include "cli/tool_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errno_error.h"
#include "platform/published_file.h"

namespace quob::cli {
namespace {

constexpr std::size_t kSpoolBlock = std::size_t{1} << 20;

// Copies a stream that cannot be re-read (a pipe, a terminal) into an unlinked temporary file.
UniqueFd Spool(int from, const std::string& fromName, std::uint64_t& size) {
    UniqueFd spool = CreateAnonymousFile();
    FdSink sink(spool.Get(), fromName);
    std::vector<std::uint8_t> block(kSpoolBlock);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowErrno(errno, fromName);
        }
        if (got == 0) {
            break;
        }
        sink.Write(block.data(), static_cast<std::size_t>(got));
    }
    sink.Flush();
    size = sink.BytesWritten();
    return spool;
}

// A pipe holds 64 KiB by default, so a fast writer waits for its reader every 64 KiB; a larger
// one (up to what the system allows a process) lets both run in longer stretches.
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

}  // namespace

ReReadableInput::ReReadableInput(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? kStandardInputName : path;
    int fd = STDIN_FILENO;
    if (!standardInput) {
        owned_ = OpenForReading(path);
        fd = owned_.Get();
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowErrno(errno, name);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowErrno(EISDIR, name);
    }
    if (S_ISREG(info.st_mode)) {
        const off_t position = standardInput ? ::lseek(fd, 0, SEEK_CUR) : 0;
        const auto base = static_cast<std::uint64_t>(position < 0 ? 0 : position);
        const auto size = static_cast<std::uint64_t>(info.st_size);
        source_ = std::make_unique<FileRangeSource>(fd, base, size > base ? size - base : 0, name);
        return;
    }
    std::uint64_t size = 0;
    owned_ = Spool(fd, name, size);
    source_ = std::make_unique<FileRangeSource>(owned_.Get(), 0, size, name);
}

bool IsStreamOutput(const std::string& path) {
    struct stat info {};
    return path == "-" ||
           (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

AtomicOutput::AtomicOutput(const std::string& path) : path_(path) {
    if (path == "-") {
        WidenPipe(STDOUT_FILENO);
        sink_ = std::make_unique<FdSink>(STDOUT_FILENO, kStandardOutputName);
        return;
    }
    PublishRules rules;
    rules.notDone = kReasonFileNotWritten;
    // A rename would put a file in place of the FIFO or device (as root, of /dev/null). The path
    // is followed under the same rule for links as a file output.
    const std::string followed = WriteTarget(path, rules);
    if (IsStreamOutput(followed)) {
        stream_ = UniqueFd(::open(followed.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (stream_.Get() < 0) {
            ThrowErrno(errno, path);
        }
        WidenPipe(stream_.Get());
        sink_ = std::make_unique<FdSink>(stream_.Get(), path);
        return;
    }
    temporary_ = std::make_unique<PendingFile>(path, rules);
    sink_ = std::make_unique<FdSink>(temporary_->Fd(), path);
}

void AtomicOutput::Commit() {
    sink_->Flush();
    if (stream_.Get() >= 0) {
        stream_.Close(path_);
    }
    if (!temporary_) {
        return;
    }
    temporary_->Publish();
}

}  // namespace quob::cli
