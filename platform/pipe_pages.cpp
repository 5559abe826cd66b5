#include "platform/pipe_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/io_faults.h"
#include "platform/process_mappings.h"

namespace quob {

namespace {

// How often the room is checked to be still in a huge page: every 128 MiB.
constexpr std::uint64_t kPagesPerCheck = 64;
// The huge page is lent out in parts of this size, each handed over as soon as it is full: a
// part fits the pipe while its reader is still taking the one before, so neither side waits
// for a whole huge page of the other.
constexpr std::size_t kPart = std::size_t{512} << 10;
// A rest of the page smaller than this is not lent: the page is let go.
constexpr std::size_t kSmallestPart = std::size_t{64} << 10;

// Whether the mapping that starts at `start` is backed by a huge page.
bool InHugePage(const std::uint8_t* start) {
    return MappedBytesOf(start, "AnonHugePages") >= kHugePage;
}

class HugePipePages final : public PipePages {
  public:
    HugePipePages(int fd, std::uint8_t* room) : fd_(fd), room_(room) {}
    ~HugePipePages() override { ::munmap(room_, kHugePage); }
    HugePipePages(const HugePipePages&) = delete;
    HugePipePages& operator=(const HugePipePages&) = delete;

    std::uint8_t* Room(std::size_t& n) override {
        n = usable_ ? std::min(kPart, kHugePage - used_) : 0;
        return usable_ ? room_ + used_ : nullptr;
    }

    void HandOver(std::size_t n, const std::string& pathForMessages) override {
        std::size_t done = 0;
        while (done < n) {
            const int injected = InjectedFault(FaultyCall::Write);
            iovec part{room_ + used_ + done, n - done};
            const ssize_t put =
                injected != 0 ? (errno = injected, -1) : ::vmsplice(fd_, &part, 1, 0);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EINVAL && !everHanded_ && done == 0) {
                    // A pipe that takes no pages (or a system without them): written as usual,
                    // and the bytes after these are written by the sink itself.
                    usable_ = false;
                    WriteAll(fd_, room_ + used_, n, pathForMessages);
                    return;
                }
                const int error = errno;
                Drop();
                ThrowErrno(error, pathForMessages);
            }
            done += static_cast<std::size_t>(put);
            everHanded_ = true;
        }
        used_ += n;
        if (kHugePage - used_ >= kSmallestPart) {
            return;
        }
        // Where huge pages run out, fresh pages cost more than the copy: then writes copy again.
        if (++pagesHandedOver_ % kPagesPerCheck == 0 && !InHugePage(room_)) {
            usable_ = false;
        }
        Drop();
    }

  private:
    // The pipe holds the pages handed over; the mapping lets go of them and takes new ones on its
    // next touch. Where it cannot, the room is not lent again.
    void Drop() {
        used_ = 0;
        if (::madvise(room_, kHugePage, MADV_DONTNEED) != 0) {
            usable_ = false;
        }
    }

    int fd_;
    std::uint8_t* room_;
    bool usable_ = true;
    std::size_t used_ = 0;  // bytes of the page handed over
    bool everHanded_ = false;
    std::uint64_t pagesHandedOver_ = 0;
};

}  // namespace

std::unique_ptr<PipePages> PipePages::For(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        return nullptr;
    }
    std::uint8_t* const room = ReserveHugeAligned(kHugePage);
    if (room == nullptr) {
        return nullptr;
    }
    if (::mmap(room, kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) == MAP_FAILED) {
        ::munmap(room, kHugePage);
        return nullptr;
    }
    auto pages = std::make_unique<HugePipePages>(fd, room);
    if (::madvise(room, kHugePage, MADV_HUGEPAGE) != 0) {
        return nullptr;
    }
    // The first touch takes a huge page where the system gives them to a mapping that asks.
    room[0] = 0;
    return InHugePage(room) ? std::move(pages) : nullptr;
}

}  // namespace quob
