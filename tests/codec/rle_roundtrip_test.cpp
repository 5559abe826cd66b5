// The fast engine against the plain model: generated inputs must encode to the model's stream
// and decode back, and arbitrary bytes must decode (or fail) exactly as the model does.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "codec/rle.h"
#include "codec/rle_stream.h"
#include "tests/codec/rle_model.h"
#include "tests/support/memory_bytes.h"

namespace quob {
namespace {

using test::TrickleSource;
using test::VectorSink;

// Inputs made of literal stretches and runs of every interesting length, from a small alphabet
// so that pairs and accidental runs appear too.
ByteBuffer GeneratedInput(std::mt19937& random, std::size_t targetSize) {
    static const int kRunLengths[] = {1, 2, 3, 4, 254, 255, 256, 257, 510, 511, 1000, 70000};
    ByteBuffer input;
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> alphabet(0, 3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    while (input.size() < targetSize) {
        const int kind = pick(random);
        if (kind < 5) {
            const int n = std::uniform_int_distribution<int>(1, 600)(random);
            for (int k = 0; k < n; ++k) {
                input.push_back(
                    static_cast<std::uint8_t>(kind < 3 ? anyByte(random) : alphabet(random)));
            }
        } else {
            const int n = kRunLengths[std::uniform_int_distribution<int>(0, 11)(random)];
            input.insert(input.end(), static_cast<std::size_t>(n),
                         static_cast<std::uint8_t>(alphabet(random)));
        }
    }
    return input;
}

// Pieces whose lengths sit on the encoder's boundaries: literal stretches around multiples of
// 255 (pairs inside them included), pairs, and runs of 3 or more, ending in any of them.
ByteBuffer BoundaryInput(std::mt19937& random) {
    static const std::size_t kStretches[] = {1, 2, 253, 254, 255, 256, 508, 509, 510};
    static const std::size_t kRuns[] = {2, 3, 4, 255, 256, 257, 511};
    ByteBuffer input;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(random);
    std::uniform_int_distribution<int> coin(0, 1);
    for (int p = 0; p < pieces; ++p) {
        const std::uint8_t value = static_cast<std::uint8_t>(coin(random) == 0 ? 0x00 : 0x41);
        if (coin(random) == 0) {
            const std::size_t n = kStretches[std::uniform_int_distribution<int>(0, 8)(random)];
            // Alternating 61 62, now and then a pair; never three equal bytes.
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t size = input.size();
                const bool afterLetter =
                    size >= 1 && (input.back() == 0x61 || input.back() == 0x62);
                const bool pair = afterLetter && size >= 2 && input[size - 2] != input.back() &&
                                  std::uniform_int_distribution<int>(0, 7)(random) == 0;
                if (pair) {
                    input.push_back(input.back());
                } else {
                    input.push_back(afterLetter && input.back() == 0x61 ? 0x62 : 0x61);
                }
            }
        } else {
            input.insert(input.end(), kRuns[std::uniform_int_distribution<int>(0, 6)(random)],
                         value);
        }
    }
    return input;
}

TEST(RleRoundTrip, UnderTheZeroCountLimitTheStreamIsTheDescribedEncodersOwn) {
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        const ByteBuffer input =
            round % 3 == 0 ? GeneratedInput(random, std::uniform_int_distribution<std::size_t>(
                                                        1, 3000)(random))
                           : BoundaryInput(random);
        bool literalRuns = false;
        const std::optional<ByteBuffer> described = test::LiteralEncode(input, literalRuns);
        ASSERT_TRUE(described.has_value());
        bool modelRuns = false;
        ASSERT_EQ(test::ModelEncode(input, modelRuns), *described)
            << ::testing::PrintToString(input);
        ByteBuffer buffer = input;
        bool hasRuns = false;
        RleEncode(buffer, hasRuns);
        ASSERT_EQ(buffer, *described) << ::testing::PrintToString(input);
        ASSERT_EQ(hasRuns, literalRuns);
        ASSERT_EQ(modelRuns, literalRuns);
    }
}

void ExpectRoundTrip(const ByteBuffer& input) {
    bool modelRuns = false;
    const ByteBuffer expected = test::ModelEncode(input, modelRuns);

    ByteBuffer buffer = input;
    bool hasRuns = false;
    RleEncode(buffer, hasRuns);
    ASSERT_EQ(buffer, expected);
    EXPECT_EQ(hasRuns, modelRuns);

    ASSERT_EQ(test::ModelDecode(buffer), input);
    MemorySource stream(buffer.data(), buffer.size());
    EXPECT_EQ(RleCheckStream(stream), input.size());
    RleDecode(buffer);
    EXPECT_EQ(buffer, input);
}

TEST(RleRoundTrip, GeneratedInputsMatchTheModelAndComeBack) {
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        ExpectRoundTrip(
            GeneratedInput(random, std::uniform_int_distribution<std::size_t>(1, 4000)(random)));
    }
}

