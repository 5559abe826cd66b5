#pragma once

// The one place that maps an archive's method code to its codec.

#include <cstdint>
#include <optional>
#include <string>

#include "codec/rle_stream.h"

namespace quob {

// Rewrites one file in place through the codec of methodCode: code 0 leaves the file untouched
// (not even opened) and gives true; code 1 runs RleCompressFile or RleDecompressFile and gives its
// result; any other code leaves the file untouched and gives no value. Never throws.
std::optional<bool> ApplyCompression(const std::string& filePath, std::uint8_t methodCode,
                                     bool compress);

// How the members of one method are stored, in streaming form for the writer and the reader.
struct MemberCodec {
    // Members are the files' bytes unchanged: callers may copy them as blocks and skip checking.
    bool storesBytesUnchanged;
    // Length of the stored form of `in`.
    std::uint64_t (*measure)(ByteSource& in, const RleProgress& progress);
    // Writes the stored form of `in` and returns its length.
    std::uint64_t (*encode)(ByteSource& in, ByteSink& out, const RleProgress& progress);
    // Length that a stored member decodes to, writing nothing. Throws RleStreamError when the
    // member is not a consistent stored form.
    std::uint64_t (*check)(ByteSource& stored, const RleProgress& progress);
    // Writes the decoding of a stored member and returns its length. Throws RleStreamError as
    // check.
    std::uint64_t (*decode)(ByteSource& stored, ByteSink& out, const RleProgress& progress);
};

// The codec of methodCode, or nullptr for a code that no archive may carry.
const MemberCodec* MemberCodecFor(std::uint8_t methodCode);

}  // namespace quob
