/*
 * Moves bytes between the codec's loops and its source and sink in large blocks. SourceCursor
 * reads from a window, either a view of the source or a buffer filled by ReadExact; BufferedSink
 * gathers output in memory lent by the sink or in its own buffer. CopySpanning joins the two for
 * stretches that run past the window. The user of a BufferedSink has to call Flush at the end.
 */
#include "codec/block_io.h"

#include <algorithm>
#include <cstring>

namespace quob::rle_detail {

namespace {

// Literal stretches from this length on are read into the output buffer without a copy.
constexpr std::size_t kDirectRead = std::size_t{64} << 10;
// Stretches written from this length on are handed to the sink without a copy.
constexpr std::size_t kDirectWrite = std::size_t{64} << 10;

}  // namespace

AlignedBuffer AllocateBuffer(std::size_t capacity) {
    AlignedBuffer buffer(new (std::align_val_t{kBufferAlignment})
                             std::uint8_t[capacity + kBufferSlack]);
    std::memset(buffer.get() + capacity, 0, kBufferSlack);
    return buffer;
}

std::unique_ptr<SourceView> ViewWithSlack(ByteSource& in, std::uint64_t offset, std::size_t n) {
    const std::uint64_t size = in.Size();
    // The order of the tests keeps size - offset from wrapping. With 1000 bytes left after offset,
    // n may be at most 872, as 872 + 128 = 1000.
    if (size < kSmallestViewed || offset > size || size - offset < n + kBufferSlack) {
        return nullptr;
    }
    return in.View(offset, n + kBufferSlack);
}

void ReadExact(ByteSource& in, std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
        const std::size_t got = in.ReadAt(offset, dst, n);
        if (got == 0) {
            throw RleStreamError("run-length stream ends early");
        }
        offset += got;
        dst += got;
        n -= got;
    }
}

BufferedSink::BufferedSink(ByteSink& out, std::size_t capacity) : out_(out), wanted_(capacity) {
    TakeRoom();
}

BufferedSink::~BufferedSink() {
    // Only the loan is handed back, with a count of 0. Bytes not yet flushed are dropped, so Flush
    // has to come before destruction.
    if (lent_) {
        out_.ReturnRoom(0);
    }
}

void BufferedSink::TakeRoom() {
    std::size_t lent = 0;
    std::uint8_t* const room = out_.LendRoom(wanted_, lent);
    // The last 128 bytes of the room serve as slack, so 65536 bytes lent give a capacity of 65408.
    // Room no larger than the slack is returned unused.
    if (room != nullptr && lent > kBufferSlack) {
        data_ = room;
        capacity_ = lent - kBufferSlack;
        lent_ = true;
        return;
    }
    if (room != nullptr) {
        out_.ReturnRoom(0);
    }
    TakeOwnBuffer();
}

void BufferedSink::TakeOwnBuffer() {
    if (!own_) {
        own_ = AllocateBuffer(wanted_);
    }
    data_ = own_.get();
    capacity_ = wanted_;
}

void BufferedSink::WriteBlock(const std::uint8_t* data, std::size_t n) {
    if (n <= capacity_ - used_) {
        std::memcpy(data_ + used_, data, n);
        used_ += n;
        return;
    }
    // With a capacity of 256 KiB and 200 KiB used, 60 KiB do not fit and are copied after a flush,
    // while 64 KiB or more go straight to the sink, behind the flushed bytes to keep the order.
    if (n >= std::min(capacity_, kDirectWrite)) {
        // A long stretch goes out as it is: one copy fewer, and the sink writes it in one call.
        Flush();
        out_.Write(data, n);
        flushed_ += n;
        return;
    }
    if (n > capacity_ - used_) {
        Flush();
    }
    std::memcpy(data_ + used_, data, n);
    used_ += n;
}

void BufferedSink::FillBlock(std::uint8_t value, std::uint64_t n) {
    while (n > 0) {
        if (used_ == capacity_) {
            Flush();
        }
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, capacity_ - used_));
        std::memset(data_ + used_, value, step);
        used_ += step;
        n -= step;
    }
}

std::uint8_t* BufferedSink::Room(std::size_t& n) {
    if (used_ == capacity_) {
        // Flush may move data_ to other memory, so a pointer from an earlier Room must not be used
        // after it.
        Flush();
    }
    n = capacity_ - used_;
    return data_ + used_;
}

