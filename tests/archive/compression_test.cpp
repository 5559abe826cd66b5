// The method dispatch: which code touches a file, and that both forms agree.

#include "archive/compression.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "codec/rle.h"
#include "test_support.h"

namespace quob::test {
namespace {

class VectorSink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
    }
    Bytes bytes;
};

TEST(ApplyCompression, OnlyMethodOneRewritesTheFile) {
    TempFolder dir;
    const std::string path = dir / "f";
    const Bytes original = BytesOf("AAAAABCD-XY");
    WriteFile(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);  // method 0 must not even open it
    EXPECT_EQ(ApplyCompression(path, 0, true), std::optional<bool>(true));
    EXPECT_EQ(ApplyCompression(path, 0, false), std::optional<bool>(true));
    EXPECT_EQ(ApplyCompression(path, 2, true), std::nullopt);
    EXPECT_EQ(ApplyCompression(path, 255, false), std::nullopt);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(path), original);

    EXPECT_EQ(ApplyCompression(path, 1, true), std::optional<bool>(true));
    EXPECT_EQ(ReadFile(path), (Bytes{0x00, 0x01, 0x00, 0x04, 'A', 'B', 'C', 'D', '-', 'X', 'Y'}));
    EXPECT_EQ(ApplyCompression(path, 1, false), std::optional<bool>(true));
    EXPECT_EQ(ReadFile(path), original);
}

TEST(MemberCodec, StreamingFormsMatchTheInPlaceCodec) {
    EXPECT_EQ(MemberCodecFor(2), nullptr);
    EXPECT_EQ(MemberCodecFor(255), nullptr);
    const std::string text = std::string(1000, 'Q') + "abbccc";
    const Bytes input(text.begin(), text.end());
    for (const std::uint8_t method : {0, 1}) {
        SCOPED_TRACE(int(method));
        const MemberCodec* codec = MemberCodecFor(method);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->storesBytesUnchanged, method == 0);
        MemorySource source(input.data(), input.size());
        VectorSink stored;
        const std::uint64_t measured = codec->measure(source, {});
        EXPECT_EQ(codec->encode(source, stored, {}), measured);
        ASSERT_EQ(stored.bytes.size(), measured);
        if (method == 1) {
            Bytes inPlace = input;
            bool hasRuns = false;
            RleEncode(inPlace, hasRuns);
            EXPECT_EQ(stored.bytes, inPlace);
        }
        MemorySource storedSource(stored.bytes.data(), stored.bytes.size());
        EXPECT_EQ(codec->check(storedSource, {}), input.size());
        VectorSink decoded;
        EXPECT_EQ(codec->decode(storedSource, decoded, {}), input.size());
        EXPECT_EQ(decoded.bytes, input);
    }
}

}  // namespace
}  // namespace quob::test