TEST(RleRoundTrip, RunsAndLiteralsAcrossReadBlocks) {
    // Several MiB, so runs and candidate runs straddle the engine's internal read windows.
    std::mt19937 random(777);
    ExpectRoundTrip(GeneratedInput(random, std::size_t{5} << 20));
    ByteBuffer longRun(std::size_t{3} << 20, 0x20);
    longRun.push_back(0x21);
    ExpectRoundTrip(longRun);
}

TEST(RleRoundTrip, InPlaceAndCopiedReadsGiveTheSameStreams) {
    // Memory is read in place, a source without views through copies; the input spans several
    // of the windows readers view at a time, and runs straddle their edges.
    std::mt19937 random(31337);
    const ByteBuffer input = GeneratedInput(random, (std::size_t{17} << 20) + 12345);
    bool modelRuns = false;
    const ByteBuffer expected = test::ModelEncode(input, modelRuns);

    MemorySource inPlace(input.data(), input.size());
    TrickleSource copied(input, 100003);
    for (ByteSource* source :
         {static_cast<ByteSource*>(&inPlace), static_cast<ByteSource*>(&copied)}) {
        VectorSink encoded;
        RleEncode(*source, encoded);
        ASSERT_EQ(encoded.bytes, expected);
    }
    MemorySource streamInPlace(expected.data(), expected.size());
    TrickleSource streamCopied(expected, 100003);
    for (ByteSource* stream :
         {static_cast<ByteSource*>(&streamInPlace), static_cast<ByteSource*>(&streamCopied)}) {
        VectorSink decoded;
        EXPECT_EQ(RleCheckStream(*stream), input.size());
        EXPECT_EQ(RleDecode(*stream, decoded), input.size());
        ASSERT_EQ(decoded.bytes, input);
    }
}

TEST(RleRoundTrip, RoomLentByTheOutputGivesTheSameStreams) {
    // Rooms of 300 KiB for the encoder's and decoder's buffers, while the output lends them and
    // after it stops lending; long literal stretches go past the buffer to the output itself.
    std::mt19937 random(2718);
    const ByteBuffer input = GeneratedInput(random, std::size_t{6} << 20);
    VectorSink expected;
    MemorySource plain(input.data(), input.size());
    RleEncode(plain, expected);
    for (const int loans : {1000, 3}) {
        SCOPED_TRACE(loans);
        test::LendingSink encoded(std::size_t{300} << 10, loans);
        RleEncode(plain, encoded);
        EXPECT_FALSE(encoded.Lent());
        ASSERT_TRUE(encoded.Bytes() == expected.bytes);

        MemorySource stream(expected.bytes.data(), expected.bytes.size());
        test::LendingSink decoded(std::size_t{300} << 10, loans);
        EXPECT_EQ(RleDecode(stream, decoded), input.size());
        EXPECT_FALSE(decoded.Lent());
        ASSERT_TRUE(decoded.Bytes() == input);
    }
}

