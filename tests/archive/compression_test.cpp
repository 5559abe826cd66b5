// The method dispatch: what each code writes, and that measuring and checking agree with it.

#include "archive/compression.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "codec/rle.h"
#include "tests/support/byte_builders.h"
#include "tests/support/memory_bytes.h"

namespace quob::test {
namespace {

// The original and its coded form are both 11 bytes long, so the returned size cannot tell coding
// from copying and the bytes themselves are compared.
TEST(ApplyCompression, MethodZeroCopiesMethodOneCodesAndOthersWriteNothing) {
    const Bytes original = BytesOf("AAAAABCD-XY");
    const Bytes stream{0x00, 0x01, 0x00, 0x04, 'A', 'B', 'C', 'D', '-', 'X', 'Y'};
    for (const bool compress : {true, false}) {
        MemorySource source(original.data(), original.size());
        VectorSink copied;
        EXPECT_EQ(ApplyCompression(source, copied, 0, compress), original.size());
        EXPECT_EQ(copied.bytes, original);
        // 2 is the first code after the known ones and 255 the largest a byte holds; either must
        // throw before the sink gets a byte, in both directions.
        for (const std::uint8_t unknown : {2, 255}) {
            VectorSink nothing;
            EXPECT_THROW(ApplyCompression(source, nothing, unknown, compress), Error);
            EXPECT_TRUE(nothing.bytes.empty());
        }
    }
    MemorySource source(original.data(), original.size());
    VectorSink encoded;
    EXPECT_EQ(ApplyCompression(source, encoded, 1, true), stream.size());
    EXPECT_EQ(encoded.bytes, stream);
    MemorySource storedSource(stream.data(), stream.size());
    VectorSink decoded;
    // When decoding, the result counts the restored bytes, not the stored ones read.
    EXPECT_EQ(ApplyCompression(storedSource, decoded, 1, false), original.size());
    EXPECT_EQ(decoded.bytes, original);
}

TEST(MemberCodec, MeasureAndCheckAgreeWithApplyCompression) {
    EXPECT_EQ(MemberCodecFor(2), nullptr);
    EXPECT_EQ(MemberCodecFor(255), nullptr);
    // 1006 bytes: one very long run, then a single letter, a pair and a triple.
    const std::string text = std::string(1000, 'Q') + "abbccc";
    const Bytes input(text.begin(), text.end());
    for (const std::uint8_t method : {0, 1}) {
        SCOPED_TRACE(int(method));
        const MemberCodec* codec = MemberCodecFor(method);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->storesBytesUnchanged, method == 0);
        MemorySource source(input.data(), input.size());
        VectorSink stored;
        // measure has no sink and must foretell the exact size written next. Both calls share one
        // source, so each has to read it from the start.
        const std::uint64_t measured = codec->measure(source, {});
        EXPECT_EQ(ApplyCompression(source, stored, method, true), measured);
        ASSERT_EQ(stored.bytes.size(), measured);
        if (method == 1) {
            // RleEncode rewrites its buffer in place; the streamed output must match it byte for
            // byte.
            Bytes inPlace = input;
            bool hasRuns = false;
            RleEncode(inPlace, hasRuns);
            EXPECT_EQ(stored.bytes, inPlace);
        }
        MemorySource storedSource(stored.bytes.data(), stored.bytes.size());
        // check reads the stored form and returns the size it decodes to, 1006 here, without a
        // sink.
        EXPECT_EQ(codec->check(storedSource, {}), input.size());
        VectorSink decoded;
        EXPECT_EQ(ApplyCompression(storedSource, decoded, method, false), input.size());
        EXPECT_EQ(decoded.bytes, input);
    }
}

}  // namespace
}  // namespace quob::test
