// The parts of the descriptors, byte sources and sinks that are the same on every system: owning
// a descriptor, the sink's buffering, and block copies where the system has no copy of its own.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/fd_io_system.h"
#include "platform/pipe_pages.h"

namespace quob {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::uint64_t kSmallCopy = 64u << 10;
constexpr std::size_t kDirectWrite = 64u << 10;
// Writeback is started each time this much more is written: large enough that the disk gets long
// stretches, small enough that it starts early.
constexpr std::uint64_t kWritebackStep = 32u << 20;

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            CloseDescriptor(fd_);
        }
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        CloseDescriptor(fd_);
    }
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Close(const std::string& pathForMessages) {
    const int fd = Release();
    if (fd >= 0 && CloseDescriptor(fd) != 0) {
        ThrowErrno(errno, pathForMessages);
    }
}

void ThrowShorterThanExpected(const std::string& path) {
    throw Error(kErrorFileShrank, {.path = path});
}

std::unique_ptr<ByteSource> FileRangeSource::Slice(std::uint64_t offset, std::uint64_t size) {
    return std::make_unique<FileRangeSource>(fd_, offset_ + offset, size, path_);
}

FdSink::FdSink(int fd, std::string path) : FdSink(fd, std::move(path), kBlockSize) {}

FdSink::FdSink(int fd, std::string path, std::uint64_t expectedBytes)
    : fd_(fd),
      path_(std::move(path)),
      capacity_(static_cast<std::size_t>(
          std::clamp<std::uint64_t>(expectedBytes, 1, static_cast<std::uint64_t>(kBlockSize)))),
      buffer_(new std::uint8_t[capacity_]) {}

FdSink::~FdSink() = default;

std::uint8_t* FdSink::LendRoom(std::size_t wanted, std::size_t& n) {
    n = 0;
    // A small output would pay more for fresh pages than for its copy.
    constexpr std::size_t kSmallestLoan = std::size_t{256} << 10;
    if (lent_ || wanted < kSmallestLoan) {
        return nullptr;
    }
    if (!pipePagesAsked_) {
        pipePagesAsked_ = true;
        pipePages_ = PipePages::For(fd_);
    }
    std::uint8_t* const room = pipePages_ ? pipePages_->Room(n) : nullptr;
    lent_ = room != nullptr;
    return room;
}

void FdSink::ReturnRoom(std::size_t used) {
    if (!lent_) {
        if (used != 0) {
            throw std::logic_error("no room of this sink is lent");
        }
        return;
    }
    lent_ = false;
    if (used == 0) {
        return;
    }
    if (used_ > 0) {
        Flush();  // what was written before the loan's bytes goes first
    }
    pipePages_->HandOver(used, path_);
    written_ += used;
}

void FdSink::WriteOut(const std::uint8_t* data, std::size_t n) {
    WriteAll(fd_, data, n, path_);
    written_ += n;
    Wrote(n);
}

void FdSink::Wrote(std::uint64_t n) {
    if (!writebackAsWritten_) {
        return;
    }
    sinceWriteback_ += n;
    if (sinceWriteback_ >= kWritebackStep) {
        sinceWriteback_ = 0;
        StartWriteback(fd_);
    }
}

std::uint64_t FdSink::WriteFrom(ByteSource& in, const ByteProgress& progress) {
    if (auto* file = dynamic_cast<FileRangeSource*>(&in)) {
        CopyFrom(file->Fd(), file->Offset(), file->Size(), file->Path(), progress);
        return file->Size();
    }
    return ByteSink::WriteFrom(in, progress);
}

void FdSink::Write(const std::uint8_t* data, std::size_t n) {
    // Callers that buffer for themselves write large blocks, which need no second copy.
    if (n >= kDirectWrite) {
        if (used_ > 0) {
            Flush();
        }
        WriteOut(data, n);
        return;
    }
    if (used_ + n > capacity_) {
        Flush();
        if (n >= capacity_) {
            WriteOut(data, n);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, data, n);
    used_ += n;
}

void FdSink::Flush() {
    const std::size_t pending = used_;
    used_ = 0;
    WriteOut(buffer_.get(), pending);
}

bool FdSink::WritesAhead() {
    if (writesAhead_ < 0) {
        writesAhead_ = PositionForWritesAhead(fd_) >= 0 ? 1 : 0;
    }
    return writesAhead_ == 1;
}

std::uint64_t FdSink::AheadBase() {
    if (aheadBase_ < 0) {
        if (used_ > 0) {
            Flush();
        }
        aheadBase_ = PositionForWritesAhead(fd_);
        if (aheadBase_ < 0) {
            throw std::logic_error("this file cannot be written ahead");
        }
    }
    return static_cast<std::uint64_t>(aheadBase_);
}

void FdSink::WriteAhead(std::uint64_t distance, const std::uint8_t* data, std::size_t n) {
    WriteAllAt(fd_, AheadBase() + distance, data, n, path_);
    Wrote(n);
}

void FdSink::AppendWrittenAhead(std::uint64_t n) {
    MoveWritePosition(fd_, AheadBase() + n, path_);
    written_ += n;
    aheadBase_ = -1;
}

void FdSink::CopyFrom(int inFd, std::uint64_t inOffset, std::uint64_t length,
                      const std::string& inPath, const CopyProgress& progress) {
    // A small file costs less read into the buffer, where it shares one write with its
    // neighbours, than as a kernel copy of its own.
    if (length <= kSmallCopy && used_ + length <= capacity_) {
        FileRangeSource source(inFd, inOffset, length, inPath);
        used_ += source.ReadAt(0, buffer_.get() + used_, static_cast<std::size_t>(length));
        if (progress) {
            progress(length);
        }
        return;
    }
    Flush();
    std::uint64_t done = 0;
    if (kernelCopy_ != KernelCopyWay::kNone) {
        // A clone or pages moved into a stream: nothing left to write back.
        done = KernelCopy(inFd, inOffset, fd_, length, inPath, path_, progress, kernelCopy_);
        written_ += done;
    }
    FileRangeSource source(inFd, inOffset, length, inPath);
    std::uint64_t sinceReport = 0;
    while (done < length) {
        const std::size_t got = source.ReadAt(done, buffer_.get(), capacity_);
        WriteOut(buffer_.get(), got);
        done += got;
        sinceReport += got;
        if (progress && (sinceReport >= kCopyProgressStep || done == length)) {
            progress(done);
            sinceReport = 0;
        }
    }
}

}  // namespace quob