TEST(RleRoundTrip, RepeatCountsEndingAtAReadBoundary) {
    // Runs of 256 to 510 bytes: every repeat count is two bytes (FF, then 00 to FE), so in a
    // section 2 of 80,000 bytes counts end at every odd offset, 65,535 (the last byte of a 64 KiB
    // read) and the ends of other power-of-two reads among them.
    std::mt19937 random(4242);
    ByteBuffer input;
    for (int segment = 0; segment < 40000; ++segment) {
        input.push_back(static_cast<std::uint8_t>(segment % 2 == 0 ? 0x10 : 0x20));
        const int run = std::uniform_int_distribution<int>(256, 510)(random);
        input.insert(input.end(), static_cast<std::size_t>(run), std::uint8_t{0x41});
    }
    ExpectRoundTrip(input);
}

TEST(RleRoundTrip, SmallReadsGiveTheSameStreams) {
    std::mt19937 random(99);
    const ByteBuffer input = GeneratedInput(random, 200000);
    ByteBuffer encoded = input;
    bool hasRuns = false;
    RleEncode(encoded, hasRuns);

    TrickleSource source(input, 7);
    VectorSink sink;
    const RleMeasurement measured = RleEncode(source, sink);
    EXPECT_EQ(sink.bytes, encoded);
    EXPECT_EQ(measured.encodedSize, encoded.size());

    TrickleSource stream(encoded, 7);
    VectorSink decoded;
    EXPECT_EQ(RleDecode(stream, decoded), input.size());
    EXPECT_EQ(decoded.bytes, input);
}

// Byte strings biased towards the decoder's special values.
ByteBuffer OddStream(std::mt19937& random) {
    static const std::uint8_t kValues[] = {0x00, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0xFE, 0x41};
    ByteBuffer bytes(std::uniform_int_distribution<std::size_t>(1, 40)(random));
    for (auto& b : bytes) {
        b = kValues[std::uniform_int_distribution<int>(0, 7)(random)];
    }
    return bytes;
}

// A stream of many passes, mostly short ones as dense inputs give, mixed with what a decoder
// must not take in a batch: longer counts (FF chains), repeat counts of 0, a literal length 00 in
// the middle, long passes. The data section is as long as the passes need, or shorter, or longer.
enum class PassShapes {
    kAny,       // mostly short, mixed with everything a batch must not take
    kShort,     // only short passes: batches run up to the ends of what is buffered
    kTiny,      // only passes of up to four bytes: sixteen of them fit 64 bytes
    kLiterals,  // literal stretches, few repeats: whole 64-byte windows of literals
};

