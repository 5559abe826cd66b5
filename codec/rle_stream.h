#pragma once

// Streaming form of the run-length codec, for inputs too large to hold in memory.
// Produces and consumes exactly the same bytes as the buffer forms in rle.h.

#include <cstdint>
#include <stdexcept>

#include "base/byte_stream.h"

namespace quob {

// Called now and then with the number of input bytes consumed so far; coarse (every few MiB).
// The figures rise and end at the input's size; an encoder that reads its input more than once
// spreads its passes over that range.
using RleProgress = ByteProgress;

// A buffer or stream that is not a consistent run-length stream.
class RleStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An input that a later pass of the encoder read differently from the pass that measured it (a
// file changed while it was encoded); what was written of the stream is not a consistent stream.
class RleInputChangedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RleMeasurement {
    std::uint64_t encodedSize = 0;  // exact length of the stream RleEncode writes
    bool hasRuns = false;           // at least one segment
};

// Length of the encoding of `in` without writing it. An empty input measures 0.
RleMeasurement RleMeasureStream(ByteSource& in, const RleProgress& progress = {});

// Writes the encoding of `in` to `out`: exactly RleMeasureStream(in).encodedSize bytes, the same
// bytes the buffer form gives. An empty input writes nothing. Memory stays bounded whatever the
// input size. Count sections too large to keep in memory go to files from `scratch` when it is
// given and can make one; otherwise the input is parsed again for each of them. Throws
// RleInputChangedError when a later pass over `in` finds other segments than the first.
RleMeasurement RleEncode(ByteSource& in, ByteSink& out, const RleProgress& progress = {},
                         ScratchSpace* scratch = nullptr);

// Writes the decoding of the stream `in` to `out` and returns the decoded length. An empty input
// decodes to nothing. Memory stays bounded whatever the input or output size. Throws RleStreamError
// when `in` is not a consistent stream; `out` may then have received part of the output, which the
// caller must discard.
std::uint64_t RleDecode(ByteSource& in, ByteSink& out, const RleProgress& progress = {});

// Checks that `in` is a consistent stream and returns its decoded length, producing no output.
// Cost follows the number of segments, not the decoded size, so callers can validate before they
// create anything. Throws RleStreamError exactly where RleDecode would.
std::uint64_t RleCheckStream(ByteSource& in, const RleProgress& progress = {});

}  // namespace quob
