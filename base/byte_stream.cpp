/*
 * Supplies the fallbacks that sources and sinks inherit, plus the in-memory source. A default
 * slice wraps its parent and shifts offsets, so its reads and views end up in the parent's own
 * methods, while a memory slice is just a moved pointer. WriteFrom joins the two sides, pulling
 * from a source with ReadAt and pushing into the sink's Write.
 */
#include "base/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quob {

namespace {

class RangeSource final : public ByteSource {
  public:
    RangeSource(ByteSource& whole, std::uint64_t offset, std::uint64_t size)
        : whole_(whole), offset_(offset), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        if (offset >= size_) {
            return 0;
        }
        // Stops the read at the slice's end, not the parent's: at offset 90 of a 100-byte slice, a
        // request for 64 becomes 10. The check above keeps the subtraction from wrapping.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        return whole_.ReadAt(offset_ + offset, dst, wanted);
    }
    std::unique_ptr<SourceView> View(std::uint64_t offset, std::size_t n) override {
        return whole_.View(offset_ + offset, n);
    }

  private:
    ByteSource& whole_;
    std::uint64_t offset_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> ByteSource::Slice(std::uint64_t offset, std::uint64_t size) {
    return std::make_unique<RangeSource>(*this, offset, size);
}

std::unique_ptr<SourceView> ByteSource::View(std::uint64_t, std::size_t) {
    return nullptr;
}

std::unique_ptr<SourceView> MemorySource::View(std::uint64_t offset, std::size_t n) {
    return std::make_unique<SourceView>(data_ + offset, n);
}

// The slice is again a MemorySource, so WriteFrom still recognises it and writes it without a
// block buffer.
std::unique_ptr<ByteSource> MemorySource::Slice(std::uint64_t offset, std::uint64_t size) {
    return std::make_unique<MemorySource>(data_ + offset, static_cast<std::size_t>(size));
}

void ByteSink::WriteAhead(std::uint64_t, const std::uint8_t*, std::size_t) {
    throw std::logic_error("this sink cannot write ahead");
}

void ByteSink::AppendWrittenAhead(std::uint64_t) {
    throw std::logic_error("this sink cannot write ahead");
}

std::uint8_t* ByteSink::LendRoom(std::size_t, std::size_t& n) {
    n = 0;
    return nullptr;
}

void ByteSink::ReturnRoom(std::size_t used) {
    if (used != 0) {
        throw std::logic_error("this sink lends no room");
    }
}

std::uint64_t ByteSink::WriteFrom(ByteSource& in, const ByteProgress& progress) {
    if (const auto* memory = dynamic_cast<const MemorySource*>(&in)) {
        Write(memory->Data(), memory->Size());
        if (progress) {
            progress(memory->Size());
        }
        return memory->Size();
    }
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    // A 300-byte source gets a 300-byte block, a 5 MiB one gets 1 MiB. The lower bound of 1
    // matters when Size() is 0: an empty block would request no bytes, so nothing could be read.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(
        std::min<std::uint64_t>(kBlock, std::max<std::uint64_t>(in.Size(), 1))));
    std::uint64_t done = 0;
    // Short reads are fine, since the offset advances by what actually arrived; only 0 ends the
    // loop.
    while (const std::size_t got = in.ReadAt(done, block.data(), block.size())) {
        Write(block.data(), got);
        done += got;
        if (progress) {
            progress(done);
        }
    }
    return done;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset >= size_) {
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    std::memcpy(dst, data_ + offset, count);
    return count;
}

}  // namespace quob
