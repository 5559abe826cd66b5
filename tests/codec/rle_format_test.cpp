// The stream format byte for byte: known inputs and their streams, odd streams the encoder
// never writes, and buffers that are no stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/rle.h"
#include "codec/rle_stream.h"
#include "tests/codec/rle_model.h"
#include "tests/support/byte_builders.h"

namespace quob {
namespace {

using test::Ascending254;
using test::Concat;
using test::Hex;
using test::Repeat;

// A stream is one zero-count byte, the literal lengths, a 00 terminator, one repeat count per
// length, then the data. A length includes the first byte of the run that ends its segment, and
// the repeat count is the number of further copies. Literals after the last run have no entry and
// are simply the rest of the data. Values from 255 up are written as FF bytes plus a final byte
// below FF.
struct EncodeCase {
    std::string name;
    ByteBuffer input;
    ByteBuffer stream;
    bool hasRuns;
};

// Test listings name the case, not the bytes of the whole parameter.
void PrintTo(const EncodeCase& c, std::ostream* out) {
    *out << c.name;
}

// Three equal bytes make a run, two stay literals: 41 41 42 42 42 has length 3 (41 41 42) and
// repeat 2. Run300 repeats 299 times, 255 + 44, hence FF 2C; Run256 repeats 255 times, hence FF
// 00. A length of 255 also ends in 00, which would look like the terminator, so the zero count
// says how many such 00 bytes to pass over: in 01 FF 00 00 02 the first 00 belongs to the length
// and the second ends the section.
std::vector<EncodeCase> EncodeCases() {
    return {
        {"RunThenLiterals", Hex("41 41 41 41 41 42 43 44"), Hex("00 01 00 04 41 42 43 44"), true},
        {"PairThenRun", Hex("41 41 42 42 42"), Hex("00 03 00 02 41 41 42"), true},
        {"Run300", Concat({Repeat(0x41, 300), Hex("42")}), Hex("00 01 00 FF 2C 41 42"), true},
        {"Run256RepeatIsFF00", Concat({Repeat(0x51, 256), Hex("52")}), Hex("00 01 00 FF 00 51 52"),
         true},
        {"OnlyARun", Repeat(0x5A, 6), Hex("00 01 00 05 5A"), true},
        {"NoRuns", Hex("41 42 41 42"), Hex("00 00 41 42 41 42"), false},
        {"OneByte", Hex("58"), Hex("00 00 58"), false},
        {"Pair", Hex("58 58"), Hex("00 00 58 58"), false},
        {"Triple", Hex("58 58 58"), Hex("00 01 00 02 58"), true},
        {"TripleOfZeros", Hex("00 00 00"), Hex("00 01 00 02 00"), true},
        {"GrowsWithRun", Hex("41 41 41 42"), Hex("00 01 00 02 41 42"), true},
        {"EndsInPair", Hex("41 41 41 42 43 43"), Hex("00 01 00 02 41 42 43 43"), true},
        {"Literals255BeforeRunMidInput", Concat({Ascending254(), Hex("58 58 58 59")}),
         Concat({Hex("01 FF 00 00 02"), Ascending254(), Hex("58 59")}), true},
        {"Literals255BeforeRunAtEnd", Concat({Ascending254(), Hex("58 58 58")}),
         Concat({Hex("01 FF 00 00 02"), Ascending254(), Hex("58")}), true},
    };
}

class EncodeExample : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeExample, BufferAndStreamGiveTheStreamAndDecodeBack) {
    const EncodeCase& c = GetParam();
    ByteBuffer buffer = c.input;
    // Starts as the opposite of the expected value, so the encoder has to set it in both cases.
    bool hasRuns = !c.hasRuns;
    RleEncode(buffer, hasRuns);
    EXPECT_EQ(buffer, c.stream);
    EXPECT_EQ(hasRuns, c.hasRuns);

    MemorySource source(c.input.data(), c.input.size());
    // Measuring writes no stream, yet must report the exact size the encoder produced above.
    const RleMeasurement measured = RleMeasureStream(source);
    EXPECT_EQ(measured.encodedSize, c.stream.size());
    EXPECT_EQ(measured.hasRuns, c.hasRuns);

    RleDecode(buffer);
    EXPECT_EQ(buffer, c.input);
}

// GoogleTest builds test names from these, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Examples, EncodeExample, testing::ValuesIn(EncodeCases()),
                         [](const auto& p) { return p.param.name; });

