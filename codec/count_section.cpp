#include "codec/count_section.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/error.h"

namespace quob::rle_detail {

namespace {

// A file with no name, so nothing is left behind however the process ends. -1 when none can be
// made.
int OpenAnonymousTemporary() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
#endif
    // File systems without O_TMPFILE: a unique name, removed at once.
    std::string path = folder + "/.quob-counts-XXXXXX";
    const int named = ::mkstemp(path.data());
    if (named < 0) {
        return -1;
    }
    ::unlink(path.c_str());
    ::fcntl(named, F_SETFD, FD_CLOEXEC);
    return named;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

[[noreturn]] void ThrowReadError(int number) {
    throw Error(number, "Не удалось прочитать временный файл.");
}

// Fills dst[0, n) from fd at offset.
void ReadAll(int fd, std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ThrowReadError(got < 0 ? errno : EIO);
        }
        offset += static_cast<std::uint64_t>(got);
        dst += got;
        n -= static_cast<std::size_t>(got);
    }
}

}  // namespace

CountSection::CountSection() : flushAt_(std::numeric_limits<std::size_t>::max()) {}

CountSection::~CountSection() {
    Clear();
}

void CountSection::AppendSlow(std::uint64_t c) {
    // A long run's count is a long stretch of FF; in a spilled section it goes out in blocks.
    std::uint64_t fill = c / 255;
    while (fill > 0) {
        if (bytes_.size() >= flushAt_) {
            WriteOut();
        }
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(fill, flushAt_ - bytes_.size()));
        bytes_.insert(bytes_.end(), step, std::uint8_t{0xFF});
        fill -= step;
    }
    if (bytes_.size() >= flushAt_) {
        WriteOut();
    }
    bytes_.push_back(static_cast<std::uint8_t>(c % 255));
}

bool CountSection::WriteOut() {
    if (!writeFailed_) {
        writeFailed_ = !WriteAll(fd_, bytes_.data(), bytes_.size());
        spilled_ += bytes_.size();
    }
    bytes_.clear();
    return !writeFailed_;
}

bool CountSection::Spill() {
    if (fd_ >= 0) {
        return true;
    }
    const int fd = OpenAnonymousTemporary();
    if (fd < 0) {
        return false;
    }
    if (!WriteAll(fd, bytes_.data(), bytes_.size())) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    spilled_ = bytes_.size();
    flushAt_ = kBlock;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(kBlock);
    bytes_.swap(buffer);
    return true;
}

bool CountSection::Finish() {
    return fd_ < 0 || WriteOut();
}

void CountSection::Clear() {
    std::vector<std::uint8_t>().swap(bytes_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    spilled_ = 0;
    flushAt_ = std::numeric_limits<std::size_t>::max();
    writeFailed_ = false;
}

void CountSection::WriteTo(BufferedSink& out) const {
    for (std::uint64_t offset = 0; offset < spilled_;) {
        std::size_t room = 0;
        std::uint8_t* dst = out.Room(room);
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(room, spilled_ - offset));
        ReadAll(fd_, offset, dst, step);
        out.Commit(step);
        offset += step;
    }
    out.Write(bytes_.data(), bytes_.size());
}

CountSection::Reader::Reader(const CountSection& section)
    : section_(section), data_(section.bytes_.data()), length_(section.bytes_.size()) {
    if (section.fd_ >= 0) {
        buffer_.reset(new std::uint8_t[kBlock]);
        data_ = buffer_.get();
        length_ = 0;
    }
}

void CountSection::Reader::Refill() {
    if (!buffer_ || fileOffset_ == section_.spilled_) {
        throw std::logic_error("count section read past its end");
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, section_.spilled_ - fileOffset_));
    ReadAll(section_.fd_, fileOffset_, buffer_.get(), n);
    fileOffset_ += n;
    length_ = n;
    index_ = 0;
}

}  // namespace quob::rle_detail
