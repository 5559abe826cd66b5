#pragma once

// Buffered sequential access over the codec's ByteSource / ByteSink, so that the codec's loops
// touch memory and the interfaces are called once per block.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "codec/rle_stream.h"

namespace quob::rle_detail {

// Buffers start on a cache line: the kernel copies into a misaligned destination several times
// slower. Each has kBufferSlack readable and writable bytes past its capacity, so the hot loops
// may load and store fixed 16- or 32-byte chunks that run over the end of what they use.
inline constexpr std::size_t kBufferAlignment = 64;
inline constexpr std::size_t kBufferSlack = 128;

struct AlignedDelete {
    void operator()(std::uint8_t* p) const {
        ::operator delete[](p, std::align_val_t{kBufferAlignment});
    }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t[], AlignedDelete>;

// capacity + kBufferSlack bytes, the slack zeroed so that over-reads see defined bytes.
AlignedBuffer AllocateBuffer(std::size_t capacity);

// Readers ask a source for views of this size: large enough that asking costs nothing beside the
// work on the bytes, small enough that the pages a reader has touched (which count as its memory)
// stay a few MiB.
inline constexpr std::size_t kViewWindow = std::size_t{8} << 20;
// Inputs below this are copied: a view costs more to set up than a copy of so few bytes.
inline constexpr std::uint64_t kSmallestViewed = std::uint64_t{1} << 20;

// A view of in[offset, offset + n + kBufferSlack) (so that hot loops may read the slack too), or
// nullptr when the source gives none or the range with its slack runs past the input.
std::unique_ptr<SourceView> ViewWithSlack(ByteSource& in, std::uint64_t offset, std::size_t n);

// Fills dst[0, n) from in at offset; throws RleStreamError when the input ends first.
void ReadExact(ByteSource& in, std::uint64_t offset, std::uint8_t* dst, std::size_t n);

// Appends to a ByteSink through a buffer: its own, or memory the sink lends (pages that then go
// to a pipe without a copy).
class BufferedSink {
  public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{256} << 10;
    explicit BufferedSink(ByteSink& out, std::size_t capacity = kDefaultCapacity);
    ~BufferedSink();
    BufferedSink(const BufferedSink&) = delete;
    BufferedSink& operator=(const BufferedSink&) = delete;

    void Put(std::uint8_t value) {
        if (used_ == capacity_) {
            Flush();
        }
        data_[used_++] = value;
    }
    void Write(const std::uint8_t* data, std::size_t n) { WriteBlock(data, n); }
    void Fill(std::uint8_t value, std::uint64_t n) {
        if (n <= 16 && n <= capacity_ - used_) {
            // A fixed-size store into the slack; only n bytes of it count.
            std::memset(data_ + used_, value, 16);
            used_ += static_cast<std::size_t>(n);
            return;
        }
        FillBlock(value, n);
    }
    // Writes a chunked count: floor(c / 255) bytes FF, then c mod 255.
    void PutCount(std::uint64_t c) {
        Fill(0xFF, c / 255);
        Put(static_cast<std::uint8_t>(c % 255));
    }

    // Free room in the buffer (never empty), to be filled and then committed. kBufferSlack more
    // bytes behind it may be overwritten.
    std::uint8_t* Room(std::size_t& n);
    void Commit(std::size_t n) { used_ += n; }

    void Flush();
    std::uint64_t Written() const { return flushed_ + used_; }

  private:
    void WriteBlock(const std::uint8_t* data, std::size_t n);
    void FillBlock(std::uint8_t value, std::uint64_t n);
    // Takes the sink's room if it lends some, else a buffer of its own.
    void TakeRoom();
    void TakeOwnBuffer();

    ByteSink& out_;
    std::size_t wanted_;
    AlignedBuffer own_;
    std::uint8_t* data_ = nullptr;  // own_, or the room lent
    bool lent_ = false;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
};

// A read position in a ByteSource with a buffer of its own, or, where the source can show its bytes
// in place, a view of a window of them. Several cursors may share a source.
class SourceCursor {
  public:
    SourceCursor(ByteSource& in, std::uint64_t start, std::size_t capacity);

    std::uint64_t Position() const { return bufferStart_ + index_; }

    // The byte at the position, which then advances; RleStreamError past the end of the input.
    std::uint8_t Next() {
        if (index_ == length_) {
            Refill();
        }
        return window_[index_++];
    }

    void Skip(std::uint64_t n);

    // Moves the next n bytes to out; RleStreamError when fewer remain. Returns the last byte
    // moved, or `last` when n is 0.
    std::uint8_t CopyTo(BufferedSink& out, std::uint64_t n, std::uint8_t last) {
        if (n != 0 && n <= length_ - index_) {
            out.Write(window_ + index_, static_cast<std::size_t>(n));
            index_ += static_cast<std::size_t>(n);
            return window_[index_ - 1];
        }
        return CopySpanning(out, n, last);
    }

    // The bytes already buffered from the position on, for loops that consume them in place;
    // Advance(n), with n at most `available`, then moves past them. kBufferSlack bytes past them
    // may be read (their values mean nothing).
    const std::uint8_t* Buffered(std::size_t& available) const {
        available = length_ - index_;
        return window_ + index_;
    }
    void Advance(std::size_t n) { index_ += n; }

  private:
    void Refill();
    std::uint8_t CopySpanning(BufferedSink& out, std::uint64_t n, std::uint8_t last);

    bool RefillFromView(std::uint64_t position);

    ByteSource& in_;
    std::uint64_t size_;
    std::size_t capacity_;
    AlignedBuffer buffer_;
    std::unique_ptr<SourceView> view_;  // the window in place, when the source gives one
    bool viewable_;
    const std::uint8_t* window_;  // the buffer, or the view's bytes
    std::uint64_t bufferStart_;
    std::size_t length_ = 0;
    std::size_t index_ = 0;
};

}  // namespace quob::rle_detail