struct DecodeCase {
    std::string name;
    ByteBuffer stream;
    ByteBuffer output;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

// In RepeatCount0 the segment is 41 with no further copy, and 42 follows as the tail. The last
// case reads three segments: length 1 with repeat 2 gives 03 03 03; length FF 00 = 255 takes all
// the 61 bytes, and its repeat is the first data byte, 03; length 02, taken from the repeat
// counts, gives 62 63, and its repeat is the data byte 61, so 97 more of 63.
std::vector<DecodeCase> DecodeCases() {
    return {
        {"OneLiteral", Hex("00 00 58"), Hex("58")},
        {"ShortRun", Hex("00 01 00 02 41"), Hex("41 41 41")},
        {"ChunkedRepeat", Hex("00 01 00 FF 2C 41 42"), Concat({Repeat(0x41, 300), Hex("42")})},
        {"RepeatEndingIn00IsNotTheTerminator", Hex("00 01 00 FF 00 51 52"),
         Concat({Repeat(0x51, 256), Hex("52")})},
        {"ZeroCountCoversLastSegment", Concat({Hex("01 FF 00 00 02"), Ascending254(), Hex("58")}),
         Concat({Ascending254(), Hex("58 58 58")})},
        {"StartsWith0000", Hex("00 00 41 00 42"), Hex("41 00 42")},
        {"RepeatCount0", Hex("00 01 00 00 41 42"), Hex("41 42")},
        {"RepeatCount1", Hex("00 01 00 01 41 42"), Hex("41 41 42")},
        // A bare length 00 reads as the terminator: the rest of the data is copied.
        {"BareLengthZero", Hex("01 00 00 05 41 42"), Hex("41 42")},
        {"BareLengthZeroWithoutData", Hex("01 00 00 05"), Hex("")},
        // The data section runs out after the first segment; the unused entry is ignored.
        {"UnusedEntriesIgnored", Hex("00 01 01 00 02 02 41"), Hex("41 41 41")},
        // FF just before the terminator: the terminator is read as a continuation, so the
        // length cursor runs on into the repeat counts and the data, and the repeat cursor
        // into the data.
        {"CursorsRunIntoLaterSections",
         Concat({Hex("00 01 FF 00 02 03"), Repeat(0x61, 255), Hex("62 63")}),
         Concat({Hex("03 03 03"), Repeat(0x61, 255 + 3), Hex("62 63"), Repeat(0x63, 0x61)})},
    };
}

class DecodeExample : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeExample, DecodesLikeTheModelAndCheckAgrees) {
    const DecodeCase& c = GetParam();
    // Checked against the model first, so a mistake in a hand-written row stops the test before
    // the decoder is blamed.
    ASSERT_EQ(test::ModelDecode(c.stream), c.output) << "the table itself is wrong";
    ByteBuffer buffer = c.stream;
    RleDecode(buffer);
    EXPECT_EQ(buffer, c.output);
    MemorySource source(c.stream.data(), c.stream.size());
    // The check has no output to compare; its result is the decoded length.
    EXPECT_EQ(RleCheckStream(source), c.output.size());
}

INSTANTIATE_TEST_SUITE_P(Examples, DecodeExample, testing::ValuesIn(DecodeCases()),
                         [](const auto& p) { return p.param.name; });

struct BadCase {
    std::string name;
    ByteBuffer stream;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class BadStream : public testing::TestWithParam<BadCase> {};

// RleDecode works in the caller's own buffer, so a stream that turns out bad must still leave
// every byte as it was. The check has to reject the same streams.
TEST_P(BadStream, FailsAndLeavesTheBufferUnchanged) {
    const BadCase& c = GetParam();
    ASSERT_EQ(test::ModelDecode(c.stream), std::nullopt) << "the table itself is wrong";
    ByteBuffer buffer = c.stream;
    EXPECT_THROW(RleDecode(buffer), RleStreamError);
    EXPECT_EQ(buffer, c.stream);
    MemorySource source(c.stream.data(), c.stream.size());
    EXPECT_THROW(RleCheckStream(source), RleStreamError);
}

// In SecondZeroMissingForZ1 the zero count gives the only 00 to the length 255, leaving no
// terminator. NoDataByte has its terminator but nothing after it, whereas 00 00 58 decodes.
// LiteralsPastEnd asks for five literals where two remain, and both rows whose repeat counts end
// in FF lack the byte that would close the chain.
INSTANTIATE_TEST_SUITE_P(Examples, BadStream,
                         testing::Values(BadCase{"NoTerminator", Hex("41 42 43")},
                                         BadCase{"OnlyZ", Hex("00")},
                                         BadCase{"NoDataByte", Hex("00 00")},
                                         BadCase{"TooFewRepeatCounts", Hex("00 01 01 00 02")},
                                         BadCase{"RepeatCountsAllFF", Hex("00 01 00 FF FF")},
                                         BadCase{"LiteralsPastEnd", Hex("00 05 00 02 41 42")},
                                         BadCase{"NoDataAfterCounts", Hex("00 01 00 02")},
                                         BadCase{"SecondZeroMissingForZ1", Hex("01 FF 00 02 41")},
                                         BadCase{"RepeatChainPastEnd", Hex("00 01 00 FF")}),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace quob
