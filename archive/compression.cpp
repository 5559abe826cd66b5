/*
 * Picks the code for a method number in two forms: ApplyCompression moves the bytes through the
 * chosen codec, while MemberCodecFor hands out a constant table entry whose functions find lengths
 * without an output.
 */
#include "archive/compression.h"

#include <string>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "codec/rle_stream.h"

namespace quob {

namespace {

std::uint64_t SizeOf(ByteSource& in, const ByteProgress& /*progress*/) {
    return in.Size();
}

std::uint64_t RleMeasure(ByteSource& in, const ByteProgress& progress) {
    return RleMeasureStream(in, progress).encodedSize;
}

// Stored bytes have the same length in both directions, so measure and check are one function that
// asks the source for its size and reads no data.
constexpr MemberCodec kStoredCodec{true, SizeOf, SizeOf};
constexpr MemberCodec kRleCodec{false, RleMeasure, RleCheckStream};

}  // namespace

std::uint64_t ApplyCompression(ByteSource& in, ByteSink& out, std::uint8_t methodCode,
                               bool compress, const ByteProgress& progress, ScratchSpace* scratch) {
    switch (methodCode) {
        case kMethodStored:
            return out.WriteFrom(in, progress);
        case kMethodRle:
            // Only encoding takes the scratch space; decoding works from the stream and the sink
            // alone.
            return compress ? RleEncode(in, out, progress, scratch).encodedSize
                            : RleDecode(in, out, progress);
        default:
            throw Error(kErrorUnknownMethodCode, {.detail = std::to_string(methodCode)});
    }
}

const MemberCodec* MemberCodecFor(std::uint8_t methodCode) {
    switch (methodCode) {
        case kMethodStored:
            return &kStoredCodec;
        case kMethodRle:
            return &kRleCodec;
        default:
            return nullptr;
    }
}

}  // namespace quob
