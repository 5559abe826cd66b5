#include "archive/compression.h"

#include <memory>

#include "archive/archive.h"
#include "codec/rle.h"

namespace quob {

namespace {

std::uint64_t CopyAll(ByteSource& in, ByteSink& out, const RleProgress& progress) {
    constexpr std::size_t kBlock = 1 << 20;
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlock]);
    std::uint64_t done = 0;
    while (const std::size_t got = in.ReadAt(done, block.get(), kBlock)) {
        out.Write(block.get(), got);
        done += got;
        if (progress) {
            progress(done);
        }
    }
    return done;
}

std::uint64_t SizeOf(ByteSource& in, const RleProgress& /*progress*/) {
    return in.Size();
}
std::uint64_t CheckStored(ByteSource& stored, const RleProgress&) {
    return stored.Size();
}

std::uint64_t RleMeasure(ByteSource& in, const RleProgress& progress) {
    return RleMeasureStream(in, progress).encodedSize;
}

std::uint64_t RleEncode(ByteSource& in, ByteSink& out, const RleProgress& progress) {
    return RleEncodeStream(in, out, progress).encodedSize;
}

constexpr MemberCodec kStoredCodec{true, SizeOf, CopyAll, CheckStored, CopyAll};
constexpr MemberCodec kRleCodec{false, RleMeasure, RleEncode, RleCheckStream, RleDecodeStream};

}  // namespace

std::optional<bool> ApplyCompression(const std::string& filePath, std::uint8_t methodCode,
                                     bool compress) {
    switch (methodCode) {
        case kMethodStored:
            return true;
        case kMethodRle:
            return compress ? RleCompressFile(filePath) : RleDecompressFile(filePath);
        default:
            return std::nullopt;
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