void BufferedSink::Flush() {
    if (used_ == 0) {
        return;
    }
    if (!lent_) {
        out_.Write(data_, used_);
        flushed_ += used_;
        used_ = 0;
        return;
    }
    const std::size_t n = used_;
    // Cleared before the call that may throw, so that a failure leaves an empty buffer; flushed_
    // grows only on success.
    used_ = 0;
    // The loan ends here even when passing it on fails; what follows uses new room.
    lent_ = false;
    try {
        out_.ReturnRoom(n);
    } catch (...) {
        TakeOwnBuffer();
        throw;
    }
    flushed_ += n;
    TakeRoom();
}

namespace {

// A small input needs no large buffer: many members of an archive are small files.
std::size_t CapacityFor(std::size_t wanted, std::uint64_t size, std::uint64_t start) {
    // Only the bytes from start on count: with a size of 1000 and a start of 200, 800 are enough.
    // A start at or past the end gives 1, so that the buffer does not shrink to nothing.
    const std::uint64_t left = start < size ? size - start : 1;
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left));
}

}  // namespace

SourceCursor::SourceCursor(ByteSource& in, std::uint64_t start, std::size_t capacity)
    : in_(in),
      size_(in.Size()),
      capacity_(CapacityFor(capacity, size_, start)),
      viewable_(size_ >= kSmallestViewed),
      bufferStart_(start) {
    buffer_ = AllocateBuffer(capacity_);
    window_ = buffer_.get();
}

bool SourceCursor::RefillFromView(std::uint64_t position) {
    view_.reset();  // the pages passed are let go before the next window is taken
    window_ = buffer_.get();
    // The last 128 bytes have no slack behind them to view and come through the buffer. A 20 MiB
    // input read from 0 is viewed as 8 MiB, 8 MiB and 4 MiB less 128 bytes.
    if (!viewable_ || size_ - position <= kBufferSlack) {
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(kViewWindow, size_ - position - kBufferSlack));
    view_ = ViewWithSlack(in_, position, n);
    if (!view_) {
        // One refusal is final for this cursor, and it opens the direct reads in CopySpanning.
        viewable_ = false;
        return false;
    }
    window_ = view_->Data();
    bufferStart_ = position;
    length_ = n;
    index_ = 0;
    return true;
}

void SourceCursor::Refill() {
    const std::uint64_t position = Position();
    if (position >= size_) {
        throw RleStreamError("run-length stream ends early");
    }
    if (RefillFromView(position)) {
        return;
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, size_ - position));
    ReadExact(in_, position, buffer_.get(), n);
    // These change only after the read, so a failed one leaves Position() where it was.
    bufferStart_ = position;
    length_ = n;
    index_ = 0;
}

void SourceCursor::Skip(std::uint64_t n) {
    if (n <= length_ - index_) {
        index_ += static_cast<std::size_t>(n);
        return;
    }
    // A skip past the end goes unnoticed here, and the next read of a byte throws. From position
    // 1040, skipping 5000 gives 6040.
    bufferStart_ = Position() + n;
    length_ = 0;
    index_ = 0;
}

std::uint8_t SourceCursor::CopySpanning(BufferedSink& out, std::uint64_t n, std::uint8_t last) {
    if (n == 0) {
        return last;
    }
    // Tested before a byte moves, so an input that is too short leaves no part of the stretch in
    // out. A position past the end counts as 0 bytes left.
    if (n > size_ - std::min(size_, Position())) {
        throw RleStreamError("run-length stream ends early");
    }
    while (n > 0) {
        if (index_ == length_ && !viewable_ && n >= std::min(capacity_, kDirectRead)) {
            // Long literal stretches go straight from the source into the output buffer. The
            // first read only brings the buffer position to a cache line, where the kernel
            // copies fastest.
            std::size_t room = 0;
            std::uint8_t* dst = out.Room(room);
            // A dst 40 bytes past a 64-byte boundary gives 24; the outer remainder turns 64 into 0
            // when dst is already aligned.
            const std::size_t misaligned =
                (kBufferAlignment - reinterpret_cast<std::uintptr_t>(dst) % kBufferAlignment) %
                kBufferAlignment;
            const std::size_t step = static_cast<std::size_t>(
                std::min<std::uint64_t>(n, misaligned != 0 ? std::min(misaligned, room) : room));
            ReadExact(in_, Position(), dst, step);
            out.Commit(step);
            // The window is used up at this point, so moving bufferStart_ is enough to move
            // Position().
            bufferStart_ += step;
            last = dst[step - 1];
            n -= step;
            continue;
        }
        if (index_ == length_) {
            Refill();
        }
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - index_));
        out.Write(window_ + index_, step);
        index_ += step;
        last = window_[index_ - 1];
        n -= step;
    }
    return last;
}

}  // namespace quob::rle_detail
