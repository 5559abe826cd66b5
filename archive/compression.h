#pragma once

// The one place that maps an archive's method code to its codec.

#include <cstdint>

#include "base/byte_stream.h"

namespace quob {

// Writes to `out` the stored form of `in` (compress) or the decoding of the stored member `in`
// (not compress) under methodCode, and returns the number of bytes written. Code 0 stores the
// bytes unchanged; code 1 is the run-length codec, which keeps large count sections in `scratch`
// when it is given. Throws quob::Error (kErrorUnknownMethod) for a code without a codec, before
// anything is written, and RleStreamError when decoding meets a stream that is not consistent;
// `out` may then hold part of the output, which the caller must discard.
std::uint64_t ApplyCompression(ByteSource& in, ByteSink& out, std::uint8_t methodCode,
                               bool compress, const ByteProgress& progress = {},
                               ScratchSpace* scratch = nullptr);

// What the writer and the reader need to know of a method besides ApplyCompression.
struct MemberCodec {
    // Members are the files' bytes unchanged: callers may copy them as blocks and skip checking.
    bool storesBytesUnchanged;
    // Length of the stored form of `in`, writing nothing.
    std::uint64_t (*measure)(ByteSource& in, const ByteProgress& progress);
    // Length that a stored member decodes to, writing nothing. Throws RleStreamError when the
    // member is not a consistent stored form.
    std::uint64_t (*check)(ByteSource& stored, const ByteProgress& progress);
};

// The codec of methodCode, or nullptr for a code that no archive may carry.
const MemberCodec* MemberCodecFor(std::uint8_t methodCode);

}  // namespace quob