ByteBuffer ManyPassesStream(std::mt19937& random, std::size_t passes, PassShapes shapes) {
    const bool onlyShort = shapes != PassShapes::kAny;
    ByteBuffer lengths;
    ByteBuffer repeats;
    std::size_t literals = 0;
    unsigned zeroCount = 0;
    std::uniform_int_distribution<int> pick(0, 99);
    const auto put = [](ByteBuffer& section, std::size_t c) {
        section.insert(section.end(), c / 255, std::uint8_t{0xFF});
        section.push_back(static_cast<std::uint8_t>(c % 255));
    };
    for (std::size_t k = 0; k < passes; ++k) {
        const int kind = onlyShort ? 99 : pick(random);
        std::size_t c = std::uniform_int_distribution<std::size_t>(1, 4)(random);
        std::size_t r = std::uniform_int_distribution<std::size_t>(1, 4)(random);
        if (shapes == PassShapes::kTiny) {
            c = std::uniform_int_distribution<std::size_t>(1, 2)(random);
            r = std::uniform_int_distribution<std::size_t>(0, 2)(random);
        }
        if (shapes == PassShapes::kLiterals) {
            // Sixteen of them fill about 200 bytes, mostly without a repeat.
            c = std::uniform_int_distribution<std::size_t>(6, 14)(random);
            r = pick(random) < 80 ? 0 : 2;
        }
        if (kind < 8) {
            c = std::uniform_int_distribution<std::size_t>(1, 80)(random);
            r = std::uniform_int_distribution<std::size_t>(0, 80)(random);
        } else if (kind < 10) {
            r = 0;
        } else if (kind < 11) {
            c = 255 * std::uniform_int_distribution<std::size_t>(1, 2)(random);
        } else if (kind < 12) {
            r = std::uniform_int_distribution<std::size_t>(254, 600)(random);
        } else if (kind < 13) {
            c = 300;
        }
        if (c % 255 == 0 && ++zeroCount > 255) {
            c = 1;
        }
        put(lengths, c);
        put(repeats, r);
        literals += c;
    }
    // Now and then a bare 00 among the lengths: the terminator comes early for the decoder.
    if (!onlyShort && pick(random) < 10) {
        lengths[std::uniform_int_distribution<std::size_t>(0, lengths.size() - 1)(random)] = 0;
    }
    ByteBuffer stream = lengths;
    stream.insert(stream.begin(), static_cast<std::uint8_t>(std::min(zeroCount, 255u)));
    stream.push_back(0);
    stream.insert(stream.end(), repeats.begin(), repeats.end());
    const int ending = onlyShort ? 99 : pick(random);
    const std::size_t dataSize = ending < 10   ? literals / 2
                                 : ending < 20 ? literals + 1000
                                               : literals;
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (std::size_t j = 0; j < dataSize; ++j) {
        stream.push_back(static_cast<std::uint8_t>(anyByte(random)));
    }
    return stream;
}

TEST(RleRoundTrip, ManyShortPassesOfAnyShapeDecodeLikeTheModel) {
    std::mt19937 random(2718);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Streams only of short passes, so that batches of them run up to the ends of what is
        // buffered, which reads of odd sizes put anywhere.
        constexpr PassShapes kShapes[] = {PassShapes::kShort, PassShapes::kTiny,
                                          PassShapes::kLiterals, PassShapes::kAny};
        const PassShapes shapes = kShapes[round % 4];
        const ByteBuffer stream = ManyPassesStream(
            random, std::uniform_int_distribution<std::size_t>(1, 200000)(random), shapes);
        const auto expected = test::ModelDecode(stream);
        MemorySource inPlace(stream.data(), stream.size());
        TrickleSource copied(stream, 70001);
        TrickleSource trickled(stream,
                               std::uniform_int_distribution<std::size_t>(500, 5000)(random));
        for (ByteSource* source :
             {static_cast<ByteSource*>(&inPlace), static_cast<ByteSource*>(&copied),
              static_cast<ByteSource*>(&trickled)}) {
            VectorSink decoded;
            if (expected) {
                ASSERT_EQ(RleDecode(*source, decoded), expected->size());
                ASSERT_EQ(decoded.bytes, *expected);
            } else {
                ASSERT_THROW(RleDecode(*source, decoded), RleStreamError);
            }
        }
    }
}

TEST(RleRoundTrip, ArbitraryBytesDecodeOrFailExactlyLikeTheModel) {
    std::mt19937 random(4242);
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        const ByteBuffer stream = OddStream(random);
        const auto expected = test::ModelDecode(stream);
        ByteBuffer buffer = stream;
        MemorySource source(stream.data(), stream.size());
        if (expected) {
            ++decoded;
            ASSERT_NO_THROW(RleDecode(buffer)) << ::testing::PrintToString(stream);
            ASSERT_EQ(buffer, *expected) << ::testing::PrintToString(stream);
            ASSERT_EQ(RleCheckStream(source), expected->size());
        } else {
            ASSERT_THROW(RleDecode(buffer), RleStreamError) << ::testing::PrintToString(stream);
            ASSERT_EQ(buffer, stream);
            ASSERT_THROW(RleCheckStream(source), RleStreamError);
        }
    }
    // Both outcomes must have been exercised for the comparison to mean anything.
    EXPECT_GT(decoded, 1000);
    EXPECT_LT(decoded, 19000);
}

}  // namespace
}  // namespace quob
