#pragma once

// Streaming form of the run-length codec, for inputs too large to hold in memory.
// Produces and consumes exactly the same bytes as RleEncode / RleDecode in rle.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace quob {

// Random-access input that may be read more than once (the encoder needs its counts
// before its literal bytes, so it reads the input again instead of holding it).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to n bytes at offset into dst and returns how many were read; 0 only at the end.
    // Throws on an I/O error.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;
};

// Sequential output. Throws on an I/O error.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const std::uint8_t* data, std::size_t n) = 0;
};

// Called now and then with the number of input bytes consumed so far; coarse (every few MiB).
// The figures rise and end at the input's size; an encoder that reads its input more than once
// spreads its passes over that range.
using RleProgress = std::function<void(std::uint64_t bytesDone)>;

// A buffer or stream that is not a consistent run-length stream.
class RleStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RleMeasurement {
    std::uint64_t encodedSize = 0;  // exact length of the stream RleEncodeStream writes
    bool hasRuns = false;           // at least one segment
};

// Length of the encoding of `in` without writing it. An empty input measures 0.
RleMeasurement RleMeasureStream(ByteSource& in, const RleProgress& progress = {});

// Writes the encoding of `in` to `out`: exactly RleMeasureStream(in).encodedSize bytes, the same
// bytes RleEncode gives. An empty input writes nothing. Memory stays bounded whatever the input
// size.
RleMeasurement RleEncodeStream(ByteSource& in, ByteSink& out, const RleProgress& progress = {});

// Writes the decoding of the stream `in` to `out` and returns the decoded length. An empty input
// decodes to nothing. Memory stays bounded whatever the input or output size. Throws RleStreamError
// when `in` is not a consistent stream; `out` may then have received part of the output, which the
// caller must discard.
std::uint64_t RleDecodeStream(ByteSource& in, ByteSink& out, const RleProgress& progress = {});

// Checks that `in` is a consistent stream and returns its decoded length, producing no output.
// Cost follows the number of segments, not the decoded size, so callers can validate before they
// create anything. Throws RleStreamError exactly where RleDecodeStream would.
std::uint64_t RleCheckStream(ByteSource& in, const RleProgress& progress = {});

// An input held in memory by the caller; it must outlive the source.
class MemorySource final : public ByteSource {
  public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace quob
