#pragma once

// Byte sources and sinks held in memory, for feeding and catching streams without files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_stream.h"

namespace quob::test {

// Keeps every byte written to it, in order.
class VectorSink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
    }
    std::vector<std::uint8_t> bytes;
};

// Hands out at most maxRead bytes per read, to exercise every refill path of a reader.
class TrickleSource final : public ByteSource {
  public:
    TrickleSource(const std::uint8_t* data, std::size_t size, std::size_t maxRead)
        : memory_(data, size), maxRead_(maxRead) {}
    TrickleSource(const std::vector<std::uint8_t>& bytes, std::size_t maxRead)
        : TrickleSource(bytes.data(), bytes.size(), maxRead) {}

    std::uint64_t Size() const override { return memory_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        return memory_.ReadAt(offset, dst, std::min(n, maxRead_));
    }

  private:
    MemorySource memory_;
    std::size_t maxRead_;
};

}  // namespace quob::test
